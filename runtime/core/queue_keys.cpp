// Comparison of key fields by type, and the planning of an order's key codes. Portable.
#include "runtime/core/queue_keys.h"

#include <algorithm>

#include "runtime/core/real_equality.h"
#include "runtime/core/text_locale.h"
#include "runtime/core/typed_value.h"
#include "runtime/core/type_codes.h"

namespace tsl::core::queue_internal {

namespace {

// Gives a three-way result using only operator<, so each integer type needs nothing more; for
// example, Sign(3, 5) is -1.
template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Bytes compare as unsigned values, so 200 sorts after 10.
int CompareByte(const uint8_t* a, const uint8_t* b, const KeyField&) { return Sign(*a, *b); }
int CompareShort(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return Sign(LoadAs<int16_t>(a), LoadAs<int16_t>(b));
}
int CompareUshort(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return Sign(LoadAs<uint16_t>(a), LoadAs<uint16_t>(b));
}
int CompareLong(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return Sign(LoadAs<int32_t>(a), LoadAs<int32_t>(b));
}
// ULONG values of 2^31 and above are large numbers, not negative ones.
int CompareUlong(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return Sign(LoadAs<uint32_t>(a), LoadAs<uint32_t>(b));
}
// SREAL values are widened to double and go through the same CompareReals as REAL.
int CompareSreal(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return CompareReals(double(LoadAs<float>(a)), double(LoadAs<float>(b)));
}
int CompareReal(const uint8_t* a, const uint8_t* b, const KeyField&) {
  return CompareReals(LoadAs<double>(a), LoadAs<double>(b));
}
// Texts by the locale's collation, as their value objects compare them, read within their
// fields.
int Clamp(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }
int CompareFixedText(const uint8_t* a, const uint8_t* b, const KeyField& f) {
  // The same bytes weigh the same under any collation.
  if (std::memcmp(a, b, f.size) == 0 && !CurrentTextLocale().compare) return 0;
  // Both texts are passed at the full field size, so trailing bytes such as padding take part in
  // the comparison.
  return Clamp(CompareTextByLocale(reinterpret_cast<const char*>(a), f.size,
                                   reinterpret_cast<const char*>(b), f.size));
}
// Gives the length up to the first zero byte, or the whole field when there is none; for example,
// "ab\0x" in a 4-byte field gives 2.
size_t ZeroTextLength(const uint8_t* p, uint32_t size) {
  const void* zero = std::memchr(p, 0, size);
  return zero ? size_t(static_cast<const uint8_t*>(zero) - p) : size;
}
int CompareZeroText(const uint8_t* a, const uint8_t* b, const KeyField& f) {
  return Clamp(CompareTextByLocale(reinterpret_cast<const char*>(a), ZeroTextLength(a, f.size),
                                   reinterpret_cast<const char*>(b), ZeroTextLength(b, f.size)));
}
int CompareCountedText(const uint8_t* a, const uint8_t* b, const KeyField& f) {
  // A zero-size field has no count byte to read, so two such fields are equal.
  if (f.size == 0) return 0;
  // The first byte is the count, capped at size - 1 so that the text stays within the field; for
  // example, a count of 9 in a 5-byte field reads 4 characters.
  const size_t la = std::min<size_t>(a[0], f.size - 1), lb = std::min<size_t>(b[0], f.size - 1);
  return Clamp(CompareTextByLocale(reinterpret_cast<const char*>(a + 1), la,
                                   reinterpret_cast<const char*>(b + 1), lb));
}
// Decimals and the rest compare through their value objects.
int CompareValues(const uint8_t* a, const uint8_t* b, const KeyField& f) {
  return CompareStoredValues(f.type, f.size, uint8_t(f.places), a, b);
}

}  // namespace

// memcmp over the whole field gives unsigned byte order, reduced to -1, 0 or 1.
int CompareBytes(const uint8_t* a, const uint8_t* b, const KeyField& f) {
  int r = std::memcmp(a, b, f.size);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool IsReferenceType(uint8_t type) {
  return type == uint8_t(TypeCode::kOleString) || type == uint8_t(TypeCode::kOleVariant);
}

// DATE and TIME share the signed 32-bit comparison with LONG. Unlisted types use their value
// objects when IsValueType accepts them, and raw bytes otherwise.
FieldCompare CompareFor(uint8_t type) {
  switch (TypeCode(type)) {
    case TypeCode::kByte: return CompareByte;
    case TypeCode::kShort: return CompareShort;
    case TypeCode::kUshort: return CompareUshort;
    case TypeCode::kDate:
    case TypeCode::kTime:
    case TypeCode::kLong: return CompareLong;
    case TypeCode::kUlong: return CompareUlong;
    case TypeCode::kSreal: return CompareSreal;
    case TypeCode::kReal: return CompareReal;
    case TypeCode::kString:
    case TypeCode::kGroup:
    case TypeCode::kAny:
    case TypeCode::kSized: return CompareFixedText;
    case TypeCode::kCstring: return CompareZeroText;
    case TypeCode::kPstring: return CompareCountedText;
    default: return IsValueType(type) ? CompareValues : CompareBytes;
  }
}

void PlanCode(Order& order) {
  int used = 0;
  for (const KeyField& f : order.fields) {
    // A field with several elements ends the plan, so the code stays a prefix of the key's order
    // and later fields get no part.
    if (f.elements != 1) return;
    CodePart part{f.offset, 0, 0, CodePart::Form::kByte, f.descending};
    bool whole = true;
    switch (TypeCode(f.type)) {
      case TypeCode::kByte: part.width = 8; break;
      case TypeCode::kShort: part.form = CodePart::Form::kShort; part.width = 16; break;
      case TypeCode::kUshort: part.form = CodePart::Form::kUshort; part.width = 16; break;
      case TypeCode::kDate:
      case TypeCode::kTime:
      case TypeCode::kLong: part.form = CodePart::Form::kLong; part.width = 32; break;
      case TypeCode::kUlong: part.form = CodePart::Form::kUlong; part.width = 32; break;
      case TypeCode::kString:
      case TypeCode::kGroup:
      case TypeCode::kAny:
      case TypeCode::kSized: {
        const TextLocale& locale = CurrentTextLocale();
        if (locale.compare) return;
        order.weights = locale.collation ? locale.collation : DefaultTextLocale().collation;
        // Only the bits left of 64 remain. After a LONG, used is 32, so 4 bytes fit; a 10-byte
        // text then gets bytes 4 and whole false.
        const uint32_t bytes = std::min<uint32_t>(f.size, uint32_t(64 - used) / 8);
        if (bytes == 0) return;
        part.form = CodePart::Form::kText;
        part.width = uint8_t(bytes * 8);
        whole = bytes == f.size;
        break;
      }
      default: return;
    }
    // An integer part that no longer fits ends the plan. For example, a LONG after 48 used bits
    // would need 80.
    if (used + part.width > 64) return;
    used += part.width;
    // Parts fill the code from the high bits down, so the first field dominates: a leading LONG
    // gets shift 32 and a following SHORT gets shift 16.
    part.shift = uint8_t(64 - used);
    order.code_parts.push_back(part);
    // A text prefix that is not whole ends the plan and is not counted in coded_fields, since
    // equal codes then prove nothing about the whole field.
    if (!whole) return;
    ++order.coded_fields;
    if (part.form == CodePart::Form::kText) order.coded_text = true;
  }
}

}  // namespace tsl::core::queue_internal
