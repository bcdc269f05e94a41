// Operations on the top entries of the string stack: joining, comparing, cutting and
// padding, searching, case. Portable; collation and case come from text_locale.h.
#include "runtime/core/string_stack.h"

#include "runtime/core/fatal.h"
#include "runtime/core/platform.h"
#include "runtime/core/string_entry.h"
#include "runtime/core/text_locale.h"
#include "runtime/core/thread_state.h"

#include <cstring>
#include <string>

namespace tsl::core {
namespace {

bool IsWideKind(EntryKind kind) {
  return kind == EntryKind::kCountedWide || kind == EntryKind::kVariant;
}

// Only the blank character is stripped, not tabs or other white space; an all-blank view becomes
// empty.
std::string_view StripLeading(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::string_view StripTrailing(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Replaces the top entry by `prefix` blanks, the text, and `suffix` blanks. The text may
// lie inside the entry; it is copied first.
void SetPadded(StringEntry& e, std::uint32_t prefix, std::string_view text,
               std::uint32_t suffix) {
  // The text may point into this entry's own buffer or block, which WritableResize can move or
  // free, so it is copied out before the resize.
  std::string copy(text);
  char* out = entry::WritableResize(e, prefix + static_cast<std::uint32_t>(copy.size()) + suffix);
  std::memset(out, ' ', prefix);
  if (!copy.empty()) std::memcpy(out + prefix, copy.data(), copy.size());
  std::memset(out + prefix + copy.size(), ' ', suffix);
}

// `a` lies below `b`; the joined text replaces `a` and `b` is dropped. `reversed` puts b's text
// first. If either entry is a counted wide string or a variant, the join is done in 16-bit
// characters and `a` becomes an owned counted wide string. Otherwise both are bytes and, for
// example, "AB" and "CD" give "ABCD", or "CDAB" reversed.
void Join(bool reversed) {
  StringStack& stack = CurrentStringStack();
  StringEntry& b = stack.Top(0);
  StringEntry& a = stack.Top(1);
  StringEntry& first = reversed ? b : a;
  StringEntry& second = reversed ? a : b;
  if (IsWideKind(a.kind) || IsWideKind(b.kind)) {
    std::u16string joined = entry::Wide(first) + entry::Wide(second);
    char16_t* text =
        platform::AllocCountedWide(joined.data(), static_cast<std::uint32_t>(joined.size()));
    // Running out of memory here ends the process rather than returning an error.
    if (!text) FatalFailure(FatalCode::kNoMemoryStringStack);
    entry::SetOwnedCountedWide(a, text);
    stack.Drop();
    return;
  }
  if (!reversed) {
    std::string tail(entry::Bytes(b));
    // Read after `b` has been converted, so `old_length` is the length `a` has when it is resized.
    const std::uint32_t old_length = static_cast<std::uint32_t>(entry::Bytes(a).size());
    const std::uint64_t total = static_cast<std::uint64_t>(old_length) + tail.size();
    // This is the same size limit WritableResize enforces; checking it here keeps the 64-bit sum
    // from being truncated when it is cast to 32 bits.
    if (total > 0xFFFFFFF0u) FatalFailure(FatalCode::kNoMemoryStringStack);
    char* out = entry::WritableResize(a, static_cast<std::uint32_t>(total));
    if (!tail.empty()) std::memcpy(out + old_length, tail.data(), tail.size());
  } else {
    // The reversed join builds the whole text first, because b's bytes must go in front of a's.
    std::string joined(entry::Bytes(b));
    joined.append(entry::Bytes(a));
    entry::SetBytes(a, joined.data(), static_cast<std::uint32_t>(joined.size()));
  }
  stack.Drop();
}

// Gives a negative, zero or positive result for `a` against `b`, in three tiers. If either entry
// is a variant, both are compared as variants by the platform. If either is wide text, both are
// compared by 16-bit code unit, not by locale. Only two byte strings are compared by the locale's
// collation.
int CompareEntries(StringEntry& a, StringEntry& b) {
  if (a.kind == EntryKind::kVariant || b.kind == EntryKind::kVariant) {
    unsigned char x[platform::kVariantBufferSize], y[platform::kVariantBufferSize];
    // A non-variant entry is wrapped in a temporary variant built in the caller's buffer; the
    // entry itself is not changed.
    auto as_variant = [](StringEntry& e, unsigned char* out) -> const void* {
      if (e.kind == EntryKind::kVariant) return e.data;
      platform::VariantInit(out);
      std::u16string wide = entry::Wide(e);
      platform::VariantSetText(out, wide.data(), static_cast<std::uint32_t>(wide.size()));
      return out;
    };
    const void* va = as_variant(a, x);
    const void* vb = as_variant(b, y);
    int c = platform::VariantCompare(va, vb);
    // Only the temporaries are cleared; a variant that belongs to an entry stays on the stack
    // until it is dropped.
    if (va == x) platform::VariantClear(x);
    if (vb == y) platform::VariantClear(y);
    return c;
  }
  if (a.kind != EntryKind::kBytes || b.kind != EntryKind::kBytes) {
    std::u16string x = entry::Wide(a), y = entry::Wide(b);
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  std::string_view x = entry::Bytes(a), y = entry::Bytes(b);
  return CompareTextByLocale(x.data(), x.size(), y.data(), y.size());
}

// Pops b, then a.
int PopCompare() {
  // Top(1) is the left operand, so the text pushed first compares as `a`.
  StringStack& stack = CurrentStringStack();
  int c = CompareEntries(stack.Top(1), stack.Top(0));
  stack.Drop();
  stack.Drop();
  return c;
}

// `table` is indexed by unsigned byte value and so needs 256 entries. Resizing to the same length
// turns borrowed text into an entry-owned copy before it is written in place.
void MapCase(const std::uint8_t* table) {
  StringEntry& e = CurrentStringStack().Top();
  const auto n = static_cast<std::uint32_t>(entry::Bytes(e).size());
  char* text = entry::WritableResize(e, n);
  for (std::uint32_t i = 0; i < n; ++i)
    text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
}

}  // namespace

void Concat() { Join(false); }
void ConcatReversed() { Join(true); }
// CompareReversed negates the sign of `a` against `b`, and Equal gives 1 or 0; each of these pops
// both entries.
int Compare() { return PopCompare(); }
int CompareReversed() { return -PopCompare(); }
int Equal() { return PopCompare() == 0 ? 1 : 0; }

// Only the first min(length) bytes are compared, so "ABC" against "AB" gives 0. Both entries are
// converted to bytes whatever their kind.
int CompareShorter() {
  StringStack& stack = CurrentStringStack();
  std::string_view b = entry::Bytes(stack.Top(0));
  std::string_view a = entry::Bytes(stack.Top(1));
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = CompareTextByLocale(a.data(), n, b.data(), n);
  stack.Drop();
  stack.Drop();
  return c;
}

// The value is on top, with `count` candidates below it. Rotate(1) brings the candidate up so it
// can be dropped, which leaves the value on top again. The result is the 1-based position of the
// first equal candidate, counting from the nearest one, or 0 if none matches. Every candidate is
// dropped, even after a match.
int InList(int count) {
  StringStack& stack = CurrentStringStack();
  int found = 0;
  int popped = 0;
  // The value stays on top while the candidates below it are tested and dropped.
  while (popped < count) {
    ++popped;
    if (!found && CompareEntries(stack.Top(1), stack.Top(0)) == 0) found = popped;
    stack.Rotate(1);  // the candidate to the top
    stack.Drop();
  }
  stack.Drop();  // the value
  return found;
}

void Clip() {
  StringEntry& e = CurrentStringStack().Top();
  std::string_view text = entry::Bytes(e);
  // Only the length shrinks, with no reallocation; this works for borrowed text too, because after
  // Bytes the entry is always a byte string.
  e.length = static_cast<std::uint32_t>(StripTrailing(text).size());
}

// Left-justifies in `n` characters by dropping leading blanks, then cutting or padding with blanks
// on the right. For example, "  AB" with n=4 gives "AB  ". If n is zero or less, the result is
// empty.
void Left(std::int32_t n) {
  StringEntry& e = CurrentStringStack().Top();
  if (n <= 0) return entry::Release(e);
  std::string_view text = StripLeading(entry::Bytes(e));
  const auto width = static_cast<std::uint32_t>(n);
  if (text.size() >= width) return SetPadded(e, 0, text.substr(0, width), 0);
  SetPadded(e, 0, text, width - static_cast<std::uint32_t>(text.size()));
}

// Right-justifies: trailing blanks are dropped, then the rightmost `n` characters are kept or
// blanks are added on the left. For example, "ABCDE" with n=3 gives "CDE", and "AB" with n=4 gives
// "  AB".
void Right(std::int32_t n) {
  StringEntry& e = CurrentStringStack().Top();
  if (n <= 0) return entry::Release(e);
  std::string_view text = StripTrailing(entry::Bytes(e));
  const auto width = static_cast<std::uint32_t>(n);
  if (text.size() >= width) return SetPadded(e, 0, text.substr(text.size() - width), 0);
  SetPadded(e, width - static_cast<std::uint32_t>(text.size()), text, 0);
}

// Blanks are stripped from both ends. A longer text keeps its middle part: "ABCDE" with n=2 skips
// (5-2+1)/2=2 characters and gives "CD". A shorter one gets the odd extra blank on the left: "AB"
// with n=5 gets 2 blanks left and 1 right.
void Center(std::int32_t n) {
  StringEntry& e = CurrentStringStack().Top();
  if (n <= 0) return entry::Release(e);
  std::string_view text = StripTrailing(StripLeading(entry::Bytes(e)));
  const auto width = static_cast<std::uint32_t>(n);
  const auto length = static_cast<std::uint32_t>(text.size());
  if (length > width) return SetPadded(e, 0, text.substr((length - width + 1) / 2, width), 0);
  const std::uint32_t left = (width - length + 1) / 2;
  SetPadded(e, left, text, width - length - left);
}

void Sub(std::int32_t start, std::int32_t count) {
  StringEntry& e = CurrentStringStack().Top();
  std::string_view text = entry::Bytes(e);
  const auto length = static_cast<std::int64_t>(text.size());
  // `start` is 1-based, and 0 counts as 1. A negative start counts back from the end: -2 on
  // "HELLO" gives index 3, so the result is "LO". A start before the beginning is clamped to the
  // first character.
  std::int64_t first = start < 0 ? length + start : (start == 0 ? 0 : start - 1);
  if (first < 0) first = 0;
  if (count <= 0 || first >= length) return entry::Release(e);
  // The count is clipped to what remains: "HELLO" with start 2 and count 10 gives "ELLO".
  std::int64_t n = count < length - first ? count : length - first;
  SetPadded(e, 0, text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(n)), 0);
}

void All(std::int32_t n) {
  StringEntry& e = CurrentStringStack().Top();
  // The unit is copied because resizing may move or free the bytes it is read from.
  std::string unit(entry::Bytes(e));
  if (n <= 0 || unit.empty()) return entry::Release(e);
  const auto width = static_cast<std::uint32_t>(n);
  char* out = entry::WritableResize(e, width);
  // Repeats the text cyclically to exactly `n` characters: "AB" with n=5 gives "ABABA".
  for (std::uint32_t i = 0; i < width; ++i) out[i] = unit[i % unit.size()];
}

void Upper() { MapCase(CurrentTextLocale().upper); }
void Lower() { MapCase(CurrentTextLocale().lower); }

// Searches Top(1) for Top(0) and returns the 1-based position of the first match, or 0, then drops
// both entries. Only the positions start, start+step and so on are tried, and a step of 0 means
// the length of the sought text. For example, "ABCABC" sought "BC" with step 0 from 1 tries 1, 3
// and 5 and returns 5.
int Instring(std::int32_t step, std::int32_t start) {
  StringStack& stack = CurrentStringStack();
  std::string sought(entry::Bytes(stack.Top(0)));
  std::string_view text = entry::Bytes(stack.Top(1));
  int position = 0;
  const auto length = static_cast<std::int64_t>(text.size());
  const auto size = static_cast<std::int64_t>(sought.size());
  if (size > 0 && size <= length) {
    std::int64_t stride = step == 0 ? size : step;
    const std::int64_t last = length - size + 1;  // last 1-based place a match can start
    std::int64_t p = start;
    if (stride > 0) {
      if (p < 1) p = 1;
      for (; p <= last; p += stride)
        if (std::memcmp(text.data() + p - 1, sought.data(), sought.size()) == 0) {
          position = static_cast<int>(p);
          break;
        }
    } else {
      // A backward search starting past the last place a match could begin starts at that place
      // instead.
      if (p > last) p = last;
      for (; p >= 1; p += stride)
        if (std::memcmp(text.data() + p - 1, sought.data(), sought.size()) == 0) {
          position = static_cast<int>(p);
          break;
        }
    }
  }
  stack.Drop();
  stack.Drop();
  return position;
}

// Accepts, between any leading and trailing blanks, an optional sign and then digits with at most
// one point, with at least one digit. An exponent may follow; it needs digits after its optional
// sign. So " -1.5e3 " is numeric, while ".", "1e", "1.2.3" and "" are not.
bool IsNumericText(std::string_view text) {
  text = StripTrailing(StripLeading(text));
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') digits = true;
    else if (c == '.' && !point) point = true;
    else break;
  }
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool exponent_digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      exponent_digits = true;
      ++i;
    }
    if (!exponent_digits) return false;
  }
  return i == text.size();
}

// Pops the top entry and gives 1 if its text is numeric, else 0.
int IsNumeric() {
  StringStack& stack = CurrentStringStack();
  bool numeric = IsNumericText(entry::Bytes(stack.Top()));
  stack.Drop();
  return numeric ? 1 : 0;
}

}  // namespace tsl::core
