// The ASCII driver-string builder's parsing and writing (portable).
#include "runtime/files/ascii_builder.h"

#include "runtime/core/ascii_case.h"

#include <cctype>

namespace tsl::files {
namespace {

constexpr const char* kPoorly = "Poorly formed driver string.  ";

// Strips only space characters; a tab stays and later makes a number invalid.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Needs at least one digit after an optional sign, so "+" alone fails. The magnitude saturates at
// 0xFFFFFFFF, so "-99999999999" gives -4294967295. On failure *value is left unchanged.
bool ParseNumber(std::string_view s, int64_t* value) {
  s = Trim(s);
  if (s.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    ++i;
  }
  if (i >= s.size()) return false;
  int64_t n = 0;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    n = n * 10 + (s[i] - '0');
    if (n > 0xFFFFFFFFll) n = 0xFFFFFFFFll;
  }
  *value = negative ? -n : n;
  return true;
}

// ON/OFF options: answers false and reports when the value is neither.
bool OnOff(const std::string& name, std::string_view value, bool* out,
           std::vector<std::string>& messages) {
  // The comparison ignores case, so " on " counts as ON; on failure *out keeps its value.
  const std::string v = core::UpperAscii(Trim(value));
  if (v == "ON") *out = true;
  else if (v == "OFF") *out = false;
  else {
    messages.push_back(name + " has an incorrect value of " + std::string(Trim(value)) +
                       ".  Value ignored");
    return false;
  }
  return true;
}

}  // namespace

BuilderParse ParseBuilderDriverString(std::string_view s) {
  BuilderParse result;
  AsciiBuilderOptions& o = result.options;
  auto& messages = result.messages;
  // Items are the text between successive slashes, and text before the first slash is ignored.
  // Example: "x /TAB=4/ CLIP = off" gives the items "TAB=4" and " CLIP = off".
  size_t slash = s.find('/');
  while (slash != std::string_view::npos) {
    const size_t end = s.find('/', slash + 1);
    const std::string_view item =
        s.substr(slash + 1, end == std::string_view::npos ? std::string_view::npos : end - slash - 1);
    slash = end;
    const size_t eq = item.find('=');
    const std::string name = core::UpperAscii(Trim(item.substr(0, eq)));
    // An "=" followed only by spaces counts as no value.
    const bool has_value = eq != std::string_view::npos && !Trim(item.substr(eq + 1)).empty();
    const std::string_view value = has_value ? Trim(item.substr(eq + 1)) : std::string_view();
    // Empty items such as "//" or "/ /" are skipped without a message.
    if (name.empty() && !has_value) continue;
    const bool known = name == "FILEBUFFERS" || name == "QUICKSCAN" || name == "CLIP" ||
                       name == "CTRLZISEOF" || name == "ENDOFRECORD" || name == "TAB";
    if (!known) {
      messages.push_back(kPoorly + name + " is not a valid switch");
      continue;
    }
    if (!has_value) {
      messages.push_back(kPoorly + name + " has no value");
      continue;
    }
    if (name == "FILEBUFFERS" || name == "TAB") {
      int64_t n = 0;
      if (!ParseNumber(value, &n)) {
        messages.push_back(name + " has an incorrect value of " + std::string(value) +
                           ".  Value ignored");
        continue;
      }
      (name == "TAB" ? o.tab : o.file_buffers) = n;
    } else if (name == "QUICKSCAN") {
      bool on = false;
      // quick_scan is assigned only after a valid value, so an invalid one leaves it as it was.
      if (OnOff(name, value, &on, messages)) o.quick_scan = on;
    } else if (name == "CLIP") {
      OnOff(name, value, &o.clip, messages);
    } else if (name == "CTRLZISEOF") {
      OnOff(name, value, &o.ctrlz_is_eof, messages);
    } else {  // ENDOFRECORD: count, then that many byte codes
      std::vector<int64_t> numbers;
      bool bad = false;
      size_t i = 0;
      // The loop runs up to i == size, so a trailing comma gives an empty last field that fails to
      // parse. Example: "2,13,10" yields 2, 13 and 10, and i ends at 8.
      while (i <= value.size()) {
        size_t j = value.find(',', i);
        if (j == std::string_view::npos) j = value.size();
        int64_t n = 0;
        if (!ParseNumber(value.substr(i, j - i), &n)) bad = true;
        numbers.push_back(n);
        i = j + 1;
      }
      if (bad || numbers.empty() || numbers[0] < 1 || numbers[0] > 16) {
        messages.push_back(name + " has an incorrect value of " + std::string(value) +
                           ".  Value ignored");
        continue;
      }
      // Example: "3,13,10" has a count of 3 but only two codes, so it is reported as missing.
      // Codes beyond the count are accepted.
      if (numbers.size() < size_t(numbers[0]) + 1) {
        messages.push_back(kPoorly + name + " has missing value");
        continue;
      }
      // The trimmed value text is stored, not the parsed numbers.
      o.end_of_record = std::string(value);
    }
  }
  return result;
}

// Writes only options that differ from the values treated here as defaults (0 buffers, CLIP and
// CTRLZISEOF on, "2,13,10", tab 8), each as "/NAME=value", separated by single spaces.
std::string WriteBuilderDriverString(const AsciiBuilderOptions& o) {
  std::string out;
  auto add = [&](const std::string& item) {
    if (!out.empty()) out += ' ';
    out += "/" + item;
  };
  if (o.file_buffers != 0) add("FILEBUFFERS=" + std::to_string(o.file_buffers));
  // QUICKSCAN is written whenever it is set, even when it is OFF.
  if (o.quick_scan) add(std::string("QUICKSCAN=") + (*o.quick_scan ? "ON" : "OFF"));
  if (!o.clip) add("CLIP=OFF");
  if (!o.ctrlz_is_eof) add("CTRLZISEOF=OFF");
  if (!o.end_of_record.empty() && o.end_of_record != "2,13,10")
    add("ENDOFRECORD=" + o.end_of_record);
  if (o.tab != 8) add("TAB=" + std::to_string(o.tab));
  return out;
}

}  // namespace tsl::files
