// A window's palette and its native logical palette. Win32.
#include "runtime/window/win32/window_palette.h"

#include "runtime/window/font_description.h"
#include "runtime/window/win32/window_engine.h"

#include <vector>

namespace tsl::window::win32 {
namespace {

// Returns the system colour for `index`; it is passed to ResolveColour to resolve colours given in
// system-colour form.
std::uint32_t SystemColour(std::int32_t index) { return GetSysColor(index); }

// A logical palette of the model's size with its colours first.
HPALETTE MakeNativePalette(const PaletteModel& model) {
  const int n = model.Size();
  // The byte vector starts zeroed, so every entry past model.Used() stays black with flags 0. The
  // buffer also has one entry to spare, because LOGPALETTE already includes one.
  std::vector<std::uint8_t> bytes(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
  // 0x300 is the palVersion value Win32 requires in a LOGPALETTE.
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(n);
  for (int i = 0; i < model.Used(); ++i) {
    const std::uint32_t c = model.Colours()[i];
    lp->palPalEntry[i] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
  }
  return CreatePalette(lp);
}

}  // namespace

WindowPalette::~WindowPalette() {
  if (handle) DeleteObject(handle);
}

bool SetPaletteSize(Window& w, std::uint32_t size) {
  // A size of 0 drops the WindowPalette, and its destructor deletes the native handle.
  if (size == 0) {
    w.palette.reset();
    return true;
  }
  if (!w.palette) {
    w.palette = std::make_unique<WindowPalette>(size);
  } else {
    w.palette->model.Resize(size);
  }
  // The native palette is always rebuilt at the new size rather than resized in place.
  HPALETTE fresh = MakeNativePalette(w.palette->model);
  if (!fresh) {
    // On failure the old native handle goes too, deleted by the destructor.
    w.palette.reset();
    return false;
  }
  // The old handle is deleted only once the new one exists.
  if (w.palette->handle) DeleteObject(w.palette->handle);
  w.palette->handle = fresh;
  return true;
}

int EnterPaletteColour(Window& w, std::int32_t colour) {
  if (!w.palette) return -1;
  const auto rgb = ResolveColour(colour, Settings().colour_high_byte, SystemColour);
  if (!rgb) return -1;
  const int before = w.palette->model.Used();
  const int entry = w.palette->model.Enter(*rgb);
  // Only an entry at or past the pre-call Used() count is written to the native palette. An index
  // below that count is not written again.
  if (entry >= before && entry >= 0) {
    const PALETTEENTRY e{GetRValue(*rgb), GetGValue(*rgb), GetBValue(*rgb), 0};
    SetPaletteEntries(w.palette->handle, entry, 1, &e);
  }
  return entry;
}

int RealisePalette(Window& w, bool background) {
  if (!w.palette || !w.palette->handle || !w.hwnd) return 0;
  HDC dc = GetDC(w.hwnd);
  if (!dc) return 0;
  HPALETTE old = SelectPalette(dc, w.palette->handle, background);
  const UINT changed = RealizePalette(dc);
  // The previous palette is put back so the DC is released as it was found.
  if (old) SelectPalette(dc, old, TRUE);
  ReleaseDC(w.hwnd, dc);
  // When system entries changed, the whole client area is repainted so it picks up the new
  // colours.
  if (changed != GDI_ERROR && changed > 0) InvalidateRect(w.hwnd, nullptr, TRUE);
  // GDI_ERROR is reported as 0 changes.
  return changed == GDI_ERROR ? 0 : static_cast<int>(changed);
}

}  // namespace tsl::window::win32
