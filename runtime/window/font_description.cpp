// Fonts and colours of a description. Portable.
#include "runtime/window/font_description.h"

#include "runtime/window/window_units.h"

#include <algorithm>

namespace tsl::window {

// An 8-point "System" font with every other field at its FontDescription default.
FontDescription SystemFontSpec() {
  FontDescription f;
  f.typeface = "System";
  f.size = 8;
  return f;
}

// The block holds, at offset+0, the 32-bit offset of the typeface string; at +4 the size byte; at
// +5 the character set byte; at +8 the colour; and at +12 the style. angle and cpi are not read
// here and stay inherited.
FontDescription ReadFontBlock(const Description& d, std::uint32_t offset, const FontDescription& inherited) {
  FontDescription f = inherited;
  if (offset == 0) return f;
  const std::string_view face = d.String(d.ULong(offset));
  if (!face.empty()) f.typeface.assign(face);
  if (const std::uint8_t size = d.Byte(offset + 4)) f.size = size;
  if (const std::uint8_t charset = d.Byte(offset + 5); charset != kDefaultCharset)
    f.charset = charset;
  if (const std::int32_t colour = d.Long(offset + 8); colour != -1) f.colour = colour;
  // Both 0 and -1 keep the inherited style, so a block that wants normal weight writes 400.
  if (const std::int32_t style = d.Long(offset + 12); style != 0 && style != -1)
    f.style = style;
  return f;
}

std::uint8_t ResolveCharset(std::uint8_t requested, std::uint8_t runtime_charset,
                            const TypefaceFacts& face) {
  const std::uint8_t wanted = requested == kDefaultCharset ? runtime_charset : requested;
  if (!face.exists) return wanted;
  const bool special_face =
      face.charset == kSymbolCharset || face.charset == kOemCharset || face.raster;
  const bool special_request =
      (wanted == kSymbolCharset || wanted == kOemCharset) && wanted != face.charset;
  // Example: requesting 1 with runtime set 0 on a face of set 2 gives 2, because symbol faces keep
  // their own set. Requesting 255 of a non-raster face of set 0 gives 0. Requesting 0 of a face of
  // set 0 gives 0.
  return special_face || special_request ? face.charset : wanted;
}

LogFontFields MakeLogFont(const FontDescription& font, std::int32_t dpi_y, std::uint8_t runtime_charset,
                          const TypefaceFacts& face, std::int32_t dpi_x) {
  LogFontFields lf;
  const std::int32_t points = font.size == 0 ? 8 : font.size;
  // Points become pixels at the vertical resolution, so 12 points at 96 dpi gives 16. The negative
  // sign asks for the character height rather than the cell height, as LOGFONT defines it.
  lf.height = -MulDiv(points, dpi_y, 72);
  // Example: 12 cpi at 96 dpi gives a width of 8. The max keeps a very high cpi from producing 0,
  // which LOGFONT reads as the typeface's default width.
  if (font.cpi != 0) lf.width = std::max(1, MulDiv(1, dpi_x > 0 ? dpi_x : dpi_y, font.cpi));
  // Bit 15 is masked off first. The default style 400 decodes to weight 400 with no pitch, italic,
  // underline or strike-out flags.
  const std::int32_t style = font.style & 0x7FFF;
  lf.weight = style & 0x7FF;
  lf.italic = (style & 0x1000) ? 1 : 0;
  lf.underline = (style & 0x2000) ? 1 : 0;
  lf.strike_out = (style & 0x4000) ? 1 : 0;
  lf.pitch_and_family = (style & 0x800) ? 1 /* FIXED_PITCH */ : 0 /* DEFAULT_PITCH */;
  lf.escapement = lf.orientation = font.angle;
  lf.charset = ResolveCharset(font.charset, runtime_charset, face);
  lf.face = font.typeface.empty() ? "System" : font.typeface;
  if (lf.face.size() > 31) lf.face.resize(31);  // the native face field holds 32 with its NUL
  return lf;
}

// The inverse of the width computation in MakeLogFont. It returns 0 instead of dividing by a zero
// or negative width.
std::int32_t CharsPerInch(std::int32_t avg_width, std::int32_t dpi_x) {
  return avg_width > 0 && dpi_x > 0 ? MulDiv(1, dpi_x, avg_width) : 0;
}

std::optional<std::uint32_t> ResolveColour(std::int32_t value, std::uint8_t high_byte,
                                           SystemColourFn system) {
  if (value == -1) return std::nullopt;
  const std::uint32_t v = static_cast<std::uint32_t>(value);
  // The low 16 bits are the system colour index. With no callback the result is 0, not nullopt.
  if (v & 0x80000000u) return system ? system(static_cast<std::int32_t>(v & 0xFFFF)) : 0u;
  // The value's own top byte is replaced. Example: 0x000000FF with high_byte 2 gives 0x020000FF.
  return (v & 0x00FFFFFFu) | (static_cast<std::uint32_t>(high_byte) << 24);
}

// Three consecutive 32-bit values. Offset 0 leaves all three at -1.
ColourBlock ReadColourBlock(const Description& d, std::uint32_t offset) {
  ColourBlock c;
  if (offset == 0) return c;
  c.background = d.Long(offset);
  c.selected_text = d.Long(offset + 4);
  c.selected_background = d.Long(offset + 8);
  return c;
}

}  // namespace tsl::window
