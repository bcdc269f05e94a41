// Fonts and colours of a description: the font block with inheritance, the fields of the
// native logical font it becomes, and colour values resolved against the system colours.
// Portable.
#pragma once

#include "runtime/window/description.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tsl::window {

// A font as a window or control declares it, inheritance resolved.
struct FontDescription {
  std::string typeface;        // empty: "System"
  std::uint8_t size = 0;       // points; 0: 8 points
  std::uint8_t charset = 1;    // 1: the runtime's character set
  std::int32_t colour = -1;    // -1: none (the system window-text colour applies)
  std::int32_t style = 400;    // weight in the low 11 bits, then pitch, italic, underline, strike
  std::int16_t angle = 0;      // tenths of a degree
  std::uint16_t cpi = 0;       // characters per inch; 0: the typeface's own width
  bool operator==(const FontDescription&) const = default;
};

// The window font when the record has no font block.
FontDescription SystemFontSpec();

// Reads the 16-byte font block at `offset` over `inherited`: an empty typeface, size 0,
// character set 1, colour -1 and style 0 or -1 keep the inherited value. Offset 0 gives
// the inherited font unchanged.
FontDescription ReadFontBlock(const Description& d, std::uint32_t offset, const FontDescription& inherited);

// Character sets that decide whether a typeface's own set replaces the requested one.
inline constexpr std::uint8_t kDefaultCharset = 1;
inline constexpr std::uint8_t kSymbolCharset = 2;
inline constexpr std::uint8_t kOemCharset = 255;

// What the system knows about a typeface (asked by the native side).
struct TypefaceFacts {
  bool exists = false;
  std::uint8_t charset = 0;
  bool raster = false;
};

// The fields of the native logical font.
struct LogFontFields {
  std::int32_t height = 0;
  std::int32_t width = 0;
  std::int32_t escapement = 0;
  std::int32_t orientation = 0;
  std::int32_t weight = 0;
  std::uint8_t italic = 0, underline = 0, strike_out = 0;
  std::uint8_t charset = 0;
  std::uint8_t out_precision = 0;   // OUT_DEFAULT_PRECIS
  std::uint8_t clip_precision = 0;  // CLIP_DEFAULT_PRECIS
  std::uint8_t quality = 0;         // DEFAULT_QUALITY: the system's smoothing applies
  std::uint8_t pitch_and_family = 0;
  std::string face;
  bool operator==(const LogFontFields&) const = default;
};

// The character set to ask for: the runtime's for 1; the typeface's own when it is a
// symbol, OEM or raster font, or when symbol or OEM is asked of a typeface of another set.
std::uint8_t ResolveCharset(std::uint8_t requested, std::uint8_t runtime_charset,
                            const TypefaceFacts& face);

// The logical font for a font at a display resolution (dpi_x 0: square pixels). A font with
// characters per inch asks for the average width that gives them at dpi_x.
LogFontFields MakeLogFont(const FontDescription& font, std::int32_t dpi_y, std::uint8_t runtime_charset,
                          const TypefaceFacts& face, std::int32_t dpi_x = 0);

// The characters per inch of an average width at a horizontal resolution (0 for a
// degenerate width).
std::int32_t CharsPerInch(std::int32_t avg_width, std::int32_t dpi_x);

// A colour value: -1 none; bit 31 a system colour by its low 16 bits; else 0x00BBGGRR.
using SystemColourFn = std::uint32_t (*)(std::int32_t index);
// nullopt for none; the system colour through `system`; an RGB value with `high_byte` in
// its top byte.
std::optional<std::uint32_t> ResolveColour(std::int32_t value, std::uint8_t high_byte,
                                           SystemColourFn system);

// The three colours of a colour block (0 offset: all none).
struct ColourBlock {
  std::int32_t background = -1;
  std::int32_t selected_text = -1;
  std::int32_t selected_background = -1;
};
ColourBlock ReadColourBlock(const Description& d, std::uint32_t offset);

}  // namespace tsl::window
