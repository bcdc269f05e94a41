// Check box and option group bindings over typed values. Portable.
#include "runtime/controls/choice_binding.h"

#include "runtime/core/string_stack.h"
#include "runtime/core/type_codes.h"

#include <string_view>

namespace tsl::controls {
namespace {

// Fixed-length text variables are blank-padded: trailing blanks never count.
std::string_view Clipped(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The value pushes its text onto the string stack and PopString takes it off; StoreText does the
// reverse.
std::string TextOf(const core::Value& v) {
  v.GiveText();
  return core::PopString();
}

void StoreText(core::Value& v, const std::string& text) {
  core::PushTextCopy(text);
  v.TakeText();
}

}  // namespace

bool IsTextVariable(const core::Value& variable) {
  // Type codes above 17 are treated as text here.
  return variable.Type() > 17;
}

bool CheckedFromVariable(const core::Value& variable, const CheckTexts& texts) {
  const std::string now = TextOf(variable);
  // The true text is tried before the false text; if neither matches, any nonzero value counts as
  // checked. Example: true text "Y" and variable "Y  " give true.
  if (texts.true_value && Clipped(now) == Clipped(*texts.true_value)) return true;
  if (texts.false_value && Clipped(now) == Clipped(*texts.false_value)) return false;
  return !variable.IsZero();
}

void StoreCheck(core::Value& variable, const CheckTexts& texts, bool checked) {
  const std::optional<std::string>& text = checked ? texts.true_value : texts.false_value;
  if (text)
    StoreText(variable, *text);
  else
    variable.SetLong(checked ? 1 : 0);
}

int ChoiceFromVariable(const core::Value& variable, const std::vector<RadioChoice>& radios) {
  const int count = static_cast<int>(radios.size());
  const std::string now_text = TextOf(variable);
  const std::string_view now = Clipped(now_text);
  // The scan runs from the last radio, so on duplicate value texts the later radio wins.
  for (int i = count - 1; i >= 0; --i)
    if (Clipped(radios[i].ValueText()) == now) return i;
  if (IsTextVariable(variable)) {
    if (now.empty()) return kNoChoice;
    for (int i = count - 1; i >= 0; --i) {
      const std::string_view v = radios[i].ValueText();
      // A text variable may also match as a prefix: "AB" selects a radio whose value is "ABC".
      if (v.substr(0, now.size()) == now) return i;
    }
    return kNoChoice;
  }
  const std::int32_t n = variable.GetLong();
  // Numeric values are 1-based: 2 selects index 1, while 0 or anything above the count selects
  // none.
  return (n >= 1 && n <= count) ? n - 1 : kNoChoice;
}

void StoreChoice(core::Value& variable, const std::vector<RadioChoice>& radios, int chosen) {
  // Out-of-range indexes, including kNoChoice, leave the variable untouched.
  if (chosen < 0 || chosen >= static_cast<int>(radios.size())) return;
  const RadioChoice& r = radios[chosen];
  if (r.value || IsTextVariable(variable))
    StoreText(variable, r.ValueText());
  else
    variable.SetLong(chosen + 1);
}

int ChoiceFromPosition(std::int32_t n, int radio_count, int current) {
  if (radio_count <= 0) return current;
  if (n < 1) return kNoChoice;
  // Positions beyond the count clamp to the last radio: 9 with three radios gives index 2.
  return n > radio_count ? radio_count - 1 : n - 1;
}

bool RadioTabStop(const std::vector<RadioChoice>& radios, int index, int chosen) {
  if (index < 0 || index >= static_cast<int>(radios.size()) || radios[index].skip) return false;
  // With nothing chosen, every radio not marked skip is a tab stop; otherwise only the chosen one
  // is.
  return chosen == kNoChoice || chosen == index;
}

}  // namespace tsl::controls
