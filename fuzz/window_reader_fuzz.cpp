// Fuzz target: the window description reader over arbitrary resource bytes. Every window
// found is decoded, counted and walked for its use variables; a window found through
// LoadWindowDescription also has its controls created, bound and given their message
// texts, as the window engine does. Nothing may read outside the buffer.
#include "runtime/core/error_record.h"
#include "runtime/window/control_creation.h"
#include "runtime/window/description.h"
#include "runtime/window/description_lookup.h"
#include "runtime/window/description_tree.h"
#include "runtime/window/description_layout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tsl::window;

struct Made : Control {};

// Holds every control in one list and takes every container's children, so the whole
// tree is walked.
class Owner final : public ControlOwner {
 public:
  explicit Owner(UseVariableList* uses) : m_uses(uses) {}
  UseVariableList* UseVariables() override { return m_uses; }
  std::string_view InheritedMsg() override { return "msg"; }
  ControlOwner* AddControl(std::unique_ptr<Control> control, std::uint32_t) override {
    m_made.push_back(std::move(control));
    return this;
  }

 private:
  UseVariableList* m_uses;
  std::vector<std::unique_ptr<Control>> m_made;
};

// What a creation routine reads: the binding, the message block and the record's strings.
std::unique_ptr<Control> Create(ControlOwner& owner, const Description& d, std::uint32_t r) {
  (void)BindUseVariable(owner, d, r);
  (void)ReadMessageBlock(owner, d, r);
  if (const RecordLayout* layout = LayoutOfKind(d.Byte(r)))
    for (const FieldLayout& f : layout->fields)
      if (f.type == FieldType::kString) (void)d.String(d.ULong(r + f.offset));
  return std::make_unique<Made>();
}

void QuietReport(const char*, const char*) {}

bool Setup() {
  tsl::core::SetRuntimeReport(QuietReport);
  for (int kind = 0; kind < 256; ++kind) RegisterControlKind(static_cast<std::uint8_t>(kind), Create);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  (void)ready;
  const auto d = Description::FromResource({data, size});
  if (!d) return 0;
  for (std::uint32_t w : d->Windows()) {
    const DecodeResult r = DecodeWindow(*d, w);
    if (!r.ok) continue;
    (void)CountControls(r.root);
    (void)UseEntriesOf(*d, r.root);
  }
  (void)d->FindWindow("P1$WINDOW");

  // The engine's road: look the first window up by its label, then create its chains.
  const std::uint32_t first = d->FirstWindow();
  if (!d->Contains(first, kWindowRecordSize)) return 0;
  const std::string label(d->String(d->ULong(first + kWindowLabel)));
  MemoryResourceSource source;
  source.AddModule(1);
  source.AddResource(1, ResourceNameOfModule(d->Module()), {data, data + size});
  SetResourceSource(&source);
  const std::uint32_t window = LoadWindowDescription(d->Module(), label);
  if (window != 0) {
    const Description& current = *CurrentDescription();
    int variables[4] = {};
    UseVariableList uses({&variables[0], &variables[1], &variables[2], &variables[3]});
    Owner owner(&uses);
    for (std::uint32_t field : {kWindowMenuBar, kWindowFirstControl, kWindowToolbar})
      CreateControlsFromChain(&owner, current, current.FirstChild(window, field));
    ReleaseWindowDescription();
  }
  SetResourceSource(nullptr);
  return 0;
}
