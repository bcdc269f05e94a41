// The image control. Win32.
#include "runtime/controls/win32/image_control.h"

#include "runtime/controls/image_placement.h"
#include "runtime/controls/win32/control_behaviour.h"
#include "runtime/controls/win32/control_classes.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/string_stack.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/win32/gdi_surface.h"
#include "runtime/images/win32/image_services.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_style.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::Kind;
namespace attr = window::control_attr;

// The kind byte that keys every hook StartImageKind installs.
constexpr std::uint8_t kImageKind = static_cast<std::uint8_t>(Kind::kImage);

// The runtime-wide print mode images are loaded with when the control names none.
constexpr std::uint16_t kDefaultPrintMode = 0;

// Per-control state kept in kind_state. As the image's client it is attached to the image, so the
// image's repaint requests come back through RepaintImage. Drop detaches it before releasing the
// image, so the image never calls back into a state that has let go of it.
class ImageState final : public ControlObject::KindState, public images::ImageClient {
 public:
  explicit ImageState(ControlObject& c) : control(c) {}
  ~ImageState() override { Drop(); }
  // Does nothing when no image is held. That lets the destructor, WM_DESTROY and Adopt all call it
  // in any order.
  void Drop() {
    if (!image) return;
    image->Detach(this);
    image->Release();
    image = nullptr;
  }
  // The rectangle the image names is ignored and the whole control is invalidated.
  void RepaintImage(const images::Rect*, bool) override { InvalidateControl(control); }

  ControlObject& control;
  images::Image* image = nullptr;
  std::string name;
  // The image's own pixel size, or zero when there is no image or it is empty. Drawn derives the
  // shown size from it.
  Size natural;
  ImageMode mode = ImageMode::kNormal;
  std::uint16_t print_mode = 0;
  // True when the control paints in a window of its own (a scroll bit or Active). Otherwise the
  // parent paints it through PaintWindowless.
  bool own_window = false;
  bool active = false;
  std::int32_t origin_x = 0, origin_y = 0;  // pixels
  std::int32_t max_width = 0, max_height = 0;  // pixels, 0 none
  std::int32_t temp_result = 0;
  bool showing = false;  // the control itself is showing its own window
  std::string extend;
  // Set once NaturalSize has loaded the image, so the creation step does not load it a second
  // time.
  bool loaded_for_size = false;
};

// The dynamic_cast yields null both when there is no state and when the state belongs to another
// kind, so every entry below treats such a control as having no image.
ImageState* StateOf(const ControlObject& c) { return dynamic_cast<ImageState*>(c.kind_state.get()); }

// Creates the state on first use. The returned reference stays valid after the move because the
// unique_ptr keeps the same object.
ImageState& EnsureState(ControlObject& c) {
  if (ImageState* s = StateOf(c)) return *s;
  auto s = std::make_unique<ImageState>(c);
  ImageState& r = *s;
  c.kind_state = std::move(s);
  return r;
}

// The flags carry the control's print mode, or the runtime default when it names none.
std::uint16_t LoaderFlags(const ImageState& s) {
  return images::ImageControlLoaderFlags(s.print_mode, kDefaultPrintMode);
}

// The old image is dropped before the new one is taken, and natural is recomputed. A null image
// leaves an empty control measuring 0 by 0 with nothing attached.
void Adopt(ImageState& s, images::Image* image) {
  s.Drop();
  s.image = image;
  s.natural = image && !image->is_empty() ? Size{image->width(), image->height()} : Size{};
  if (s.image) s.image->Attach(&s, nullptr, false);
}

// Metafiles can be drawn at any size, and PlaceImage is told so.
bool Scalable(const images::Image& image) {
  return image.Kind() == images::DrawKind::kMetafile || image.Kind() == images::DrawKind::kEnhancedMetafile;
}

// The natural size limited by MaxWidth and MaxHeight, both in pixels, where 0 means no limit.
Size Drawn(const ImageState& s) { return DrawnSize(s.natural, s.max_width, s.max_height); }

// Either scroll bit forces a window of its own.
bool HasScrollBits(const ControlObject& c) { return (c.attributes & (attr::kHScroll | attr::kVScroll)) != 0; }

