// The ".ENV" settings file: line reader, value preparation and the keys (portable).
#include "runtime/format/env_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/format/locale.h"
#include "runtime/format/locale_source.h"
#include "runtime/core/ascii_case.h"

namespace tsl::format {
namespace {

constexpr uint8_t kEndOfFile = 26;
constexpr int32_t kButtonMessageBase = 32512;
constexpr int32_t kMaxMessageNumber = 65535;

enum class Key {
  kUnknown,
  kCharset,
  kCollation,
  kCase,
  kMonth,
  kMon,
  kAmPm,
  kDigraph,
  kButton,
  kLongFileNames,
  kSystemCharset,
  kLayout,
  kMessage,
};

struct KeyName {
  const char* name;
  Key key;
};

constexpr KeyName kKeys[] = {
    {"TSLCHARSET", Key::kCharset},    {"TSLCOLSEQ", Key::kCollation},
    {"TSLCASE", Key::kCase},          {"TSLMONTH", Key::kMonth},
    {"TSLMON", Key::kMon},            {"TSLAMPM", Key::kAmPm},
    {"TSLDIGRAPH", Key::kDigraph},    {"TSLBUTTON", Key::kButton},
    {"TSLLFN", Key::kLongFileNames},  {"TSLSYSTEMCHARSET", Key::kSystemCharset},
    {"TSLLAYOUT", Key::kLayout},
};

// Key name -> key; TSLMSG<n> also gives the message number (false for a bad number).
bool LookUpKey(const std::string& name, Key* key, int32_t* number) {
  *key = Key::kUnknown;
  for (const KeyName& k : kKeys) {
    if (core::EqualNoCase(name, k.name)) {
      *key = k.key;
      return true;
    }
  }
  // The "TSLMSG" prefix is compared as written, so "tslmsg5" is not recognised. A name that fails
  // both checks returns true with kUnknown, and the caller skips that line.
  if (name.compare(0, 6, "TSLMSG") == 0) {
    // "TSLMSG" alone has no number, so the false result makes the caller ignore the line.
    if (name.size() == 6) return false;
    int32_t n = 0;
    for (size_t i = 6; i < name.size(); ++i) {
      const char c = name[i];
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
      // The limit is checked after each digit, so n never overflows: "TSLMSG70000" fails at its
      // fifth digit.
      if (n > kMaxMessageNumber) return false;
    }
    *key = Key::kMessage;
    *number = n;
  }
  return true;
}

// Reads one value to the end of its line, decoding "<nnn>" and "<<". Returns false for
// a line whose escapes are bad (a code of 0 or above 255).
bool ReadValue(std::string_view bytes, size_t* pos, std::string* value) {
  value->clear();
  bool good = true;
  size_t i = *pos;
  // Characters past kMaxEnvValue are dropped but still consumed, so an overlong value is cut while
  // reading still reaches the line end.
  auto put = [&](char c) {
    if (value->size() < kMaxEnvValue) value->push_back(c);
  };
  while (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r' &&
         uint8_t(bytes[i]) != kEndOfFile) {
    const char c = bytes[i++];
    // A "<" that is the last byte of the input is kept as itself.
    if (c != '<' || i >= bytes.size()) {
      put(c);
      continue;
    }
    // "<<" stands for one "<".
    if (bytes[i] == '<') {
      put('<');
      ++i;
      continue;
    }
    if (bytes[i] < '0' || bytes[i] > '9') {
      put('<');  // the following character is read as itself
      continue;
    }
    // Digits stop adding up once code passes 255, which keeps it below 2560 while the remaining
    // digits are still consumed. For example, "<65>" stores byte 65 and drops the ">".
    int32_t code = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
      if (code <= 255) code = code * 10 + (bytes[i] - '0');
      ++i;
    }
    // The byte is still stored, but the false result makes ApplySettingsFile drop the whole line.
    if (code == 0 || code > 255) good = false;
    put(char(code));
    // The closing character (normally ">") is dropped, unless it ends the line.
    if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r' &&
        uint8_t(bytes[i]) != kEndOfFile)
      ++i;
  }
  *pos = i;
  while (!value->empty() && (value->back() == ' ' || value->back() == '\t')) value->pop_back();
  return good;
}

