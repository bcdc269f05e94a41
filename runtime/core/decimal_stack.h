// The per-thread decimal stack: ten exact decimals through which built-ins take and
// return numbers. Portable. Every function acts on the calling thread's stack; misuse
// (an 11th push, a pop from an empty stack) is a fatal failure, never an error post.
#pragma once

#include "runtime/core/decimal.h"

#include <cstddef>
#include <cstdint>

namespace tsl::core {

class DecimalStack {
 public:
  static constexpr int kCapacity = 10;

  void Push(const Decimal& value);      // 0x180000 when full
  Decimal Pop();                        // 0x300000 when empty
  Decimal& Top(int below = 0);          // 0x600000 below the bottom
  int depth() const { return m_depth; }

 private:
  Decimal m_entries[kCapacity];
  int m_depth = 0;
};

// Pushing.
void PushDecimal(const Decimal& value);
void PushDecimalInteger(std::int32_t value);
void PushDecimalUnsigned(std::uint32_t value);
void PushDecimalDouble(double value);
void PushDecimalText(const char* text);  // zero-terminated; null is zero
void PushDecimalText(const char* text, std::size_t length);
void PushDecimalPacked(const std::uint8_t* bytes, std::size_t size, int places);
void PushDecimalFromDigits(const char* text, std::size_t size, int places);

// Popping.
Decimal PopDecimal();
std::int32_t PopDecimalInteger();
double PopDecimalDouble();
// Writes the text and a terminator; a buffer too small for both gets the empty string,
// size 0 gets nothing. Returns the characters written.
std::size_t PopDecimalToText(char* buffer, std::size_t size);
void PopDecimalToPacked(std::uint8_t* bytes, std::size_t size, int places);
void PopDecimalToDigits(char* text, std::size_t size, int places);
int PopIsNonZero();
void DropDecimal();
int DecimalStackDepth();

// Pops b, then a; -1, 0 or 1 comparing a with b.
int CompareTop();

// Pop b and replace a by the result.
void Add();               // a + b
void Subtract();          // a - b
void SubtractReversed();  // b - a
void Multiply();          // a * b
void Divide();            // a / b
// On the top alone.
void Negate();
void Abs();
void Power(std::int32_t n);

// Pops the string stack and pushes the number its text denotes (zero for text that is
// not a number).
void StringToDecimal();
// Pops the decimal stack and pushes its text on the string stack.
void PushNumberFromDecimal();

}  // namespace tsl::core
