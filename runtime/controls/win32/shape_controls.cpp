// Strings, prompts, regions, lines, boxes and panels. Win32.
#include "runtime/controls/win32/shape_controls.h"

#include "runtime/controls/shape_geometry.h"
#include "runtime/controls/win32/control_behaviour.h"
#include "runtime/controls/win32/control_classes.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/string_stack.h"
#include "runtime/format/format.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/font_description.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_style.h"

#include <algorithm>
#include <optional>

namespace tsl::controls::win32 {
namespace {

using window::Kind;
namespace attr = window::control_attr;

// The control's kind is held as a byte, so each kind test compares that byte with the enum's
// value.
constexpr std::uint8_t KindByte(Kind k) { return static_cast<std::uint8_t>(k); }
bool IsKind(const ControlObject& c, Kind k) { return c.kind == KindByte(k); }

// Display type 15 shows a STRING's variable text as it comes, without the picture; ComputeShown
// and StringText both branch on it.
constexpr std::uint8_t kRawDisplayType = 15;

// State of both STRING kinds. `shown` keeps the last text computed, so RefreshString repaints only
// when the variable's text changes. `angled_font` is the one font this state owns: ApplyStringFont
// releases and replaces it, and the destructor releases it.
class StringState final : public ControlObject::KindState {
 public:
  ~StringState() override { window::win32::ReleaseFont(angled_font); }
  std::string picture;      // kind 1
  // Read from the record's "type" byte when that field exists; only the value 15 changes behaviour
  // here.
  std::uint8_t display_type = 0;
  // Converted to pixels once, at creation, and passed to TextLeft as the horizontal offset of the
  // text.
  std::int32_t offset = 0;  // pixels
  // Tenths of a degree. Zero means the control's own font is drawn; any other value makes
  // ApplyStringFont acquire a rotated copy of `font`.
  std::int16_t angle = 0;
  window::FontDescription font;
  window::win32::SharedFont* angled_font = nullptr;  // the control's font at its angle
  // Refreshed on each paint and each refresh. It is returned as is while the control has no
  // variable address.
  std::string shown;
  std::string extend;
};

// LINE, BOX, PANEL and REGION.
class ShapeState final : public ControlObject::KindState {
 public:
  // The cached pen is deleted with the state; the stock null pen is never stored in `pen`, so it
  // is never deleted.
  ~ShapeState() override { DropPen(); }
  // Called by ShapeSet after the line colour or width changes, so the next Pen() builds a pen with
  // the new values.
  void DropPen() {
    if (pen) DeleteObject(pen);
    pen = nullptr;
  }
  // The solid pen of the line colour and width, made on first use.
  HPEN Pen() {
    // A line colour of -1 means no line. The stock null pen is returned on every call and is not
    // cached.
    if (line_colour == -1) return static_cast<HPEN>(GetStockObject(NULL_PEN));
    if (!pen) {
      const auto c = ColourOf(line_colour);
      // PS_INSIDEFRAME keeps the stroke inside the figure's bounds. The width is at least 1, and a
      // colour that ColourOf cannot give falls back to black.
      pen = CreatePen(PS_INSIDEFRAME, std::max(line_width, 1), c ? *c : 0);
    }
    return pen;
  }
  // -1 means "not given" for every colour here. REGION, BOX and PANEL then leave the line or the
  // fill undrawn, or use a system colour.
  std::int32_t line_colour = -1, fill_colour = -1;
  // gradient_type 0 means no gradient. 2 runs the gradient top to bottom, and any other nonzero
  // value runs it left to right.
  std::int32_t gradient_to = -1, gradient_type = 0;
  std::int32_t line_width = 1;
  // 0 draws square corners; any other value is the width and height of the rounding ellipse passed
  // to RoundRect and CreateRoundRectRgn.
  std::int32_t corner = 0;
  Bevel bevel;
  Point from, to;  // LINE, in the parent's client coordinates
  std::string extend;
  HPEN pen = nullptr;
  bool mouse_inside = false;  // REGION: the mouse is over it
};

// dynamic_cast gives null when the control has no kind state or a state of another kind. Every
// public function below therefore tolerates any control.
StringState* StringOf(const ControlObject& c) { return dynamic_cast<StringState*>(c.kind_state.get()); }
ShapeState* ShapeOf(const ControlObject& c) { return dynamic_cast<ShapeState*>(c.kind_state.get()); }

// When ColourOf gives no colour for the value, the given system colour is used instead.
COLORREF ColourOr(std::int32_t value, int system) {
  const auto c = ColourOf(value);
  return c ? *c : GetSysColor(system);
}

// Each fill makes and deletes its own brush, so no GDI object outlives the call.
void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// A two-colour gradient in bands of one pixel: type 2 runs top to bottom, any other
// type left to right.
void FillGradient(HDC dc, const RECT& r, COLORREF from, COLORREF to, std::int32_t type) {
  const bool vertical = type == 2;
  const int span = vertical ? r.bottom - r.top : r.right - r.left;
  // An empty or inverted rectangle draws nothing.
  if (span <= 0) return;
  for (int i = 0; i < span; ++i) {
    // Each 8-bit channel (shifts 0, 8 and 16 of a COLORREF) is interpolated linearly. For example,
    // with span 3 and red going from 0 to 255, the bands are 0, 0+255*1/2=127 and 255.
    // std::max(span-1, 1) avoids a division by zero when the span is one pixel.
    auto mix = [&](int shift) {
      const int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
      return static_cast<COLORREF>(a + (b - a) * i / std::max(span - 1, 1)) << shift;
    };
    const COLORREF c = mix(0) | mix(8) | mix(16);
    RECT band = vertical ? RECT{r.left, r.top + i, r.right, r.top + i + 1}
                         : RECT{r.left + i, r.top, r.left + i + 1, r.bottom};
    FillSolid(dc, band, c);
  }
}

// A gradient needs both colours, a nonzero type, and two different colours. Equal colours fall
// through to a solid fill.
bool HasGradient(const ShapeState& s) {
  return s.fill_colour != -1 && s.gradient_to != -1 && s.fill_colour != s.gradient_to && s.gradient_type != 0;
}

// The fill inside a bevel or a box: a gradient, a solid colour, or nothing.
void FillInterior(HDC dc, const RECT& r, const ShapeState& s) {
  if (HasGradient(s)) {
    FillGradient(dc, r, ColourOr(s.fill_colour, COLOR_BTNFACE), ColourOr(s.gradient_to, COLOR_BTNFACE),
                 s.gradient_type);
  } else if (s.fill_colour != -1 || s.gradient_to != -1) {
    FillSolid(dc, r, ColourOr(s.fill_colour != -1 ? s.fill_colour : s.gradient_to, COLOR_BTNFACE));
  }
}

// BevelStripes splits the rectangle into edge stripes and an inner rectangle. Each stripe's colour
// index selects from `colours`, where index 0 is black. With a fill colour, the light, dark and
// third edges are derived from the fill instead of the system 3D colours. The interior is filled
// first, so the stripes lie on top of it.
void PaintBevel(HDC dc, const RECT& rect, const Bevel& bevel, const ShapeState& s) {
  core::Rect inside;
  const auto stripes = BevelStripes({rect.left, rect.top, rect.right, rect.bottom}, bevel, &inside);
  COLORREF colours[4] = {0, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW),
                         GetSysColor(COLOR_3DDKSHADOW)};
  if (const auto fill = ColourOf(s.fill_colour)) {
    const EdgeColours e = EdgeColoursFromFill(*fill);
    colours[1] = e.light;
    colours[2] = e.dark;
    colours[3] = e.third;
  }
  FillInterior(dc, RECT{inside.left, inside.top, inside.right, inside.bottom}, s);
  for (const BevelStripe& st : stripes)
    FillSolid(dc, RECT{st.rect.left, st.rect.top, st.rect.right, st.rect.bottom}, colours[st.colour]);
}

void PaintBox(HDC dc, const RECT& r, ShapeState& s) {
  // The gradient is drawn in one-pixel bands, so it is clipped to the box's region (rounded when
  // `corner` is set) to keep it inside the corners. The region is then framed with the line colour
  // when one is given.
  if (HasGradient(s)) {
    HRGN rgn = s.corner ? CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, s.corner, s.corner)
                        : CreateRectRgn(r.left, r.top, r.right, r.bottom);
    // SaveDC and RestoreDC undo the clip region before the frame is drawn and before the DC goes
    // back to its caller.
    const int saved = SaveDC(dc);
    ExtSelectClipRgn(dc, rgn, RGN_AND);
    FillInterior(dc, r, s);
    RestoreDC(dc, saved);
    if (s.line_colour != -1) {
      HBRUSH frame = CreateSolidBrush(ColourOr(s.line_colour, COLOR_WINDOWTEXT));
      const int w = std::max(s.line_width, 1);
      FrameRgn(dc, rgn, frame, w, w);
      DeleteObject(frame);
    }
    DeleteObject(rgn);
    return;
  }
  // Without a gradient, GDI draws the figure in one call: the brush fills it and the pen outlines
  // it. The stock null brush leaves the interior unpainted.
  HBRUSH brush = nullptr;
  if (s.fill_colour != -1 || s.gradient_to != -1)
    brush = CreateSolidBrush(ColourOr(s.fill_colour != -1 ? s.fill_colour : s.gradient_to, COLOR_BTNFACE));
  HGDIOBJ old_brush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
  HGDIOBJ old_pen = SelectObject(dc, s.Pen());
  // The null pen leaves the right and bottom edges undrawn: widen to keep the fill whole.
  const int extra = s.line_colour == -1 ? 1 : 0;
  if (s.corner)
    RoundRect(dc, r.left, r.top, r.right + extra, r.bottom + extra, s.corner, s.corner);
  else
    Rectangle(dc, r.left, r.top, r.right + extra, r.bottom + extra);
  // The previous objects are selected back before the brush is deleted. The pen stays selected
  // nowhere and remains cached in the state.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  if (brush) DeleteObject(brush);
}

