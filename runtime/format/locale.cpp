// Locale data: defaults, start-up, case table, collation and message overrides (portable).
#include "runtime/format/locale.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/format/env_file.h"
#include "runtime/format/format_stack.h"
#include "runtime/format/locale_source.h"

namespace tsl::format {

// The constructor copies these into the locale's own month-name arrays, so "September" (9
// characters) must fit the 13-byte slots and each short name the 4-byte ones.
const char* const kEnglishMonthNames[12] = {"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};
const char* const kEnglishShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

// Used twice: as the constructor's default layout and as the fallback when the regional settings
// give no sShortDate.
constexpr const char* kDefaultShortDate = "MM/dd/yy";
constexpr const char* kDefaultLongDate = "ddd', 'MMMM' 'dd', 'yyyy";

// g_init_mutex serialises InitLocale and InstallLocaleForTesting. The release store to
// g_initialised after g_locale is set lets a reader that sees true with an acquire load also see
// the pointer.
std::mutex g_init_mutex;
std::atomic<bool> g_initialised{false};
// Starts at 1 and is bumped only by InstallLocaleForTesting, so the first locale built by
// InitLocale keeps generation 1.
std::atomic<uint32_t> g_generation{1};
LocaleData* g_locale = nullptr;  // written once under g_init_mutex (or by tests)

// Every installed copy stays alive for the process: a reader may still hold a reference
// to an earlier one.
std::vector<std::unique_ptr<LocaleData>>& Installed() {
  // A vector of unique_ptr keeps each LocaleData at a fixed address while the vector grows, so
  // g_locale and references handed out earlier stay valid.
  static std::vector<std::unique_ptr<LocaleData>> installed;
  return installed;
}

// Truncates to capacity - 1 characters and always writes the terminator; "Jan" exactly fills a
// 4-byte slot.
void CopyCut(char* out, size_t capacity, std::string_view text) {
  const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// Reads only the leading decimal digits: "12abc" gives 12. Growth stops once n reaches 100000, so
// the result stays below 1000000. With no leading digit, the fallback's first character is the
// answer, so "" with fallback "1" gives 1.
int32_t SettingNumber(const LocaleSource& source, const char* key, const char* fallback) {
  const std::string value = source.IntlSetting(key, fallback);
  int32_t n = 0;
  bool any = false;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    if (n < 100000) n = n * 10 + (c - '0');
    any = true;
  }
  return any ? n : (fallback[0] - '0');
}

const LocaleData& Current() {
  // Fast path is a single acquire load; the mutex is taken only until the first initialisation has
  // finished.
  if (!g_initialised.load(std::memory_order_acquire)) InitLocale();
  return *g_locale;
}

// Weight of a character, and its digraph expansion (one or two characters).
int Expand(const LocaleData& l, uint8_t c, uint8_t out[2]) {
  // The first digraph entry for c wins; the return value tells the caller how many of out's slots
  // are filled.
  for (int i = 0; i < l.digraph_count; ++i) {
    if (l.digraphs[i].ch == c) {
      out[0] = l.digraphs[i].first;
      out[1] = l.digraphs[i].second;
      return 2;
    }
  }
  out[0] = c;
  return 1;
}

// Compares two character sequences by weight after digraph expansion. `at(i)` gives the
// i-th character of a text (blank beyond its end when padding), `n` how many to read.
template <typename AtA, typename AtB>
int CompareExpanded(const LocaleData& l, AtA at_a, size_t n_a, AtB at_b, size_t n_b,
                    int raw_difference) {
  // Each side keeps a small buffer with its current expansion (ea or eb), its fill (na or nb) and
  // a read index (ka or kb). A new source character is fetched only when the buffer is used up.
  // The loop ends as soon as a side needs a character and has none left.
  size_t i = 0, j = 0;
  uint8_t ea[2], eb[2];
  int na = 0, nb = 0, ka = 0, kb = 0;
  for (;;) {
    if (ka == na) {
      if (i == n_a) break;
      na = Expand(l, at_a(i++), ea);
      ka = 0;
    }
    if (kb == nb) {
      if (j == n_b) break;
      nb = Expand(l, at_b(j++), eb);
      kb = 0;
    }
    const int d = int(l.collation_ansi[ea[ka++]]) - int(l.collation_ansi[eb[kb++]]);
    if (d != 0) return d;
  }
  // When the expanded weights agree up to the shorter end, the raw weight difference from the
  // first differing character decides the order.
  return raw_difference;
}

}  // namespace

// Without settings: identity collation, only A to Z and a to z have another case, and digits are
// classed. Every other code has other_case 0, so IsLetter is false for it.
LocaleData::LocaleData() {
  for (int m = 0; m < 12; ++m) {
    CopyCut(month_names[m], sizeof month_names[m], kEnglishMonthNames[m]);
    CopyCut(short_month_names[m], sizeof short_month_names[m], kEnglishShortMonthNames[m]);
  }
  for (int c = 0; c < 256; ++c) {
    collation_ansi[c] = uint8_t(c);
    collation_oem[c] = uint8_t(c);
  }
  for (int c = 'A'; c <= 'Z'; ++c) {
    other_case[c] = uint8_t(c + 32);
    case_class[c] = kCaseUpper;
    other_case[c + 32] = uint8_t(c);
    case_class[c + 32] = kCaseLower;
  }
  for (int c = '0'; c <= '9'; ++c) case_class[c] = kCaseDigit;
  BuildShortDateLayout(kDefaultShortDate, &short_date);
  BuildLongDateLayout(kDefaultLongDate, &long_date);
  BuildTimeLayout(false, true, true, ':', &short_time);
  BuildTimeLayout(true, true, true, ':', &long_time);
}

// Scans back from the end and stops at a separator. "C:\app\prog.exe" gives "C:\app\prog.ENV", and
// "/opt/x.d/prog" gives "/opt/x.d/prog.ENV": with no dot, dot stays npos and the whole path is
// kept.
std::string SettingsFilePath(std::string_view path) {
  // The extension starts at the last "." after the last "\" or ":" (or "/" on the host).
  size_t dot = std::string_view::npos;
  for (size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (c == '\\' || c == ':' || c == '/') break;
    if (c == '.') {
      dot = i - 1;
      break;
    }
  }
  std::string result(path.substr(0, dot));
  return result + ".ENV";
}

LocaleData BuildLocale(const LocaleSource& source) {
  LocaleData data;
  // iTime 0 selects the 12-hour clock; iTLzero defaults to "1", meaning leading zeros.
  const bool twelve_hour = SettingNumber(source, "iTime", "0") == 0;
  const bool leading_zero = SettingNumber(source, "iTLzero", "1") != 0;
  const std::string time_separator = source.IntlSetting("sTime", ":");
  // Only the first character of sTime is used.
  const char separator = time_separator.empty() ? ':' : time_separator[0];
  CopyCut(data.windows_am, sizeof data.windows_am, source.IntlSetting("s1159", "AM"));
  CopyCut(data.windows_pm, sizeof data.windows_pm, source.IntlSetting("s2359", "PM"));
  BuildTimeLayout(false, twelve_hour, leading_zero, separator, &data.short_time);
  BuildTimeLayout(true, twelve_hour, leading_zero, separator, &data.long_time);
  BuildShortDateLayout(source.IntlSetting("sShortDate", kDefaultShortDate), &data.short_date);
  BuildLongDateLayout(source.IntlSetting("sLongDate", kDefaultLongDate), &data.long_date);
  // The OEM table starts as a copy of the ANSI one before the settings file is read, so the file
  // can change either table on its own.
  std::memcpy(data.collation_oem, data.collation_ansi, sizeof data.collation_oem);

  // The settings file is applied last, so its entries override the regional settings. No path or
  // an unreadable file leaves the data unchanged.
  const std::string exe = source.ExecutablePath();
  if (!exe.empty()) {
    std::string bytes;
    if (source.ReadFile(SettingsFilePath(exe), &bytes)) ApplySettingsFile(bytes, source, &data);
  }
  return data;
}

void InitLocale() {
  std::lock_guard<std::mutex> lock(g_init_mutex);
  // A relaxed load is enough here because the mutex orders this read against the store made by an
  // earlier holder.
  if (g_initialised.load(std::memory_order_relaxed)) return;
  Installed().push_back(std::make_unique<LocaleData>(BuildLocale(PlatformLocaleSource())));
  g_locale = Installed().back().get();
  g_initialised.store(true, std::memory_order_release);
  InstallLocaleInCore(*g_locale);  // Compare, Upper, Lower, error texts
}

const LocaleData& Locale() { return Current(); }

void InstallLocaleForTesting(const LocaleData& data) {
  std::lock_guard<std::mutex> lock(g_init_mutex);
  // Also marks the data as initialised, so a later InitLocale does nothing and this data stays in
  // place.
  Installed().push_back(std::make_unique<LocaleData>(data));
  g_locale = Installed().back().get();
  g_initialised.store(true, std::memory_order_release);
  g_generation.fetch_add(1);
  InstallLocaleInCore(*g_locale);  // Compare, Upper, Lower, error texts
}

uint32_t LocaleGeneration() { return g_generation.load(std::memory_order_relaxed); }

uint8_t ToUpper(uint8_t c) {
  const LocaleData& l = Current();
  // Both tests are needed: the code must be classed lower case and also have a non-zero partner.
  return l.case_class[c] == kCaseLower && l.other_case[c] ? l.other_case[c] : c;
}

uint8_t ToLower(uint8_t c) {
  const LocaleData& l = Current();
  return l.case_class[c] == kCaseUpper && l.other_case[c] ? l.other_case[c] : c;
}

bool IsLetter(uint8_t c) { return Current().other_case[c] != 0; }
bool IsUpper(uint8_t c) { return Current().case_class[c] == kCaseUpper; }
bool IsAlphanumeric(uint8_t c) { return Current().case_class[c] != 0; }

void UpperText(char* text, int32_t length) {
  if (!text) return;
  // A negative length means the text is NUL-terminated; a null text is ignored.
  const size_t n = length < 0 ? std::strlen(text) : size_t(length);
  for (size_t i = 0; i < n; ++i) text[i] = char(ToUpper(uint8_t(text[i])));
}

void LowerText(char* text, int32_t length) {
  if (!text) return;
  const size_t n = length < 0 ? std::strlen(text) : size_t(length);
  for (size_t i = 0; i < n; ++i) text[i] = char(ToLower(uint8_t(text[i])));
}

// The shorter text is padded with blanks, so "abc" equals "abc  ". With identity weights, "AB"
// against "A" stops at index 1 and returns 'B' - ' ' = 34. Two different codes with equal weight
// return 0.
int CompareText(const char* a, size_t a_length, const char* b, size_t b_length) {
  const LocaleData& l = Current();
  const size_t n = a_length > b_length ? a_length : b_length;
  auto at_a = [&](size_t i) { return i < a_length ? uint8_t(a[i]) : uint8_t(' '); };
  auto at_b = [&](size_t i) { return i < b_length ? uint8_t(b[i]) : uint8_t(' '); };
  size_t i = 0;
  while (i < n && at_a(i) == at_b(i)) ++i;
  if (i == n) return 0;
  const int raw = int(l.collation_ansi[at_a(i)]) - int(l.collation_ansi[at_b(i)]);
  if (l.digraph_count == 0) return raw;
  auto from_a = [&](size_t k) { return at_a(i + k); };
  auto from_b = [&](size_t k) { return at_b(i + k); };
  return CompareExpanded(l, from_a, n - i, from_b, n - i, raw);
}

int CompareZ(const char* a, const char* b) {
  const LocaleData& l = Current();
  // Stops at a's terminator or at the first differing byte. If a ends first, b[i] is non-zero and
  // raw compares the weight of code 0 with it.
  size_t i = 0;
  while (a[i] && a[i] == b[i]) ++i;
  if (a[i] == b[i]) return 0;
  const int raw = int(l.collation_ansi[uint8_t(a[i])]) - int(l.collation_ansi[uint8_t(b[i])]);
  if (l.digraph_count == 0) return raw;
  const size_t na = std::strlen(a + i), nb = std::strlen(b + i);
  auto from_a = [&](size_t k) { return uint8_t(a[i + k]); };
  auto from_b = [&](size_t k) { return uint8_t(b[i + k]); };
  return CompareExpanded(l, from_a, na, from_b, nb, raw);
}

int ComparePrefixNoCase(const char* name, const char* text, size_t n) {
  const LocaleData& l = Current();
  // Only name's length is checked; text must have at least n readable characters.
  if (std::strlen(name) < n) return -1;
  auto up_name = [&](size_t k) { return ToUpper(uint8_t(name[k])); };
  auto up_text = [&](size_t k) { return ToUpper(uint8_t(text[k])); };
  if (l.digraph_count == 0) {
    for (size_t k = 0; k < n; ++k) {
      const int d = int(l.collation_ansi[up_name(k)]) - int(l.collation_ansi[up_text(k)]);
      if (d != 0) return d;
    }
    return 0;
  }
  return CompareExpanded(l, up_name, n, up_text, n, 0);
}

const char* MessageOverride(int32_t number) {
  const LocaleData& l = Current();
  const auto it = l.messages.find(number);
  // The pointer refers into the installed LocaleData, which is never freed, so it stays readable
  // after a later install.
  return it == l.messages.end() ? nullptr : it->second.c_str();
}

}  // namespace tsl::format