// Scroll bars from the picture against the client; a bar the attribute bits do not ask
// for stays hidden.
void LayOutScrollBars(ControlObject& c, ImageState& s) {
  // A windowless control, or one whose window does not exist yet, has no bars to set.
  if (!c.hwnd || !s.own_window) return;
  const bool want_h = (c.attributes & attr::kHScroll) != 0, want_v = (c.attributes & attr::kVScroll) != 0;
  // Bars first: the client the ranges are measured against is what they leave.
  const SCROLLINFO none{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  // An unwanted bar has its range, page and position zeroed before it is hidden, so it keeps
  // nothing stale.
  if (!want_h) SetScrollInfo(c.hwnd, SB_HORZ, &none, FALSE);
  if (!want_v) SetScrollInfo(c.hwnd, SB_VERT, &none, FALSE);
  ShowScrollBar(c.hwnd, SB_HORZ, want_h);
  ShowScrollBar(c.hwnd, SB_VERT, want_v);
  RECT client;
  GetClientRect(c.hwnd, &client);
  const Size d = Drawn(s);
  struct Bar {
    int bar;
    bool wanted;
    std::int32_t picture, size;
    std::int32_t* origin;
  } bars[] = {{SB_HORZ, want_h, d.width, client.right, &s.origin_x},
              {SB_VERT, want_v, d.height, client.bottom, &s.origin_y}};
  for (Bar& b : bars) {
    // An axis without a bar always draws from origin 0.
    if (!b.wanted) {
      *b.origin = 0;
      continue;
    }
    // The origin is clamped into the range first so the bar never shows a position past the end.
    // With nMax set to picture-1 and nPage to the client size, a 500-pixel picture in a 300-pixel
    // client has positions 0 to 499 and a thumb covering 300 of them.
    const std::int32_t range = ScrollRange(b.picture, b.size);
    *b.origin = ClampScroll(*b.origin, range);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(b.picture - 1, 0),
                  static_cast<UINT>(std::max(b.size, 0)), *b.origin, 0};
    SetScrollInfo(c.hwnd, b.bar, &si, TRUE);
  }
}

// Windowless drawing or a window of its own.
void ChooseWindow(ControlObject& c, ImageState& s) {
  // Decided even before the window exists, so DrawnByParent answers correctly from the start.
  s.own_window = HasScrollBits(c) || s.active;
  if (!c.hwnd) return;
  const bool hidden = (c.attributes & attr::kHide) != 0;
  // The flag brackets this ShowWindow so that ImageMessage's KeepWindowHidden lets this one show
  // or hide through.
  s.showing = true;
  ShowWindow(c.hwnd, s.own_window && !hidden ? SW_SHOWNA : SW_HIDE);
  s.showing = false;
  // An animation does not advance while nobody sees it; the next drawing resumes it.
  if (s.image && hidden) s.image->Animate(false);
  LayOutScrollBars(c, s);
  // The parent repaints the control's rectangle, to draw a windowless picture there or to clear
  // one that now has a window. The own window then repaints itself.
  HWND parent = GetParent(c.hwnd);
  if (parent) InvalidateRect(parent, &c.rect, TRUE);
  if (s.own_window) InvalidateRect(c.hwnd, nullptr, TRUE);
}

// Draws into whatever DC and client rectangle it is given. PlaceImage returns one rectangle, or
// several when tiled, and each one receives a DrawImage call. kFill without own_size stretches the
// picture to the rectangle, which is how MaxWidth and MaxHeight scale it.
void DrawInto(ControlObject& c, ImageState& s, HDC dc, const RECT& client) {
  if (!s.image || s.image->is_empty()) return;
  images::win32::DrawOptions options;
  options.layout = images::win32::ImageLayout::kFill;
  options.own_size = false;
  // Lightened only when HiddenOrDisabled holds but the control's own Hide bit is clear.
  if (HiddenOrDisabled(c) && !(c.attributes & attr::kHide)) options.effect = images::win32::ImageEffect::kLightened;
  const auto places = PlaceImage(s.mode, Drawn(s), {client.left, client.top, client.right, client.bottom},
                                 s.origin_x, s.origin_y, Scalable(*s.image));
  for (const core::Rect& r : places)
    images::win32::DrawImage(dc, *s.image, RECT{r.left, r.top, r.right, r.bottom}, options);
}

