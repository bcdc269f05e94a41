// The property request as every object class sees it, and the chain of classes a request
// passes down: each link answers the codes it knows and hands the rest on. Portable.
//
// Values travel on the calling thread's string stack: a link that answers a get pushes
// exactly one entry; a set receives the value as text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tsl::window {

// Which of the three operations a decoded request calls.
enum class PropertyForm : std::uint8_t {
  kNone,     // nobody answers (an unknown name, an index past its group)
  kPlain,    // GetProp / SetProp (code)
  kIndexed,  // GetPropIndexed / SetPropIndexed (code, index)
  kNamed,    // codes below 28672: the object receives the property's text as a name
};

struct PropertyCall {
  PropertyForm form = PropertyForm::kNone;
  std::int32_t code = -1;
  std::int32_t index = 0;   // the indexed form's index, already decoded
  std::string_view name;    // the named form: the property text as the caller gave it
};

// One class of an object's chain.
class PropertyLink {
 public:
  virtual ~PropertyLink() = default;
  // Pushes the value and answers true, or pushes nothing and answers false so the next
  // link is asked.
  virtual bool Get(const PropertyCall& call) = 0;
  // Answers true when the link took the request (whether or not anything changed).
  virtual bool Set(const PropertyCall& call, std::string_view value) = 0;
};

// Asks the links in order; when none answers (or the call's form is kNone) pushes the
// empty text, so a get always leaves exactly one entry.
void GetThroughChain(std::span<PropertyLink* const> links, const PropertyCall& call);
// Offers the value to the links in order; false when nobody took it (the set is ignored).
bool SetThroughChain(std::span<PropertyLink* const> links, const PropertyCall& call,
                     std::string_view value);

}  // namespace tsl::window
