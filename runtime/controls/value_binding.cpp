// Controls' variables through typed value objects, with the range check of their types.
// Portable.
#include "runtime/controls/value_binding.h"

#include "runtime/core/string_stack.h"
#include "runtime/core/type_codes.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tsl::controls {
namespace {

using core::TypeCode;

struct IntegerRange {
  TypeCode type;
  double low, high;
};
constexpr IntegerRange kIntegerRanges[] = {
    {TypeCode::kByte, 0, 255},
    {TypeCode::kShort, -32768, 32767},
    {TypeCode::kUshort, 0, 65535},
    {TypeCode::kLong, -2147483648.0, 2147483647.0},
    {TypeCode::kUlong, 0, 4294967295.0},
    {TypeCode::kDate, 0, 2147483647.0},
    {TypeCode::kTime, 0, 2147483647.0},
};

double PlainNumber(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  double x = 0;
  std::from_chars(value.data(), value.data() + value.size(), x);
  return x;
}

size_t ClippedLength(std::string_view value) {
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return value.size();
}

}  // namespace

bool FitsVariable(int type, uint32_t size, std::string_view value) {
  const TypeCode code = TypeCode(type & 0xFF);
  for (const IntegerRange& r : kIntegerRanges) {
    if (r.type != code) continue;
    // The integer part counts: a fraction is dropped on assignment, as for any number.
    const double x = std::trunc(PlainNumber(value));
    return x >= r.low && x <= r.high;
  }
  switch (code) {
    case TypeCode::kString:
      return ClippedLength(value) <= size;
    case TypeCode::kCstring:
    case TypeCode::kPstring:
      // One byte holds the terminator or the length.
      return size > 0 && ClippedLength(value) <= size - 1;
    default:
      return true;
  }
}

TypedVariable::TypedVariable(void* address, int type, uint32_t size, uint8_t places)
    : m_value(address ? core::MakeValue(address, type, size, places, false) : nullptr),
      m_type(type),
      m_size(size) {}

std::string TypedVariable::Read() const {
  if (!m_value) return {};
  m_value->GiveText();
  return core::PopString();
}

bool TypedVariable::Write(std::string_view value) {
  if (!m_value) return true;  // unbound: nothing to store
  if (!FitsVariable(m_type, m_size, value)) return false;
  core::PushTextCopy(value);
  m_value->TakeText();
  return true;
}

}  // namespace tsl::controls
