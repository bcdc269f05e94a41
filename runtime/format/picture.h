// Pictures: the compiled form of a picture text such as "@N10.2" or "@D2" — a row of
// cells, one per output character — and the compiler that builds it. Portable.
//
// A compiled picture is a plain value (no resources); copy it freely. Compiling reads the
// locale data only for the layouts @D17, @D18, @T7 and @T8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tsl::format {

inline constexpr int kMaxPictureWidth = 255;

enum class PictureKind : uint8_t {
  kNumeric = 0,
  kScientific = 1,
  kDate = 2,
  kTime = 3,
  kPattern = 4,
  kString = 5,
  kKeyIn = 6,
};

// How a value is converted before it is formatted.
enum class PictureClass : uint8_t {
  kText = 0,        // string, key-in
  kDateTime = 1,    // date, time
  kScientific = 2,  // scientific
  kNumber = 3,      // numeric, pattern
};

enum class CellType : uint8_t {
  kLiteral = 0,
  kGrouping = 1,
  kPoint = 2,
  kDigit = 3,
  kBlankDigit = 4,
  kSign = 5,
  kCurrency = 6,
  kMonthDigit = 7,
  kDayDigit = 8,
  kYearDigit = 9,
  kMonthName = 10,
  kHourDigit = 11,
  kMinuteDigit = 12,
  kSecondDigit = 13,
  kKeyInLetter = 14,
  kKeyInUpper = 15,
  kKeyInLower = 16,
  kKeyInAny = 17,
  kSeparator = 19,
  kAmPm = 20,
  kExponentSign = 21,
  kImpliedPoint = 22,
  kKeyInStop = 23,
};

struct PictureCell {
  char ch = ' ';  // fill character of digit and date/time cells, else the literal
  CellType type = CellType::kLiteral;
};

struct CompiledPicture {
  uint8_t width = 0;  // 0: the picture text was invalid
  uint8_t blank_if_zero = 0;
  PictureKind kind = PictureKind::kString;
  PictureClass klass = PictureClass::kText;
  int8_t century_window = 80;  // date pictures
  uint8_t picture_number = 0;  // date 1-18, time 1-8
  PictureCell cells[kMaxPictureWidth];

  bool valid() const { return width != 0; }
};

// Compiles a picture text; never fails (an invalid text gives width 0). A null `text`
// compiles as a string picture of width 255.
CompiledPicture CompilePicture(const char* text, size_t length);
CompiledPicture CompilePicture(std::string_view text);

// 0 for an invalid picture, 2 for a string picture, otherwise 2 * width + 2 (storage a
// list column needs per value).
int PictureCellBytes(std::string_view text);

// The compiled picture for `text` from a small per-thread cache, so that formatting the
// same picture repeatedly does not recompile it. The reference stays valid until the
// calling thread compiles further pictures through this cache.
const CompiledPicture& CachedPicture(std::string_view text);

// Layouts built from the regional settings: the cells of @D17 (short date) and @D18
// (long date) from date patterns such as "MM/dd/yy", and of @T7/@T8 (short and long
// time). Each fills `out` (width 0 when nothing could be built) and is bounded by the
// maximum width.
void BuildShortDateLayout(std::string_view setting, CompiledPicture* out);
void BuildLongDateLayout(std::string_view setting, CompiledPicture* out);
void BuildTimeLayout(bool with_seconds, bool twelve_hour, bool leading_zero, char separator,
                     CompiledPicture* out);

}  // namespace tsl::format
