// Native window styles computed from a description: a window's style from its style word,
// and a control's base style from its kind, attributes and flags. Portable: the system's
// style bits are spelled out here as numbers so that the rules can be tested anywhere.
#pragma once

#include <cstdint>

namespace tsl::window {

// System window styles (the values the native API defines).
namespace ws {
inline constexpr std::uint32_t kPopup = 0x80000000;
inline constexpr std::uint32_t kChild = 0x40000000;
inline constexpr std::uint32_t kMinimize = 0x20000000;
inline constexpr std::uint32_t kVisible = 0x10000000;
inline constexpr std::uint32_t kDisabled = 0x08000000;
inline constexpr std::uint32_t kClipSiblings = 0x04000000;
inline constexpr std::uint32_t kClipChildren = 0x02000000;
inline constexpr std::uint32_t kMaximize = 0x01000000;
inline constexpr std::uint32_t kCaption = 0x00C00000;
inline constexpr std::uint32_t kBorder = 0x00800000;
inline constexpr std::uint32_t kVScroll = 0x00200000;
inline constexpr std::uint32_t kHScroll = 0x00100000;
inline constexpr std::uint32_t kSysMenu = 0x00080000;
inline constexpr std::uint32_t kThickFrame = 0x00040000;
inline constexpr std::uint32_t kGroup = 0x00020000;
inline constexpr std::uint32_t kTabStop = 0x00010000;
inline constexpr std::uint32_t kMinimizeBox = 0x00020000;
inline constexpr std::uint32_t kMaximizeBox = 0x00010000;
inline constexpr std::uint32_t kModalFrame = 0x00000080;  // DS_MODALFRAME
// Extended styles.
inline constexpr std::uint32_t kExTopmost = 0x00000008;
inline constexpr std::uint32_t kExNoParentNotify = 0x00000004;
inline constexpr std::uint32_t kExTransparent = 0x00000020;
inline constexpr std::uint32_t kExLayoutRtl = 0x00400000;
// Control styles used by the base styles.
inline constexpr std::uint32_t kBsAutoCheckBox = 0x3;
inline constexpr std::uint32_t kBsGroupBox = 0x7;
inline constexpr std::uint32_t kBsAutoRadioButton = 0x9;
inline constexpr std::uint32_t kBsLeftText = 0x20;
inline constexpr std::uint32_t kBsPushLike = 0x1000;
inline constexpr std::uint32_t kBsNotify = 0x4000;
inline constexpr std::uint32_t kEsCenter = 0x1;
inline constexpr std::uint32_t kEsRight = 0x2;
inline constexpr std::uint32_t kEsMultiline = 0x4;
inline constexpr std::uint32_t kEsUppercase = 0x8;
inline constexpr std::uint32_t kEsAutoVScroll = 0x40;
inline constexpr std::uint32_t kEsAutoHScroll = 0x80;
inline constexpr std::uint32_t kEsWantReturn = 0x1000;
inline constexpr std::uint32_t kSsCenter = 0x1;
inline constexpr std::uint32_t kSsRight = 0x2;
// The mark a STRING showing a variable carries in its style.
inline constexpr std::uint32_t kSsStringVar = 0x80;
// MDI client.
inline constexpr std::uint32_t kMdisAllChildStyles = 0x1;
}  // namespace ws

// Bits of a window record's style word.
namespace style_word {
inline constexpr std::uint32_t kAuto = 0x2;
inline constexpr std::uint32_t kFrameMask = 0x60;
inline constexpr std::uint32_t kFrameSingle = 0x00;
inline constexpr std::uint32_t kFrameResize = 0x20;
inline constexpr std::uint32_t kFrameDouble = 0x40;
inline constexpr std::uint32_t kFrameNone = 0x60;
inline constexpr std::uint32_t kMask = 0x80;
inline constexpr std::uint32_t kToolbox = 0x400;
inline constexpr std::uint32_t kMax = 0x800;
inline constexpr std::uint32_t kSystem = 0x1000;
inline constexpr std::uint32_t kGray = 0x2000;
inline constexpr std::uint32_t kMaximize = 0x4000;
inline constexpr std::uint32_t kIconize = 0x8000;
inline constexpr std::uint32_t kMdiChildMark = 0x4;  // set on windows declared as MDI children
}  // namespace style_word

// Bits of a window record's attribute word.
namespace window_attr {
inline constexpr std::uint32_t kHScroll = 0x1;
inline constexpr std::uint32_t kVScroll = 0x2;
inline constexpr std::uint32_t kCenter = 0x10;
inline constexpr std::uint32_t kHide = 0x400;
inline constexpr std::uint32_t kImm = 0x800;
}  // namespace window_attr

// Bits of a control record's attribute word.
namespace control_attr {
inline constexpr std::uint32_t kHScroll = 0x1;
inline constexpr std::uint32_t kVScroll = 0x2;
inline constexpr std::uint32_t kJustifyMask = 0x1c;
inline constexpr std::uint32_t kJustifyLeft = 0x04;
inline constexpr std::uint32_t kJustifyRight = 0x08;
inline constexpr std::uint32_t kJustifyDecimal = 0x0c;
inline constexpr std::uint32_t kJustifyCenter = 0x10;
inline constexpr std::uint32_t kSkip = 0x20;
inline constexpr std::uint32_t kDisable = 0x40;
inline constexpr std::uint32_t kScroll = 0x80;
inline constexpr std::uint32_t kReadOnly = 0x100;  // CHECK, OPTION; ROUND on a BOX
inline constexpr std::uint32_t kBoxed = 0x200;
inline constexpr std::uint32_t kHide = 0x400;
inline constexpr std::uint32_t kImm = 0x800;
inline constexpr std::uint32_t kTransparent = 0x1000;
inline constexpr std::uint32_t kFull = 0x2000;
inline constexpr std::uint32_t kFlat = 0x4000;
}  // namespace control_attr

// The open-maximised mark carried in a window's native style until its first display.
inline constexpr std::uint32_t kOpenMaximisedMark = 0x1;

struct WindowStyleInput {
  std::uint32_t style_word = 0;
  bool has_icon = false;
  bool mdi_child = false;
  bool has_menubar = false;
  bool mdi_children_maximised = false;  // the frame's MDI children are maximised now
};
// The style computation: system menu and boxes, minimised or the open-maximised mark,
// and the border from the frame field.
std::uint32_t ComputeWindowStyle(const WindowStyleInput& in);

// Everything that decides a top-level window's (or MDI child's, or frame's) native style.
struct NativeWindowStyleInput {
  WindowStyleInput base;
  bool has_caption = false;      // a non-empty title
  bool has_native_parent = false;
  bool hidden_by_system = false; // the SYSTEM Hide setting
  std::uint32_t attributes = 0;  // the record's attribute word: its scroll-bar bits
  bool right_to_left = false;    // the layout resolved to right-to-left
};
struct NativeWindowStyle {
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  // MAXIMIZE without MAX: the maximise box is added for the open and removed afterwards.
  bool remove_maximise_box = false;
};
NativeWindowStyle ComputeNativeWindowStyle(const NativeWindowStyleInput& in);

// What a control's base style depends on beyond its kind.
struct ControlStyleInput {
  std::uint8_t kind = 0;
  std::uint32_t attributes = 0;
  std::uint8_t flags = 0;       // TEXT: the first flag byte (0x20 upper case)
  std::uint8_t flags2 = 0;      // TEXT: the second flag byte (0x01 rich text)
  bool has_icon = false;        // CHECK or RADIO shown as an icon
  bool first_in_chain = false;
  bool on_tab = false;          // directly on a TAB
  bool container_hidden = false;
  bool container_disabled = false;
  bool right_to_left = false;   // the layout byte resolved to right-to-left
};
struct ControlStyle {
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
};
// The kind's base style with WS_CHILD, then visibility, WS_DISABLED, WS_GROUP, SKIP and the
// layout. Kinds drawn by their window (the graphic class) are never visible themselves.
ControlStyle ComputeControlStyle(const ControlStyleInput& in);

// Whether a window or control with layout byte `layout` (0 inherit, 1 left to right, 2 right
// to left) is laid out right to left. `inherited` is the owner's (a window's) or the
// container's (a control's) result; without the runtime's right-to-left support nothing is.
bool ResolveRightToLeft(std::uint8_t layout, bool inherited, bool support_on);

// Whether a kind is drawn by the window rather than by a window of its own (its native
// window stays hidden).
bool IsGraphicKind(std::uint8_t kind);
// Whether a control of this kind takes the focus (for the window's first focus).
bool KindTakesFocus(std::uint8_t kind);

}  // namespace tsl::window
