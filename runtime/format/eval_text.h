// The evaluator's bridge to the runtime's text, date and picture services: each helper
// computes one built-in's result from plain texts and numbers. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tsl::format {

// Collated comparison of two texts (blank-padded): negative, 0 or positive.
int CompareCollated(std::string_view a, std::string_view b);
void UpperInPlace(std::string& text);
void LowerInPlace(std::string& text);

// The string operations of the value stack, on plain texts.
std::string LeftText(std::string_view text, std::int32_t width);
std::string RightText(std::string_view text, std::int32_t width);
std::string CenterText(std::string_view text, std::int32_t width);
std::string AllText(std::string_view text, std::int32_t width);
std::string SubText(std::string_view text, std::int32_t start, std::int32_t count);
std::int32_t InstringText(std::string_view needle, std::string_view text, std::int32_t step,
                          std::int32_t start);
bool IsNumericText(std::string_view text);

// Dates, times and pictures.
std::int32_t Today();
std::int32_t TodayOr(std::int32_t fixed);  // the fixed serial when not negative
std::int32_t Clock();
std::int32_t DateFromParts(std::int32_t month, std::int32_t day, std::int32_t year);
std::int32_t DayOfDate(std::int32_t serial);
std::int32_t MonthOfDate(std::int32_t serial);
std::int32_t YearOfDate(std::int32_t serial);
std::string AgeText(std::int32_t birth, std::int32_t base);
std::string FormatText(std::string_view value, std::string_view picture);
std::string DeformatText(std::string_view text, std::string_view picture);

}  // namespace tsl::format