// ---- windowless painters -----------------------------------------------------------------

void PaintLine(ControlObject& c, HDC dc, const RECT&) {
  // The end points are stored in the parent's client coordinates and drawn as they are. The
  // rectangle argument is not used. Without a line colour, nothing is drawn.
  ShapeState* s = ShapeOf(c);
  if (!s || s->line_colour == -1) return;
  HGDIOBJ old = SelectObject(dc, s->Pen());
  MoveToEx(dc, s->from.x, s->from.y, nullptr);
  LineTo(dc, s->to.x, s->to.y);
  SelectObject(dc, old);
}

void PaintBoxControl(ControlObject& c, HDC dc, const RECT& r) {
  if (ShapeState* s = ShapeOf(c)) PaintBox(dc, r, *s);
}

void PaintPanel(ControlObject& c, HDC dc, const RECT& r) {
  // A PANEL draws the bevel that PanelBevel derives from its stored bevel, rather than the stored
  // bevel directly.
  if (ShapeState* s = ShapeOf(c)) PaintBevel(dc, r, PanelBevel(s->bevel), *s);
}

// ---- REGION ------------------------------------------------------------------------------

void PaintRegion(ControlObject& c, HDC dc, const RECT& r) {
  ShapeState* s = ShapeOf(c);
  if (!s) return;
  // A bevelled REGION draws only its bevel and interior. A REGION with no bevel, no line and no
  // fill draws nothing, so it stays invisible.
  const bool bevelled = EffectiveBevelStyle(s->bevel) != 0;
  if (!bevelled && s->line_colour == -1 && s->fill_colour == -1) return;
  if (bevelled) {
    PaintBevel(dc, r, s->bevel, *s);
    return;
  }
  // Only the two colours are copied into a temporary state, giving a one-pixel square outline
  // without a gradient. The temporary makes and deletes its own pen, so the cached pen of `s` is
  // left alone.
  ShapeState plain = {};
  plain.line_colour = s->line_colour;
  plain.fill_colour = s->fill_colour;
  plain.line_width = 1;
  PaintBox(dc, r, plain);
}

