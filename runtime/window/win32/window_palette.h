// A window's palette: the entries its description asks for (PALETTE), a native logical
// palette that mirrors them, realised when the window gains the palette or another window
// changes it. Only made when palettes are on (EngineSettings::palettes). Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"
#include "runtime/window/palette_model.h"

#include <cstdint>

namespace tsl::window::win32 {

class Window;

struct WindowPalette {
  explicit WindowPalette(std::uint32_t size) : model(size) {}
  ~WindowPalette();
  WindowPalette(const WindowPalette&) = delete;
  WindowPalette& operator=(const WindowPalette&) = delete;
  PaletteModel model;
  HPALETTE handle = nullptr;  // model.Size() entries; unused ones black
};

// Creates, or resizes, `w`'s palette to `size` entries (0 removes it). False when the
// system cannot make the native palette (the window then has none).
bool SetPaletteSize(Window& w, std::uint32_t size);
// Enters a colour value (the description's form; -1 enters nothing) into `w`'s palette.
// Returns its entry, or -1 when there is no palette, no colour, or no room.
int EnterPaletteColour(Window& w, std::int32_t colour);
// Selects and realises the palette in the window's device context; the number of entries
// that changed in the system palette (0 without a palette).
int RealisePalette(Window& w, bool background);

}  // namespace tsl::window::win32
