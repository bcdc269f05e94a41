// The properties of buttons, check boxes, option groups, strings, shapes, the image
// control and the lists (LIST, DROPLIST, COMBO), entered as their kinds' class handlers. Values travel as text on the calling
// thread's string stack. Win32.
#include "runtime/controls/win32/kind_properties.h"

#include "runtime/controls/win32/button_controls.h"
#include "runtime/controls/win32/control_behaviour.h"
#include "runtime/controls/win32/drop_control.h"
#include "runtime/controls/win32/image_control.h"
#include "runtime/controls/win32/list_control.h"
#include "runtime/controls/win32/sheet_control.h"
#include "runtime/controls/win32/shape_controls.h"
#include "runtime/controls/win32/vcr_buttons.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/window_style.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/control_properties.h"

#include <cstdlib>
#include <string>

namespace tsl::controls::win32 {
namespace {

using window::Kind;
using window::PropertyCall;
using window::PropertyForm;
using window::win32::KindProperties;
using window::win32::RegisterKindProperties;

// Property codes these kinds answer.
enum class Prop : std::int32_t {
  // Codes compared with PropertyCall::code. Some numbers are also answered by other kinds in this
  // file: Selected, ChoiceFeq, HScroll and Angle appear in kSheetCodes as well.
  kGradientToColor = 30981,
  kGradientType = 30982,
  kChecked = 31236,
  kRepeat = 31240,
  kDelay = 31247,
  kTiled = 31254,
  kCentered = 31255,
  kPrintMode = 31258,
  kTempImage = 31262,
  kTempImageResult = 31263,
  kXOrigin = 31299,
  kYOrigin = 31300,
  kExtend = 31324,
  kVcr = 31766,
  kVcrFeq = 31767,
  kText = 31744,
  kDefault = 31838,
  kDisable = 31839,
  kDrop = 31840,
  kFill = 31841,
  kFrom = 31842,
  kHide = 31845,
  kHScroll = 31847,
  kReadOnly = 31867,
  kReq = 31868,
  kRound = 31870,
  kFormat = 31877,
  kVScroll = 31883,
  kItems = 31886,
  kSelected = 31887,
  kImageBits = 31892,
  kActive = 31895,
  kVScrollPos = 31902,
  kClipBits = 31903,
  kChoiceFeq = 31914,
  kMaxWidth = 31919,
  kMaxHeight = 31920,
  kImageBlob = 31926,
  kScreenText = 31930,
  kHScrollPos = 31931,
  kValue = 31935,  // TrueValue on a CHECK
  kFalseValue = 31936,
  kIconList = 32007,  // indexed
  kBevelOuter = 31972,
  kBevelInner = 31973,
  kBevelStyle = 31974,
  kAngle = 31977,
};

// True only for the plain form with that code.
bool Is(const PropertyCall& call, Prop p) {
  return call.form == PropertyForm::kPlain && call.code == static_cast<std::int32_t>(p);
}
Prop CodeOf(const PropertyCall& call) { return static_cast<Prop>(call.code); }
bool Plain(const PropertyCall& call) { return call.form == PropertyForm::kPlain; }

// Text that is not numeric converts to 0.
std::int32_t Number(std::string_view text) {
  // strtol takes the leading decimal digits, so "12abc" gives 12 and "abc" gives 0.
  const std::string s(text);
  return static_cast<std::int32_t>(std::strtol(s.c_str(), nullptr, 10));
}
bool Truth(std::string_view text) { return Number(text) != 0; }

// Pushes the answer on the string stack and returns true, so handlers can end a && chain with it.
bool Answer(std::int32_t n) {
  core::PushInteger(n);
  return true;
}
bool Answer(const std::string& s) {
  core::PushTextCopy(s);
  return true;
}
// A true flag reads as "1", and a false one as the empty text.
bool AnswerFlag(bool on) { return on ? Answer(std::string("1")) : Answer(std::string()); }

bool IsKind(const ControlObject& c, Kind k) { return c.kind == static_cast<std::uint8_t>(k); }

// ---- BUTTON, CHECK, RADIO, OPTION, GROUP ------------------------------------------------

bool ButtonGet(ControlObject& c, const PropertyCall& call) {
  if (!Plain(call)) return false;
  switch (CodeOf(call)) {
    case Prop::kDefault:
      return IsKind(c, Kind::kButton) && AnswerFlag(IsDefault(c));
    case Prop::kReq:
      return IsKind(c, Kind::kButton) && AnswerFlag(IsRequired(c));
    case Prop::kDelay:
      return IsKind(c, Kind::kButton) && Answer(RepeatDelay(c, false));
    case Prop::kRepeat:
      return IsKind(c, Kind::kButton) && Answer(RepeatDelay(c, true));
    case Prop::kChecked:
      return (IsKind(c, Kind::kCheck) || IsKind(c, Kind::kRadio)) && AnswerFlag(IsChecked(c));
    case Prop::kValue:
      if (IsKind(c, Kind::kCheck)) return Answer(CheckText(c, true));
      return IsKind(c, Kind::kRadio) && Answer(RadioValue(c));
    case Prop::kFalseValue:
      return IsKind(c, Kind::kCheck) && Answer(CheckText(c, false));
    case Prop::kReadOnly:
      return (IsKind(c, Kind::kCheck) || IsKind(c, Kind::kOption)) && AnswerFlag(IsReadOnly(c));
    case Prop::kSelected:
      return IsKind(c, Kind::kOption) && Answer(SelectedPosition(c));
    case Prop::kChoiceFeq:
      return IsKind(c, Kind::kOption) && Answer(SelectedFeq(c));
    case Prop::kExtend:
      // Every kind of this group except BUTTON answers Extend.
      return !IsKind(c, Kind::kButton) && Answer(ExtendText(c));
    default:
      return false;
  }
}

// Returns false for a kind mismatch or an unknown code; numbers and truth values are read with
// Number and Truth.
bool ButtonSet(ControlObject& c, const PropertyCall& call, std::string_view value) {
  if (!Plain(call)) return false;
  switch (CodeOf(call)) {
    case Prop::kDefault:
      if (!IsKind(c, Kind::kButton)) return false;
      SetDefault(c, Truth(value));
      return true;
    case Prop::kReq:
      if (!IsKind(c, Kind::kButton)) return false;
      SetRequired(c, Truth(value));
      return true;
    case Prop::kDelay:
    case Prop::kRepeat:
      if (!IsKind(c, Kind::kButton)) return false;
      // Delay and Repeat share one setter and are told apart by the code.
      SetRepeatDelay(c, Is(call, Prop::kRepeat), Number(value));
      return true;
    case Prop::kValue:
      if (IsKind(c, Kind::kCheck)) {
        SetCheckText(c, true, std::string(value));
        return true;
      }
      if (!IsKind(c, Kind::kRadio)) return false;
      SetRadioValue(c, std::string(value));
      return true;
    case Prop::kFalseValue:
      if (!IsKind(c, Kind::kCheck)) return false;
      SetCheckText(c, false, std::string(value));
      return true;
    case Prop::kReadOnly:
      if (!IsKind(c, Kind::kCheck) && !IsKind(c, Kind::kOption)) return false;
      SetReadOnly(c, Truth(value));
      return true;
    case Prop::kSelected:
      if (!IsKind(c, Kind::kOption)) return false;
      SelectPosition(c, Number(value));
      return true;
    default:
      return false;
  }
}

// ---- STRING and the shapes --------------------------------------------------------------

bool ShapeProp(Prop p, ShapeProperty& out) {
  // Maps a property code to a shape property; any other code gives false.
  switch (p) {
    case Prop::kFill: out = ShapeProperty::kFill; return true;
    case Prop::kGradientToColor: out = ShapeProperty::kGradientTo; return true;
    case Prop::kGradientType: out = ShapeProperty::kGradientType; return true;
    case Prop::kRound: out = ShapeProperty::kRound; return true;
    case Prop::kBevelOuter: out = ShapeProperty::kBevelOuter; return true;
    case Prop::kBevelInner: out = ShapeProperty::kBevelInner; return true;
    case Prop::kBevelStyle: out = ShapeProperty::kBevelStyle; return true;
    default: return false;
  }
}

// Which shape properties a kind has: fills for BOX and PANEL, Round for BOX, bevels for
// PANEL and REGION.
bool KindHas(const ControlObject& c, ShapeProperty p) {
  switch (p) {
    case ShapeProperty::kFill:
    case ShapeProperty::kGradientTo:
    case ShapeProperty::kGradientType:
      return IsKind(c, Kind::kBox) || IsKind(c, Kind::kPanel);
    case ShapeProperty::kRound:
      return IsKind(c, Kind::kBox);
    case ShapeProperty::kBevelOuter:
    case ShapeProperty::kBevelInner:
    case ShapeProperty::kBevelStyle:
      return IsKind(c, Kind::kPanel) || IsKind(c, Kind::kRegion);
    default:
      return false;
  }
}

bool IsString(const ControlObject& c) { return IsKind(c, Kind::kString) || IsKind(c, Kind::kStringVar); }

// String codes come first and only for the string kinds; ScreenText is answered only by STRINGVAR.
// Extend is answered by every kind here. Any remaining code must map to a shape property the kind
// has and be read successfully before anything is pushed.
bool ShapeKindGet(ControlObject& c, const PropertyCall& call) {
  if (!Plain(call)) return false;
  const Prop p = CodeOf(call);
  if (IsString(c)) {
    if (p == Prop::kText) return Answer(StringText(c));
    if (p == Prop::kScreenText && IsKind(c, Kind::kStringVar)) return Answer(StringShownText(c));
    if (p == Prop::kAngle) return Answer(StringAngle(c));
  }
  if (p == Prop::kExtend) return Answer(ShapeExtend(c));
  ShapeProperty sp;
  std::int32_t v = 0;
  return ShapeProp(p, sp) && KindHas(c, sp) && ShapeGet(c, sp, v) && Answer(v);
}

// Only LINE, BOX and PANEL take Hide here; for the other kinds Hide maps to no shape property, so
// the write returns false.
bool Windowless(const ControlObject& c) {
  return IsKind(c, Kind::kLine) || IsKind(c, Kind::kBox) || IsKind(c, Kind::kPanel);
}

bool ShapeKindSet(ControlObject& c, const PropertyCall& call, std::string_view value) {
  if (!Plain(call)) return false;
  const Prop p = CodeOf(call);
  // Hide is checked before the string codes, so it is handled before anything else for the
  // windowless kinds.
  if (p == Prop::kHide && Windowless(c)) {
    SetWindowlessHidden(c, Truth(value));
    return true;
  }
  if (IsString(c)) {
    if (p == Prop::kText) {
      SetStringText(c, std::string(value));
      return true;
    }
    if (p == Prop::kAngle) {
      SetStringAngle(c, Number(value));
      return true;
    }
  }
  ShapeProperty sp;
  // The value goes through Number, so text that is not numeric sets 0.
  return ShapeProp(p, sp) && KindHas(c, sp) && ShapeSet(c, sp, Number(value));
}

// ---- SHEET -------------------------------------------------------------------------------

// A sheet's own codes. The four sides share their numbers with the justification
// properties, and HScroll re-lays the strip out instead of adding a scroll bar; Boxed is
// answered by no one.
struct SheetCode {
  // One row maps a code number to a sheet property.
  std::int32_t code;
  SheetProperty property;
  bool flag;  // reads as the truth text
};
// Searched in order; the first row whose code matches is used.
constexpr SheetCode kSheetCodes[] = {
    {31232, SheetProperty::kUp, true},          {31233, SheetProperty::kDown, true},
    {31234, SheetProperty::kUpsideDown, true},  {31977, SheetProperty::kAngle, false},
    {31754, SheetProperty::kAbove, true},       {31750, SheetProperty::kBelow, true},
    {31752, SheetProperty::kLeft, true},        {31756, SheetProperty::kRight, true},
    {31305, SheetProperty::kBrokenTabs, false}, {31847, SheetProperty::kHScroll, true},
    {31970, SheetProperty::kJoin, true},        {31971, SheetProperty::kNoSheet, true},
    {31927, SheetProperty::kSpread, true},      {31913, SheetProperty::kWizard, true},
    {31917, SheetProperty::kMinWidth, false},   {31938, SheetProperty::kTabRows, false},
    {31939, SheetProperty::kNumTabs, false},    {31888, SheetProperty::kSelEnd, false},
    {31326, SheetProperty::kThemeActive, true}, {31887, SheetProperty::kSelected, false},
    {31914, SheetProperty::kChoiceFeq, false},
};

// Only the plain form is looked up; any other form gets null.
const SheetCode* SheetCodeOf(const PropertyCall& call) {
  if (!Plain(call)) return nullptr;
  for (const SheetCode& c : kSheetCodes)
    if (c.code == call.code) return &c;
  return nullptr;
}

// Flag rows answer the truth text and the other rows a number. A property SheetGet does not answer
// gives false.
bool SheetKindGet(ControlObject& c, const PropertyCall& call) {
  const SheetCode* code = SheetCodeOf(call);
  std::int32_t v = 0;
  if (!code || !SheetGet(c, code->property, &v)) return false;
  return code->flag ? AnswerFlag(v != 0) : Answer(v);
}

// Flag rows are written through Number too, so any nonzero text turns them on.
bool SheetKindSet(ControlObject& c, const PropertyCall& call, std::string_view value) {
  const SheetCode* code = SheetCodeOf(call);
  // Read-only codes are taken too: a write to them changes nothing.
  return code && (SheetSet(c, code->property, Number(value)) || true);
}

// ---- IMAGE -------------------------------------------------------------------------------

bool ImageProp(Prop p, ImageProperty& out) {
  // TempImageResult is mapped so it can be read; ImageKindSet refuses to write it.
  switch (p) {
    case Prop::kTiled: out = ImageProperty::kTiled; return true;
    case Prop::kCentered: out = ImageProperty::kCentred; return true;
    case Prop::kPrintMode: out = ImageProperty::kPrintMode; return true;
    case Prop::kXOrigin: out = ImageProperty::kXOrigin; return true;
    case Prop::kYOrigin: out = ImageProperty::kYOrigin; return true;
    case Prop::kHScrollPos: out = ImageProperty::kHScrollPos; return true;
    case Prop::kVScrollPos: out = ImageProperty::kVScrollPos; return true;
    case Prop::kMaxWidth: out = ImageProperty::kMaxWidth; return true;
    case Prop::kMaxHeight: out = ImageProperty::kMaxHeight; return true;
    case Prop::kAngle: out = ImageProperty::kAngle; return true;
    case Prop::kActive: out = ImageProperty::kActive; return true;
    case Prop::kHScroll: out = ImageProperty::kHScroll; return true;
    case Prop::kVScroll: out = ImageProperty::kVScroll; return true;
    case Prop::kDisable: out = ImageProperty::kDisable; return true;
    case Prop::kTempImageResult: out = ImageProperty::kTempImageResult; return true;
    default: return false;
  }
}

// The text-valued codes are answered first; the rest go through ImageGet as numbers.
bool ImageKindGet(ControlObject& c, const PropertyCall& call) {
  if (!Plain(call)) return false;
  const Prop p = CodeOf(call);
  switch (p) {
    case Prop::kText: return Answer(ImageName(c));
    case Prop::kImageBlob: return Answer(ImageEncodedBytes(c));
    case Prop::kImageBits: return Answer(ImageBits(c));
    // Each read of TempImage writes a new temporary file.
    case Prop::kTempImage: return Answer(WriteTempImage(c));
    case Prop::kExtend: return Answer(ImageExtend(c));
    default: break;
  }
  ImageProperty ip;
  std::int32_t v = 0;
  return ImageProp(p, ip) && ImageGet(c, ip, v) && Answer(v);
}

bool ImageKindSet(ControlObject& c, const PropertyCall& call, std::string_view value) {
  if (!Plain(call)) return false;
  const Prop p = CodeOf(call);
  switch (p) {
    case Prop::kHide:
      // Hide goes through SetImageHidden instead of the shape path so the window choice and the
      // animation follow.
      SetImageHidden(c, Truth(value));
      return true;
    case Prop::kText:
      LoadNamedImage(c, std::string(value));
      return true;
    case Prop::kImageBlob:
      // The value is the block handle written as a decimal number. Text that is not numeric gives
      // a null handle and an empty control; the write is taken whether or not a picture loads.
      LoadImageBlob(c, reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(
                           std::strtoull(std::string(value).c_str(), nullptr, 10))));
      return true;
    case Prop::kClipBits:
      // Only a true value copies, and a failed copy is not reported.
      if (Truth(value)) CopyImageToClipboard(c);
      return true;
    case Prop::kExtend:
      SetImageExtend(c, std::string(value));
      return true;
    default:
      break;
  }
  ImageProperty ip;
  // The guard keeps a TempImageResult write unanswered instead of passing it to ImageSet.
  return ImageProp(p, ip) && p != Prop::kTempImageResult && ImageSet(c, ip, Number(value));
}

// ---- LIST, DROPLIST, COMBO ---------------------------------------------------------------

// The window carrying a list's rows: the list itself, or a drop-down field's popup.
HWND ListWindowOf(const ControlObject& c) {
  // A drop-down field's rows live in its popup, so that window is asked when there is one.
  if (!c.hwnd) return nullptr;
  const HWND popup = DropListOf(c.hwnd);
  return popup ? popup : c.hwnd;
}

// A control whose row window has no selection state is not answered.
bool ListKindGet(ControlObject& c, const PropertyCall& call) {
  const HWND list = ListWindowOf(c);
  const ListSelection* selection = list ? ListSelectionOf(list) : nullptr;
  if (!selection) return false;
  // IconList, n: the icon an icon field's number n draws, by the name the program gave.
  if (call.form == PropertyForm::kIndexed && CodeOf(call) == Prop::kIconList)
    return Answer(ListIconName(list, call.index));
  if (!Plain(call)) return false;
  switch (CodeOf(call)) {
    case Prop::kFormat: return Answer(ListFormatText(list));
    case Prop::kFrom: return Answer(ListItemsText(list));
    case Prop::kSelected: return Answer(selection->selected_property());
    case Prop::kItems: return Answer(ListRowCount(list));
    case Prop::kDrop: return Answer(DropRows(c.hwnd));
    case Prop::kVcr: return AnswerFlag(HasVcrButtons(c.hwnd));
    case Prop::kVcrFeq: return Answer(VcrTarget(c.hwnd));
    default: return false;
  }
}

bool ListKindSet(ControlObject& c, const PropertyCall& call, std::string_view value) {
  const HWND list = ListWindowOf(c);
  if (!list || !ListSelectionOf(list)) return false;
  if (call.form == PropertyForm::kIndexed && CodeOf(call) == Prop::kIconList) {
    SetListIconName(list, call.index, value);  // an index out of range is ignored
    return true;
  }
  if (!Plain(call)) return false;
  switch (CodeOf(call)) {
    case Prop::kFormat:
      // A format that does not validate is ignored.
      SetListFormatText(list, value);
      return true;
    case Prop::kFrom:
      SetListItemsText(list, value);
      return true;
    case Prop::kSelected:
      // Selected is one-based and rows are zero-based: 1 selects row 0, and 0 passes -1.
      ListSelectRow(list, Number(value) - 1);
      return true;
    case Prop::kItems:
      // Items is read only; a write is accepted and changes nothing.
      return true;  // read only
    case Prop::kDrop:
      // Only a control with a drop-down popup takes Drop.
      if (!DropListOf(c.hwnd)) return false;
      SetDropRows(c.hwnd, Number(value));
      return true;
    case Prop::kVcr:
      // VCR buttons belong to a plain LIST only, never to one with a popup.
      if (!IsKind(c, Kind::kList) || DropListOf(c.hwnd)) return false;
      ShowVcrButtons(c, Truth(value));
      return true;
    case Prop::kVcrFeq:
      if (!IsKind(c, Kind::kList) || DropListOf(c.hwnd)) return false;
      SetVcrTarget(c, Number(value));
      return true;
    default:
      return false;
  }
}

}  // namespace

