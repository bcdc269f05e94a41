// A window's palette: a fixed number of entries that colours are entered into, first come
// first served, so that a palette display can show them. Portable; the native palette
// mirrors it (win32/window_palette).
#pragma once

#include <cstdint>
#include <vector>

namespace tsl::window {

class PaletteModel {
 public:
  // A native palette holds at most this many entries.
  static constexpr int kMaxEntries = 256;

  // `size` entries, kept within 1 .. kMaxEntries.
  explicit PaletteModel(std::uint32_t size);

  int Size() const { return m_size; }
  int Used() const { return static_cast<int>(m_colours.size()); }
  // The entered colours (0x00BBGGRR), in entry order.
  const std::vector<std::uint32_t>& Colours() const { return m_colours; }

  // The entry of `rgb` (only its low 24 bits count): the existing one, else a new one
  // while there is room; -1 when the palette is full.
  int Enter(std::uint32_t rgb);
  // Changes the number of entries; colours beyond a smaller size are dropped.
  void Resize(std::uint32_t size);

 private:
  int m_size;
  std::vector<std::uint32_t> m_colours;
};

}  // namespace tsl::window
