// Typed value objects: a reference to a variable's storage with an operations table chosen
// by its type code, so generic code (record fields, queue keys, typed streams) can read,
// write, compare, clear, hash, save and load values of any type. Portable.
//
// A value object is used by one thread at a time, like the variable it wraps. Operations a
// type does not support report a run-time typing error ("Parameter typing error") and
// return a neutral result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tsl::core {

struct LayoutEntry;
class DecodedLayout;

// How two values combine (Kind()).
enum class ValueKind : int {
  kInteger = 6,
  kReal = 9,
  kDecimal = 10,
  kText = 18,
};

// Run-time error codes of unsupported operations.
enum class TypingError : int {
  kNoMember = 6,
  kUnsupported = 7,
  kNoElement = 8,
  kNoConversion = 10,
  kWrongType = 11,
};

// Where Save writes and Load reads.
class ValueWriter {
 public:
  virtual ~ValueWriter() = default;
  virtual void Write(const void* data, size_t size) = 0;
};

class ValueReader {
 public:
  virtual ~ValueReader() = default;
  // False when fewer than `size` bytes remain; the rest of `data` is then zero.
  virtual bool Read(void* data, size_t size) = 0;
};

// The root of the value classes. The operations keep the order of the runtime's table;
// the value base defaults are those of this class, the type-specific ones live in the
// leaf classes (typed_value.cpp).
class Value {
 public:
  virtual ~Value();
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  virtual int Type() const = 0;
  // The type code (one byte), then Size() bytes of the value.
  virtual void Save(ValueWriter& writer) const;
  // Reads a type code (a different one is typing error 11, and the load goes on), then
  // Size() bytes. An object that borrows its storage first gets a private copy.
  virtual void Load(ValueReader& reader);
  // A 16-bit tag, then the value in the form the tag names: low 5 bits up to 6 a 32-bit
  // integer, 7 to 9 an 8-byte real; tag bit 0x80 a text (32-bit length, then bytes).
  virtual void LoadTagged(ValueReader& reader);
  virtual void TakeText();           // assign the top of the string stack (popped)
  virtual void GiveText() const;     // push the value on the string stack
  virtual void TakeDecimal();        // assign the top of the decimal stack (popped)
  virtual void GiveDecimal() const;  // push the value on the decimal stack
  virtual double GetReal() const;
  virtual int32_t GetLong() const;
  virtual void Release();  // frees a private copy; address and ownership are cleared
  // fill 0: zero or blank; bit 0x80 set: the lowest value; other non-zero: the highest.
  virtual void Clear(int fill) = 0;
  void* Address() const { return m_address; }
  virtual void SetLong(int32_t value) = 0;
  virtual void SetReal(double value) = 0;
  virtual void Assign(const Value& other) = 0;
  // A new object of the same class over the same address, or over a private copy.
  virtual Value* Clone(bool copy) const;
  Value* Element() { return ElementAt(0); }
  virtual Value* ElementAt(int32_t index);
  virtual Value* Member(int32_t index);
  virtual uint32_t Size() const = 0;
  virtual ValueKind Kind() const = 0;
  // As Compare, but texts are compared without their trailing blanks.
  virtual int CompareClipped(const Value& other) const;
  // -1, 0, 1 comparing this value with the other, by their common kind.
  virtual int Compare(const Value& other) const;
  virtual int CompareLong(int32_t value) const;
  // 0 when equal within the real tolerance, -1 when x is greater, 1 when it is smaller.
  virtual int CompareReal(double x) const;
  virtual bool IsBlank() const;
  virtual bool IsZero() const;
  virtual void Unsupported();  // typing error 7
  virtual void Add(const Value& other);
  virtual void Divide(const Value& other);
  virtual uint32_t Hash() const;
  void SetAddress(void* address) { m_address = address; }
  // Shifts the value (and any value it wraps) by `offset` bytes within the caller's
  // storage; an object holding a private copy stays where it is.
  virtual void Move(std::ptrdiff_t offset);
  virtual bool ShapeMatches(const core::LayoutEntry& entry) const;
  virtual int CompareSame(const Value& other) const;
  // Copies the value's bytes out; returns how many.
  virtual uint32_t CopyOut(void* buffer) const;

  bool owns() const { return m_owns; }
  uint8_t* bytes() const { return static_cast<uint8_t*>(m_address); }

 protected:
  Value(void* address) : m_address(address) {}
  // Gives the object private storage of `size` bytes, copied from its address when set.
  bool TakePrivateCopy(size_t size);
  static void TypingFailure(TypingError error);

  void* m_address = nullptr;
  bool m_owns = false;

 private:
  friend Value* MakeValue(void* address, int type, uint32_t size, uint8_t places, bool copy);
};

// The text base: values that are texts, whose numeric reads and writes all go through
// their text on the string stack (numbers assigned are pushed as text and taken with
// TakeText; numbers read are the text converted). Derived classes give Type, Size,
// TakeText, GiveText and Clear.
class TextValueBase : public Value {
 public:
  ValueKind Kind() const override { return ValueKind::kText; }
  void TakeDecimal() override;
  void GiveDecimal() const override;
  double GetReal() const override;
  int32_t GetLong() const override;
  void SetLong(int32_t value) override;
  void SetReal(double value) override;
  void Assign(const Value& other) override;

 protected:
  using Value::Value;
  // The text that numeric reads convert: GiveText unless the class shows its value
  // otherwise than as the number it holds.
  virtual void GiveNumberText() const { GiveText(); }
};

// The value object for a variable of `type` (low 8 bits) at `address`; `size` and
// `places` count for texts, groups, decimals and type 31. With `copy` the object holds a
// private copy of the bytes (zeroed when `address` is null). An unknown type code reports
// run-time error 501 ("Make UFO Error") and gives null.
Value* MakeValue(void* address, int type, uint32_t size, uint8_t places, bool copy);
// Release, then free the object. Null is ignored.
void ReleaseValue(Value* value);

struct ValueDeleter {
  void operator()(Value* v) const { ReleaseValue(v); }
};
using ValuePtr = std::unique_ptr<Value, ValueDeleter>;

// Whether MakeValue knows the type code.
bool IsValueType(int type);

// The common kind of two values: text when either is text, integer when both are,
// real when either is real, decimal otherwise.
ValueKind CommonKind(ValueKind a, ValueKind b);

// The hash of `size` bytes: h starts as 0x5AA5A55A and each byte is mixed in with the
// number of bytes that follow it.
uint32_t HashBytes(const void* data, size_t size);

// Helpers for record code that has a field's type and bytes but no object: the same
// results as the value objects give, without allocating one.
int CompareStoredValues(int type, uint32_t size, uint8_t places, const void* a, const void* b);
void ClearStoredValue(int type, uint32_t size, uint8_t places, void* address, int fill);

}  // namespace tsl::core