// The parent's painter for windowless images; a control without state draws nothing.
void PaintWindowless(ControlObject& c, HDC dc, const RECT& rect) {
  if (ImageState* s = StateOf(c)) DrawInto(c, *s, dc, rect);
}

bool DrawnByParent(const ControlObject& c) {
  ImageState* s = StateOf(c);
  return s && !s->own_window;
}

// Clamps the target to the scroll range of that axis. An own window moves its bar and repaints
// itself; otherwise the parent's area is invalidated and the new origin shows at the next
// windowless paint.
void Scroll(ControlObject& c, ImageState& s, int bar, std::int32_t to) {
  RECT client;
  GetClientRect(c.hwnd, &client);
  const Size d = Drawn(s);
  std::int32_t& origin = bar == SB_HORZ ? s.origin_x : s.origin_y;
  origin = ClampScroll(to, ScrollRange(bar == SB_HORZ ? d.width : d.height,
                                       bar == SB_HORZ ? client.right : client.bottom));
  if (c.hwnd && s.own_window) {
    SetScrollPos(c.hwnd, bar, origin, TRUE);
    InvalidateRect(c.hwnd, nullptr, TRUE);
  } else {
    InvalidateControl(c);
  }
}

// Returns true only when the message is fully handled and result is set; false lets the default
// handling run.
bool ImageMessage(ControlObject& c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  ImageState* s = StateOf(c);
  if (!s) return false;
  // A windowless image keeps its window hidden, except while ChooseWindow itself is showing or
  // hiding it.
  if (!s->own_window && !s->showing) KeepWindowHidden(c, msg, lp);
  switch (msg) {
    // Only an own window erases, with the button face colour; returning 1 tells Windows the
    // background is done.
    case WM_ERASEBKGND:
      if (!s->own_window) return false;
      {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
      }
      result = 1;
      return true;
    // BeginPaint and EndPaint validate the window even when it is windowless, so no WM_PAINT is
    // left pending; only an own window draws.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      if (s->own_window) DrawInto(c, *s, dc, r);
      EndPaint(hwnd, &ps);
      result = 0;
      return true;
    }
    // The ranges are measured against the new client size; returning false lets the default
    // handling run as well.
    case WM_SIZE:
      LayOutScrollBars(c, *s);
      return false;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      const int bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_ALL;
      GetScrollInfo(hwnd, bar, &si);
      std::int32_t pos = si.nPos;
      // A line steps 8 pixels, a page steps nPage (the client size), and the thumb uses nTrackPos.
      // Scroll clamps the result, so SB_BOTTOM's nMax is pulled back to the last valid origin.
      switch (LOWORD(wp)) {
        case SB_LINEUP: pos -= 8; break;
        case SB_LINEDOWN: pos += 8; break;
        case SB_PAGEUP: pos -= static_cast<std::int32_t>(si.nPage); break;
        case SB_PAGEDOWN: pos += static_cast<std::int32_t>(si.nPage); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        case SB_TOP: pos = 0; break;
        case SB_BOTTOM: pos = si.nMax; break;
        default: break;
      }
      Scroll(c, *s, bar, pos);
      result = 0;
      return true;
    }
    // The image is dropped while the window still exists; the message still goes on to default
    // handling.
    case WM_DESTROY:
      s->Drop();
      (void)lp;
      return false;
    default:
      return false;
  }
}

// The name is kept even when loading fails. An empty name skips the loader, and either case leaves
// an empty control through Adopt(nullptr).
void Load(ControlObject& c, ImageState& s, const std::string& name) {
  s.name = name;
  images::Image* image =
      name.empty() ? nullptr
                   : images::LoadImageByName(nullptr, images::kResourcesFirst, name, &s, LoaderFlags(s));
  Adopt(s, image);
}

// The natural size when the record gives no width or height.
void NaturalSize(ControlObject& c, const window::Description& d, std::uint32_t record, SIZE& size) {
  // The default-size hook loads the named image once and reports its natural pixel size; an empty
  // or failed load gives 0 by 0.
  ImageState& s = EnsureState(c);
  if (!s.loaded_for_size) {
    Load(c, s, RecordString(d, record, "image"));
    s.loaded_for_size = true;
  }
  size.cx = s.natural.width;
  size.cy = s.natural.height;
}

