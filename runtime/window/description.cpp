// Window description buffer and bounds-checked readers. Portable.
#include "runtime/window/description.h"

#include "runtime/window/description_layout.h"

#include <cstring>

namespace tsl::window {

// A resource of "M", 0 followed by k bytes gives module "M", rest k, and a buffer of k + 2 bytes
// whose first two are zero.
std::optional<Description> Description::FromResource(std::span<const std::uint8_t> resource) {
  if (resource.empty() || resource.size() > kMaxDescriptionBytes) return std::nullopt;
  const void* nul = std::memchr(resource.data(), 0, resource.size());
  if (!nul) return std::nullopt;
  const std::size_t name_length = static_cast<const std::uint8_t*>(nul) - resource.data();
  // The name's terminator is not copied: rest counts only the bytes after it.
  const std::size_t rest = resource.size() - name_length - 1;
  // The buffer header (the first window offset) must fit.
  if (rest < kBufferHeaderEnd - 2) return std::nullopt;
  Description d;
  d.m_module.assign(reinterpret_cast<const char*>(resource.data()), name_length);
  d.m_buffer.assign(2 + rest, 0);
  std::memcpy(d.m_buffer.data() + 2, resource.data() + name_length + 1, rest);
  // Bytes 0 and 1 are zero, so there is always a last terminator.
  d.m_last_nul = static_cast<std::uint32_t>(d.m_buffer.size() - 1);
  while (d.m_buffer[d.m_last_nul] != 0) --d.m_last_nul;
  return d;
}

bool Description::Contains(std::uint32_t offset, std::uint32_t width) const {
  // Compares width with the room left instead of forming offset + width, which could wrap past
  // 2^32; an offset equal to the size with width 0 counts as inside.
  return offset <= m_buffer.size() && width <= m_buffer.size() - offset;
}

bool Description::Read(std::uint32_t offset, std::uint32_t width, void* out) const {
  if (!Contains(offset, width)) {
    // The output is zeroed, so each failed read yields 0 and the fault stays recorded for the
    // owner to check.
    m_faulty = true;
    std::memset(out, 0, width);
    return false;
  }
  std::memcpy(out, m_buffer.data() + offset, width);
  return true;
}

// Multi-byte values are little-endian in the buffer whatever the host's order.
std::uint8_t Description::Byte(std::uint32_t offset) const {
  std::uint8_t v;
  Read(offset, 1, &v);
  return v;
}

std::uint16_t Description::UShort(std::uint32_t offset) const {
  std::uint8_t b[2];
  Read(offset, 2, b);
  // Example: bytes 0x34, 0x12 give 0x1234.
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::int16_t Description::Short(std::uint32_t offset) const {
  return static_cast<std::int16_t>(UShort(offset));
}

std::uint32_t Description::ULong(std::uint32_t offset) const {
  std::uint8_t b[4];
  Read(offset, 4, b);
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::int32_t Description::Long(std::uint32_t offset) const {
  return static_cast<std::int32_t>(ULong(offset));
}

double Description::Double(std::uint32_t offset) const {
  std::uint8_t b[8];
  Read(offset, 8, b);
  std::uint64_t bits = 0;
  // Reading from byte 7 down puts byte 0 lowest; the bits are then copied into the double, not
  // converted.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::string_view Description::String(std::uint32_t offset) const {
  if (offset == 0) return {};
  // An offset equal to the size also faults, since no byte starts there.
  if (offset >= m_buffer.size()) {
    m_faulty = true;
    return {};
  }
  const char* start = reinterpret_cast<const char*>(m_buffer.data()) + offset;
  const std::size_t room = m_buffer.size() - offset;
  const void* nul = std::memchr(start, 0, room);
  // Without a terminator the view runs to the buffer's end.
  return {start, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : room};
}

bool Description::StringTerminated(std::uint32_t offset) const {
  // A string is terminated when any NUL follows its start: checking takes no scan, so a
  // walk that checks many references to one long string stays linear.
  return offset <= m_last_nul;
}

bool Description::StringEquals(std::uint32_t offset, std::string_view text) const {
  if (offset == 0) return text.empty();
  // Reads at most text.size() + 1 bytes, however long the stored string is.
  if (text.size() >= m_buffer.size() ||
      !Contains(offset, static_cast<std::uint32_t>(text.size()) + 1))
    return String(offset) == text;  // short of room: the rest of the buffer at most
  const std::uint8_t* p = m_buffer.data() + offset;
  // A match needs equal bytes and a NUL right after them, so "ab" does not match a stored "abc".
  return std::memcmp(p, text.data(), text.size()) == 0 && p[text.size()] == 0;
}

std::uint32_t Description::FirstChild(std::uint32_t record, std::uint32_t field_offset) const {
  return ULong(record + field_offset);
}

std::uint32_t Description::Next(std::uint32_t record) const {
  return ULong(record + kRecordNextOffset);
}

// The +1 keeps the budget above zero even for a buffer shorter than one header.
std::uint32_t Description::StepBudget() const { return Size() / kRecordHeaderSize + 1; }

std::vector<std::uint32_t> Description::Windows() const {
  std::vector<std::uint32_t> out;
  std::uint32_t budget = StepBudget();
  for (std::uint32_t w = FirstWindow(); w != 0; w = Next(w)) {
    // A looping chain or a link outside the buffer ends the walk and marks the fault; windows
    // found before it are still returned.
    if (budget-- == 0 || !Contains(w, kRecordHeaderSize)) {
      MarkFaulty();
      break;
    }
    out.push_back(w);
  }
  return out;
}

std::uint32_t Description::FindWindow(std::string_view label) const {
  for (std::uint32_t w : Windows()) {
    const std::uint8_t kind = Byte(w);
    // Only WINDOW and REPORT records can match; other kinds in the chain are passed over.
    if (kind != static_cast<std::uint8_t>(Kind::kWindow) &&
        kind != static_cast<std::uint8_t>(Kind::kReport))
      continue;
    // The label is read only once the whole window record fits.
    if (!Contains(w, kWindowRecordSize)) {
      MarkFaulty();
      continue;
    }
    if (StringEquals(ULong(w + kWindowLabel), label)) return w;
  }
  return 0;
}

std::string ResourceNameOfModule(std::string_view module) {
  // Example: "lib$main" gives "MAIN_RSC" and "app" gives "APP_RSC"; only ASCII a to z change case.
  const std::size_t dollar = module.find('$');
  std::string_view base = dollar == std::string_view::npos ? module : module.substr(dollar + 1);
  std::string name(base);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name + "_RSC";
}

}  // namespace tsl::window
