// Decoding a property text and index. Portable.
#include "runtime/window/property_decode.h"

#include "runtime/core/decimal.h"
#include "runtime/window/property_names.h"

namespace tsl::window {
namespace {

// Codes below 32000 whose index selects a member of a group: the group's first code and
// how many members it has. Index n gives first + n - 1, apart from the exceptions below.
struct Group {
  PropCode code;
  std::int32_t members;
};
constexpr Group kGroups[] = {
    {PropCode::kAt, 4},    {PropCode::kFont, 5},     {PropCode::kRange, 2},
    {PropCode::kColor, 3}, {PropCode::kBevel, 3},    {PropCode::kValue, 3},
    {PropCode::kTempPath, 2}, {PropCode::kLibHook, 25},
};

// Codes that keep themselves and pass index - 1 to the indexed form.
constexpr PropCode kIndexPassing[] = {PropCode::kLibVersion, PropCode::kExeVersion,
                                      PropCode::kWindowsVersion};

PropertyCall Plain(std::int32_t code) { return {PropertyForm::kPlain, code, 0, {}}; }
PropertyCall Nothing(std::int32_t code) { return {PropertyForm::kNone, code, 0, {}}; }

std::int32_t GroupMember(PropCode group, std::int32_t first, std::int32_t n) {
  if (group == PropCode::kFont && n == 5) return static_cast<std::int32_t>(PropCode::kFontCharSet);
  if (group == PropCode::kValue && n == 3) return static_cast<std::int32_t>(PropCode::kState3Value);
  // LibHook's members past 16 continue at ThreadLockedHook (index 17 is 31328).
  if (group == PropCode::kLibHook && n > 16) return 31311 + n;
  return first + n - 1;
}

}  // namespace

PropertyCall DecodeCode(std::int32_t code, std::int32_t index) {
  if (code < 0 || code > 0xFFFF) return Nothing(code);
  if (code >= kFirstIndexedCode) {
    std::int32_t n;
    if (code == static_cast<std::int32_t>(PropCode::kNextField))
      n = index;  // an equate, negative ones included; 0 is "no index": the first control
    else if (code == static_cast<std::int32_t>(PropCode::kAlrt))
      n = index >= 1 && index <= 255 ? index - 1 : kAlertAddIndex;
    else
      n = index > 0 ? index - 1 : 0;
    return {PropertyForm::kIndexed, code, n, {}};
  }
  if (code < kFirstPlainCode) return {PropertyForm::kNamed, code, index, {}};
  if (index <= 0) return Plain(code);
  for (PropCode p : kIndexPassing)
    if (code == static_cast<std::int32_t>(p)) return {PropertyForm::kIndexed, code, index - 1, {}};
  for (const Group& g : kGroups)
    if (code == static_cast<std::int32_t>(g.code))
      return index <= g.members ? Plain(GroupMember(g.code, code, index)) : Nothing(code);
  // Any other code takes index 1 only: Text index 2 must not read Type.
  return index == 1 ? Plain(code) : Nothing(code);
}

PropertyCall DecodeProperty(std::string_view text, std::int32_t index) {
  std::string_view clipped = text;
  while (!clipped.empty() && clipped.back() == ' ') clipped.remove_suffix(1);
  while (!clipped.empty() && clipped.front() == ' ') clipped.remove_prefix(1);
  std::int32_t code = -1;
  std::int32_t number = 0;
  // Codes are short runs of digits: read those directly; anything else that may be a
  // number (a sign, a point, an exponent) goes through the runtime's conversion. Names
  // start with a letter and never convert to anything but 0.
  bool digits = !clipped.empty() && clipped.size() <= 9;
  for (char c : clipped) digits = digits && c >= '0' && c <= '9';
  if (digits) {
    for (char c : clipped) number = number * 10 + (c - '0');
  } else if (!clipped.empty() && !((clipped[0] >= 'A' && clipped[0] <= 'Z') ||
                                   (clipped[0] >= 'a' && clipped[0] <= 'z'))) {
    number = core::DecimalToInteger(core::DecimalFromText(clipped.data(), clipped.size()));
  }
  if (number != 0 || clipped == "0") {
    code = number;
  } else if (const PropertyName* p = FindPropertyName(clipped)) {
    code = p->code;
  }
  PropertyCall call = code == -1 ? Nothing(-1) : DecodeCode(code, index);
  call.name = text;
  return call;
}

}  // namespace tsl::window