// Creation step: loads the image unless the size hook already did. The mode is read only when the
// record has a "mode" field (a zero offset means it does not). The window text is set to the name,
// and ChooseWindow then decides between a window of its own and windowless drawing.
void CreatedImage(ControlObject& c, const window::Description& d, std::uint32_t record) {
  ImageState& s = EnsureState(c);
  if (!s.loaded_for_size) Load(c, s, RecordString(d, record, "image"));
  if (const std::uint32_t at = FieldOffsetOf(d, record, "mode")) s.mode = ImageModeOf(d.Byte(record + at));
  s.extend = RecordString(d, record, "extend");
  if (c.hwnd) SetWindowTextA(c.hwnd, s.name.c_str());
  ChooseWindow(c, s);
}

}  // namespace

// Every hook is keyed by the image kind byte.
void StartImageKind() {
  SetDefaultSizeHook(kImageKind, NaturalSize);
  SetPostCreateHook(kImageKind, CreatedImage);
  SetControlMessageHook(kImageKind, ImageMessage);
  SetWindowlessPainter(kImageKind, PaintWindowless);
  SetWindowlessTest(kImageKind, DrawnByParent);
}

// Returns false for a control without image state. Origins and maximum sizes are converted to
// window units when the control belongs to a window, while the scroll positions stay in pixels.
bool ImageGet(const ControlObject& c, ImageProperty p, std::int32_t& value) {
  ImageState* s = StateOf(c);
  if (!s) return false;
  Window* w = c.window;
  switch (p) {
    case ImageProperty::kTiled: value = s->mode == ImageMode::kTiled; return true;
    case ImageProperty::kCentred: value = s->mode == ImageMode::kCentred; return true;
    case ImageProperty::kPrintMode: value = s->print_mode; return true;
    case ImageProperty::kXOrigin: value = w ? w->FromPixelsX(s->origin_x) : s->origin_x; return true;
    case ImageProperty::kYOrigin: value = w ? w->FromPixelsY(s->origin_y) : s->origin_y; return true;
    case ImageProperty::kHScrollPos: value = s->origin_x; return true;
    case ImageProperty::kVScrollPos: value = s->origin_y; return true;
    case ImageProperty::kMaxWidth:
      // Reads back the drawn width after the limit, not the stored limit, and 0 without an image.
      value = s->image ? (w ? w->FromPixelsX(Drawn(*s).width) : Drawn(*s).width) : 0;
      return true;
    case ImageProperty::kMaxHeight:
      value = s->image ? (w ? w->FromPixelsY(Drawn(*s).height) : Drawn(*s).height) : 0;
      return true;
    case ImageProperty::kAngle: value = s->image ? s->image->Rotation() : 0; return true;
    // Reads own_window, so it is also 1 when a scroll bit alone gave the control a window.
    case ImageProperty::kActive: value = s->own_window; return true;
    case ImageProperty::kHScroll: value = (c.attributes & attr::kHScroll) != 0; return true;
    case ImageProperty::kVScroll: value = (c.attributes & attr::kVScroll) != 0; return true;
    case ImageProperty::kDisable: value = (c.attributes & attr::kDisable) != 0; return true;
    case ImageProperty::kTempImageResult: value = s->temp_result; return true;
  }
  return false;
}

