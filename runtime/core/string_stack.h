// The per-thread string stack: 32 entries of text (byte strings, wide strings, counted
// wide strings, variants) through which built-ins take and return values. Portable.
// Every function acts on the calling thread's stack. Misuse (a 33rd push, a pop from
// an empty stack, Rotate below the bottom) is a fatal failure, never an error post.
//
// Lifetime: a borrowed entry points at the pusher's memory, which must stay unchanged
// until the entry is popped. Owned entries free their block when dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tsl::core {

enum class EntryKind : std::uint8_t {
  kBytes = 0,        // 8-bit characters, explicit length, not terminated
  kWide = 1,         // zero-terminated 16-bit text, never owned
  kCountedWide = 2,  // counted wide string (length prefix)
  kVariant = 3,      // the platform's VARIANT
};

enum class EntryStorage : std::uint8_t {
  kBorrowed = 0,
  kOwned = 1,   // a heap block belonging to the entry
  kInline = 2,  // the data lies in inline_buffer
};

inline constexpr std::uint32_t kInlineCapacity = 24;

struct StringEntry {
  EntryKind kind;
  EntryStorage storage;
  std::uint16_t reserved;
  std::uint32_t capacity;  // size of the owned block, or 24 for inline data
  void* data;              // first character, wide string, counted string or variant
  std::uint32_t length;    // characters of a byte string
  alignas(8) unsigned char inline_buffer[kInlineCapacity];
};

class StringStack {
 public:
  static constexpr int kCapacity = 32;

  StringStack();
  ~StringStack();  // frees what the remaining entries own
  StringStack(const StringStack&) = delete;
  StringStack& operator=(const StringStack&) = delete;

  StringEntry& Push();                 // a blank entry; 0x100000 when full
  StringEntry& Top(int below = 0);     // 0x200000 when empty, 0x400000 below bottom
  void Drop();                         // 0x200000 when empty
  void Rotate(int n);
  // Moves the top n entries onto `to` in the same order, each made owned or inline
  // (borrowed data belongs to this thread); they are gone from here.
  void MoveTopTo(StringStack& to, int n);
  int depth() const { return m_depth; }

 private:
  StringEntry m_entries[kCapacity];
  int m_depth = 0;
};

// A popped text for keeping: the caller owns `data` (not terminated) and frees it with
// RuntimeFree (memory.h). Null only for the empty text.
struct TempText {
  char* data;
  std::uint32_t length;
};

// ---- pushing --------------------------------------------------------------------------
void PushText(const char* data, std::uint32_t length);       // borrowed; null is empty
void PushOwnedText(char* data, std::uint32_t length);        // takes a RuntimeAlloc block
void PushZText(const char* text);                            // copied at once
void PushTextCopy(const char* data, std::uint32_t length);   // copied at once
void PushTextCopy(std::string_view text);
void PushInteger(std::int32_t value);
// At most 15 significant digits in at most 24 characters: fixed form for decimal
// exponents -5 to 14, otherwise "d.ddde+XX"; NaN and infinities push "0".
void PushDouble(double value);
void PushFlag(bool flag);
void PushEmptyText();
void PushWideZ(const char16_t* text);        // borrowed
void PushCountedWide(const char16_t* text);  // borrowed
void PushVariant(const void* variant);       // borrowed

// ---- popping and reading --------------------------------------------------------------
// Copies at most `size` characters and fills the rest with blanks.
void PopIntoBuffer(char* buffer, std::uint32_t size);
// Copies at most size - 1 characters and a terminator; size 0 writes nothing.
void PopIntoZBuffer(char* buffer, std::uint32_t size);
TempText PopTemporary();
std::string PopString();
std::uint32_t PopTextLength();
std::uint32_t TopTextLength();
// 1 when the entry's text, after clipping trailing blanks, is not empty.
int PopFlag();
std::int32_t PopInteger();
double PopDouble();
// The caller owns the counted wide string (FreeCountedWide) or the variant
// (VariantClear).
char16_t* PopIntoCountedWide();
void PopIntoVariant(void* variant);
// The top entry as bytes (converted in place if needed); valid until the entry changes.
std::string_view TopText();
void Drop();
void DropAll();
int StringStackDepth();
// Moves the entry n places below the top (0 is the top) to the top.
void Rotate(int n);
void MakeOwned();

// ---- operations on the top entries -----------------------------------------------------
void Concat();          // pops b; a becomes a followed by b
void ConcatReversed();  // pops b; a becomes b followed by a
// Pops b, then a; negative, 0 or positive comparing a with b. Byte strings compare by
// the text locale's collation (blank-padded), wide strings by code value, variants by
// the platform.
int Compare();
int CompareReversed();
int Equal();
int CompareShorter();
int InList(int count);
void Clip();
void Left(std::int32_t n);
void Right(std::int32_t n);
void Center(std::int32_t n);
void Sub(std::int32_t start, std::int32_t count);
void All(std::int32_t n);
void Upper();
void Lower();
int Instring(std::int32_t step, std::int32_t start);
int IsNumeric();

// True when the text, after clipping, is a complete number (blanks, sign, digits with
// at most one point, optional exponent).
bool IsNumericText(std::string_view text);

}  // namespace tsl::core