// Value preparation: quote a bare value (doubling its quotes and, for lists, turning
// commas into item separators), cut a quoted one at its limit.
std::string PrepareValue(const std::string& raw, bool commas_separate) {
  // Leading blanks are skipped here, since ReadValue has already removed the trailing ones.
  size_t start = 0;
  while (start < raw.size() && (raw[start] == ' ' || raw[start] == '\t')) ++start;
  std::string_view v(raw);
  v.remove_prefix(start);
  // A value that already starts with a quote is taken as written and only cut to
  // kMaxQuotedEnvValue. SplitItems then decides its items.
  if (!v.empty() && v[0] == '"') return std::string(v.substr(0, kMaxQuotedEnvValue));
  // For example, the bare list value a,b "c" becomes "a","b ""c""", which SplitItems turns back
  // into the items a and b "c".
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') {
      out += "\"\"";
    } else if (c == ',' && commas_separate) {
      out += "\",\"";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// List items: split at blanks and commas outside quotes; "" inside quotes is one quote.
std::vector<std::string> SplitItems(const std::string& value) {
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = value.size();
  auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
  while (i < n) {
    while (i < n && separator(value[i])) ++i;
    if (i >= n) break;
    std::string item;
    bool quoted = false;
    // Blanks and commas inside quotes stay in the item. A quote closes the quoted part unless the
    // next character is also a quote, in which case one quote is kept.
    while (i < n && (quoted || !separator(value[i]))) {
      const char c = value[i++];
      if (c == '"') {
        if (quoted && i < n && value[i] == '"') {
          item += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
      } else {
        item += c;
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

// One collation table from a sorting order (see the file format's description).
void BuildCollation(std::string_view order, uint8_t table[256]) {
  // Codes that are not listed keep their own value, so only the listed characters change place.
  for (int c = 0; c < 256; ++c) table[c] = uint8_t(c);
  bool seen[256] = {};
  std::vector<uint8_t> listed;
  for (char ch : order) {
    const uint8_t c = uint8_t(ch);
    // A repeated character keeps its first position.
    if (seen[c]) continue;
    seen[c] = true;
    listed.push_back(c);
  }
  // 222 is 95 codes (32-126) plus 127 codes (128-254). A full list ranks every printable code: the
  // first 95 listed take 32-126 and the next 127 take 128-254.
  if (listed.size() == 222) {
    // The printable codes 32-126 and 128-254 in a new order.
    for (size_t k = 0; k < 95; ++k) table[listed[k]] = uint8_t(32 + k);
    for (size_t k = 0; k < 127; ++k) table[listed[95 + k]] = uint8_t(128 + k);
    return;
  }
  // A partial list reorders its characters among the codes they already use. For "ba" the sorted
  // codes are a,b, so table['b'] = 'a' and table['a'] = 'b', which puts b before a.
  std::vector<uint8_t> codes = listed;
  std::sort(codes.begin(), codes.end());
  for (size_t k = 0; k < listed.size(); ++k) table[listed[k]] = codes[k];
}

// Restores only other_case and case_class from a default-constructed LocaleData; every other field
// is untouched.
void ResetCaseTable(LocaleData* data) {
  const LocaleData defaults;
  std::memcpy(data->other_case, defaults.other_case, sizeof data->other_case);
  std::memcpy(data->case_class, defaults.case_class, sizeof data->case_class);
}

void ApplyCase(const std::vector<std::string>& items, const LocaleSource& source,
               LocaleData* data) {
  // An empty value resets the tables to the defaults. It then falls through, like any value
  // without an upper/lower pair, to the platform's case mapping.
  const bool empty = items.empty() || (items.size() == 1 && items[0].empty());
  if (empty) ResetCaseTable(data);
  std::string upper, lower;
  // Two items of equal length name the uppercase and lowercase letters position by position.
  // "WINDOWS", or anything else, asks the platform for each uppercase byte and its lowercase form.
  if (items.size() >= 2 && !items[0].empty() && items[0].size() == items[1].size() &&
      !core::EqualNoCase(items[0], "WINDOWS")) {
    upper = items[0];
    lower = items[1];
  } else {
    for (int c = 0; c < 256; ++c) {
      if (!source.IsPlatformUpper(uint8_t(c))) continue;
      upper += char(c);
      lower += char(source.PlatformLower(uint8_t(c)));
    }
  }
  for (size_t k = 0; k < upper.size(); ++k) {
    const uint8_t u = uint8_t(upper[k]), l = uint8_t(lower[k]);
    // Only pairs whose bytes are both 128 or above and differ are stored, so this never changes
    // the ASCII case mapping.
    if (u < 128 || l < 128 || u == l) continue;
    data->other_case[u] = l;
    data->case_class[u] = kCaseUpper;
    data->other_case[l] = u;
    data->case_class[l] = kCaseLower;
  }
}

void ApplyCollation(const std::vector<std::string>& items, const LocaleSource& source,
                    LocaleData* data) {
  // Collation values are not split at commas, so a bare value arrives here as a single item,
  // blanks included.
  const std::string value = items.empty() ? std::string() : items[0];
  if (value.empty()) {
    // An empty value makes both tables the identity order.
    for (int c = 0; c < 256; ++c) data->collation_ansi[c] = data->collation_oem[c] = uint8_t(c);
    return;
  }
  std::string order = value;
  // "WINDOWS" orders the codes 2-254 by the platform's comparison. The sort is stable, so equal
  // characters keep code order, and it switches the file to ANSI for later lines. All 253 codes
  // are listed, so BuildCollation gives each its rank.
  if (core::EqualNoCase(value, "WINDOWS")) {
    std::vector<uint8_t> codes;
    for (int c = 2; c <= 254; ++c) codes.push_back(uint8_t(c));
    std::stable_sort(codes.begin(), codes.end(), [&](uint8_t a, uint8_t b) {
      return source.PlatformCompare(a, b) < 0;
    });
    order.assign(codes.begin(), codes.end());
    data->oem = false;
  }
  // The order is written in the file's character set, and its image in the other set builds the
  // other table, so both tables follow one order. Only a TSLCHARSET line that comes earlier
  // affects this.
  std::string other = order;
  for (char& c : other)
    c = char(data->oem ? source.OemToAnsiChar(uint8_t(c)) : source.AnsiToOemChar(uint8_t(c)));
  BuildCollation(order, data->oem ? data->collation_oem : data->collation_ansi);
  BuildCollation(other, data->oem ? data->collation_ansi : data->collation_oem);
}

void ApplyDigraphs(const std::vector<std::string>& items, const LocaleSource& source,
                   LocaleData* data) {
  // Each TSLDIGRAPH line replaces all earlier digraphs.
  data->digraph_count = 0;
  for (const std::string& item : items) {
    // Each item is read in groups of three bytes: the character and the two it stands for. A
    // shorter tail is ignored, and counting stops at kMaxDigraphs.
    for (size_t k = 0; k + 3 <= item.size() && data->digraph_count < kMaxDigraphs; k += 3) {
      Digraph& d = data->digraphs[data->digraph_count];
      d = {uint8_t(item[k]), uint8_t(item[k + 1]), uint8_t(item[k + 2])};
      data->digraphs_oem[data->digraph_count] = {source.AnsiToOemChar(d.ch),
                                                 source.AnsiToOemChar(d.first),
                                                 source.AnsiToOemChar(d.second)};
      ++data->digraph_count;
    }
  }
}

// Copies at most capacity - 1 bytes and always terminates the text, so capacity must be at least
// 1.
void CopyCut(char* out, size_t capacity, const std::string& text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

void ApplyLine(Key key, int32_t number, const std::string& raw, const LocaleSource& source,
               LocaleData* data) {
  // Commas separate items except in collation orders and message texts, where they are ordinary
  // characters.
  const bool commas_separate = key != Key::kCollation && key != Key::kMessage;
  std::string value = PrepareValue(raw, commas_separate);
  // Values from an OEM file are converted to ANSI here, except collation orders, which
  // ApplyCollation maps itself.
  if (data->oem && key != Key::kCollation)
    for (char& c : value) c = char(source.OemToAnsiChar(uint8_t(c)));
  const std::vector<std::string> items = SplitItems(value);
  const std::string first = items.empty() ? std::string() : items[0];
  switch (key) {
    case Key::kCharset:
      data->oem = core::EqualNoCase(first, "OEM");
      break;
    case Key::kCollation:
      ApplyCollation(items, source, data);
      break;
    case Key::kCase:
      ApplyCase(items, source, data);
      break;
    case Key::kMonth:
    case Key::kMon:
      // Fewer than 12 items leave the later months as they were, and extra items are ignored.
      for (size_t m = 0; m < items.size() && m < 12; ++m) {
        if (key == Key::kMonth)
          CopyCut(data->month_names[m], sizeof data->month_names[m], items[m]);
        else
          CopyCut(data->short_month_names[m], sizeof data->short_month_names[m], items[m]);
      }
      data->month_names_in_use = true;
      break;
    case Key::kAmPm:
      if (core::EqualNoCase(first, "WINDOWS")) {
        // "WINDOWS" copies the platform texts held in windows_am and windows_pm.
        std::memcpy(data->am, data->windows_am, sizeof data->am);
        std::memcpy(data->pm, data->windows_pm, sizeof data->pm);
      } else {
        if (items.size() >= 1) CopyCut(data->am, sizeof data->am, items[0]);
        if (items.size() >= 2) CopyCut(data->pm, sizeof data->pm, items[1]);
      }
      data->ampm_in_use = true;
      break;
    case Key::kDigraph:
      ApplyDigraphs(items, source, data);
      break;
    case Key::kButton:
      for (size_t i = 0; i < items.size(); ++i)
        data->messages[kButtonMessageBase + int32_t(i)] = items[i];
      break;
    case Key::kLongFileNames:
      data->long_file_names = core::EqualNoCase(first, "on");
      break;
    case Key::kSystemCharset:
      data->system_charset = first;
      break;
    case Key::kLayout:
      data->right_to_left = core::EqualNoCase(first, "RTL");
      break;
    case Key::kMessage:
      // A message text takes only the first item. Commas are kept in it, but blanks outside quotes
      // still split it.
      data->messages[number] = first;
      break;
    case Key::kUnknown:
      break;
  }
}

}  // namespace

void ApplySettingsFile(std::string_view bytes, const LocaleSource& source, LocaleData* data) {
  size_t i = 0;
  const size_t n = bytes.size();
  auto at_end = [&] { return i >= n || uint8_t(bytes[i]) == kEndOfFile; };
  auto skip_line = [&] {
    while (!at_end() && bytes[i] != '\n' && bytes[i] != '\r') ++i;
  };
  while (!at_end()) {
    if (bytes[i] == '\n' || bytes[i] == '\r') {
      ++i;
      continue;
    }
    // key -> up to 31 characters before "=", blanks dropped
    std::string name;
    // A control byte rejects the name, but reading still runs to the "=" or the line end so that
    // the skip starts from the right place.
    bool abandoned = false;
    while (!at_end() && bytes[i] != '=' && bytes[i] != '\n' && bytes[i] != '\r') {
      const uint8_t c = uint8_t(bytes[i++]);
      if (c < 32) abandoned = true;
      // Blanks anywhere in the name are removed, so "TSL MONTH" reads as TSLMONTH. Bytes past
      // kMaxEnvKey are dropped.
      if (c != ' ' && name.size() < kMaxEnvKey) name += char(c);
    }
    // A line with no "=" before its end is skipped.
    if (abandoned || at_end() || bytes[i] != '=') {
      skip_line();
      continue;
    }
    ++i;  // "="
    std::string raw;
    const bool good_value = ReadValue(bytes, &i, &raw);
    Key key;
    int32_t number = 0;
    // ReadValue has already read a rejected line to its end, so the loop resumes at the line
    // break.
    if (!good_value || !LookUpKey(name, &key, &number) || key == Key::kUnknown) continue;
    ApplyLine(key, number, raw, source, data);
  }
}

}  // namespace tsl::format
