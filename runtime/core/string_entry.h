// Private helpers on single string-stack entries, shared by string_stack.cpp and
// string_ops.cpp. Portable; not for use outside runtime/core.
#pragma once

#include "runtime/core/string_stack.h"

#include <string>
#include <string_view>

namespace tsl::core::entry {

// Frees what the entry owns and leaves it as the empty inline byte string.
void Release(StringEntry& e);
// Replaces the content by a copy of the bytes (which may lie inside the entry).
void SetBytes(StringEntry& e, const char* data, std::uint32_t length);
// Converts the entry to a byte string in place and returns its text.
std::string_view Bytes(StringEntry& e);
// The entry's text as 16-bit characters (the entry is not changed).
std::u16string Wide(const StringEntry& e);
// Converts to bytes and makes the entry exactly n characters long and writable; the
// characters beyond the old length are unspecified. Returns the first character.
char* WritableResize(StringEntry& e, std::uint32_t n);
// Takes over an owned counted wide string.
void SetOwnedCountedWide(StringEntry& e, char16_t* text);
// Borrowed data becomes owned or inline (zero-terminated wide text becomes bytes).
void MakeOwned(StringEntry& e);
// Characters of the entry's text without converting it.
std::uint32_t TextLength(const StringEntry& e);

}  // namespace tsl::core::entry
