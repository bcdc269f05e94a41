// Native window styles computed from a description. Portable.
#include "runtime/window/window_style.h"

#include "runtime/window/description_layout.h"

namespace tsl::window {
namespace {

struct KindStyle {
  Kind kind;
  std::uint32_t style;     // with WS_CHILD
  std::uint32_t ex_style;
};

// Base styles by kind. The group boxes are visible only when BOXED; the graphic kinds are
// painted by their window and stay hidden.
constexpr KindStyle kKindStyles[] = {
    {Kind::kStringVar, ws::kChild | ws::kVisible, 0},
    {Kind::kString, ws::kChild | ws::kVisible, 0},
    // IMAGE carries both bars; the ones its attribute bits do not select are hidden after
    // creation. It shows its own window only when it scrolls.
    {Kind::kImage, ws::kChild | ws::kHScroll | ws::kVScroll, ws::kExTransparent},
    {Kind::kRegion, ws::kChild | ws::kVisible,
     ws::kExTransparent | ws::kExTopmost | ws::kExNoParentNotify},
    {Kind::kLine, ws::kChild, 0},
    {Kind::kBox, ws::kChild, 0},
    {Kind::kPanel, ws::kChild, 0},
    {Kind::kEntry, ws::kChild | ws::kVisible | ws::kBorder | ws::kTabStop | ws::kEsAutoHScroll, 0},
    {Kind::kSpin, ws::kChild | ws::kVisible | ws::kBorder | ws::kTabStop | ws::kEsAutoHScroll, 0},
    {Kind::kCombo, ws::kChild | ws::kVisible | ws::kBorder | ws::kTabStop | ws::kEsAutoHScroll, 0},
    {Kind::kButton, ws::kChild | ws::kVisible | ws::kTabStop | ws::kBsNotify, 0},
    {Kind::kCheck,
     ws::kChild | ws::kVisible | ws::kTabStop | ws::kBsNotify | ws::kBsAutoCheckBox, 0},
    {Kind::kRadio,
     ws::kChild | ws::kVisible | ws::kTabStop | ws::kBsNotify | ws::kBsAutoRadioButton, 0},
    {Kind::kOption, ws::kChild | ws::kBsGroupBox, 0},
    {Kind::kGroup, ws::kChild | ws::kBsGroupBox, 0},
    {Kind::kPrompt, ws::kChild | ws::kVisible, 0},
    {Kind::kText,
     ws::kChild | ws::kVisible | ws::kTabStop | ws::kEsMultiline | ws::kEsWantReturn, 0},
    {Kind::kList, ws::kChild | ws::kVisible | ws::kTabStop, 0},
    {Kind::kDropList, ws::kChild | ws::kVisible | ws::kTabStop, 0},
    {Kind::kSheet, ws::kChild | 0x10005200, 0},
    {Kind::kTab, ws::kChild | ws::kClipChildren, 0},
};

const KindStyle* StyleOfKind(std::uint8_t kind) {
  for (const KindStyle& k : kKindStyles)
    if (static_cast<std::uint8_t>(k.kind) == kind) return &k;
  return nullptr;
}

}  // namespace

std::uint32_t ComputeWindowStyle(const WindowStyleInput& in) {
  const std::uint32_t w = in.style_word;
  std::uint32_t s = 0;
  if (w & style_word::kSystem) s |= ws::kSysMenu;
  if (in.has_icon) s |= ws::kSysMenu | ws::kMinimizeBox;
  if (w & style_word::kMax) s |= ws::kSysMenu | ws::kMaximizeBox;

  if (w & style_word::kIconize) {
    s |= ws::kMinimize;
  } else if ((w & style_word::kMaximize) ||
             (in.mdi_child && (w & style_word::kMax) && in.mdi_children_maximised)) {
    s |= kOpenMaximisedMark;
  }

  switch (w & style_word::kFrameMask) {
    case style_word::kFrameResize:
      s |= ws::kCaption | ws::kThickFrame;
      break;
    case style_word::kFrameNone:
      break;
    case style_word::kFrameSingle:
      s |= ws::kBorder;
      break;
    case style_word::kFrameDouble: {
      // A double frame cannot go with the boxes, nor with a top-level window's menu bar:
      // both would draw over the modal frame.
      const bool boxes = (s & (ws::kMinimizeBox | ws::kMaximizeBox)) != 0;
      const bool top_menu = !in.mdi_child && in.has_menubar;
      s |= ws::kBorder;
      if (!boxes && !top_menu) s |= ws::kModalFrame;
      break;
    }
  }
  return s;
}

NativeWindowStyle ComputeNativeWindowStyle(const NativeWindowStyleInput& in) {
  NativeWindowStyle out;
  WindowStyleInput base = in.base;
  if (base.mdi_child) base.style_word &= ~style_word::kToolbox;
  out.style = ComputeWindowStyle(base) | ws::kClipSiblings | ws::kClipChildren;
  if ((base.style_word & style_word::kMaximize) && !(base.style_word & style_word::kMax) &&
      !(base.style_word & style_word::kIconize)) {
    out.style |= ws::kMaximizeBox;
    out.remove_maximise_box = true;
  }
  if (in.has_caption) out.style |= ws::kCaption;
  if (base.mdi_child) {
    out.style |= ws::kChild;
  } else if (in.has_native_parent) {
    out.style |= ws::kPopup;
  }
  if (in.hidden_by_system) out.style |= ws::kDisabled;
  if (in.attributes & window_attr::kHScroll) out.style |= ws::kHScroll;
  if (in.attributes & window_attr::kVScroll) out.style |= ws::kVScroll;
  if (in.right_to_left) out.ex_style |= ws::kExLayoutRtl;
  return out;
}

bool ResolveRightToLeft(std::uint8_t layout, bool inherited, bool support_on) {
  if (!support_on) return false;
  return layout == 0 ? inherited : layout > 1;
}

ControlStyle ComputeControlStyle(const ControlStyleInput& in) {
  ControlStyle out;
  const KindStyle* k = StyleOfKind(in.kind);
  out.style = k ? k->style : (ws::kChild | ws::kVisible);
  out.ex_style = k ? k->ex_style : 0;
  // FLAT always brings TRN with it, whatever the caller already merged.
  std::uint32_t a = in.attributes;
  if (a & control_attr::kFlat) a |= control_attr::kTransparent;
  const std::uint32_t justify = a & control_attr::kJustifyMask;

  switch (static_cast<Kind>(in.kind)) {
    case Kind::kPrompt:
      if (justify == control_attr::kJustifyCenter) out.style |= ws::kSsCenter;
      if (justify == control_attr::kJustifyRight) out.style |= ws::kSsRight;
      break;
    case Kind::kCheck:
      // Any justification with the left bit (LEFT, and DECIMAL which shares it) puts the
      // text to the left of the box.
      if (a & control_attr::kJustifyLeft) out.style |= ws::kBsLeftText;
      if (in.has_icon || (a & control_attr::kTransparent)) out.style |= ws::kBsPushLike;
      break;
    case Kind::kRadio:
      if (justify == control_attr::kJustifyLeft) out.style |= ws::kBsLeftText;
      if (in.has_icon || (a & control_attr::kTransparent)) out.style |= ws::kBsPushLike;
      break;
    case Kind::kStringVar:
      out.style |= ws::kSsStringVar;
      if (justify == control_attr::kJustifyCenter) out.style |= 0x1;
      if (a & control_attr::kJustifyRight) out.style |= 0x2;
      break;
    case Kind::kImage:
      if (a & (control_attr::kHScroll | control_attr::kVScroll)) out.style |= ws::kVisible;
      break;
    case Kind::kOption:
    case Kind::kGroup:
      if (a & control_attr::kBoxed) out.style |= ws::kVisible;
      break;
    case Kind::kEntry:
    case Kind::kSpin:
    case Kind::kCombo:
      // Entries are left-justified unless the record says right or centre.
      if (justify == control_attr::kJustifyRight) out.style |= ws::kEsRight;
      // A FLAT entry or spin box is framed by its kind with a plain line, not by the edit.
      if ((a & control_attr::kFlat) && static_cast<Kind>(in.kind) != Kind::kCombo)
        out.style &= ~ws::kBorder;
      if (justify == control_attr::kJustifyCenter) out.style |= ws::kEsCenter;
      break;
    case Kind::kText:
      if (in.flags & 0x40) {
        // The single-line form is a plain edit box that scrolls sideways.
        out.style &= ~(ws::kEsMultiline | ws::kEsWantReturn);
        out.style |= ws::kEsAutoHScroll;
      }
      if (a & control_attr::kBoxed) out.style |= ws::kBorder;
      if (in.flags & 0x20) out.style |= ws::kEsUppercase;
      if (justify == control_attr::kJustifyRight) out.style |= ws::kEsRight;
      if (justify == control_attr::kJustifyCenter) out.style |= ws::kEsCenter;
      if (a & control_attr::kHScroll) out.style |= ws::kHScroll | ws::kEsAutoHScroll;
      if (a & control_attr::kVScroll) out.style |= ws::kVScroll | ws::kEsAutoVScroll;
      break;
    default:
      break;
  }

  if ((a & control_attr::kHide) || in.container_hidden) out.style &= ~ws::kVisible;
  if ((a & control_attr::kDisable) || in.container_disabled) out.style |= ws::kDisabled;
  if (in.first_in_chain || in.on_tab) out.style |= ws::kGroup;
  if (a & control_attr::kSkip) out.style &= ~ws::kTabStop;
  if (in.right_to_left) out.ex_style |= ws::kExLayoutRtl;
  return out;
}

bool IsGraphicKind(std::uint8_t kind) {
  switch (static_cast<Kind>(kind)) {
    case Kind::kImage:
    case Kind::kLine:
    case Kind::kBox:
    case Kind::kPanel:
      return true;
    default:
      return false;
  }
}

bool KindTakesFocus(std::uint8_t kind) {
  switch (static_cast<Kind>(kind)) {
    case Kind::kEntry:
    case Kind::kSpin:
    case Kind::kText:
    case Kind::kCombo:
    case Kind::kButton:
    case Kind::kCheck:
    case Kind::kRadio:
    case Kind::kList:
    case Kind::kDropList:
    case Kind::kSheet:
      return true;
    default:
      return false;
  }
}

}  // namespace tsl::window
