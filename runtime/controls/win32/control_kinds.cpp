// Creating the native control of every kind. Win32.
#include "runtime/controls/win32/control_kinds.h"

#include "runtime/controls/win32/button_controls.h"
#include "runtime/controls/win32/control_behaviour.h"
#include "runtime/controls/win32/control_classes.h"
#include "runtime/controls/win32/drop_control.h"
#include "runtime/controls/win32/image_control.h"
#include "runtime/controls/win32/kind_properties.h"
#include "runtime/controls/win32/shape_controls.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/list_control.h"
#include "runtime/controls/win32/sheet_control.h"
#include "runtime/controls/win32/text_control.h"
#include "runtime/controls/win32/tool_tips.h"
#include "runtime/controls/win32/toolbar.h"
#include "runtime/controls/win32/vcr_buttons.h"
#include "runtime/window/control_creation.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/drop_ids.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/property_element.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_errors.h"
#include "runtime/window/window_style.h"

#include <atomic>
#include <mutex>

namespace tsl::controls::win32 {
namespace {

using window::Description;
using window::Kind;
using window::win32::ControlObject;
using window::win32::Window;

// Both tables are indexed by the kind byte. The size hook supplies a natural size when the record
// leaves the width or height unset. The post-create hook runs last, once the window exists.
std::atomic<DefaultSizeHook> g_size_hooks[256];
std::atomic<PostCreateHook> g_post_hooks[256];

// What differs between kinds beyond the field table: the class, whether the text in the
// control's font gives the default size, and what the children's native parent is.
struct KindInfo {
  Kind kind;
  const char* class_name;
  // When true, an unset width or height comes from TextSize. This is used only if the kind has no
  // size hook.
  bool text_sized;
  // True for kinds that hold child controls. CreateControl then sets holds_children and where the
  // children's windows go.
  bool container;
};

// Several kinds share one class: STRINGVAR and STRING; LINE, BOX, PANEL and IMAGE; ENTRY, SPIN and
// COMBO. A kind that is missing here makes CreateKind return null.
constexpr KindInfo kKinds[] = {
    {Kind::kStringVar, "TslString", false, false},
    {Kind::kString, "TslString", true, false},
    {Kind::kImage, "TslGraphic", false, false},
    {Kind::kRegion, "TslRegion", false, false},
    {Kind::kLine, "TslGraphic", false, false},
    {Kind::kBox, "TslGraphic", false, false},
    {Kind::kPanel, "TslGraphic", false, false},
    {Kind::kEntry, "TslEdit", false, false},
    {Kind::kSpin, "TslEdit", false, false},
    {Kind::kText, "TslText", false, false},
    {Kind::kButton, "TslButton", true, false},
    {Kind::kPrompt, "TslPrompt", true, false},
    {Kind::kOption, "TslOption", false, true},
    {Kind::kCheck, "TslCheck", true, false},
    {Kind::kGroup, "TslGroup", false, true},
    {Kind::kList, "TslList", false, false},
    {Kind::kDropList, "TslDrop", false, false},
    {Kind::kCombo, "TslEdit", false, false},
    {Kind::kRadio, "TslRadio", true, false},
    {Kind::kSheet, "TslSheet", false, true},
    {Kind::kTab, "TslTab", false, true},
};

// A linear search; a kind byte not in kKinds gives null.
const KindInfo* InfoOf(std::uint8_t kind) {
  for (const KindInfo& k : kKinds)
    if (static_cast<std::uint8_t>(k.kind) == kind) return &k;
  return nullptr;
}

// Offset 0 means the layout has no such field, and callers then skip it.
std::uint32_t FieldOffset(const window::RecordLayout& layout, const char* name) {
  const window::FieldLayout* f = window::FieldNamed(layout, name);
  return f ? f->offset : 0;
}

std::string StringField(const Description& d, std::uint32_t record,
                        const window::RecordLayout& layout, const char* name) {
  const std::uint32_t at = FieldOffset(layout, name);
  return at ? std::string(d.String(d.ULong(record + at))) : std::string();
}

// The class of a record: LIST with its drop byte, TEXT by its single-line and rich forms.
const char* ClassOf(const KindInfo& info, const Description& d, std::uint32_t record) {
  // A LIST whose byte is set uses TslDrop, and a TEXT with the bit set uses TslSingleLine. Every
  // other record uses its class from kKinds.
  if (info.kind == Kind::kList && d.Byte(record + 77)) return "TslDrop";
  if (info.kind == Kind::kText) {
    // The rich-text form has no editor here: such a record gives a multi-line TEXT.
    if (d.Byte(record + 81) & 0x40) return "TslSingleLine";
  }
  return info.class_name;
}

// The text in the control's font, plus what the kind draws around it.
void TextSize(ControlObject& c, SIZE& size) {
  // The text is measured on the screen DC with the control's font selected, or the DC's own font
  // when there is none. Empty text is measured as one space, so it still gets a line height.
  // Example: with text 40x16 and average width 7, a BUTTON gets 40+28=68 wide and 16+8+2=26 high.
  // CHECK and RADIO add the check mark width plus 7, take the taller of text and check mark, and
  // add 2.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = c.font ? SelectObject(dc, c.font->handle) : nullptr;
  RECT r{0, 0, 0, 0};
  const std::string text = c.text.empty() ? std::string(" ") : c.text;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const int avg = c.font ? c.font->measures.avg_width : 4;
  int w = r.right, h = r.bottom;
  switch (static_cast<Kind>(c.kind)) {
    case Kind::kButton:
      w += 4 * avg;
      h += h / 2 + 2;
      break;
    case Kind::kCheck:
    case Kind::kRadio:
      w += GetSystemMetrics(SM_CXMENUCHECK) + avg;
      h = std::max<int>(h, GetSystemMetrics(SM_CYMENUCHECK)) + 2;
      break;
    default:
      break;
  }
  size.cx = w;
  size.cy = h;
}

// True when no control already in the window has this container, that is, when the new control
// begins its container's chain. A null container stands for the window's top level.
bool FirstOfItsChain(const Window& w, const ControlObject* container) {
  for (const auto& c : w.Controls())
    if (c->container == container) return false;
  return true;
}

// Running out of user handles throws at once. Other errors go to RaiseSystemError first, and the
// throw after it runs if that call returns.
[[noreturn]] void CreationFailed() {
  const DWORD error = GetLastError();
  if (error == ERROR_NO_MORE_USER_HANDLES) throw window::win32::OpenFailure{529};
  window::win32::RaiseSystemError(error);
  throw window::win32::OpenFailure{529};
}

// The common path every kind's routine runs once it has read its own fields.
std::unique_ptr<window::Control> CreateControl(window::ControlOwner& owner, const Description& d,
                                               std::uint32_t record, const KindInfo& info) {
  // The owner is either a container control or the window. Any other owner reports internal error
  // 501 and creates nothing.
  ControlObject* container = dynamic_cast<ControlObject*>(&owner);
  Window* w = container ? container->window : dynamic_cast<Window*>(&owner);
  if (!w) {
    window::ReportWindowError(window::InternalError::kInternal501, window::kDetailField);
    return nullptr;
  }
  const window::RecordLayout* layout = window::LayoutOfKind(d.KindOf(record));
  if (!layout) return nullptr;

  // The kind, attributes, icon name and font are set before the style, rectangle and window are
  // computed, because those steps read them. FLAT also sets the transparent bit.
  auto c = std::make_unique<ControlObject>();
  c->window = w;
  c->container = container;
  c->kind = d.KindOf(record);
  c->feq = d.Long(record + window::kControlFeqOffset);
  c->attributes = d.ULong(record + window::kRecordAttributesOffset);
  if (c->attributes & window::control_attr::kFlat) c->attributes |= window::control_attr::kTransparent;
  c->use_name.assign(d.String(d.ULong(record + window::kControlUseNameOffset)));
  if (FieldOffset(*layout, "use") == 21) c->binding = window::BindUseVariable(owner, d, record);
  c->texts = window::ReadMessageBlock(owner, d, record);
  c->text = StringField(d, record, *layout, "text");
  c->icon_name = StringField(d, record, *layout, "icon");
  if (info.kind == Kind::kButton) c->is_default = (d.Byte(record + 90) & 0x01) != 0;

  const std::uint32_t font_at = FieldOffset(*layout, "font");
  // Without a font field the window's font is used. With one, the block is read on top of the
  // window's font description.
  const window::FontDescription font =
      font_at ? window::ReadFontBlock(d, d.ULong(record + font_at), w->font_description) : w->font_description;
  c->font = window::win32::AcquireFont(font);
  c->font_description = font;
  // The alert keys of the message block fill the control's slots from the first.
  std::vector<std::uint32_t> keys;
  // The alert keys form a list in the description: each node holds its key, then the next node's
  // address at +4, and 0 ends the list. At most kAlertSlots keys are taken.
  for (std::uint32_t n = c->texts.alerts; n && keys.size() < window::kAlertSlots; n = d.ULong(n + 4))
    keys.push_back(d.ULong(n));
  if (!keys.empty()) c->alerts = window::AlertSlotsFrom(keys);
  if (const std::uint32_t colours_at = FieldOffset(*layout, "colors")) {
    c->colours = window::ReadColourBlock(d, d.ULong(record + colours_at));
    // A background of -1 means none, so no brush is acquired.
    if (c->colours.background != -1) c->background = window::win32::AcquireBrush(c->colours.background);
  }

  window::ControlStyleInput si;
  si.kind = c->kind;
  si.attributes = c->attributes;
  if (info.kind == Kind::kText) {
    si.flags = d.Byte(record + 81);
    si.flags2 = d.Byte(record + 82);
  }
  si.has_icon = !c->icon_name.empty();
  si.first_in_chain = FirstOfItsChain(*w, container);
  si.on_tab = container && container->kind == static_cast<std::uint8_t>(Kind::kTab);
  // The whole chain of containers counts, not just the direct one.
  for (const ControlObject* k = container; k; k = k->container) {
    if (k->attributes & window::control_attr::kHide) si.container_hidden = true;
    if (k->attributes & window::control_attr::kDisable) si.container_disabled = true;
  }
  // The layout byte is resolved against the container's right-to-left extended style (or the
  // window's setting at the top level) and the process-wide setting.
  if (const std::uint32_t layout_at = FieldOffset(*layout, "layout"))
    si.right_to_left = window::ResolveRightToLeft(
        d.Byte(record + layout_at),
        container ? (container->ex_style & window::ws::kExLayoutRtl) != 0 : w->right_to_left,
        window::win32::Settings().right_to_left);
  const window::ControlStyle cs = window::ComputeControlStyle(si);
  c->style = cs.style;
  c->ex_style = cs.ex_style;

  // Rectangle in the native parent's client coordinates.
  HWND parent = container ? container->child_parent : w->client_hwnd;
  const POINT origin = container ? container->child_origin : POINT{0, 0};
  const std::uint32_t at = FieldOffset(*layout, "at");
  std::int32_t x = window::kNotGiven, y = x, cx = x, cy = x;
  if (at) {
    x = d.Long(record + at);
    y = d.Long(record + at + 4);
    cx = d.Long(record + at + 8);
    cy = d.Long(record + at + 12);
  }
  RECT r{};
  // Inside a container, a record without an at field takes the container's rectangle as it is.
  if (!at && container) {
    // A TAB covers its sheet.
    r = container->rect;
  } else {
    r.left = w->ToPixelsX(x) + origin.x;
    r.top = w->ToPixelsY(y) + origin.y;
    SIZE size{w->ToPixelsX(cx), w->ToPixelsY(cy)};
    // Each unset dimension takes its natural size separately. For example, a cx of 50 with cy
    // unset keeps ToPixelsX(50) as the width and uses natural.cy. With neither a size hook nor
    // text sizing, the natural size is 0.
    if (cx == window::kNotGiven || cy == window::kNotGiven) {
      SIZE natural{0, 0};
      if (DefaultSizeHook hook = g_size_hooks[c->kind].load())
        hook(*c, d, record, natural);
      else if (info.text_sized)
        TextSize(*c, natural);
      if (cx == window::kNotGiven) size.cx = natural.cx;
      if (cy == window::kNotGiven) size.cy = natural.cy;
    }
    r.right = r.left + size.cx;
    r.bottom = r.top + size.cy;
  }
  c->rect = r;

  ControlClass& cls = ClassNamed(ClassOf(info, d, record));
  // RegisterControlClass has already reported the error, so the failure carries 0.
  if (!RegisterControlClass(cls)) throw window::win32::OpenFailure{0};  // reported

  // The child id is feq + kControlIdBase kept to 16 bits, which RouteControlCommand turns back
  // into the feq. The object pointer goes in as the creation parameter, and ControlProc stores it
  // at WM_NCCREATE.
  c->hwnd = window::win32::Native().create_window_ex(
      c->ex_style, cls.full_name.c_str(), "", c->style, r.left, r.top, r.right - r.left,
      r.bottom - r.top, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>((c->feq + window::win32::kControlIdBase) & 0xFFFF)),
      GetModuleHandleA(nullptr), c.get());
  if (!c->hwnd) CreationFailed();
  // A later control lies over the earlier ones it overlaps (navigation follows the
  // creation order, not the stacking).
  SetWindowPos(c->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  if (!c->text.empty()) SetWindowTextA(c->hwnd, c->text.c_str());
  // FALSE asks for no redraw when the font is set.
  if (c->font) SendMessageA(c->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(c->font->handle), FALSE);
  // Drops on the control: its record's list, and the second list REGION and LIST carry.
  window::RegisterDropIds(reinterpret_cast<std::uintptr_t>(c->hwnd),
                  window::ReadDropIdList(d, d.ULong(record + window::kRecordDropIdsOffset)));
  // Only a kind whose layout has a dropid2 field registers a second list.
  if (const std::uint32_t second = FieldOffset(*layout, "dropid2"))
    window::RegisterDropIds(reinterpret_cast<std::uintptr_t>(c->hwnd),
                    window::ReadDropIdList(d, d.ULong(record + second)));

  if (info.container) {
    c->holds_children = true;
    if (info.kind == Kind::kTab) {
      // The controls on a tab are its children, placed relative to it.
      c->child_parent = c->hwnd;
      // The new origin is the old one minus the tab's position. Example: a tab at (20,30) under
      // origin (0,0) gives (-20,-30), so a child at window pixel (25,40) sits at (5,10) inside the
      // tab.
      c->child_origin = {origin.x - r.left, origin.y - r.top};
    } else {
      // Other containers (OPTION, GROUP, SHEET) do not own their children's windows. The children
      // share the container's parent and origin.
      c->child_parent = parent;
      c->child_origin = origin;
    }
  }
  if (!c->texts.tip.empty()) RegisterTip(*c);
  // The post-create hook sees the finished window, with its text, font, drop ids and tip already
  // set.
  if (PostCreateHook hook = g_post_hooks[c->kind].load()) hook(*c, d, record);
  return c;
}

template <Kind K>
std::unique_ptr<window::Control> CreateKind(window::ControlOwner& owner, const Description& d,
                                            std::uint32_t record) {
  const KindInfo* info = InfoOf(static_cast<std::uint8_t>(K));
  return info ? CreateControl(owner, d, record, *info) : nullptr;
}

}  // namespace

// Each setter returns the hook that was installed before.
DefaultSizeHook SetDefaultSizeHook(std::uint8_t kind, DefaultSizeHook hook) {
  return g_size_hooks[kind].exchange(hook);
}
PostCreateHook SetPostCreateHook(std::uint8_t kind, PostCreateHook hook) {
  return g_post_hooks[kind].exchange(hook);
}

// The window engine starts before anything is registered with it. Every creation routine is
// entered before the kinds' own start-up functions and the client hook. call_once makes every
// later call do nothing.
void StartControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    window::win32::StartWindowEngine();
    InstallToolbarBuilder();
    using window::RegisterControlKind;
    RegisterControlKind(1, CreateKind<Kind::kStringVar>);
    RegisterControlKind(2, CreateKind<Kind::kString>);
    RegisterControlKind(3, CreateKind<Kind::kImage>);
    RegisterControlKind(4, CreateKind<Kind::kRegion>);
    RegisterControlKind(5, CreateKind<Kind::kLine>);
    RegisterControlKind(6, CreateKind<Kind::kBox>);
    RegisterControlKind(8, CreateKind<Kind::kEntry>);
    RegisterControlKind(9, CreateKind<Kind::kButton>);
    RegisterControlKind(10, CreateKind<Kind::kPrompt>);
    RegisterControlKind(11, CreateKind<Kind::kOption>);
    RegisterControlKind(12, CreateKind<Kind::kCheck>);
    RegisterControlKind(13, CreateKind<Kind::kGroup>);
    RegisterControlKind(14, CreateKind<Kind::kList>);
    RegisterControlKind(16, CreateKind<Kind::kSpin>);
    RegisterControlKind(17, CreateKind<Kind::kText>);
    RegisterControlKind(21, CreateKind<Kind::kRadio>);
    RegisterControlKind(33, CreateKind<Kind::kDropList>);
    RegisterControlKind(34, CreateKind<Kind::kCombo>);
    RegisterControlKind(37, CreateKind<Kind::kSheet>);
    RegisterControlKind(38, CreateKind<Kind::kTab>);
    RegisterControlKind(39, CreateKind<Kind::kPanel>);
    StartButtonKinds();
    StartShapeKinds();
    StartImageKind();
    RegisterKindProperties();
    InstallClientHook();
    StartEntryControls();
    StartTextControls();
    StartSheetControls();
    StartListControls();
    StartDropControls();
    StartVcrButtons();
  });
}

}  // namespace tsl::controls::win32
