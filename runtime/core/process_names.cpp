// Process and mutex names, and the address encoding of the published process record.
#include "runtime/core/process_names.h"

namespace tsl::core {

// The digits are written from the last position leftwards and the loop stops once v is zero, so
// pid 0x1A2B fills positions 14 down to 11 and the leading zeros stay.
std::string ProcessName(std::uint32_t process_id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name(15, '0');
  std::uint64_t v = process_id;
  for (int i = 14; i >= 0 && v != 0; --i, v >>= 4) name[static_cast<size_t>(i)] = kHex[v & 15];
  return name;
}

std::string SyncMutexName(std::uint32_t process_id) {
  std::string name = ProcessName(process_id);
  name.replace(0, 4, "SYNC");
  return name;
}

std::string EncodeRecordAddress(std::uint64_t address, int chars) {
  std::string text(static_cast<size_t>(chars), ' ');
  for (int i = 0; i < chars; ++i) {
    int shift = 6 * (chars - 1 - i);
    // Shifting a 64-bit value by 64 or more is undefined, so those leading characters take zero
    // bits; with 11 characters the first shift is 60.
    std::uint64_t bits = shift >= 64 ? 0 : (address >> shift) & 63;
    text[static_cast<size_t>(i)] = static_cast<char>(32 + bits);
  }
  return text;
}

std::optional<std::uint64_t> DecodeRecordAddress(std::string_view text, int max_chars) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  int n = 0;
  for (char c : text) {
    // Characters after the first max_chars are skipped, not rejected.
    if (n++ == max_chars) break;
    auto code = static_cast<unsigned char>(c);
    if (code < 32 || code > 95) return std::nullopt;
    value = value * 64 + (code - 32);
  }
  return value;
}

}  // namespace tsl::core