// Mouse events of a REGION (codes without the base): in, move and out over its area, a
// left press accepts it and the release ends as MouseUp.
constexpr std::uint16_t kEventMouseUp = 10, kEventMouseIn = 11, kEventMouseOut = 12, kEventMouseMove = 13;

bool RegionMessage(ControlObject& c, HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT& result) {
  // Mouse messages post field events but return false from the second switch, so default handling
  // still follows.
  ShapeState* s = ShapeOf(c);
  if (s) {
    switch (msg) {
      case WM_MOUSEMOVE:
        if (!s->mouse_inside) {
          s->mouse_inside = true;
          // TME_LEAVE asks for one WM_MOUSELEAVE. mouse_inside makes the request, and the MouseIn
          // event, happen once per entry; the request is made again after the leave resets the
          // flag.
          TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd, 0};
          TrackMouseEvent(&t);
          PostFieldEvent(c, kEventMouseIn);
        }
        PostFieldEvent(c, kEventMouseMove);
        break;
      case WM_MOUSELEAVE:
        // MouseOut is posted only when MouseIn was posted before it.
        if (s->mouse_inside) PostFieldEvent(c, kEventMouseOut);
        s->mouse_inside = false;
        break;
      case WM_LBUTTONDOWN:
        PostFieldEvent(c, kEventAccepted);
        break;
      case WM_LBUTTONUP:
        PostFieldEvent(c, kEventMouseUp);
        break;
      default:
        break;
    }
  }
  switch (msg) {
    case WM_ERASEBKGND:
      result = 1;  // transparent: what lies beneath shows
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      // The whole client area is repainted, not only the update rectangle.
      PaintRegion(c, dc, r);
      EndPaint(hwnd, &ps);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

// ---- STRING ------------------------------------------------------------------------------

std::string VariableText(const ControlObject& c) {
  // GiveText pushes the value's text onto the string stack, and PopString takes it back off.
  // Without a bound value, the text is empty.
  core::ValuePtr v = BoundValue(c);
  if (!v) return {};
  v->GiveText();
  return core::PopString();
}

// The text a STRING shows: its own, or its variable through its picture (raw for display
// type 15).
std::string ComputeShown(const ControlObject& c, const StringState& s) {
  // A STRING with fixed text shows c.text. A variable STRING without an address keeps showing its
  // last text.
  if (!IsKind(c, Kind::kStringVar)) return c.text;
  if (!c.binding.address) return s.shown;
  const std::string raw = VariableText(c);
  if (s.display_type == kRawDisplayType) return raw;
  return format::FormatValue(raw, s.picture);
}

void RefreshString(ControlObject& c) {
  StringState* s = StringOf(c);
  // Only a variable STRING with an address is refreshed. An unchanged text costs no repaint.
  if (!s || !IsKind(c, Kind::kStringVar) || !c.binding.address) return;
  std::string now = ComputeShown(c, *s);
  if (now == s->shown) return;
  s->shown = std::move(now);
  if (c.hwnd) InvalidateRect(c.hwnd, nullptr, TRUE);
}

void PaintString(ControlObject& c, HWND hwnd) {
  StringState* s = StringOf(c);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  const bool transparent = (c.attributes & attr::kTransparent) != 0;
  // A transparent STRING first paints what lies beneath it and then draws text without a
  // background. An opaque one fills the whole client rectangle with its background colour through
  // ETO_OPAQUE.
  if (transparent) PaintWhatLiesBeneath(c, hwnd, dc);
  window::win32::SharedFont* font = s && s->angled_font ? s->angled_font : c.font;
  HGDIOBJ old_font = font ? SelectObject(dc, font->handle) : nullptr;
  const std::string text = s ? ComputeShown(c, *s) : c.text;
  if (s) s->shown = text;
  COLORREF ink = ColourOr(s ? s->font.colour : -1, COLOR_WINDOWTEXT);
  // A disabled control draws in the system grey text colour, whatever its font colour is.
  if (!IsWindowEnabled(hwnd)) ink = GetSysColor(COLOR_GRAYTEXT);
  SetTextColor(dc, ink);
  SetBkColor(dc, ColourOr(c.colours.background, COLOR_BTNFACE));
  SetBkMode(dc, transparent ? TRANSPARENT : OPAQUE);
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  const Justify j = JustifyOf(c.attributes);
  std::optional<std::int32_t> before_mark;
  // Decimal justification measures the text in front of the picture's decimal mark, so that
  // TextLeft can line the marks up. When there is no mark or it is not found, before_mark stays
  // empty.
  if (j == Justify::kDecimal && s) {
    if (const auto mark = DecimalMarkOf(s->picture)) {
      const std::size_t at = text.find(*mark);
      if (at != std::string::npos) {
        SIZE part{0, 0};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(at), &part);
        before_mark = part.cx;
      }
    }
  }
  const int x = TextLeft(j, r.right, extent.cx, s ? s->offset : 0, before_mark);
  UINT options = ETO_CLIPPED;
  if (!transparent) options |= ETO_OPAQUE;
  int y = 0;
  if (s && s->angle) {
    // Rotated text turns about its start; start low enough that it stays inside.
    y = r.bottom > extent.cy ? r.bottom - extent.cy : 0;
  }
  ExtTextOutA(dc, x, y, options, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  if (old_font) SelectObject(dc, old_font);
  EndPaint(hwnd, &ps);
}

bool StringMessage(ControlObject& c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND:
      result = 1;  // the text output paints the whole area
      return true;
    case WM_PAINT:
      PaintString(c, hwnd);
      result = 0;
      return true;
    case WM_ENABLE:
      // Repaints so the ink follows the enabled state. Returning false still lets the base
      // handling run.
      InvalidateRect(hwnd, nullptr, TRUE);
      return false;
    default:
      (void)wp;
      (void)lp;
      return false;
  }
}