// Cases that break fall through to the relayout and repaint at the end; cases that return early
// have either done their own repaint or need none.
bool ImageSet(ControlObject& c, ImageProperty p, std::int32_t value) {
  ImageState* s = StateOf(c);
  if (!s) return false;
  Window* w = c.window;
  switch (p) {
    case ImageProperty::kTiled:
      s->mode = SetTiled(s->mode, value != 0);
      break;
    case ImageProperty::kCentred:
      s->mode = SetCentred(s->mode, value != 0);
      break;
    case ImageProperty::kPrintMode:
      s->print_mode = static_cast<std::uint16_t>(value);
      return true;  // used at the next load
    case ImageProperty::kXOrigin:
      // Window units are turned into pixels, and then it takes the same path as a pixel position.
      // Without a window the origin is left unchanged.
      value = w ? w->ToPixelsX(value) : value;
      [[fallthrough]];
    case ImageProperty::kHScrollPos:
      if (c.hwnd) Scroll(c, *s, SB_HORZ, value);
      return true;
    case ImageProperty::kYOrigin:
      value = w ? w->ToPixelsY(value) : value;
      [[fallthrough]];
    case ImageProperty::kVScrollPos:
      if (c.hwnd) Scroll(c, *s, SB_VERT, value);
      return true;
    case ImageProperty::kMaxWidth:
      // Ignored without an image; the limit is kept in pixels.
      if (!s->image) return true;
      // A value of 0 or less removes the limit.
      s->max_width = value > 0 ? (w ? w->ToPixelsX(value) : value) : 0;
      break;
    case ImageProperty::kMaxHeight:
      if (!s->image) return true;
      s->max_height = value > 0 ? (w ? w->ToPixelsY(value) : value) : 0;
      break;
    case ImageProperty::kAngle: {
      if (!s->image) return true;
      // A rotation that fails returns null, and the current image stays in place.
      images::Image* turned = s->image->Rotate(NormaliseAngle(value));
      if (turned) {
        // The old image was released by the rotation.
        s->image = nullptr;
        Adopt(*s, turned);
      }
      break;
    }
    // ChooseWindow lays out the bars and invalidates by itself, so this returns at once.
    case ImageProperty::kActive:
      s->active = value != 0;
      ChooseWindow(c, *s);
      return true;
    case ImageProperty::kHScroll:
    case ImageProperty::kVScroll: {
      const std::uint32_t bit = p == ImageProperty::kHScroll ? attr::kHScroll : attr::kVScroll;
      // The attribute bit is changed first because ChooseWindow and LayOutScrollBars read their
      // wishes from it.
      c.attributes = value ? (c.attributes | bit) : (c.attributes & ~bit);
      ChooseWindow(c, *s);
      return true;
    }
    case ImageProperty::kDisable: {
      const bool on = value != 0;
      // Setting the current state returns without a repaint.
      if (on == ((c.attributes & attr::kDisable) != 0)) return true;
      c.attributes = on ? (c.attributes | attr::kDisable) : (c.attributes & ~attr::kDisable);
      if (c.hwnd) EnableWindow(c.hwnd, !on);
      break;
    }
    // Read only: a write is not taken.
    case ImageProperty::kTempImageResult:
      return false;
  }
  LayOutScrollBars(c, *s);
  InvalidateControl(c);
  return true;
}

// The Hide bit is set first, so ChooseWindow reads the new state when it shows or hides the window
// and pauses the animation.
void SetImageHidden(ControlObject& c, bool hidden) {
  ImageState* s = StateOf(c);
  SetWindowlessHidden(c, hidden);
  if (s) ChooseWindow(c, *s);
}

std::string ImageName(const ControlObject& c) {
  ImageState* s = StateOf(c);
  return s ? s->name : std::string();
}

// The window text follows the name even when the image cannot be loaded.
void LoadNamedImage(ControlObject& c, const std::string& name) {
  ImageState& s = EnsureState(c);
  Load(c, s, name);
  if (c.hwnd) SetWindowTextA(c.hwnd, name.c_str());
  LayOutScrollBars(c, s);
  InvalidateControl(c);
}

// A blob image has no name, so the name is cleared. Returns whether a picture was decoded.
bool LoadImageBlob(ControlObject& c, HGLOBAL block) {
  ImageState& s = EnsureState(c);
  images::Image* image = nullptr;
  // A null block counts as size 0 and gives an empty control.
  const SIZE_T size = block ? GlobalSize(block) : 0;
  if (size > 0) {
    if (const void* p = GlobalLock(block)) {
      // Copied before decoding: the block stays the caller's and may change afterwards.
      std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(p),
                                      static_cast<const std::uint8_t*>(p) + size);
      GlobalUnlock(block);
      image = images::LoadImageFromData(nullptr, bytes.data(), bytes.size(), &s, LoaderFlags(s));
    }
  }
  s.name.clear();
  Adopt(s, image);
  LayOutScrollBars(c, s);
  InvalidateControl(c);
  return image != nullptr;
}

