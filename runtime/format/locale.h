// Locale data: month names, AM/PM texts, the layouts of @D17/@D18/@T7/@T8, the case
// table, the collation tables, digraphs and message overrides, read once per process
// from the regional settings and the settings file next to the executable (".ENV").
// Portable; the operating system is reached only through a LocaleSource.
//
// The data is written by InitLocale (once, under a lock) and is read-only afterwards, so
// every reader may use it from any thread without locking.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "runtime/format/picture.h"

namespace tsl::format {

class LocaleSource;

inline constexpr int kMaxDigraphs = 16;

enum CaseClass : uint8_t {
  kCaseNone = 0,
  kCaseUpper = 1,
  kCaseLower = 2,
  kCaseDigit = 4,
};

struct Digraph {
  uint8_t ch = 0;      // the character that sorts as two
  uint8_t first = 0;
  uint8_t second = 0;
};

struct LocaleData {
  char month_names[12][13] = {};       // full names, as stored (at most 12 characters)
  char short_month_names[12][4] = {};  // three-letter names
  bool month_names_in_use = false;     // set by TSLMONTH or TSLMON
  char am[3] = "AM";                   // for @T3 and @T6 (TSLAMPM)
  char pm[3] = "PM";
  bool ampm_in_use = false;
  char windows_am[3] = "AM";           // for @T7 and @T8 (regional settings)
  char windows_pm[3] = "PM";
  CompiledPicture short_date;          // @D17
  CompiledPicture long_date;           // @D18
  CompiledPicture short_time;          // @T7
  CompiledPicture long_time;           // @T8
  uint8_t other_case[256] = {};        // 0: no other case
  uint8_t case_class[256] = {};        // CaseClass bits
  uint8_t collation_ansi[256] = {};    // sort weight per character code
  uint8_t collation_oem[256] = {};
  Digraph digraphs[kMaxDigraphs];
  Digraph digraphs_oem[kMaxDigraphs];
  int digraph_count = 0;
  bool oem = false;                    // TSLCHARSET=OEM
  bool long_file_names = false;        // TSLLFN
  bool right_to_left = false;          // TSLLAYOUT=RTL
  std::string system_charset;          // TSLSYSTEMCHARSET
  std::map<int32_t, std::string> messages;  // TSLMSG<n>, TSLBUTTON

  LocaleData();  // the defaults of an installation without settings
};

// The full and three-letter English month names (always used for reading dates).
extern const char* const kEnglishMonthNames[12];
extern const char* const kEnglishShortMonthNames[12];

// Reads the regional settings and the ".ENV" file once per process; later calls do
// nothing. Locale() calls it on first use, so explicit calls only fix the moment.
void InitLocale();
const LocaleData& Locale();

// Builds locale data from a source without installing it: regional settings, layouts,
// then the settings file named after the source's executable path.
LocaleData BuildLocale(const LocaleSource& source);
// The settings file's name for an executable path: the extension replaced by ".ENV".
std::string SettingsFilePath(std::string_view executable_path);

// Replaces the process's locale data (tests only: not safe while other threads read).
void InstallLocaleForTesting(const LocaleData& data);
// Incremented whenever the locale data is replaced; caches of compiled pictures check it.
uint32_t LocaleGeneration();

// Case table.
uint8_t ToUpper(uint8_t c);
uint8_t ToLower(uint8_t c);
bool IsLetter(uint8_t c);        // the character has an other-case character
bool IsUpper(uint8_t c);
bool IsAlphanumeric(uint8_t c);  // any class
void UpperText(char* text, int32_t length);  // length -1: up to the terminator
void LowerText(char* text, int32_t length);

// Collation: blank-padded comparison by sort weight, with digraph expansion when
// digraphs are defined. Negative, 0 or positive.
int CompareText(const char* a, size_t a_length, const char* b, size_t b_length);
int CompareZ(const char* a, const char* b);
// Compares n characters of both after upper-casing; -1 when `name` is shorter than n.
int ComparePrefixNoCase(const char* name, const char* text, size_t n);

// The text that TSLMSG<n> or TSLBUTTON set for message `number`, or null.
const char* MessageOverride(int32_t number);

}  // namespace tsl::format
