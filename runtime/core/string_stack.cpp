// The string stack: entries, pushing, popping and the conversions between entry kinds.
// Portable; wide strings and variants go through the platform seam.
#include "runtime/core/string_stack.h"

#include "runtime/core/decimal.h"
#include "runtime/core/fatal.h"
#include "runtime/core/memory.h"
#include "runtime/core/platform.h"
#include "runtime/core/string_entry.h"
#include "runtime/core/thread_state.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tsl::core {
namespace {

// A null pointer counts as empty text.
std::size_t WideLength(const char16_t* text) {
  std::size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// Does not free anything. Every field, kind included, is zeroed and `data` is pointed at the
// entry's own inline buffer, so the entry must not own anything when this is called.
void Clear(StringEntry& e) {
  std::memset(&e, 0, sizeof e);
  e.storage = EntryStorage::kInline;
  e.capacity = kInlineCapacity;
  e.data = e.inline_buffer;
}

// The decimal text of a double: at most 15 significant digits, at most 24 characters.
std::uint32_t FormatDouble(double value, char* out) {
  if (!std::isfinite(value) || value == 0) {
    out[0] = '0';
    return 1;
  }
  char buffer[40];
  // "%.14e" gives 15 significant digits, which the loop collects while skipping the point; the
  // exponent follows the 'e'.
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  char digits[16];
  int count = 0;
  const char* c = buffer;
  for (; *c && *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') digits[count++] = *c;
  const int exp10 = std::atoi(c + 1);
  while (count > 1 && digits[count - 1] == '0') --count;
  std::uint32_t n = 0;
  if (value < 0) out[n++] = '-';
  // Exponents from -5 to 14 are written out in full, for example 1234.5 as "1234.5" and 0.00012 as
  // "0.00012". Others use a mantissa and an exponent of at least two digits, such as 1e20 as
  // "1e+20".
  if (exp10 >= -5 && exp10 <= 14) {
    if (exp10 >= 0) {
      for (int k = 0; k <= exp10; ++k) out[n++] = k < count ? digits[k] : '0';
      if (count > exp10 + 1) {
        out[n++] = '.';
        for (int k = exp10 + 1; k < count; ++k) out[n++] = digits[k];
      }
    } else {
      out[n++] = '0';
      out[n++] = '.';
      for (int k = 0; k < -exp10 - 1; ++k) out[n++] = '0';
      for (int k = 0; k < count; ++k) out[n++] = digits[k];
    }
  } else {
    out[n++] = digits[0];
    if (count > 1) {
      out[n++] = '.';
      for (int k = 1; k < count; ++k) out[n++] = digits[k];
    }
    n += static_cast<std::uint32_t>(
        std::snprintf(out + n, 8, "e%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10)));
  }
  return n;
}

}  // namespace

// ---- entries ----------------------------------------------------------------------------

namespace entry {

// Owned bytes go to RuntimeFree and owned counted wide strings to the platform. An inline variant
// is cleared. Borrowed data is left alone.
void Release(StringEntry& e) {
  if (e.storage == EntryStorage::kOwned) {
    if (e.kind == EntryKind::kCountedWide) platform::FreeCountedWide(static_cast<char16_t*>(e.data));
    else if (e.kind == EntryKind::kBytes) RuntimeFree(e.data);
  } else if (e.storage == EntryStorage::kInline && e.kind == EntryKind::kVariant) {
    platform::VariantClear(e.inline_buffer);
  }
  Clear(e);
}

void SetBytes(StringEntry& e, const char* data, std::uint32_t length) {
  if (!data) length = 0;
  // The short path copies into a local buffer first, because Release and Clear wipe the inline
  // buffer, and `data` may lie inside it.
  if (length <= kInlineCapacity) {
    char copy[kInlineCapacity];
    if (length) std::memcpy(copy, data, length);
    Release(e);
    if (length) std::memcpy(e.inline_buffer, copy, length);
    e.length = length;
    return;
  }
  // The block is filled before Release, so `data` may also point into the entry's own owned block.
  // Running out of memory ends the process.
  auto* block = static_cast<char*>(RuntimeAlloc(length));
  if (!block) FatalFailure(FatalCode::kNoMemoryStringStack);
  std::memcpy(block, data, length);
  Release(e);
  e.storage = EntryStorage::kOwned;
  e.capacity = length;
  e.data = block;
  e.length = length;
}

// Any non-byte entry is converted and its content replaced by the bytes, so later calls return the
// bytes directly. The returned view lasts only until the entry is next changed or dropped.
std::string_view Bytes(StringEntry& e) {
  switch (e.kind) {
    case EntryKind::kBytes:
      return std::string_view(static_cast<const char*>(e.data), e.data ? e.length : 0);
    case EntryKind::kWide:
    case EntryKind::kCountedWide:
    case EntryKind::kVariant: {
      std::string text;
      if (e.kind == EntryKind::kVariant) {
        text = platform::VariantToBytes(e.data);
      } else {
        const auto* wide = static_cast<const char16_t*>(e.data);
        std::size_t n = e.kind == EntryKind::kWide ? WideLength(wide)
                                                   : platform::CountedWideLength(wide);
        text = platform::WideToBytes(wide, n);
      }
      SetBytes(e, text.data(), static_cast<std::uint32_t>(text.size()));
      return std::string_view(static_cast<const char*>(e.data), e.length);
    }
  }
  return {};
}

// Returns a 16-bit copy; unlike Bytes, it never changes the entry.
std::u16string Wide(const StringEntry& e) {
  switch (e.kind) {
    case EntryKind::kBytes:
      return platform::BytesToWide(static_cast<const char*>(e.data), e.data ? e.length : 0);
    case EntryKind::kWide: {
      const auto* wide = static_cast<const char16_t*>(e.data);
      return std::u16string(wide ? wide : u"", WideLength(wide));
    }
    case EntryKind::kCountedWide: {
      const auto* wide = static_cast<const char16_t*>(e.data);
      return std::u16string(wide ? wide : u"", platform::CountedWideLength(wide));
    }
    case EntryKind::kVariant:
      return platform::VariantToWide(e.data);
  }
  return {};
}

// Borrowed text is first copied into the entry, keeping at most `n` bytes, so borrowed memory is
// never written. After that, a shrink only sets the length. A small size moves the text into the
// inline buffer. An owned block with room is reused. Anything else gets a new block rounded up to
// a multiple of 4: n=37 takes 40.
char* WritableResize(StringEntry& e, std::uint32_t n) {
  std::string_view text = Bytes(e);
  const auto length = static_cast<std::uint32_t>(text.size());
  if (e.storage == EntryStorage::kBorrowed) {
    SetBytes(e, text.data(), n < length ? n : length);
  }
  if (n <= e.length) {
    e.length = n;
    return static_cast<char*>(e.data);
  }
  if (n <= kInlineCapacity) {
    if (e.storage != EntryStorage::kInline) {
      SetBytes(e, static_cast<const char*>(e.data), e.length);  // moves inline
    }
    e.length = n;
    return static_cast<char*>(e.data);
  }
  if (e.storage == EntryStorage::kOwned && e.capacity >= n) {
    e.length = n;
    return static_cast<char*>(e.data);
  }
  // The limit keeps n+3 from wrapping around in 32 bits.
  if (n > 0xFFFFFFF0u) FatalFailure(FatalCode::kNoMemoryStringStack);
  const std::uint32_t capacity = (n + 3u) & ~3u;
  auto* block = static_cast<char*>(RuntimeAlloc(capacity));
  if (!block) FatalFailure(FatalCode::kNoMemoryStringStack);
  if (e.length) std::memcpy(block, e.data, e.length);
  Release(e);
  e.storage = EntryStorage::kOwned;
  e.capacity = capacity;
  e.data = block;
  e.length = n;
  return block;
}

// Takes ownership of `text`, which is later freed by Release. A null pointer leaves the empty byte
// entry. For this kind the size is recorded in `capacity`, and `length` stays 0.
void SetOwnedCountedWide(StringEntry& e, char16_t* text) {
  Release(e);
  if (!text) return;
  e.kind = EntryKind::kCountedWide;
  e.storage = EntryStorage::kOwned;
  e.data = text;
  e.capacity = platform::CountedWideLength(text) * 2;
  e.length = 0;
}

// Only borrowed entries change. Bytes and counted wide text are copied; if the wide copy cannot be
// allocated, the entry ends up empty. A variant is copied into the inline buffer, and
// zero-terminated wide text is converted to bytes.
void MakeOwned(StringEntry& e) {
  if (e.storage != EntryStorage::kBorrowed) return;
  switch (e.kind) {
    case EntryKind::kBytes:
      SetBytes(e, static_cast<const char*>(e.data), e.length);
      break;
    case EntryKind::kCountedWide: {
      const auto* text = static_cast<const char16_t*>(e.data);
      SetOwnedCountedWide(e, platform::AllocCountedWide(text, platform::CountedWideLength(text)));
      break;
    }
    case EntryKind::kVariant: {
      alignas(8) unsigned char copy[platform::kVariantBufferSize];
      platform::VariantCopy(copy, e.data);
      std::memcpy(e.inline_buffer, copy, sizeof copy);
      e.storage = EntryStorage::kInline;
      e.capacity = kInlineCapacity;
      e.data = e.inline_buffer;
      break;
    }
    case EntryKind::kWide:
      Bytes(e);  // zero-terminated wide strings are never owned: convert
      break;
  }
}

// Measures without changing the entry. Zero-terminated wide text counts 16-bit characters, whereas
// counted wide and variant text is measured after conversion to bytes.
std::uint32_t TextLength(const StringEntry& e) {
  switch (e.kind) {
    case EntryKind::kBytes: return e.data ? e.length : 0;
    case EntryKind::kWide: return static_cast<std::uint32_t>(WideLength(static_cast<const char16_t*>(e.data)));
    case EntryKind::kCountedWide: {
      std::u16string wide = Wide(e);
      return static_cast<std::uint32_t>(platform::WideToBytes(wide.data(), wide.size()).size());
    }
    case EntryKind::kVariant: return static_cast<std::uint32_t>(platform::VariantToBytes(e.data).size());
  }
  return 0;
}

}  // namespace entry

// ---- the stack ----------------------------------------------------------------------------

StringStack::StringStack() {
  // Every slot starts as an empty inline entry, so its data pointer already points at its own
  // buffer.
  for (StringEntry& e : m_entries) Clear(e);
}

StringStack::~StringStack() {
  while (m_depth > 0) entry::Release(m_entries[--m_depth]);
}

// The slot is cleared again because Drop and MoveTopTo leave it owning nothing; overflow ends the
// process.
StringEntry& StringStack::Push() {
  if (m_depth >= kCapacity) FatalFailure(FatalCode::kStringStackOverflow);
  StringEntry& e = m_entries[m_depth++];
  Clear(e);
  return e;
}

// `below` counts down from the top, where 0 is the top; an empty stack or an index past the bottom
// ends the process.
StringEntry& StringStack::Top(int below) {
  if (m_depth == 0) FatalFailure(FatalCode::kStringStackUnderflow);
  if (below < 0 || below >= m_depth) FatalFailure(FatalCode::kStringStackBelowBottom);
  return m_entries[m_depth - 1 - below];
}

void StringStack::Drop() {
  if (m_depth == 0) FatalFailure(FatalCode::kStringStackUnderflow);
  entry::Release(m_entries[--m_depth]);
}

// Moves the entry `n` below the top to the top, and the ones above it each move down one. For
// example [A,B,C] with n=2 gives [B,C,A].
void StringStack::Rotate(int n) {
  if (n < 0 || n >= m_depth) FatalFailure(FatalCode::kStringStackBelowBottom);
  if (n == 0) return;
  const int from = m_depth - 1 - n;
  StringEntry moved = m_entries[from];
  std::memmove(&m_entries[from], &m_entries[from + 1], sizeof(StringEntry) * n);
  m_entries[m_depth - 1] = moved;
  // Inline entries point into their own buffer; re-point the ones that moved.
  for (int k = from; k < m_depth; ++k)
    if (m_entries[k].storage == EntryStorage::kInline) m_entries[k].data = m_entries[k].inline_buffer;
}

// Moves the top `n` entries to `to` in the same order, deepest first, so the top stays on top.
// Borrowed entries are made owned first, and each source slot is cleared, so lowering the depth
// frees nothing twice.
void StringStack::MoveTopTo(StringStack& to, int n) {
  if (n <= 0) return;
  if (n > m_depth) FatalFailure(FatalCode::kStringStackBelowBottom);
  for (int k = n - 1; k >= 0; --k) {
    StringEntry& e = m_entries[m_depth - 1 - k];
    entry::MakeOwned(e);
    StringEntry& target = to.Push();
    target = e;
    if (target.storage == EntryStorage::kInline) target.data = target.inline_buffer;
    Clear(e);  // the moved content belongs to `to` now
  }
  m_depth -= n;
}

// ---- pushing ----------------------------------------------------------------------------

void PushText(const char* data, std::uint32_t length) {
  StringEntry& e = CurrentStringStack().Push();
  if (!data || length == 0) return;  // the empty string keeps arguments paired
  // The entry points at the caller's bytes without copying, so they must stay valid and unchanged
  // until the entry is dropped or made owned.
  e.storage = EntryStorage::kBorrowed;
  e.capacity = 0;
  e.data = const_cast<char*>(data);
  e.length = length;
}

// The block becomes the entry's and is freed with RuntimeFree when the entry is released; a null
// pointer pushes the empty string.
void PushOwnedText(char* data, std::uint32_t length) {
  StringEntry& e = CurrentStringStack().Push();
  if (!data) return;
  e.storage = EntryStorage::kOwned;
  e.capacity = length;
  e.data = data;
  e.length = length;
}

void PushTextCopy(const char* data, std::uint32_t length) {
  StringEntry& e = CurrentStringStack().Push();
  entry::SetBytes(e, data, length);
}

void PushTextCopy(std::string_view text) {
  PushTextCopy(text.data(), static_cast<std::uint32_t>(text.size()));
}

void PushZText(const char* text) {
  PushTextCopy(text, text ? static_cast<std::uint32_t>(std::strlen(text)) : 0);
}

void PushInteger(std::int32_t value) {
  StringEntry& e = CurrentStringStack().Push();
  char* out = reinterpret_cast<char*>(e.inline_buffer);
  // The number is formatted straight into the inline buffer, and `length` takes snprintf's count.
  e.length = static_cast<std::uint32_t>(std::snprintf(out, kInlineCapacity, "%d", value));
}

void PushDouble(double value) {
  StringEntry& e = CurrentStringStack().Push();
  e.length = FormatDouble(value, reinterpret_cast<char*>(e.inline_buffer));
}

void PushFlag(bool flag) {
  StringEntry& e = CurrentStringStack().Push();
  // A false flag is the empty string, which PopFlag reads back as 0.
  if (flag) {
    e.inline_buffer[0] = '1';
    e.length = 1;
  }
}

void PushEmptyText() { CurrentStringStack().Push(); }

void PushWideZ(const char16_t* text) {
  StringEntry& e = CurrentStringStack().Push();
  e.kind = EntryKind::kWide;
  e.storage = EntryStorage::kBorrowed;
  e.capacity = 0;
  // A null pointer is kept; PopFlag reads a null zero-terminated wide entry as 0.
  e.data = const_cast<char16_t*>(text);
}

void PushCountedWide(const char16_t* text) {
  StringEntry& e = CurrentStringStack().Push();
  e.kind = EntryKind::kCountedWide;
  e.storage = EntryStorage::kBorrowed;
  e.capacity = 0;
  e.data = const_cast<char16_t*>(text);
}

void PushVariant(const void* variant) {
  StringEntry& e = CurrentStringStack().Push();
  // A null variant pushes the empty byte string instead.
  if (!variant) return;
  e.kind = EntryKind::kVariant;
  e.storage = EntryStorage::kBorrowed;
  e.capacity = 0;
  e.data = const_cast<void*>(variant);
}

// ---- popping and reading ------------------------------------------------------------------

void PopIntoBuffer(char* buffer, std::uint32_t size) {
  StringStack& stack = CurrentStringStack();
  std::string_view text = entry::Bytes(stack.Top());
  // The text is cut to `size`, or padded with blanks to `size`, with no terminator: "AB" into 4
  // bytes gives "AB  ".
  if (buffer && size) {
    const std::uint32_t n = text.size() < size ? static_cast<std::uint32_t>(text.size()) : size;
    if (n) std::memcpy(buffer, text.data(), n);
    std::memset(buffer + n, ' ', size - n);
  }
  stack.Drop();
}

void PopIntoZBuffer(char* buffer, std::uint32_t size) {
  StringStack& stack = CurrentStringStack();
  std::string_view text = entry::Bytes(stack.Top());
  if (buffer && size) {
    // At most size-1 characters are kept, so that the terminator always fits.
    const std::uint32_t n =
        text.size() < size - 1 ? static_cast<std::uint32_t>(text.size()) : size - 1;
    if (n) std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  stack.Drop();
}

TempText PopTemporary() {
  StringStack& stack = CurrentStringStack();
  StringEntry& e = stack.Top();
  std::string_view text = entry::Bytes(e);
  TempText out{nullptr, static_cast<std::uint32_t>(text.size())};
  // An owned byte block is handed over as it is, without a copy, and marking it borrowed stops
  // Drop from freeing it. Any other text is copied into a new RuntimeAlloc block. Empty text gives
  // null data with length 0, and the caller frees any block it receives.
  if (e.storage == EntryStorage::kOwned && e.kind == EntryKind::kBytes) {
    out.data = static_cast<char*>(e.data);
    e.storage = EntryStorage::kBorrowed;  // ownership moves to the caller
  } else if (!text.empty()) {
    out.data = static_cast<char*>(RuntimeAlloc(text.size()));
    if (!out.data) FatalFailure(FatalCode::kNoMemoryStringStack);
    std::memcpy(out.data, text.data(), text.size());
  }
  stack.Drop();
  return out;
}

std::string PopString() {
  StringStack& stack = CurrentStringStack();
  std::string text(entry::Bytes(stack.Top()));
  stack.Drop();
  return text;
}

// The length is measured without popping and without converting the entry.
std::uint32_t TopTextLength() { return entry::TextLength(CurrentStringStack().Top()); }

std::uint32_t PopTextLength() {
  std::uint32_t n = TopTextLength();
  CurrentStringStack().Drop();
  return n;
}

int PopFlag() {
  StringStack& stack = CurrentStringStack();
  StringEntry& e = stack.Top();
  int flag = 0;
  // Any text with a non-blank character is 1: "0" gives 1, while "  " gives 0.
  if (!(e.kind == EntryKind::kWide && !e.data)) {
    std::string_view text = entry::Bytes(e);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    flag = text.empty() ? 0 : 1;
  }
  stack.Drop();
  return flag;
}

std::int32_t PopInteger() {
  StringStack& stack = CurrentStringStack();
  StringEntry& e = stack.Top();
  Decimal value;
  // A variant goes through its double value; text is parsed as a decimal. The entry is dropped
  // before the conversion to an integer.
  if (e.kind == EntryKind::kVariant) {
    value = DecimalFromDouble(platform::VariantToDouble(e.data));
  } else {
    std::string_view text = entry::Bytes(e);
    value = DecimalFromText(text.data(), text.size());
  }
  stack.Drop();
  return DecimalToInteger(value);
}

double PopDouble() {
  StringStack& stack = CurrentStringStack();
  StringEntry& e = stack.Top();
  double value;
  if (e.kind == EntryKind::kVariant) {
    value = platform::VariantToDouble(e.data);
  } else {
    std::string_view text = entry::Bytes(e);
    value = DecimalToDouble(DecimalFromText(text.data(), text.size()));
  }
  stack.Drop();
  return value;
}

char16_t* PopIntoCountedWide() {
  StringStack& stack = CurrentStringStack();
  StringEntry& e = stack.Top();
  char16_t* out;
  // An owned counted wide string is handed over as it is, and marking it borrowed stops Drop from
  // freeing it; any other kind is converted into a new counted wide string. The caller owns the
  // result.
  if (e.kind == EntryKind::kCountedWide && e.storage == EntryStorage::kOwned) {
    out = static_cast<char16_t*>(e.data);
    e.storage = EntryStorage::kBorrowed;
  } else {
    std::u16string wide = entry::Wide(e);
    out = platform::AllocCountedWide(wide.data(), static_cast<std::uint32_t>(wide.size()));
  }
  stack.Drop();
  return out;
}

void PopIntoVariant(void* variant) {
  StringStack& stack = CurrentStringStack();
  StringEntry& e = stack.Top();
  // The variant is initialized and then gets either a copy of a variant entry or the entry's text.
  platform::VariantInit(variant);
  if (e.kind == EntryKind::kVariant) {
    platform::VariantCopy(variant, e.data);
  } else {
    std::u16string wide = entry::Wide(e);
    platform::VariantSetText(variant, wide.data(), static_cast<std::uint32_t>(wide.size()));
  }
  stack.Drop();
}

// Converts the top entry to bytes in place; the view lasts until that entry changes or is dropped.
std::string_view TopText() { return entry::Bytes(CurrentStringStack().Top()); }

void Drop() { CurrentStringStack().Drop(); }

void DropAll() {
  StringStack& stack = CurrentStringStack();
  while (stack.depth() > 0) stack.Drop();
}

int StringStackDepth() { return CurrentStringStack().depth(); }

void Rotate(int n) { CurrentStringStack().Rotate(n); }

void MakeOwned() {
  StringEntry& e = CurrentStringStack().Top();
  // A zero-terminated wide entry is left borrowed here, whereas entry::MakeOwned would convert it
  // to bytes.
  if (e.kind != EntryKind::kWide) entry::MakeOwned(e);
}

}  // namespace tsl::core