// Each group of kinds shares one getter and setter pair, registered once for every kind in the
// group; the third handler slot is left null.
void RegisterKindProperties() {
  KindProperties buttons;
  buttons.kind_class = {ButtonGet, ButtonSet, nullptr};
  for (Kind k : {Kind::kButton, Kind::kCheck, Kind::kRadio, Kind::kOption, Kind::kGroup})
    window::win32::RegisterKindProperties(static_cast<std::uint8_t>(k), buttons);
  KindProperties shapes;
  shapes.kind_class = {ShapeKindGet, ShapeKindSet, nullptr};
  for (Kind k : {Kind::kString, Kind::kStringVar, Kind::kRegion, Kind::kLine, Kind::kBox, Kind::kPanel})
    window::win32::RegisterKindProperties(static_cast<std::uint8_t>(k), shapes);
  KindProperties sheet;
  sheet.kind_class = {SheetKindGet, SheetKindSet, nullptr};
  window::win32::RegisterKindProperties(static_cast<std::uint8_t>(Kind::kSheet), sheet);
  KindProperties image;
  image.kind_class = {ImageKindGet, ImageKindSet, nullptr};
  window::win32::RegisterKindProperties(static_cast<std::uint8_t>(Kind::kImage), image);
  KindProperties lists;
  lists.kind_class = {ListKindGet, ListKindSet, nullptr};
  for (Kind k : {Kind::kList, Kind::kDropList, Kind::kCombo})
    window::win32::RegisterKindProperties(static_cast<std::uint8_t>(k), lists);
}

}  // namespace tsl::controls::win32
