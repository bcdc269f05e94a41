// Typed value objects: the value base defaults, the integer, real, decimal and text
// classes, MakeValue and the hash. Portable.
#include "runtime/core/typed_value.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/core/basic_float.h"
#include "runtime/core/error_record.h"
#include "runtime/core/platform.h"
#include "runtime/core/real_equality.h"
#include "runtime/core/decimal_stack.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/text_locale.h"
#include "runtime/core/record_layout.h"
#include "runtime/core/unaligned.h"

namespace tsl::core {
namespace {

// Detail text passed with every typing error; the error number itself comes from the TypingError
// value that TypingFailure converts to int.
constexpr const char kTypingDetail[] = "Parameter typing error";
// Error number MakeValue reports when asked for a type code that IsValueType rejects.
constexpr int kMakeUfoError = 501;
// Starting state of HashBytes; HashBytes over zero bytes returns it unchanged, so Value::Hash
// without storage gives the same result as hashing an empty block.
constexpr uint32_t kHashSeed = 0x5AA5A55A;
// Bound on a text length read by LoadTagged: 1u << 20 is 1048576 bytes, and a longer declared
// length is rejected before any buffer is allocated.
constexpr uint32_t kMaxTaggedText = 1u << 20;

// The value stack as this file uses it.
namespace stack {
// Pushes exactly `length` bytes as a text, with no terminator needed; every caller here passes a
// length already bounded by the field or by kMaxTaggedText.
void PushBytes(const void* data, uint32_t length) {
  core::PushText(static_cast<const char*>(data), length);
}
}  // namespace stack

// Comparisons take differences in 64 bits and fold them here, so -2147483648 - 1 = -2147483649
// gives -1 instead of overflowing 32 bits.
int SignOf(int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// A real truncated towards zero into `lo..hi`; NaN and values outside give `fail`.
int64_t TruncateChecked(double v, int64_t lo, int64_t hi, int64_t fail) {
  // NaN fails every ordered comparison, so without this test it would slip past the range check
  // below.
  if (std::isnan(v)) return fail;
  double t = std::trunc(v);
  // The range is checked on the truncated value, so 2147483647.9 truncates to 2147483647 and
  // passes, while 2147483648.0 gives `fail`; converting an out-of-range double to int64 is never
  // attempted.
  if (t < double(lo) || t > double(hi)) return fail;
  return int64_t(t);
}

// The integer a text denotes: the truncated value, or the next integer away from zero
// when the real counts as equal to it (so 2.9999999999 gives 3 while 2.5 gives 2).
double NearIntegerOf(double real) {
  // Infinities and NaN come back unchanged; the caller's TruncateChecked then turns them into its
  // fail value.
  if (!std::isfinite(real)) return real;
  double t = std::trunc(real);
  // Judged by the real's own sign, so -0.9999999999 gives -1 as 0.9999999999 gives 1.
  double n = real < 0 ? t - 1 : t + 1;
  // An exact integer stays put: 3.0 gives t = 3, n = 4, and RealsEqual(3, 4) is false, so 3 is
  // returned.
  return RealsEqual(real, n) ? n : t;
}

// A text's number as an integer of `lo..hi`: the near integer, or the truncated value when
// only rounding away from zero would leave the range (2147483647.4 stays 2147483647).
int64_t WholeOfText(double real, int64_t lo, int64_t hi, int64_t fail) {
  // For LONG, 2147483647.9999999999 has near integer 2147483648, outside the range, so the
  // truncating path keeps 2147483647 instead of returning INT32_MIN.
  const double n = NearIntegerOf(real);
  // Only a finite near integer can take this path; a non-finite one goes on to the second call,
  // which returns `fail`.
  if (std::isfinite(n) && (n < double(lo) || n > double(hi))) return TruncateChecked(real, lo, hi, fail);
  // In range the near integer is used: -4.9999999999 gives -5 for any signed target.
  return TruncateChecked(n, lo, hi, fail);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The value base: defaults shared by every class.

Value::~Value() {
  // Only storage taken by TakePrivateCopy is freed; an object built over caller memory never frees
  // that memory.
  if (m_owns) std::free(m_address);
}

// Every typing error goes through here, so they all carry the same detail text.
void Value::TypingFailure(TypingError error) { ReportRuntimeError(int(error), kTypingDetail); }

// Allocates a zeroed block of at least one byte, so a size-0 value still gets a non-null address;
// on allocation failure the object is left exactly as it was and false is returned.
bool Value::TakePrivateCopy(size_t size) {
  void* block = std::calloc(size ? size : 1, 1);
  if (!block) return false;
  // With a null address (as MakeValue sets for variants) the block simply stays zeroed.
  if (m_address && size) std::memcpy(block, m_address, size);
  // The old block is freed only after copying, because it is the copy's source.
  if (m_owns) std::free(m_address);
  m_address = block;
  m_owns = true;
  return true;
}

// Stream format: one type byte, then Size() raw bytes when there is storage; Load reads the same
// layout back.
void Value::Save(ValueWriter& writer) const {
  const uint8_t code = uint8_t(Type());
  writer.Write(&code, 1);
  if (m_address) writer.Write(m_address, Size());
}

// Reads the type byte first and reports a wrong type when it differs from this class's code.
void Value::Load(ValueReader& reader) {
  uint8_t code = 0;
  reader.Read(&code, 1);
  if (code != uint8_t(Type())) TypingFailure(TypingError::kWrongType);
  // An object over caller memory takes a private copy first, so loaded bytes never overwrite the
  // caller's storage; if that allocation fails nothing more is read.
  if (!m_owns && !TakePrivateCopy(Size())) return;
  reader.Read(m_address, Size());
}

// Reads a two-byte tag, then either a counted text or a fixed-size number whose width follows from
// the tag.
void Value::LoadTagged(ValueReader& reader) {
  uint8_t tag_bytes[2] = {};
  reader.Read(tag_bytes, 2);
  // Little-endian: bytes {0x85, 0x00} give tag 0x0085, a text because bit 0x80 is set.
  const uint16_t tag = uint16_t(tag_bytes[0] | tag_bytes[1] << 8);
  if (tag & 0x80) {
    uint8_t length_bytes[4] = {};
    reader.Read(length_bytes, 4);
    uint32_t length = LoadAs<uint32_t>(length_bytes);
    // Returns before allocating, so a huge declared length never reaches the std::string
    // constructor.
    if (length > kMaxTaggedText) return TypingFailure(TypingError::kWrongType);
    std::string text(length, '\0');
    reader.Read(text.data(), length);
    stack::PushBytes(text.data(), length);
    // The pushed text is consumed by this class's TakeText; the base version drops it and reports
    // that no conversion exists.
    TakeText();
    return;
  }
  // Only the low five bits choose the kind: tag 0x0046 has kind 6 and reads a 4-byte integer, tag
  // 0x0009 reads an 8-byte real.
  const int kind = tag & 0x1F;
  if (kind <= 6) {
    uint8_t b[4] = {};
    reader.Read(b, 4);
    SetLong(LoadAs<int32_t>(b));
  } else if (kind <= 9) {
    uint8_t b[8] = {};
    reader.Read(b, 8);
    SetReal(LoadAs<double>(b));
  } else {
    TypingFailure(TypingError::kWrongType);
  }
}

// The base conversions keep the stacks balanced before reporting: TakeText still drops the text it
// was meant to consume and GiveText still pushes an empty text, so a caller pairing a push with a
// pop stays in step.
void Value::TakeText() {
  Drop();
  TypingFailure(TypingError::kNoConversion);
}
void Value::GiveText() const {
  PushEmptyText();
  TypingFailure(TypingError::kNoConversion);
}
// Same balance on the decimal stack: one entry popped here, a zero pushed by GiveDecimal.
void Value::TakeDecimal() {
  PopDecimalInteger();
  TypingFailure(TypingError::kNoConversion);
}
void Value::GiveDecimal() const {
  PushDecimalInteger(0);
  TypingFailure(TypingError::kNoConversion);
}
// After the report the caller receives 0, so arithmetic built on these keeps going with zero.
double Value::GetReal() const {
  TypingFailure(TypingError::kNoConversion);
  return 0.0;
}
int32_t Value::GetLong() const {
  TypingFailure(TypingError::kNoConversion);
  return 0;
}

// Detaches after freeing, so the destructor then frees nothing; ReleaseValue relies on this when
// it calls Release and then delete.
void Value::Release() {
  if (m_owns) std::free(m_address);
  m_address = nullptr;
  m_owns = false;
}

// Passes places 0, so classes whose layout needs places or a fixed code override this.
Value* Value::Clone(bool copy) const { return MakeValue(m_address, Type(), Size(), 0, copy); }

// Classes without elements or members report the error and return null; callers must expect null.
Value* Value::ElementAt(int32_t) {
  TypingFailure(TypingError::kNoElement);
  return nullptr;
}

Value* Value::Member(int32_t) {
  TypingFailure(TypingError::kNoMember);
  return nullptr;
}

// Only when the common kind is text does this differ from Compare: each text goes through Clip
// right after it is pushed, before the two are compared.
int Value::CompareClipped(const Value& other) const {
  if (CommonKind(Kind(), other.Kind()) != ValueKind::kText) return Compare(other);
  GiveText();
  Clip();
  other.GiveText();
  Clip();
  int r = core::Compare();
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The shared kind picks the method: LONG against REAL compares as reals, LONG against DECIMAL
// through the decimal stack, and anything against a text compares as texts.
int Value::Compare(const Value& other) const {
  switch (CommonKind(Kind(), other.Kind())) {
    case ValueKind::kInteger: return CompareLong(other.GetLong());
    case ValueKind::kReal: return CompareReal(other.GetReal());
    case ValueKind::kDecimal:
      GiveDecimal();
      other.GiveDecimal();
      return CompareTop();
    case ValueKind::kText: {
      GiveText();
      other.GiveText();
      int r = core::Compare();
      // The stack comparison's sign is folded to -1, 0 or 1 like every other branch.
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
  }
  // Reached only for a kind outside the four handled above.
  return 0;
}

// Widened to 64 bits before subtracting: 2147483647 against -1 gives 2147483648, sign 1, with no
// overflow.
int Value::CompareLong(int32_t value) const { return SignOf(int64_t(GetLong()) - value); }

int Value::CompareReal(double x) const { return CompareReals(GetReal(), x); }

bool Value::IsBlank() const { return IsZero(); }

// Texts are judged by PopFlag on their pushed text; every other kind by comparing its real value
// with 0.0.
bool Value::IsZero() const {
  if (Kind() == ValueKind::kText) {
    GiveText();
    return PopFlag() == 0;
  }
  return CompareReal(0.0) == 0;
}

void Value::Unsupported() { TypingFailure(TypingError::kUnsupported); }

// Integers add through unsigned arithmetic, so 2147483647 + 1 wraps to -2147483648 instead of
// overflowing; texts add as reals; decimals add on the decimal stack with this value pushed first,
// and the sum is taken back into this value.
void Value::Add(const Value& other) {
  switch (CommonKind(Kind(), other.Kind())) {
    case ValueKind::kInteger:
      SetLong(int32_t(uint32_t(GetLong()) + uint32_t(other.GetLong())));
      break;
    case ValueKind::kReal:
    case ValueKind::kText: SetReal(GetReal() + other.GetReal()); break;
    case ValueKind::kDecimal:
      GiveDecimal();
      other.GiveDecimal();
      core::Add();
      TakeDecimal();
      break;
  }
}

// Integers divide on the decimal stack, not with C integer division, and the quotient is stored
// through this class's TakeDecimal; reals and texts divide as doubles.
void Value::Divide(const Value& other) {
  switch (CommonKind(Kind(), other.Kind())) {
    case ValueKind::kInteger:
    case ValueKind::kDecimal:
      GiveDecimal();
      other.GiveDecimal();
      core::Divide();
      TakeDecimal();
      break;
    case ValueKind::kReal:
    case ValueKind::kText: SetReal(GetReal() / other.GetReal()); break;
  }
}

// Hashes only the stored bytes, so two values of different types with identical bytes hash alike.
uint32_t Value::Hash() const { return m_address ? HashBytes(m_address, Size()) : kHashSeed; }

// Shifts only a borrowed address, for when the caller's buffer has moved by `offset`; private
// storage stays where it is.
void Value::Move(std::ptrdiff_t offset) {
  if (!m_owns && m_address) m_address = static_cast<uint8_t*>(m_address) + offset;
}

// A value fits a layout entry only with the same type code, the same size and a single element.
bool Value::ShapeMatches(const core::LayoutEntry& entry) const {
  return entry.type == Type() && uint32_t(entry.size) == Size() && entry.Elements() == 1;
}

// Default for sorting; integer and real classes override it with a direct comparison when both
// sides share a type.
int Value::CompareSame(const Value& other) const { return Compare(other); }

// Returns Size() even when there is no storage and nothing was copied.
uint32_t Value::CopyOut(void* buffer) const {
  if (m_address) std::memcpy(buffer, m_address, Size());
  return Size();
}

// ---------------------------------------------------------------------------------------
// The text base: every conversion goes through the value's text on the string stack.

void TextValueBase::TakeDecimal() {
  // Numbers enter a text by way of their text form: the popped decimal becomes a text, which
  // TakeText then stores.
  PushNumberFromDecimal();
  TakeText();
}
void TextValueBase::GiveDecimal() const {
  // The text's number form is pushed and parsed onto the decimal stack.
  GiveNumberText();
  StringToDecimal();
}
double TextValueBase::GetReal() const {
  GiveNumberText();
  return PopDouble();
}
// The integer comes from the decimal stack's rules, not from truncating a double.
int32_t TextValueBase::GetLong() const {
  GiveNumberText();
  StringToDecimal();
  return PopDecimalInteger();
}
void TextValueBase::SetLong(int32_t value) {
  PushInteger(value);
  TakeText();
}
void TextValueBase::SetReal(double value) {
  PushDouble(value);
  TakeText();
}
// Any value is assigned by its text form, whatever its kind.
void TextValueBase::Assign(const Value& other) {
  other.GiveText();
  TakeText();
}

// ---------------------------------------------------------------------------------------
// Integers: BYTE, SHORT, USHORT, DATE, TIME, LONG, ULONG and the 32-bit internal type.

namespace {

// T is the stored C type and kType the reported code; m_address points to sizeof(T) bytes, read
// and written through LoadAs and StoreAs.
template <typename T, int kType>
class IntegerValue final : public Value {
 public:
  explicit IntegerValue(void* address) : Value(address) {}

  // True only for ULONG, the one type Construct builds with uint32_t.
  static constexpr bool kUnsigned32 = std::is_same_v<T, uint32_t>;

  int Type() const override { return kType; }
  uint32_t Size() const override { return sizeof(T); }
  // ULONG reaches beyond the signed range, so it combines exactly through decimals.
  ValueKind Kind() const override { return kUnsigned32 ? ValueKind::kDecimal : ValueKind::kInteger; }

  T Stored() const { return LoadAs<T>(m_address); }
  void Store(T v) { StoreAs<T>(m_address, v); }
  // An integer within or beyond the type's range, wrapped the way C stores it.
  void StoreWhole(int64_t v) { Store(T(v)); }

  // The text is read as a double and turned into a whole number, then StoreWhole wraps it to T: a
  // BYTE given "300" stores 300 mod 256 = 44.
  void TakeText() override {
    const double real = PopDouble();
    StoreWhole(kUnsigned32 ? WholeOfText(real, 0, 0xFFFFFFFFll, 0x80000000ll)
                           : WholeOfText(real, INT32_MIN, INT32_MAX, INT32_MIN));
  }
  // ULONG is pushed as a double because values above 2147483647 do not fit PushInteger's int32.
  void GiveText() const override {
    if constexpr (kUnsigned32)
      PushDouble(double(Stored()));
    else
      PushInteger(int32_t(Stored()));
  }
  // ULONG goes through a double with its own range check; the others take the decimal stack's
  // integer and wrap it in SetLong.
  void TakeDecimal() override {
    if constexpr (kUnsigned32)
      StoreWhole(TruncateChecked(PopDecimalDouble(), 0, 0xFFFFFFFFll, 0x80000000ll));
    else
      SetLong(PopDecimalInteger());
  }
  void GiveDecimal() const override {
    if constexpr (kUnsigned32)
      PushDecimalUnsigned(Stored());
    else
      PushDecimalInteger(int32_t(Stored()));
  }
  double GetReal() const override { return double(Stored()); }
  int32_t GetLong() const override { return int32_t(Stored()); }
  // Fill 0 stores zero, a fill with bit 0x80 the type's lowest value, any other fill its highest:
  // for SHORT that is -32768 and 32767, for BYTE 0 and 255.
  void Clear(int fill) override {
    if (fill == 0)
      Store(0);
    else if (fill & 0x80)
      Store(std::numeric_limits<T>::lowest());
    else
      Store(std::numeric_limits<T>::max());
  }
  // Wraps to T: a SHORT given 40000 stores 40000 - 65536 = -25536.
  void SetLong(int32_t value) override { StoreWhole(value); }
  // Range-checked before converting: NaN and reals outside the range store the lowest
  // 32-bit value.
  void SetReal(double value) override {
    StoreWhole(kUnsigned32 ? TruncateChecked(value, 0, 0xFFFFFFFFll, 0x80000000ll)
                           : TruncateChecked(value, INT32_MIN, INT32_MAX, INT32_MIN));
  }
  // ULONG takes non-integer kinds through decimals so values above INT32_MAX survive; from
  // integers the value wraps, so a LONG -1 assigned to a ULONG stores 4294967295.
  void Assign(const Value& other) override {
    if constexpr (kUnsigned32) {
      if (other.Kind() != ValueKind::kInteger) {
        other.GiveDecimal();
        TakeDecimal();
        return;
      }
    }
    SetLong(other.GetLong());
  }
  // Size 0 is passed because Construct takes the size of integers from T.
  Value* Clone(bool copy) const override { return MakeValue(m_address, kType, 0, 0, copy); }
  // Compared by the other value's kind alone (the signed integers; ULONG uses the
  // value base's common-kind rule).
  int Compare(const Value& other) const override {
    // ULONG keeps the base common-kind rule; the signed types look only at the other value's kind.
    if constexpr (kUnsigned32) {
      return Value::Compare(other);
    } else {
      switch (other.Kind()) {
        case ValueKind::kReal: return CompareReal(other.GetReal());
        case ValueKind::kDecimal:
          GiveDecimal();
          other.GiveDecimal();
          return CompareTop();
        case ValueKind::kInteger:
        // A text is compared as a number here, not as a text: LONG 10 against the text "9"
        // compares 10 with 9 and gives 1.
        case ValueKind::kText: return CompareLong(other.GetLong());
      }
      return 0;
    }
  }
  // ULONG widens its stored value to 64 bits, so 4294967295 against -1 gives 1 instead of 0.
  int CompareLong(int32_t value) const override {
    if constexpr (kUnsigned32) return SignOf(int64_t(Stored()) - int64_t(value));
    return SignOf(int64_t(Stored()) - value);
  }
  bool IsZero() const override { return Stored() == 0; }
  // Same type: the stored T values are compared directly, with no conversion and no use of the
  // stacks.
  int CompareSame(const Value& other) const override {
    if (other.Type() == kType) {
      T a = Stored(), b = LoadAs<T>(other.Address());
      return a < b ? -1 : (b < a ? 1 : 0);
    }
    return Compare(other);
  }
  // Writes sizeof(T) bytes; the buffer need not be aligned.
  uint32_t CopyOut(void* buffer) const override {
    StoreAs<T>(buffer, Stored());
    return sizeof(T);
  }
};

// ---------------------------------------------------------------------------------------
// Reals: SREAL, REAL and the BASIC floating-point formats.

enum class RealFormat { kFloat, kDouble, kBfloat4, kBfloat8 };

// kFormat picks the stored encoding and kSize its width in bytes; every value is read and written
// as a double.
template <RealFormat kFormat, int kType, uint32_t kSize>
class RealValue final : public Value {
 public:
  explicit RealValue(void* address) : Value(address) {}

  int Type() const override { return kType; }
  uint32_t Size() const override { return kSize; }
  ValueKind Kind() const override { return ValueKind::kReal; }

  // The BASIC formats are decoded by the basic_float helpers into a double.
  double Stored() const {
    switch (kFormat) {
      case RealFormat::kFloat: return double(LoadAs<float>(m_address));
      case RealFormat::kDouble: return LoadAs<double>(m_address);
      case RealFormat::kBfloat4: return Bfloat4ToDouble(bytes());
      case RealFormat::kBfloat8: return Bfloat8ToDouble(bytes());
    }
    return 0.0;
  }
  void Store(double v) {
    switch (kFormat) {
      case RealFormat::kFloat: {
        // Out of float range saturates instead of being undefined.
        const double max = double(std::numeric_limits<float>::max());
        // NaN passes through; other values clamp to plus or minus FLT_MAX, so 1e300 stores about
        // 3.4e38.
        float f = std::isnan(v) ? float(v) : float(v > max ? max : (v < -max ? -max : v));
        StoreAs<float>(m_address, f);
        break;
      }
      case RealFormat::kDouble: StoreAs<double>(m_address, v); break;
      case RealFormat::kBfloat4: DoubleToBfloat4(v, bytes()); break;
      case RealFormat::kBfloat8: DoubleToBfloat8(v, bytes()); break;
    }
  }

  void TakeText() override { Store(PopDouble()); }
  void GiveText() const override { PushDouble(Stored()); }
  void TakeDecimal() override { Store(PopDecimalDouble()); }
  void GiveDecimal() const override { PushDecimalDouble(Stored()); }
  double GetReal() const override { return Stored(); }
  // Truncates towards zero: 3.9 gives 3 and -3.9 gives -3, while 3e9 and NaN give -2147483648.
  int32_t GetLong() const override {
    return int32_t(TruncateChecked(Stored(), INT32_MIN, INT32_MAX, INT32_MIN));
  }
  // The 4-byte formats, SREAL and BFLOAT4, use the float limit for their extremes and the 8-byte
  // ones the double limit.
  void Clear(int fill) override {
    const double max = kFormat == RealFormat::kFloat || kFormat == RealFormat::kBfloat4
                           ? double(std::numeric_limits<float>::max())
                           : std::numeric_limits<double>::max();
    Store(fill == 0 ? 0.0 : (fill & 0x80 ? -max : max));
  }
  void SetLong(int32_t value) override { Store(double(value)); }
  void SetReal(double value) override { Store(value); }
  // Any kind is assigned by its real value, so texts arrive through PopDouble.
  void Assign(const Value& other) override { Store(other.GetReal()); }
  Value* Clone(bool copy) const override { return MakeValue(m_address, kType, 0, 0, copy); }
  bool IsZero() const override { return Stored() == 0.0; }
  int CompareSame(const Value& other) const override {
    // Same type: both sides are decoded and compared as reals with CompareReals.
    if (other.Type() == kType) return CompareReals(Stored(), other.GetReal());
    return Compare(other);
  }
};

// ---------------------------------------------------------------------------------------
// Decimals: DECIMAL and PDECIMAL, packed digits with a sign, through the decimal stack.

class DecimalValue final : public Value {
 public:
  // `size` bytes of packed digits with `places` digits after the point; MakeValue clamps the size
  // to 255 before it is narrowed here.
  DecimalValue(void* address, int type, uint8_t size, uint8_t places)
      : Value(address), m_type(type), m_size(size), m_places(places) {}

  int Type() const override { return m_type; }
  uint32_t Size() const override { return m_size; }
  ValueKind Kind() const override { return ValueKind::kDecimal; }

  // Text reaches the packed field through the decimal stack: parsed there, then packed.
  void TakeText() override {
    StringToDecimal();
    TakeDecimal();
  }
  void GiveText() const override {
    GiveDecimal();
    PushNumberFromDecimal();
  }
  // PopDecimalToPacked fits the top decimal into m_size bytes with m_places places.
  void TakeDecimal() override { PopDecimalToPacked(bytes(), m_size, m_places); }
  void GiveDecimal() const override { PushDecimalPacked(bytes(), m_size, m_places); }
  double GetReal() const override {
    GiveDecimal();
    return PopDecimalDouble();
  }
  int32_t GetLong() const override {
    GiveDecimal();
    return PopDecimalInteger();
  }
  // The highest and lowest values are all nines with the one sign or the other.
  void Clear(int fill) override {
    if (m_size == 0) return;  // no digits to hold anything
    if (fill == 0) {
      PushDecimalInteger(0);
    } else {
      // The number of digits is 2 * m_size - 1: size 3 with 2 places gives 5 digits, 3 whole, so
      // the text is "999.99", or "-999.99" when bit 0x80 is set.
      const int digits = m_size * 2 - 1;
      std::string text = (fill & 0x80) ? "-" : "";
      // With places at least the digit count nothing is whole: size 1 with 2 places gives 1 digit
      // and the text "0.9".
      const int whole = digits > m_places ? digits - m_places : 0;
      text.append(size_t(whole ? whole : 1), whole ? '9' : '0');
      if (m_places) text.append(".").append(size_t(digits - whole), '9');
      PushDecimalText(text.c_str());
    }
    TakeDecimal();
  }
  void SetLong(int32_t value) override {
    PushDecimalInteger(value);
    TakeDecimal();
  }
  void SetReal(double value) override {
    PushDecimalDouble(value);
    TakeDecimal();
  }
  void Assign(const Value& other) override {
    other.GiveDecimal();
    TakeDecimal();
  }
  // Keeps its own size and places, which the base Clone would drop.
  Value* Clone(bool copy) const override { return MakeValue(m_address, m_type, m_size, m_places, copy); }
  bool IsZero() const override {
    GiveDecimal();
    // Pushes the value and pops its non-zero flag.
    return PopIsNonZero() == 0;
  }

 private:
  int m_type;
  uint8_t m_size;
  uint8_t m_places;
};

// ---------------------------------------------------------------------------------------
// Texts: STRING and GROUP, CSTRING, PSTRING and the sized internal type.

enum class TextForm { kFixed, kZero, kCounted };

// m_form chooses the layout: kFixed uses all m_size bytes, kZero ends at the first zero byte,
// kCounted has a length byte and then characters.
class TextValue final : public TextValueBase {
 public:
  TextValue(void* address, int type, uint32_t size, TextForm form)
      : TextValueBase(address), m_type(type), m_size(size), m_form(form) {}

  int Type() const override { return m_type; }
  uint32_t Size() const override { return m_size; }

  char* chars() const { return static_cast<char*>(m_address); }

  void TakeText() override {
    switch (m_form) {
      case TextForm::kFixed: PopIntoBuffer(chars(), m_size); break;
      case TextForm::kZero: PopIntoZBuffer(chars(), m_size); break;
      case TextForm::kCounted: {
        // A length byte, then at most as many characters as the field holds after it.
        if (m_size == 0) {
          Drop();
          break;
        }
        // A PSTRING of size 10 given a 20-character text stores length byte 9, and PopIntoBuffer
        // gets 9 as its buffer size.
        uint32_t length = TopTextLength();
        uint32_t room = std::min<uint32_t>(m_size - 1, 255);
        uint32_t n = std::min(length, room);
        bytes()[0] = uint8_t(n);
        PopIntoBuffer(chars() + 1, n);
        break;
      }
    }
  }
  // Reads never pass the field, whatever a length byte or a missing terminator says.
  void GiveText() const override {
    switch (m_form) {
      case TextForm::kFixed: stack::PushBytes(m_address, m_size); break;
      case TextForm::kZero: {
        // Without a zero byte the whole field counts as the text.
        const void* zero = std::memchr(m_address, 0, m_size);
        uint32_t n = zero ? uint32_t(static_cast<const char*>(zero) - chars()) : m_size;
        stack::PushBytes(m_address, n);
        break;
      }
      case TextForm::kCounted: {
        // A length byte beyond the field is capped: size 5 with length byte 200 pushes 4
        // characters.
        uint32_t n = m_size ? std::min<uint32_t>(bytes()[0], m_size - 1) : 0;
        stack::PushBytes(chars() + (m_size ? 1 : 0), n);
        break;
      }
    }
  }
  // Fill 0 blanks the text (empties zero-terminated and counted ones); the lowest and
  // highest values are texts of all 0x00 or all 0xFF characters.
  void Clear(int fill) override {
    if (m_size == 0) return;
    // Fill 0 gives spaces for fixed texts and zero bytes for the others; otherwise bit 0x80 picks
    // 0x00 and its absence 0xFF.
    const uint8_t c = fill == 0 ? (m_form == TextForm::kFixed ? ' ' : 0) : (fill & 0x80 ? 0x00 : 0xFF);
    std::memset(m_address, c, m_size);
    // The last byte stays zero, so a CSTRING of size 4 at its highest holds FF FF FF 00.
    if (m_form == TextForm::kZero) bytes()[m_size - 1] = 0;
    // 0 empties the text; otherwise the length byte covers the field, capped at 255, so size 300
    // gives 255.
    if (m_form == TextForm::kCounted)
      bytes()[0] = fill == 0 ? 0 : uint8_t(std::min<uint32_t>(m_size - 1, 255));
  }
  Value* Clone(bool copy) const override { return MakeValue(m_address, m_type, m_size, 0, copy); }

 private:
  int m_type;
  uint32_t m_size;
  TextForm m_form;
};

// ---------------------------------------------------------------------------------------
// OLE values: a reference to a counted wide string (type 42) and a variant (type 45),
// through the platform seam. Both combine as texts.

class OleStringValue final : public TextValueBase {
 public:
  // m_address holds a pointer to a counted wide string, hence Size() is a pointer's size.
  explicit OleStringValue(void* address) : TextValueBase(address) {}

  // A reference to platform memory cannot be stored and read back.
  void Save(ValueWriter&) const override { TypingFailure(TypingError::kUnsupported); }
  void Load(ValueReader&) override { TypingFailure(TypingError::kUnsupported); }

  int Type() const override { return int(TypeCode::kOleString); }
  uint32_t Size() const override { return sizeof(char16_t*); }

  char16_t* Stored() const { return m_address ? LoadAs<char16_t*>(m_address) : nullptr; }
  // The variable holds its string: a new one replaces and frees the old.
  void Replace(char16_t* text) {
    // Storing the same pointer again does not free it; only a different old string is freed.
    char16_t* old = Stored();
    StoreAs<char16_t*>(m_address, text);
    if (old != text) platform::FreeCountedWide(old);
  }

  // The popped text becomes a new string that this variable then holds.
  void TakeText() override { Replace(PopIntoCountedWide()); }
  void GiveText() const override { PushCountedWide(Stored()); }
  void Clear(int) override { Replace(nullptr); }
  Value* Clone(bool copy) const override { return MakeValue(m_address, Type(), 0, 0, copy); }
  // Frees the string only for a private copy; a value over caller memory leaves the caller's
  // string alone.
  void Release() override {
    if (m_owns) platform::FreeCountedWide(Stored());
    Value::Release();
  }
  // A private copy holds its own duplicate of the string.
  void DuplicateReferenced() {
    // After the byte copy the private block shares the caller's pointer; it is swapped for a fresh
    // copy of the same length, so Release frees only this copy's string, and null stays null.
    char16_t* text = Stored();
    StoreAs<char16_t*>(m_address, text ? platform::AllocCountedWide(text, platform::CountedWideLength(text))
                                       : nullptr);
  }
};

// m_address points to platform::kVariantSize bytes of variant; every conversion goes through the
// platform calls.
class OleVariantValue final : public Value {
 public:
  explicit OleVariantValue(void* address) : Value(address) {}

  // A reference to platform memory cannot be stored and read back.
  void Save(ValueWriter&) const override { TypingFailure(TypingError::kUnsupported); }
  void Load(ValueReader&) override { TypingFailure(TypingError::kUnsupported); }

  int Type() const override { return int(TypeCode::kOleVariant); }
  uint32_t Size() const override { return uint32_t(platform::kVariantSize); }
  // As a text kind, CommonKind sends any comparison with a variant down the text path, and Add
  // down the real path.
  ValueKind Kind() const override { return ValueKind::kText; }

  void TakeText() override { PopIntoVariant(m_address); }
  void GiveText() const override { PushVariant(m_address); }
  void TakeDecimal() override { platform::VariantSetDouble(m_address, PopDecimalDouble()); }
  void GiveDecimal() const override { PushDecimalDouble(platform::VariantToDouble(m_address)); }
  double GetReal() const override { return platform::VariantToDouble(m_address); }
  // Same truncation as the real classes: NaN and values outside int32 give INT32_MIN.
  int32_t GetLong() const override {
    return int32_t(TruncateChecked(GetReal(), INT32_MIN, INT32_MAX, INT32_MIN));
  }
  void Clear(int) override { platform::VariantClear(m_address); }
  void SetLong(int32_t value) override { platform::VariantSetInteger(m_address, value); }
  void SetReal(double value) override { platform::VariantSetDouble(m_address, value); }
  void Assign(const Value& other) override {
    other.GiveText();
    TakeText();
  }
  Value* Clone(bool copy) const override { return MakeValue(m_address, Type(), 0, 0, copy); }
  // Clears only a variant it owns, then frees the block through the base.
  void Release() override {
    if (m_owns) platform::VariantClear(m_address);
    Value::Release();
  }
  // A private copy holds its own copy of the variant (and of any string in it).
  void CopyVariant(const void* source) {
    // The private block starts zeroed and is initialised as an empty variant before the platform
    // copies the source into it.
    platform::VariantInit(m_address);
    if (source) platform::VariantCopy(m_address, source);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------

ValueKind CommonKind(ValueKind a, ValueKind b) {
  // Text wins over all; two integers stay integer; real wins over decimal; what remains, such as
  // LONG with ULONG, is decimal.
  if (a == ValueKind::kText || b == ValueKind::kText) return ValueKind::kText;
  if (a == ValueKind::kInteger && b == ValueKind::kInteger) return ValueKind::kInteger;
  if (a == ValueKind::kReal || b == ValueKind::kReal) return ValueKind::kReal;
  return ValueKind::kDecimal;
}

// Each byte inverts the state, adds the byte into the low eight bits only, rotates left by 3, adds
// the count of bytes still to come and the low bit, then rotates right by 1.
uint32_t HashBytes(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t h = kHashSeed;
  for (size_t i = 0; i < size; ++i) {
    const uint32_t k = uint32_t(size - 1 - i);
    const uint32_t inverted = ~h;
    // The byte's sum is masked to eight bits, so its carry never reaches the upper 24 bits.
    const uint32_t a = (inverted & 0xFFFFFF00u) | ((inverted + p[i]) & 0xFFu);
    const uint32_t r = (a << 3) | (a >> 29);
    // k counts the bytes still to come: for 3 bytes it is 2, 1, then 0.
    const uint32_t sum = r + k + (r & 1u);
    h = (sum >> 1) | (sum << 31);
  }
  return h;
}

// Every code accepted here has a case in Construct; codes such as 12, 16, 21 and 23 to 30 are
// rejected.
bool IsValueType(int type) {
  switch (type & 0xFF) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
    case 11: case 13: case 14: case 15: case 18: case 19: case 20: case 22: case 31:
    case 42: case 43: case 45:
      return true;
    default:
      return false;
  }
}

namespace {

// Builds the object over `address` (which may be null for a private copy only).
Value* Construct(void* address, int type, uint32_t size, uint8_t places) {
  switch (TypeCode(type)) {
    case TypeCode::kByte: return new (std::nothrow) IntegerValue<uint8_t, 1>(address);
    case TypeCode::kShort: return new (std::nothrow) IntegerValue<int16_t, 2>(address);
    case TypeCode::kUshort: return new (std::nothrow) IntegerValue<uint16_t, 3>(address);
    case TypeCode::kDate: return new (std::nothrow) IntegerValue<int32_t, 4>(address);
    case TypeCode::kTime: return new (std::nothrow) IntegerValue<int32_t, 5>(address);
    case TypeCode::kLong: return new (std::nothrow) IntegerValue<int32_t, 6>(address);
    case TypeCode::kUlong: return new (std::nothrow) IntegerValue<uint32_t, 7>(address);
    case TypeCode::kInternal32: return new (std::nothrow) IntegerValue<int32_t, 43>(address);
    case TypeCode::kSreal: return new (std::nothrow) RealValue<RealFormat::kFloat, 8, 4>(address);
    case TypeCode::kReal: return new (std::nothrow) RealValue<RealFormat::kDouble, 9, 8>(address);
    case TypeCode::kBfloat4: return new (std::nothrow) RealValue<RealFormat::kBfloat4, 13, 4>(address);
    case TypeCode::kBfloat8: return new (std::nothrow) RealValue<RealFormat::kBfloat8, 14, 8>(address);
    case TypeCode::kDecimal:
    case TypeCode::kPdecimal:
      return new (std::nothrow) DecimalValue(address, type, uint8_t(size), places);
    case TypeCode::kString:
    case TypeCode::kGroup:
      // GROUP is built as a fixed text with code 18, so its Type() reports 18.
      return new (std::nothrow) TextValue(address, 18, size, TextForm::kFixed);
    case TypeCode::kCstring: return new (std::nothrow) TextValue(address, 19, size, TextForm::kZero);
    case TypeCode::kPstring: return new (std::nothrow) TextValue(address, 20, size, TextForm::kCounted);
    // ANY is always a 4-byte fixed text with code 31, whatever size is passed.
    case TypeCode::kAny: return new (std::nothrow) TextValue(address, 31, 4, TextForm::kFixed);
    case TypeCode::kSized: return new (std::nothrow) TextValue(address, 31, size, TextForm::kFixed);
    case TypeCode::kOleString: return new (std::nothrow) OleStringValue(address);
    case TypeCode::kOleVariant: return new (std::nothrow) OleVariantValue(address);
    default: return nullptr;
  }
}

}  // namespace

// Masks the type to eight bits, rejects unknown codes with an error report, clamps decimal sizes
// and builds the object; with `copy` it takes private storage. It returns null on any failure.
Value* MakeValue(void* address, int type, uint32_t size, uint8_t places, bool copy) {
  type &= 0xFF;
  if (!IsValueType(type)) {
    ReportRuntimeError(kMakeUfoError, "Make UFO Error");
    return nullptr;
  }
  // Without this, 300 narrowed to uint8_t in Construct would become 44; clamped, it becomes 255.
  if ((type == int(TypeCode::kDecimal) || type == int(TypeCode::kPdecimal)) && size > 255)
    size = 255;
  Value* v = Construct(address, type, size, places);
  // With copy the object takes private storage of its class's size, copied from the
  // caller's bytes.
  if (!v || !copy) return v;
  // With the address cleared, TakePrivateCopy allocates a zeroed block without copying bytes, and
  // CopyVariant then copies the caller's variant into it.
  if (type == int(TypeCode::kOleVariant)) {
    // A variant is copied by the platform's rules, not byte by byte.
    v->SetAddress(nullptr);
    if (!v->TakePrivateCopy(v->Size())) {
      // Nothing is owned yet, so delete frees only the object.
      delete v;
      return nullptr;
    }
    static_cast<OleVariantValue*>(v)->CopyVariant(address);
    return v;
  }
  // The private block has the class's size, such as 4 for ANY or the declared size for texts.
  if (!v->TakePrivateCopy(v->Size())) {
    delete v;
    return nullptr;
  }
  // The copied bytes hold the caller's string pointer; it is replaced with a duplicate the copy
  // owns.
  if (type == int(TypeCode::kOleString)) static_cast<OleStringValue*>(v)->DuplicateReferenced();
  return v;
}

void ReleaseValue(Value* value) {
  // Null is accepted; Release runs first so the OLE classes can free their string or variant
  // before the object is deleted.
  if (!value) return;
  value->Release();
  delete value;
}

// ---------------------------------------------------------------------------------------
// Helpers over stored bytes.

int CompareStoredValues(int type, uint32_t size, uint8_t places, const void* a, const void* b) {
  // Texts and decimals on the stack: comparisons in sorts should not allocate.
  void* pa = const_cast<void*>(a);
  // Texts and decimals are compared through local objects over the two buffers, with no heap
  // object; other types are built through Construct.
  void* pb = const_cast<void*>(b);
  switch (TypeCode(type & 0xFF)) {
    case TypeCode::kString:
    case TypeCode::kGroup:
    case TypeCode::kSized: {
      // SIZED is compared as a fixed text of the given size.
      TextValue va(pa, 18, size, TextForm::kFixed), vb(pb, 18, size, TextForm::kFixed);
      return va.CompareSame(vb);
    }
    case TypeCode::kCstring: {
      TextValue va(pa, 19, size, TextForm::kZero), vb(pb, 19, size, TextForm::kZero);
      return va.CompareSame(vb);
    }
    case TypeCode::kPstring: {
      TextValue va(pa, 20, size, TextForm::kCounted), vb(pb, 20, size, TextForm::kCounted);
      return va.CompareSame(vb);
    }
    case TypeCode::kDecimal:
    case TypeCode::kPdecimal: {
      DecimalValue va(pa, type & 0xFF, uint8_t(size), places), vb(pb, type & 0xFF, uint8_t(size), places);
      return va.CompareSame(vb);
    }
    default: break;
  }
  ValuePtr va(Construct(const_cast<void*>(a), type & 0xFF, size, places));
  ValuePtr vb(Construct(const_cast<void*>(b), type & 0xFF, size, places));
  if (!va || !vb) {
    // When either object cannot be built, as for code 26, the raw bytes are compared and the sign
    // folded.
    int r = std::memcmp(a, b, size);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  return va->CompareSame(*vb);
}

// Types without a value class are zero-filled whatever fill asks for; a code 26 field of 8 bytes
// becomes 8 zero bytes.
void ClearStoredValue(int type, uint32_t size, uint8_t places, void* address, int fill) {
  ValuePtr v(IsValueType(type) ? Construct(address, type & 0xFF, size, places) : nullptr);
  if (v)
    v->Clear(fill);
  else
    std::memset(address, 0, size);
}

}  // namespace tsl::core
