// Native fonts shared by windows and controls. Win32.
#include "runtime/window/win32/native_fonts.h"

#include "runtime/window/win32/window_engine.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <vector>

namespace tsl::window::win32 {
namespace {

// Guards g_fonts and every SharedFont's reference count; AcquireFont, ReleaseFont and
// LiveFontCount each take it before reading or changing either.
std::mutex g_fonts_lock;
// Callers keep the SharedFont* they were given between AcquireFont and ReleaseFont, so entries
// must not move when other fonts are added or erased; a vector would break those pointers.
std::list<SharedFont> g_fonts;  // stable addresses
// What the system said about each typeface asked for: enumerating fonts is slow and the
// installed fonts do not change while windows open.
std::mutex g_faces_lock;
// Keyed by the exact face string asked for, so a face that is not installed is cached too, with
// exists left false, and is never enumerated a second time.
std::map<std::string, TypefaceFacts> g_faces;

// Callback for EnumFontFamiliesExA: writes into the TypefaceFacts passed through LPARAM from the
// first family reported.
int CALLBACK NoteFace(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM out) {
  auto* facts = reinterpret_cast<TypefaceFacts*>(out);
  facts->exists = true;
  facts->charset = lf->lfCharSet;
  facts->raster = (type & RASTER_FONTTYPE) != 0;
  return 0;  // the first match is enough
}

// The cache is read and written under two separate lock scopes so the slow enumeration runs
// unlocked; two threads asking for the same new face may both enumerate, and the later write wins.
TypefaceFacts FactsOf(HDC dc, const std::string& face) {
  {
    std::lock_guard<std::mutex> hold(g_faces_lock);
    if (auto it = g_faces.find(face); it != g_faces.end()) return it->second;
  }
  TypefaceFacts facts;
  LOGFONTA lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // lstrcpynA copies at most LF_FACESIZE - 1 characters and always terminates, so a longer face
  // name is looked up cut short.
  lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  EnumFontFamiliesExA(dc, &lf, NoteFace, reinterpret_cast<LPARAM>(&facts), 0);
  std::lock_guard<std::mutex> hold(g_faces_lock);
  g_faces[face] = facts;
  return facts;
}

FontMeasures Measure(HDC dc, HFONT font) {
  // The font is selected only for the measurement and the previous object is put back before
  // returning, leaving the caller's DC as it was.
  HGDIOBJ old = SelectObject(dc, font);
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{};
  // 52 is the number of letters in kAlphabet without its terminator; the width of the whole
  // alphabet goes to MeasuresFromAlphabet with the font's tmHeight.
  GetTextExtentPoint32A(dc, kAlphabet, 52, &size);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  return MeasuresFromAlphabet(size.cx, tm.tmHeight);
}

struct SharedBrush {
  HBRUSH handle;
  int references;
};
std::mutex g_brushes_lock;
std::map<std::int32_t, SharedBrush> g_brushes;

std::uint32_t SystemColour(std::int32_t index) { return GetSysColor(index); }

}  // namespace

HBRUSH AcquireBrush(std::int32_t colour) {
  // A colour that does not resolve gets the stock null brush, which is never entered in g_brushes
  // and never deleted. Brushes are keyed by the colour value as given, so two values resolving to
  // the same RGB get separate brushes.
  const std::optional<std::uint32_t> rgb =
      ResolveColour(colour, Settings().colour_high_byte, SystemColour);
  if (!rgb) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  std::lock_guard<std::mutex> hold(g_brushes_lock);
  auto it = g_brushes.find(colour);
  if (it != g_brushes.end()) {
    ++it->second.references;
    return it->second.handle;
  }
  HBRUSH brush = CreateSolidBrush(*rgb);
  // On failure nothing is recorded, so the caller receives null.
  if (!brush) return nullptr;
  g_brushes[colour] = {brush, 1};
  return brush;
}

void ReleaseBrush(std::int32_t colour) {
  // -1 was never counted; every other call undoes one AcquireBrush, and the last one deletes the
  // brush and its entry.
  if (colour == -1) return;
  std::lock_guard<std::mutex> hold(g_brushes_lock);
  auto it = g_brushes.find(colour);
  if (it == g_brushes.end()) return;
  if (--it->second.references > 0) return;
  DeleteObject(it->second.handle);
  g_brushes.erase(it);
}

int LiveBrushCount() {
  std::lock_guard<std::mutex> hold(g_brushes_lock);
  return static_cast<int>(g_brushes.size());
}

// kept holds exactly one reference per distinct SharedFont handed out here; the extra reference of
// a repeated acquisition is dropped at once, so each group font stays alive for the process
// without counting the windows that show it.
HFONT SystemGroupFontOr(SystemFontGroup group, HFONT otherwise) {
  static std::mutex lock;
  static std::vector<SharedFont*> kept;
  const std::optional<FontDescription> wanted = SystemGroupFont(group);
  SharedFont* font = wanted ? AcquireFont(*wanted) : nullptr;
  // No font set for the group, or the system could not make it: the caller's stock font is used.
  if (!font) return otherwise;
  std::lock_guard<std::mutex> hold(lock);
  if (std::find(kept.begin(), kept.end(), font) != kept.end())
    ReleaseFont(font);  // kept already: one reference is enough
  else
    kept.push_back(font);
  return font->handle;
}

Resolution DisplayResolution() {
  HDC dc = GetDC(nullptr);
  Resolution r{GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)};
  ReleaseDC(nullptr, dc);
  return r;
}