void ApplyStringFont(ControlObject& c, StringState& s) {
  // The previous rotated font is released on every call. An angle of 0 leaves angled_font null, so
  // PaintString uses the control's font.
  window::win32::ReleaseFont(s.angled_font);
  s.angled_font = nullptr;
  if (s.angle == 0) return;
  window::FontDescription f = s.font;
  f.angle = s.angle;
  s.angled_font = window::win32::AcquireFont(f);
}

void CreatedString(ControlObject& c, const window::Description& d, std::uint32_t record) {
  auto s = std::make_unique<StringState>();
  s->picture = RecordString(d, record, "picture");
  // FieldOffsetOf gives 0 when the record lacks the field, and the default value is kept in that
  // case.
  if (const std::uint32_t at = FieldOffsetOf(d, record, "type")) s->display_type = d.Byte(record + at);
  if (const std::uint32_t at = FieldOffsetOf(d, record, "offset"); at && c.window)
    s->offset = c.window->ToPixelsX(d.Long(record + at));
  if (const std::uint32_t at = FieldOffsetOf(d, record, "angle")) s->angle = d.Short(record + at);
  s->extend = RecordString(d, record, "extend");
  if (c.window) {
    const std::uint32_t font_at = FieldOffsetOf(d, record, "font");
    // The record's font block is read on top of the window's font description. Without a "font"
    // field, the window's font is used as it is.
    s->font = font_at ? window::ReadFontBlock(d, d.ULong(record + font_at), c.window->font_description)
                      : c.window->font_description;
  }
  ApplyStringFont(c, *s);
  // The reference is taken before the move, because `s` is empty once kind_state owns the state.
  StringState& state = *s;
  c.kind_state = std::move(s);
  if (IsKind(c, Kind::kStringVar)) {
    state.shown = c.binding.address ? ComputeShown(c, state) : std::string();
    if (c.hwnd) InvalidateRect(c.hwnd, nullptr, TRUE);
  }
}

