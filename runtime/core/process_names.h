// Names under which a process publishes its runtime record to the other modules that
// share it, and the text encoding of the record's address. Portable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tsl::core {

// 15 upper-case hexadecimal digits, zero-padded: pid 0x1A2B gives "000000000001A2B".
// It names the start-up semaphore and the environment variable holding the record.
std::string ProcessName(std::uint32_t process_id);

// The process name with its first four characters replaced by "SYNC".
std::string SyncMutexName(std::uint32_t process_id);

// Characters in the encoded address: 7 (42 bits) hold any 32-bit address; a 64-bit
// build needs 11 so that no address bits are lost.
inline constexpr int kEncodedAddressChars32 = 7;
inline constexpr int kEncodedAddressChars64 = 11;
inline constexpr int kEncodedAddressChars =
    sizeof(void*) == 4 ? kEncodedAddressChars32 : kEncodedAddressChars64;

// Six bits per character, most significant first, each character 32 + (bits); every
// character lies between codes 32 and 95. Computed in 64-bit arithmetic, so the first of
// 7 characters of a 32-bit address is always code 32.
std::string EncodeRecordAddress(std::uint64_t address, int chars = kEncodedAddressChars);

// Reads at most `max_chars` characters as value = value * 64 + (character - 32). Text
// with a character outside 32..95 is not an address the runtime wrote: nullopt.
std::optional<std::uint64_t> DecodeRecordAddress(std::string_view text,
                                                 int max_chars = kEncodedAddressChars);

}  // namespace tsl::core