// PushBytes leaves its text on the calling thread's string stack, and it is popped straight back.
// When the push fails nothing is popped.
std::string ImageBits(const ControlObject& c) {
  ImageState* s = StateOf(c);
  if (!s || !s->image || s->image->is_empty()) return {};
  // The image pushes what it can give as one text: its kept encoded bytes, or (a bitmap
  // without them) its picture as a BMP file when that is small enough.
  if (!s->image->PushBytes()) return {};
  return core::PopString();
}

images::Image* ShownImage(const ControlObject& c) {
  ImageState* s = StateOf(c);
  return s ? s->image : nullptr;
}

std::string ImageEncodedBytes(const ControlObject& c) {
  ImageState* s = StateOf(c);
  if (!s || !s->image || s->image->data().empty()) return {};
  const images::ImageBytes& b = s->image->data();
  // Built with an explicit length, so the text keeps any zero bytes inside the encoded data.
  return std::string(reinterpret_cast<const char*>(b.data), b.size);
}

namespace {

// A BMP file of the picture drawn onto white at its size, 24 bits per pixel.
std::vector<std::uint8_t> BmpOf(images::Image& image) {
  // Renders the picture to a bitmap and reads it back as a bottom-up 24-bit DIB (positive height).
  // The file header and info header are put in front of the bits. The result is empty when the
  // bitmap or GetDIBits fails.
  std::vector<std::uint8_t> out;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = images::win32::MakePictureBitmap(screen, image);
  if (bitmap) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = image.width();
    h.biHeight = image.height();
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, padded to 16.
    const std::size_t stride = (static_cast<std::size_t>(h.biWidth) * 3 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(h.biHeight));
    if (GetDIBits(screen, bitmap, 0, static_cast<UINT>(h.biHeight), bits.data(),
                  reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS)) {
      BITMAPFILEHEADER f{};
      f.bfType = 0x4D42;
      // The pixel data follow right after the two headers.
      f.bfOffBits = sizeof f + sizeof h;
      f.bfSize = static_cast<DWORD>(f.bfOffBits + bits.size());
      h.biSizeImage = static_cast<DWORD>(bits.size());
      out.resize(f.bfOffBits);
      std::memcpy(out.data(), &f, sizeof f);
      std::memcpy(out.data() + sizeof f, &h, sizeof h);
      out.insert(out.end(), bits.begin(), bits.end());
    }
    DeleteObject(bitmap);
  }
  ReleaseDC(nullptr, screen);
  return out;
}

}  // namespace

// temp_result is reset first, so any failure reads 0; it becomes 1 only after every byte has been
// written.
std::string WriteTempImage(ControlObject& c) {
  ImageState* s = StateOf(c);
  if (!s) return {};
  s->temp_result = 0;
  if (!s->image || s->image->is_empty()) return {};
  std::vector<std::uint8_t> bytes;
  const images::ImageBytes& kept = s->image->data();
  if (!kept.empty())
    bytes.assign(kept.data, kept.data + kept.size);
  else
    bytes = BmpOf(*s->image);
  if (bytes.empty()) return {};
  char dir[MAX_PATH] = "", file[MAX_PATH] = "";
  // With a unique number of 0, GetTempFileNameA creates an empty file under a new name; fopen then
  // overwrites it.
  if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "img", 0, file)) return {};
  FILE* f = std::fopen(file, "wb");
  if (!f) return {};
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  if (!ok) return {};
  s->temp_result = 1;
  return file;
}

bool CopyImageToClipboard(ControlObject& c) {
  ImageState* s = StateOf(c);
  if (!s || !s->image || s->image->is_empty()) return false;
  // The clipboard owner is the window the control sits in, or the control's own window without
  // one.
  HWND owner = c.window ? c.window->hwnd : c.hwnd;
  return images::win32::CopyImageToClipboard(owner, *s->image);
}

std::string ImageExtend(const ControlObject& c) {
  ImageState* s = StateOf(c);
  return s ? s->extend : std::string();
}
// Creates the state if needed, so Extend can be set before the control has loaded anything.
void SetImageExtend(ControlObject& c, const std::string& text) { EnsureState(c).extend = text; }

}  // namespace tsl::controls::win32