// ---- PROMPT ------------------------------------------------------------------------------

bool PromptMessage(ControlObject&, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_GETDLGCODE:
      result = 0x100;  // DLGC_STATIC
      return true;
    case WM_NCHITTEST: {
      // Clicks go to a control the prompt overlaps unless the prompt is on top there.
      HWND parent = GetParent(hwnd);
      // lParam holds screen coordinates as signed 16-bit values, so positions left of or above the
      // primary screen stay negative.
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ScreenToClient(parent, &pt);
      HWND top = ChildWindowFromPointEx(parent, pt, CWP_SKIPINVISIBLE);
      // HTTRANSPARENT passes the hit test on to the window underneath. The prompt keeps clicks
      // only where it is the topmost visible child, or where no child is hit.
      result = (top == hwnd || !top || top == parent) ? HTCLIENT : HTTRANSPARENT;
      return true;
    }
    case WM_ENABLE:
      // The base procedure handles the message first, then the prompt is redrawn for its new
      // state. True is returned so the base procedure is not called twice.
      result = CallBaseProc(hwnd, msg, wp, lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return true;
    default:
      return false;
  }
}

// ---- shapes ------------------------------------------------------------------------------

Bevel ReadBevel(const window::Description& d, std::uint32_t record) {
  Bevel b;
  // The bevel field holds outer (short at +0), inner (short at +2) and style (unsigned short at
  // +4). Without the field, a default Bevel is returned.
  if (const std::uint32_t at = FieldOffsetOf(d, record, "bevel")) {
    b.outer = d.Short(record + at);
    b.inner = d.Short(record + at + 2);
    b.style = d.UShort(record + at + 4);
  }
  return b;
}

