// A window's palette entries. Portable.
#include "runtime/window/palette_model.h"

#include <algorithm>

namespace tsl::window {
namespace {

// Clamped while unsigned, so 0 gives 1 and 300 gives 256.
int ClampSize(std::uint32_t size) {
  return static_cast<int>(std::clamp<std::uint32_t>(size, 1, PaletteModel::kMaxEntries));
}

}  // namespace

PaletteModel::PaletteModel(std::uint32_t size) : m_size(ClampSize(size)) {}

int PaletteModel::Enter(std::uint32_t rgb) {
  // Masked first, so 0xFF0000FF and 0x000000FF share one entry.
  rgb &= 0x00FFFFFF;
  auto it = std::find(m_colours.begin(), m_colours.end(), rgb);
  if (it != m_colours.end()) return static_cast<int>(it - m_colours.begin());
  // A full palette still finds existing colours above; only a new colour gets -1.
  if (Used() >= m_size) return -1;
  m_colours.push_back(rgb);
  return Used() - 1;
}

void PaletteModel::Resize(std::uint32_t size) {
  m_size = ClampSize(size);
  // Shrinking drops the newest entries.
  if (Used() > m_size) m_colours.resize(m_size);
}

}  // namespace tsl::window
