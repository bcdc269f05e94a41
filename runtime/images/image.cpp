// The common image object's default operations (portable): the undecoded bytes on the
// value stack, the transparency mask, and the printer's name record.
#include "runtime/images/image.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/decimal_stack.h"
#include "runtime/core/string_stack.h"
#include "runtime/images/byte_reader.h"
#include "runtime/images/pixel_buffer.h"

namespace tsl::images {

void Image::MakeDataPrivate() {
  if (!(m_image_flags & kDataIsResource) || m_data.empty()) return;
  auto block = std::make_shared<std::vector<std::uint8_t>>(m_data.data, m_data.data + m_data.size);
  m_data = ImageBytes{block->data(), block->size(), block};
  m_image_flags = static_cast<std::uint16_t>(m_image_flags & ~kDataIsResource);
}

std::unique_ptr<PixelBuffer> Image::MakeTransparencyMask() { return nullptr; }

bool Image::PushBytes() {
  if (m_data.empty() || m_data.size > kMaxPushedBytes) return false;
  core::PushTextCopy(reinterpret_cast<const char*>(m_data.data), static_cast<std::uint32_t>(m_data.size));
  return true;
}

namespace {
void PushAddress(const void* p) {
  const std::string digits = std::to_string(reinterpret_cast<std::uintptr_t>(p));
  core::PushDecimalText(digits.data(), digits.size());
}
}  // namespace

bool Image::PushBytesHandle() {
  if (m_data.empty()) {
    core::PushDecimalInteger(0);
    return false;
  }
  MakeDataPrivate();
  PushAddress(m_data.data);
  return true;
}

std::vector<std::uint8_t> PrinterNameRecord(const std::string& name) {
  if (name.empty()) return {};
  // The length travels in 16 bits; longer names are cut there.
  const std::size_t n = std::min<std::size_t>(name.size(), 0xFFFF);
  std::vector<std::uint8_t> record(n + 29, 0);
  StoreU16(&record[0], 1319);
  StoreU16(&record[2], 13);
  StoreU16(&record[24], static_cast<std::uint16_t>(n));
  std::memcpy(&record[28], name.data(), n);
  return record;
}

}  // namespace tsl::images
