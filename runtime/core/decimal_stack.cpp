// The per-thread decimal stack and its operations. Portable.
#include "runtime/core/decimal_stack.h"

#include "runtime/core/fatal.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/thread_state.h"

#include <cstring>
#include <string>

namespace tsl::core {

// Keeps the calling thread's decimal stack and exposes it as free functions. Pushes convert
// integers, doubles, text, packed fields or digit fields into a Decimal, pops convert back, and
// arithmetic works in place on the top entries. Every free function reaches the stack through
// CurrentDecimalStack, so calls on one thread share the same ten entries. Binary operations pop
// the right operand b and overwrite the entry beneath it, so callers push a first and b second.
void DecimalStack::Push(const Decimal& value) {
  if (m_depth >= kCapacity) FatalFailure(FatalCode::kDecimalStackOverflow);
  m_entries[m_depth++] = value;
}

Decimal DecimalStack::Pop() {
  if (m_depth <= 0) FatalFailure(FatalCode::kDecimalStackUnderflow);
  return m_entries[--m_depth];
}

// below counts down from the top. An empty stack reports underflow; otherwise an index at or past
// the depth reports below-bottom. With depth 3, Top(2) returns m_entries[0].
Decimal& DecimalStack::Top(int below) {
  if (below < 0 || below >= m_depth) {
    FatalFailure(m_depth == 0 ? FatalCode::kDecimalStackUnderflow
                              : FatalCode::kDecimalStackBelowBottom);
  }
  return m_entries[m_depth - 1 - below];
}

void PushDecimal(const Decimal& value) { CurrentDecimalStack().Push(value); }
void PushDecimalInteger(std::int32_t value) { PushDecimal(DecimalFromInteger(value)); }
void PushDecimalUnsigned(std::uint32_t value) { PushDecimal(DecimalFromUnsigned(value)); }
void PushDecimalDouble(double value) { PushDecimal(DecimalFromDouble(value)); }
void PushDecimalText(const char* text) {
  // A null pointer is passed with length 0, which DecimalFromText reads as zero, so strlen never
  // sees null.
  PushDecimal(DecimalFromText(text, text ? std::strlen(text) : 0));
}
void PushDecimalText(const char* text, std::size_t length) {
  PushDecimal(DecimalFromText(text, length));
}
void PushDecimalPacked(const std::uint8_t* bytes, std::size_t size, int places) {
  PushDecimal(DecimalFromPacked(bytes, size, places));
}
void PushDecimalFromDigits(const char* text, std::size_t size, int places) {
  PushDecimal(DecimalFromDigits(text, size, places));
}

Decimal PopDecimal() { return CurrentDecimalStack().Pop(); }
std::int32_t PopDecimalInteger() { return DecimalToInteger(PopDecimal()); }
double PopDecimalDouble() { return DecimalToDouble(PopDecimal()); }
std::size_t PopDecimalToText(char* buffer, std::size_t size) {
  return DecimalToText(PopDecimal(), buffer, size);
}
void PopDecimalToPacked(std::uint8_t* bytes, std::size_t size, int places) {
  DecimalToPacked(PopDecimal(), bytes, size, places);
}
void PopDecimalToDigits(char* text, std::size_t size, int places) {
  DecimalToDigits(PopDecimal(), text, size, places);
}
// An overflow value also pops as 0 here, because IsZero is true for it.
int PopIsNonZero() { return IsZero(PopDecimal()) ? 0 : 1; }
void DropDecimal() { PopDecimal(); }
int DecimalStackDepth() { return CurrentDecimalStack().depth(); }

int CompareTop() {
  DecimalStack& stack = CurrentDecimalStack();
  // b was pushed last, so it comes off first; the comparison then runs in push order.
  Decimal b = stack.Pop();
  Decimal a = stack.Pop();
  return DecimalCompare(a, b);
}

namespace {

template <typename Op>
void Binary(Op op) {
  DecimalStack& stack = CurrentDecimalStack();
  Decimal b = stack.Pop();
  // This reference stays valid because Pop only lowers the depth. With a single entry, the Pop
  // empties the stack and Top fails with underflow.
  Decimal& a = stack.Top();
  a = op(a, b);
}

template <typename Op>
void Unary(Op op) {
  Decimal& a = CurrentDecimalStack().Top();
  a = op(a);
}

}  // namespace

void Add() { Binary(DecimalAdd); }
void Subtract() { Binary(DecimalSubtract); }
void SubtractReversed() {
  // The operands are swapped, so with a pushed first the result is b - a.
  Binary([](const Decimal& a, const Decimal& b) { return DecimalSubtract(b, a); });
}
void Multiply() { Binary(DecimalMultiply); }
void Divide() { Binary(DecimalDivide); }
void Negate() { Unary(DecimalNegate); }
void Abs() { Unary(DecimalAbs); }
void Power(std::int32_t n) {
  Unary([n](const Decimal& a) { return DecimalPower(a, n); });
}

void StringToDecimal() {
  std::string text = PopString();
  PushDecimal(DecimalFromText(text.data(), text.size()));
}

void PushNumberFromDecimal() {
  std::string text = DecimalToString(PopDecimal());
  // The narrowing is harmless because DecimalToString returns at most 66 characters.
  PushTextCopy(text.data(), static_cast<std::uint32_t>(text.size()));
}

}  // namespace tsl::core
