// The truth value of a menu item's bound variable. Portable.
#include "runtime/window/menu_variables.h"

#include "runtime/core/type_codes.h"
#include "runtime/core/unaligned.h"

#include <algorithm>
#include <cstring>

namespace tsl::window {

using core::TypeCode;

// Signed and unsigned types share one load because only zero matters. Reals compare equal to zero,
// so -0.0 reads as false.
std::optional<bool> LoadTruth(const void* address, std::uint8_t type, std::uint32_t size) {
  if (!address) return std::nullopt;
  const auto* p = static_cast<const unsigned char*>(address);
  switch (static_cast<TypeCode>(type)) {
    case TypeCode::kByte: return *p != 0;
    case TypeCode::kShort:
    case TypeCode::kUshort: return core::LoadAs<std::uint16_t>(p) != 0;
    case TypeCode::kLong:
    case TypeCode::kUlong: return core::LoadAs<std::uint32_t>(p) != 0;
    case TypeCode::kSreal: return core::LoadAs<float>(p) != 0.0f;
    case TypeCode::kReal: return core::LoadAs<double>(p) != 0.0;
    case TypeCode::kString:
    case TypeCode::kCstring:
    // Spaces are skipped, and the value is true only when some character is neither a space nor
    // '0': "00 0" and "" are false, "10" is true. A CSTRING stops at its first NUL. A PSTRING's
    // length byte is clamped to size-1, so length 9 in a 4-byte buffer reads bytes 1 to 3.
    case TypeCode::kPstring: {
      std::uint32_t start = 0, end = size;
      if (static_cast<TypeCode>(type) == TypeCode::kPstring && size > 0) {
        start = 1;
        end = 1 + std::min<std::uint32_t>(p[0], size - 1);
      }
      bool any = false, non_zero = false;
      for (std::uint32_t i = start; i < end; ++i) {
        if (p[i] == 0 && static_cast<TypeCode>(type) == TypeCode::kCstring) break;
        if (p[i] == ' ') continue;
        any = true;
        if (p[i] != '0') non_zero = true;
      }
      return any && non_zero;
    }
    default:
      return std::nullopt;
  }
}

// The buffer checks refuse a buffer too small, and then nothing is written. A STRING is
// space-filled across the whole `size` with the digit first. A CSTRING and a PSTRING write only
// two bytes and leave the rest of the buffer as it was.
bool StoreTruth(void* address, std::uint8_t type, std::uint32_t size, bool value) {
  if (!address) return false;
  auto* p = static_cast<unsigned char*>(address);
  const char digit = value ? '1' : '0';
  switch (static_cast<TypeCode>(type)) {
    case TypeCode::kByte: *p = value ? 1 : 0; return true;
    case TypeCode::kShort:
    case TypeCode::kUshort: core::StoreAs<std::uint16_t>(p, value ? 1 : 0); return true;
    case TypeCode::kLong:
    case TypeCode::kUlong: core::StoreAs<std::uint32_t>(p, value ? 1 : 0); return true;
    case TypeCode::kSreal: core::StoreAs<float>(p, value ? 1.0f : 0.0f); return true;
    case TypeCode::kReal: core::StoreAs<double>(p, value ? 1.0 : 0.0); return true;
    case TypeCode::kString:
      if (size == 0) return false;
      std::memset(p, ' ', size);
      p[0] = static_cast<unsigned char>(digit);
      return true;
    case TypeCode::kCstring:
      if (size < 2) return false;
      p[0] = static_cast<unsigned char>(digit);
      p[1] = 0;
      return true;
    case TypeCode::kPstring:
      if (size < 2) return false;
      p[0] = 1;
      p[1] = static_cast<unsigned char>(digit);
      return true;
    default:
      return false;
  }
}

}  // namespace tsl::window
