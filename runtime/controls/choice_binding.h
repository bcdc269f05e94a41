// Binding check boxes and option groups to variables through typed values: a check box's
// true and false texts, and an option group's choice by value, prefix or position.
// Portable. Uses the calling thread's string stack; one thread at a time per variable.
#pragma once

#include "runtime/core/typed_value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tsl::controls {

// A check box's texts; an absent text stores 1 or 0 instead.
struct CheckTexts {
  std::optional<std::string> true_value;
  std::optional<std::string> false_value;
};

// Checked when the variable equals the true text; unchecked when it equals the false
// text; otherwise checked exactly when it is neither zero nor blank.
bool CheckedFromVariable(const core::Value& variable, const CheckTexts& texts);
// Checked stores the true text, unchecked the false text; without it 1 or 0.
void StoreCheck(core::Value& variable, const CheckTexts& texts, bool checked);

// What an option group knows of each of its radio buttons, in creation order.
struct RadioChoice {
  std::optional<std::string> value;  // its Value, when set
  std::string text;                  // its own text
  bool skip = false;                 // SKIP: never a tab stop
  // The text compared with the variable: the Value, else the text.
  const std::string& ValueText() const { return value ? *value : text; }
};

inline constexpr int kNoChoice = -1;

// The radio (0-based) the variable chooses: equal value texts first, searching from the
// last radio; then, for a non-empty text variable, the last radio whose value text begins
// with it; then, for a number n, the n-th radio when 1 <= n <= count. Else kNoChoice.
int ChoiceFromVariable(const core::Value& variable, const std::vector<RadioChoice>& radios);
// Stores a choice: the value text when the radio has a Value or the variable is a text,
// else its 1-based position. kNoChoice stores nothing.
void StoreChoice(core::Value& variable, const std::vector<RadioChoice>& radios, int chosen);

// Choosing by position from the program (1-based): above the count takes the last radio,
// below 1 none; an option group without radios ignores it (returns `current`).
int ChoiceFromPosition(std::int32_t n, int radio_count, int current);

// Whether radio `index` is a tab stop: Tab stops at the chosen radio only, or at every
// radio when none is chosen; never at a SKIP radio.
bool RadioTabStop(const std::vector<RadioChoice>& radios, int index, int chosen);

// Whether a variable holds text (its type code is above the numeric ones).
bool IsTextVariable(const core::Value& variable);

}  // namespace tsl::controls