void CreatedShape(ControlObject& c, const window::Description& d, std::uint32_t record) {
  auto s = std::make_unique<ShapeState>();
  // The line colour is taken from the control's background colour slot, and the fill from its
  // selected-text slot.
  s->line_colour = c.colours.background;
  s->fill_colour = c.colours.selected_text;
  if (const std::uint32_t at = FieldOffsetOf(d, record, "width")) s->line_width = d.Long(record + at);
  if (s->line_width <= 0) s->line_width = 1;
  s->bevel = ReadBevel(d, record);
  s->extend = RecordString(d, record, "extend");
  // The BOX ROUND flag sits in the read-only attribute bit. Its default corner is the horizontal
  // dialog base unit.
  if (IsKind(c, Kind::kBox) && (c.attributes & attr::kReadOnly))  // ROUND
    s->corner = LOWORD(GetDialogBaseUnits());
  // A REGION without a fill colour is marked transparent.
  if (IsKind(c, Kind::kRegion) && s->fill_colour == -1) c.attributes |= attr::kTransparent;
  if (IsKind(c, Kind::kLine) && c.window) {
    // The line's own end points; its rectangle is their box widened by the pen.
    const std::uint32_t at = FieldOffsetOf(d, record, "at");
    // The "at" field holds x, y, width and height as longs at +0, +4, +8 and +12. A width or
    // height equal to kNotGiven goes to LineFrom as 0, with its flag false. The container's child
    // origin is added to the start point.
    const std::int32_t x = d.Long(record + at), y = d.Long(record + at + 4);
    const std::int32_t w = d.Long(record + at + 8), h = d.Long(record + at + 12);
    const bool w_given = w != window::kNotGiven, h_given = h != window::kNotGiven;
    const POINT origin = c.container ? c.container->child_origin : POINT{0, 0};
    const LineGeometry g =
        LineFrom(c.window->ToPixelsX(x) + origin.x, c.window->ToPixelsY(y) + origin.y,
                 w_given ? c.window->ToPixelsX(w) : 0, h_given ? c.window->ToPixelsY(h) : 0, w_given,
                 h_given, s->line_width);
    s->from = g.from;
    s->to = g.to;
    c.rect = RECT{g.bounds.left, g.bounds.top, g.bounds.right, g.bounds.bottom};
    // The control's window is moved to the line's bounds, widened by the pen width.
    if (c.hwnd)
      SetWindowPos(c.hwnd, nullptr, c.rect.left, c.rect.top, c.rect.right - c.rect.left,
                   c.rect.bottom - c.rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  c.kind_state = std::move(s);
  InvalidateControl(c);
}

bool WindowlessMessage(ControlObject& c, HWND, UINT msg, WPARAM, LPARAM lp, LRESULT&) {
  // All messages go on to the default handling; the drawing comes from the windowless painters
  // through the parent.
  KeepWindowHidden(c, msg, lp);
  return false;
}

// A STRING with a variable and no size takes the extent of what it shows now in its font.
void StringVarSize(ControlObject& c, const window::Description& d, std::uint32_t record, SIZE& size) {
  // A temporary state with only the picture and display type is enough for ComputeShown, so sizing
  // does not depend on the control's kind state.
  StringState probe;
  probe.picture = RecordString(d, record, "picture");
  if (const std::uint32_t at = FieldOffsetOf(d, record, "type")) probe.display_type = d.Byte(record + at);
  std::string text = c.binding.address ? ComputeShown(c, probe) : std::string();
  // An empty text is measured as one space, so the height is the font's line height rather than 0.
  if (text.empty()) text = " ";
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = c.font ? SelectObject(dc, c.font->handle) : nullptr;
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  size = extent;
}

}  // namespace

void StartShapeKinds() {
  // Only the variable STRING gets a default size and a refresh. Both STRING kinds share the
  // creation step and message handler. The four shapes share CreatedShape; REGION handles its own
  // window messages and painting, while LINE, BOX and PANEL paint windowless.
  SetDefaultSizeHook(KindByte(Kind::kStringVar), StringVarSize);
  for (Kind k : {Kind::kString, Kind::kStringVar}) {
    SetPostCreateHook(KindByte(k), CreatedString);
    SetControlMessageHook(KindByte(k), StringMessage);
  }
  SetRefreshHook(KindByte(Kind::kStringVar), RefreshString);
  SetControlMessageHook(KindByte(Kind::kPrompt), PromptMessage);
  for (Kind k : {Kind::kRegion, Kind::kLine, Kind::kBox, Kind::kPanel})
    SetPostCreateHook(KindByte(k), CreatedShape);
  SetControlMessageHook(KindByte(Kind::kRegion), RegionMessage);
  for (Kind k : {Kind::kLine, Kind::kBox, Kind::kPanel})
    SetControlMessageHook(KindByte(k), WindowlessMessage);
  SetWindowlessPainter(KindByte(Kind::kLine), PaintLine);
  SetWindowlessPainter(KindByte(Kind::kBox), PaintBoxControl);
  SetWindowlessPainter(KindByte(Kind::kPanel), PaintPanel);
}

std::string StringShownText(const ControlObject& c) {
  StringState* s = StringOf(c);
  if (!s) return {};
  // A variable STRING's text is computed afresh here rather than read from `shown`.
  return IsKind(c, Kind::kStringVar) ? ComputeShown(c, *s) : c.text;
}

std::string StringText(const ControlObject& c) {
  StringState* s = StringOf(c);
  // For a variable STRING, Text is the picture, except with display type 15, where it is the shown
  // text. Every other case returns c.text.
  if (IsKind(c, Kind::kStringVar) && s)
    return s->display_type == kRawDisplayType ? ComputeShown(c, *s) : s->picture;
  return c.text;
}

void SetStringText(ControlObject& c, const std::string& text) {
  StringState* s = StringOf(c);
  if (IsKind(c, Kind::kStringVar) && s) {
    // For a variable STRING, the new text replaces the picture, and the shown text is formatted
    // again.
    s->picture = text;
    // Without a variable there is nothing to format: the text itself is shown.
    s->shown = c.binding.address ? ComputeShown(c, *s) : text;
  } else {
    c.text = text;
    if (c.hwnd) SetWindowTextA(c.hwnd, text.c_str());
  }
  if (c.hwnd) InvalidateRect(c.hwnd, nullptr, TRUE);
}

std::int32_t StringAngle(const ControlObject& c) {
  StringState* s = StringOf(c);
  return s ? s->angle : 0;
}

void SetStringAngle(ControlObject& c, std::int32_t tenths) {
  StringState* s = StringOf(c);
  if (!s) return;
  // The value is cut to 16 bits. The rotated font is then acquired again for the new angle.
  s->angle = static_cast<std::int16_t>(tenths);
  ApplyStringFont(c, *s);
  if (c.hwnd) InvalidateRect(c.hwnd, nullptr, TRUE);
}

bool ShapeGet(const ControlObject& c, ShapeProperty p, std::int32_t& value) {
  ShapeState* s = ShapeOf(c);
  // Returns false only for a control without shape state. kRound gives the corner in pixels, not
  // the value that was set.
  if (!s) return false;
  switch (p) {
    case ShapeProperty::kFill: value = s->fill_colour; return true;
    case ShapeProperty::kGradientTo: value = s->gradient_to; return true;
    case ShapeProperty::kGradientType: value = s->gradient_type; return true;
    case ShapeProperty::kRound: value = s->corner; return true;
    case ShapeProperty::kBevelOuter: value = s->bevel.outer; return true;
    case ShapeProperty::kBevelInner: value = s->bevel.inner; return true;
    case ShapeProperty::kBevelStyle: value = s->bevel.style; return true;
    case ShapeProperty::kLineColour: value = s->line_colour; return true;
    case ShapeProperty::kLineWidth: value = s->line_width; return true;
  }
  return false;
}

bool ShapeSet(ControlObject& c, ShapeProperty p, std::int32_t value) {
  ShapeState* s = ShapeOf(c);
  if (!s) return false;
  switch (p) {
    case ShapeProperty::kFill: s->fill_colour = value; break;
    case ShapeProperty::kGradientTo: s->gradient_to = value; break;
    case ShapeProperty::kGradientType: s->gradient_type = value; break;
    case ShapeProperty::kRound: {
      // RoundCorner turns the value into pixels against the horizontal dialog base unit. An
      // unchanged corner returns true without a redraw.
      const std::int32_t corner = RoundCorner(value, LOWORD(GetDialogBaseUnits()));
      if (corner == s->corner) return true;
      s->corner = corner;
      break;
    }
    case ShapeProperty::kBevelOuter: s->bevel.outer = value; break;
    case ShapeProperty::kBevelInner: s->bevel.inner = value; break;
    case ShapeProperty::kBevelStyle: s->bevel.style = static_cast<std::uint16_t>(value); break;
    case ShapeProperty::kLineColour:
      s->line_colour = value;
      s->DropPen();
      break;
    case ShapeProperty::kLineWidth:
      s->line_width = value > 0 ? value : 1;
      s->DropPen();
      break;
  }
  InvalidateControl(c);
  return true;
}

std::string ShapeExtend(const ControlObject& c) {
  // STRING state is looked for first, then shape state. Any other control has an empty Extend.
  if (StringState* s = StringOf(c)) return s->extend;
  if (ShapeState* s = ShapeOf(c)) return s->extend;
  return {};
}

}  // namespace tsl::controls::win32
