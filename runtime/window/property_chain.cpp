// The walk down an object's chain of property classes. Portable.
#include "runtime/window/property_chain.h"

#include "runtime/core/string_stack.h"

namespace tsl::window {

void GetThroughChain(std::span<PropertyLink* const> links, const PropertyCall& call) {
  // A kNone call asks no link but still reaches the empty push, so a get leaves one entry.
  if (call.form != PropertyForm::kNone)
    for (PropertyLink* link : links)
      if (link && link->Get(call)) return;
  core::PushEmptyText();
}

bool SetThroughChain(std::span<PropertyLink* const> links, const PropertyCall& call,
                     std::string_view value) {
  if (call.form == PropertyForm::kNone) return false;
  // Null links are skipped; the first link that takes the value stops the walk, so link order
  // decides who handles a shared code.
  for (PropertyLink* link : links)
    if (link && link->Set(call, value)) return true;
  return false;
}

}  // namespace tsl::window