// The LOGFONT fields are computed before taking the fonts lock; an existing entry with equal
// fields gains a reference instead of a new HFONT. An empty typeface asks for "System".
SharedFont* AcquireFont(const FontDescription& font) {
  HDC dc = GetDC(nullptr);
  const int dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
  const std::string face = font.typeface.empty() ? "System" : font.typeface;
  const LogFontFields fields =
      MakeLogFont(font, dpi_y, Settings().charset, FactsOf(dc, face), GetDeviceCaps(dc, LOGPIXELSX));
  // The lock is held through creation, so two threads asking for the same new font cannot both
  // create one.
  std::lock_guard<std::mutex> hold(g_fonts_lock);
  for (SharedFont& f : g_fonts) {
    if (f.fields == fields) {
      ++f.references;
      ReleaseDC(nullptr, dc);
      return &f;
    }
  }
  LOGFONTA lf{};
  lf.lfHeight = fields.height;
  lf.lfWidth = fields.width;
  lf.lfEscapement = fields.escapement;
  lf.lfOrientation = fields.orientation;
  lf.lfWeight = fields.weight;
  lf.lfItalic = fields.italic;
  lf.lfUnderline = fields.underline;
  lf.lfStrikeOut = fields.strike_out;
  lf.lfCharSet = fields.charset;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = fields.pitch_and_family;
  lstrcpynA(lf.lfFaceName, fields.face.c_str(), LF_FACESIZE);
  HFONT handle = CreateFontIndirectA(&lf);
  if (!handle) {
    ReleaseDC(nullptr, dc);
    return nullptr;
  }
  SharedFont& f = g_fonts.emplace_back();
  f.handle = handle;
  f.fields = fields;
  // Measured with the screen DC still held; dc is released on every return path.
  f.measures = Measure(dc, handle);
  f.references = 1;
  ReleaseDC(nullptr, dc);
  return &f;
}

void ReleaseFont(SharedFont* font) {
  if (!font) return;
  std::lock_guard<std::mutex> hold(g_fonts_lock);
  // The entry is found by address, since the list is searched only once the count reaches zero.
  if (--font->references > 0) return;
  DeleteObject(font->handle);
  for (auto it = g_fonts.begin(); it != g_fonts.end(); ++it)
    if (&*it == font) {
      g_fonts.erase(it);
      break;
    }
}

// Counts entries, not references: a font acquired twice counts once.
int LiveFontCount() {
  std::lock_guard<std::mutex> hold(g_fonts_lock);
  return static_cast<int>(g_fonts.size());
}

}  // namespace tsl::window::win32
