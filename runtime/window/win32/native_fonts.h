// Native fonts shared by every window and control that declares the same font: one HFONT
// per logical font, counted, with the measures dialog units are based on. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"
#include "runtime/window/font_description.h"
#include "runtime/window/system_object.h"
#include "runtime/window/window_units.h"

namespace tsl::window::win32 {

struct SharedFont {
  HFONT handle = nullptr;
  FontMeasures measures;
  LogFontFields fields;
  int references = 0;
};

// The font for a font at the display's resolution, one reference more; null when the
// system cannot make it. Any thread.
SharedFont* AcquireFont(const FontDescription& font);
// Drops a reference; the last deletes the HFONT. Null is ignored.
void ReleaseFont(SharedFont* font);
// Fonts alive now (for tests: an open and close leaves the count where it was).
int LiveFontCount();

// Solid brushes shared per colour value (the description's form: -1 none, bit 31 a system
// colour, else 0x00BBGGRR with the runtime's high byte), counted. -1 gives the null
// brush, which is not counted. Any thread.
HBRUSH AcquireBrush(std::int32_t colour);
void ReleaseBrush(std::int32_t colour);
// Counted brushes alive now.
int LiveBrushCount();

// The font a status bar or tip window made now shows: the SYSTEM group's when the program
// set one, else the given stock font. The group's fonts are kept for the process's life,
// one per setting used, since the windows showing them are not counted. Any thread.
HFONT SystemGroupFontOr(SystemFontGroup group, HFONT otherwise);

// The display's pixels per inch.
Resolution DisplayResolution();

}  // namespace tsl::window::win32
