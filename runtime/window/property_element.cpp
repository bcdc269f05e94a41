// The element base, common control and common window property classes. Portable.
#include "runtime/window/property_element.h"

#include "runtime/core/decimal.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/property_decode.h"
#include "runtime/window/window_style.h"

#include <algorithm>

namespace tsl::window {
namespace {

constexpr std::int32_t Code(PropCode c) { return static_cast<std::int32_t>(c); }

// An on/off property kept as bits of one of the object's words.
struct BitRow {
  PropCode code;
  ElementWord word;
  std::uint32_t mask;
  // Setting such a property to on moves this value into the masked field. Turning it off clears
  // the field only when the field holds this value.
  std::uint32_t value;  // the field's value that reads as on (== mask for a single bit)
  // Applied on every set, on or off, even when the word did not change.
  std::optional<Effect> effect;
};

// ElementBaseLink checks these rows before its switch, so none of these codes reaches that switch.
constexpr BitRow kElementBits[] = {
    {PropCode::kHide, ElementWord::kAttributes, control_attr::kHide, control_attr::kHide, Effect::kShow},
    {PropCode::kHScroll, ElementWord::kAttributes, control_attr::kHScroll, control_attr::kHScroll, Effect::kScrollBars},
    {PropCode::kVScroll, ElementWord::kAttributes, control_attr::kVScroll, control_attr::kVScroll, Effect::kScrollBars},
    {PropCode::kImm, ElementWord::kAttributes, control_attr::kImm, control_attr::kImm, {}},
    {PropCode::kNoTips, ElementWord::kOptions, element_option::kNoTips, element_option::kNoTips, {}},
    {PropCode::kLazyDisplay, ElementWord::kOptions, element_option::kLazyDisplay, element_option::kLazyDisplay, {}},
};

// The four justification rows share one mask. Example: with Center active, setting Left on
// replaces the field with kJustifyLeft. Setting Left off while Center is active changes nothing
// but still repaints.
constexpr BitRow kControlBits[] = {
    {PropCode::kSkip, ElementWord::kAttributes, control_attr::kSkip, control_attr::kSkip, Effect::kTabStop},
    {PropCode::kTrn, ElementWord::kAttributes, control_attr::kTransparent, control_attr::kTransparent, Effect::kRepaint},
    {PropCode::kFull, ElementWord::kAttributes, control_attr::kFull, control_attr::kFull, {}},
    {PropCode::kScroll, ElementWord::kAttributes, control_attr::kScroll, control_attr::kScroll, {}},
    {PropCode::kNoWidth, ElementWord::kOptions, element_option::kNoWidth, element_option::kNoWidth, {}},
    {PropCode::kNoHeight, ElementWord::kOptions, element_option::kNoHeight, element_option::kNoHeight, {}},
    // Justification: one field of four values; setting one clears the others.
    {PropCode::kCenter, ElementWord::kAttributes, control_attr::kJustifyMask, control_attr::kJustifyCenter, Effect::kRepaint},
    {PropCode::kLeft, ElementWord::kAttributes, control_attr::kJustifyMask, control_attr::kJustifyLeft, Effect::kRepaint},
    {PropCode::kDecimal, ElementWord::kAttributes, control_attr::kJustifyMask, control_attr::kJustifyDecimal, Effect::kRepaint},
    {PropCode::kRight, ElementWord::kAttributes, control_attr::kJustifyMask, control_attr::kJustifyRight, Effect::kRepaint},
};

// Double, Resize and NoFrame share the frame field, so switching one on replaces the others.
// Center here is a window attribute bit in the attributes word, separate from the control
// justification field.
constexpr BitRow kWindowBits[] = {
    {PropCode::kDouble, ElementWord::kStyle, style_word::kFrameMask, style_word::kFrameDouble, Effect::kRestyle},
    {PropCode::kResize, ElementWord::kStyle, style_word::kFrameMask, style_word::kFrameResize, Effect::kRestyle},
    {PropCode::kNoFrame, ElementWord::kStyle, style_word::kFrameMask, style_word::kFrameNone, Effect::kRestyle},
    {PropCode::kMax, ElementWord::kStyle, style_word::kMax, style_word::kMax, Effect::kRestyle},
    {PropCode::kGray, ElementWord::kStyle, style_word::kGray, style_word::kGray, Effect::kGrayChildren},
    {PropCode::kMask, ElementWord::kStyle, style_word::kMask, style_word::kMask, Effect::kRestyle},
    {PropCode::kSystem, ElementWord::kStyle, style_word::kSystem, style_word::kSystem, Effect::kRestyle},
    {PropCode::kAuto, ElementWord::kStyle, style_word::kAuto, style_word::kAuto, Effect::kRestyle},
    {PropCode::kToolBox, ElementWord::kStyle, style_word::kToolbox, style_word::kToolbox, Effect::kRestyle},
    {PropCode::kIconize, ElementWord::kStyle, style_word::kIconize, style_word::kIconize, Effect::kIconize},
    {PropCode::kMaximize, ElementWord::kStyle, style_word::kMaximize, style_word::kMaximize, Effect::kMaximize},
    {PropCode::kCenter, ElementWord::kAttributes, window_attr::kCenter, window_attr::kCenter, Effect::kRecentre},
};

// Texts and numbers kept by the object under one code.
struct TextRow {
  PropCode code;
  ElementText text;
};
// Cursor, Msg and Hlp appear in both tables. Controls add Tip and windows add Icon.
constexpr TextRow kControlTexts[] = {
    {PropCode::kTip, ElementText::kTip}, {PropCode::kMsg, ElementText::kMsg},
    {PropCode::kHlp, ElementText::kHlp}, {PropCode::kCursor, ElementText::kCursor},
};
constexpr TextRow kWindowTexts[] = {
    {PropCode::kIcon, ElementText::kIcon}, {PropCode::kCursor, ElementText::kCursor},
    {PropCode::kMsg, ElementText::kMsg},   {PropCode::kHlp, ElementText::kHlp},
};

struct NumberRow {
  PropCode code;
  ElementNumber number;
};
// Read with PushInteger and written through PropertyNumber, so these values are whole numbers.
constexpr NumberRow kControlNumbers[] = {
    {PropCode::kKey, ElementNumber::kKey},
    {PropCode::kStd, ElementNumber::kStd},
    {PropCode::kColor, ElementNumber::kColor},
    {PropCode::kSelectedColor, ElementNumber::kSelectedColor},
    {PropCode::kSelectedFillColor, ElementNumber::kSelectedFillColor},
};
constexpr NumberRow kWindowNumbers[] = {
    {PropCode::kTimer, ElementNumber::kTimer},
    {PropCode::kPalette, ElementNumber::kPalette},
    {PropCode::kMinWidth, ElementNumber::kMinWidth},
    {PropCode::kMinHeight, ElementNumber::kMinHeight},
    {PropCode::kMaxWidth, ElementNumber::kMaxWidth},
    {PropCode::kMaxHeight, ElementNumber::kMaxHeight},
    {PropCode::kColor, ElementNumber::kColor},
    {PropCode::kSelectedColor, ElementNumber::kSelectedColor},
    {PropCode::kSelectedFillColor, ElementNumber::kSelectedFillColor},
    {PropCode::kHScrollPos, ElementNumber::kHScrollPos},
    {PropCode::kVScrollPos, ElementNumber::kVScrollPos},
};

// Values the native side owns; `settable` ones are offered to SetNative.
struct NativeRow {
  PropCode code;
  NativeValue value;
  bool flag;      // read as an attribute ("1" or "")
  bool settable;
};
// Only WndProc is offered to SetNative from this table. Handle and Disable are set by
// CommonControlLink::Set itself; the other codes are not handled on set by that method and are
// handed on.
constexpr NativeRow kControlNatives[] = {
    {PropCode::kHandle, NativeValue::kHandle, false, false},  // set: see Handle below
    {PropCode::kWndProc, NativeValue::kWndProc, false, true},
    {PropCode::kParent, NativeValue::kParent, false, false},
    {PropCode::kInToolBar, NativeValue::kInToolBar, true, false},
    {PropCode::kDisable, NativeValue::kDisabled, true, false},
};
// Active and AcceptAll are read and set as flags, so a set passes 0 or 1. The non-settable rows
// are still taken on set, which keeps them from reaching later links.
constexpr NativeRow kWindowNatives[] = {
    {PropCode::kHandle, NativeValue::kHandle, false, false},
    {PropCode::kClientHandle, NativeValue::kClientHandle, false, false},
    {PropCode::kClientWndProc, NativeValue::kClientWndProc, false, true},
    {PropCode::kThread, NativeValue::kThread, false, false},
    {PropCode::kActive, NativeValue::kActive, true, true},
    {PropCode::kAcceptAll, NativeValue::kAcceptAll, true, true},
    {PropCode::kEventsWaiting, NativeValue::kEventsWaiting, true, false},
};

// Linear search that returns the first row with the code, or nullptr. Each code appears at most
// once per table, so the first match is the only one.
template <typename Row, std::size_t N>
const Row* Find(const Row (&rows)[N], std::int32_t code) {
  for (const Row& r : rows)
    if (Code(r.code) == code) return &r;
  return nullptr;
}

// Reads on only when the whole field equals the row's value. A word with Right justification reads
// off for Center, Left and Decimal. Always answers true.
bool GetBit(PropertyElement& e, const BitRow& row) {
  core::PushFlag((e.Word(row.word) & row.mask) == row.value);
  return true;
}

// The word is written only when it changes, but the effect is applied on every call.
bool SetBit(PropertyElement& e, const BitRow& row, bool on) {
  const std::uint32_t word = e.Word(row.word);
  std::uint32_t next = word;
  if (on)
    next = (word & ~row.mask) | row.value;
  else if ((word & row.mask) == row.value)
    next = word & ~row.mask;
  if (next != word) e.SetWord(row.word, next);
  if (row.effect) e.Apply(*row.effect, on);
  return true;
}

// An absent native value answers false, so the call is handed to the next link instead of pushing
// anything.
bool GetNative(PropertyElement& e, const NativeRow& row) {
  const std::optional<std::int64_t> v = e.Native(row.value);
  if (!v) return false;
  if (row.flag)
    core::PushFlag(*v != 0);
  else
    core::PushDouble(static_cast<double>(*v));  // handles and addresses pass 32 bits
  return true;
}

void PushText(const std::string& text) { core::PushTextCopy(text); }

// Positions: Xpos, Ypos, Width, Height in window units.
std::int32_t UnitsOf(const PropertyElement& e, int which, const PixelRect& r) {
  const UnitScale s = e.Scale();
  switch (which) {
    case 0: return FromPixelsX(s, r.x);
    case 1: return FromPixelsY(s, r.y);
    case 2: return FromPixelsX(s, r.width);
    default: return FromPixelsY(s, r.height);
  }
}

void SetPosition(PropertyElement& e, int which, std::int32_t units) {
  // kKeepCoordinate leaves the bounds as they are and makes no Move call.
  if (units == kKeepCoordinate) return;
  const UnitScale s = e.Scale();
  // Starts from the current bounds, so only the chosen coordinate changes. Move is called even
  // when the pixel value ends up the same.
  PixelRect r = e.Bounds();
  switch (which) {
    case 0: r.x = ToPixelsX(s, units); break;
    case 1: r.y = ToPixelsY(s, units); break;
    case 2: r.width = ToPixelsX(s, units); break;
    default: r.height = ToPixelsY(s, units); break;
  }
  e.Move(r);
}

// The justification that an offset property belongs to.
std::optional<std::uint32_t> OffsetJustification(std::int32_t code) {
  switch (static_cast<PropCode>(code)) {
    case PropCode::kCenterOffset: return control_attr::kJustifyCenter;
    case PropCode::kLeftOffset: return control_attr::kJustifyLeft;
    case PropCode::kDecimalOffset: return control_attr::kJustifyDecimal;
    case PropCode::kRightOffset: return control_attr::kJustifyRight;
    default: return std::nullopt;
  }
}

// Codes that are not font codes answer false, so ElementBaseLink's default hands them on.
bool GetFont(PropertyElement& e, std::int32_t code) {
  switch (static_cast<PropCode>(code)) {
    case PropCode::kFontName: PushText(e.Font().typeface); return true;
    case PropCode::kFontSize: core::PushInteger(e.Font().size); return true;
    case PropCode::kFontColor: core::PushInteger(e.Font().colour); return true;
    case PropCode::kFontStyle: core::PushInteger(e.Font().style); return true;
    case PropCode::kFontCharSet: core::PushInteger(e.Font().charset); return true;
    case PropCode::kCPI: {
      // A cpi of 0 means none was set, so the typeface's own characters per inch is reported.
      const std::uint16_t cpi = e.Font().cpi;
      core::PushInteger(cpi != 0 ? cpi : e.FontCharsPerInch());
      return true;
    }
    default: return false;
  }
}

// Edits a copy of the font, so SetFont is called once and only when the value differs.
bool SetFont(PropertyElement& e, std::int32_t code, std::string_view value) {
  FontDescription font = e.Font();
  switch (static_cast<PropCode>(code)) {
    case PropCode::kFontName: font.typeface.assign(value); break;
    // Clamped to fit the 8-bit field: 300 gives 255 and -5 gives 0.
    case PropCode::kFontSize: font.size = static_cast<std::uint8_t>(std::clamp(PropertyNumber(value), 0, 255)); break;
    case PropCode::kFontColor: font.colour = PropertyNumber(value); break;
    case PropCode::kFontStyle: font.style = PropertyNumber(value); break;
    // Not clamped: the cast keeps the low 8 bits, so 256 gives 0.
    case PropCode::kFontCharSet: font.charset = static_cast<std::uint8_t>(PropertyNumber(value)); break;
    case PropCode::kCPI:
      // 0 gives the typeface its own width back.
      font.cpi = static_cast<std::uint16_t>(std::clamp(PropertyNumber(value), 0, 1000));
      break;
    default: return false;
  }
  if (!(font == e.Font())) e.SetFont(font);
  return true;
}

}  // namespace

std::int32_t PropertyNumber(std::string_view value) {
  return core::DecimalToInteger(core::DecimalFromText(value.data(), value.size()));
}

std::int64_t PropertyAddress(std::string_view value) {
  // Handles and routine addresses use all 32 (or 64) bits: read them wider than a number.
  return static_cast<std::int64_t>(core::DecimalToDouble(core::DecimalFromText(value.data(), value.size())));
}

// Trailing spaces are ignored, so blank text is off. Non-numeric text such as "x" is on. Numeric
// text is on unless it converts to 0.
bool PropertyFlag(std::string_view value) {
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  if (value.empty()) return false;
  return !core::IsNumericText(value) || PropertyNumber(value) != 0;
}

// ---- alert keys ----------------------------------------------------------------------------

std::vector<std::uint32_t> AlertSlotsFrom(const std::vector<std::uint32_t>& keys) {
  // The result always has kAlertSlots entries. Keys past that count are dropped and each key keeps
  // its low 11 bits.
  std::vector<std::uint32_t> slots(kAlertSlots, 0);
  for (std::size_t i = 0; i < keys.size() && i < kAlertSlots; ++i) slots[i] = keys[i] & 0x7FF;
  return slots;
}

// The slots vector is first brought to kAlertSlots entries, so the index test below works on a
// full-length list.
void SetAlertSlot(std::vector<std::uint32_t>& slots, std::int32_t index, std::uint32_t key) {
  if (slots.size() != kAlertSlots) slots.resize(kAlertSlots, 0);
  key &= 0x7FF;
  // An in-range index writes the slot directly, and a key of 0 clears it.
  if (index >= 0 && index < static_cast<std::int32_t>(kAlertSlots)) {
    slots[static_cast<std::size_t>(index)] = key;
    return;
  }
  // Any other index, such as kAlertAddIndex, adds the key to the first empty slot. The key is
  // dropped when no slot is empty. No duplicate check is made, so a key already present can be
  // added again.
  if (key == 0) return;
  const auto free = std::find(slots.begin(), slots.end(), 0u);
  if (free != slots.end()) *free = key;
}

std::optional<std::uint32_t> AlertSlot(const std::vector<std::uint32_t>& slots, std::int32_t index) {
  // Negative or past-the-end indexes give nullopt. An empty slot answers 0.
  if (index < 0 || static_cast<std::size_t>(index) >= slots.size()) return std::nullopt;
  return slots[static_cast<std::size_t>(index)];
}

bool IsAlerted(const std::vector<std::uint32_t>& slots, std::uint32_t key) {
  key &= 0x7FF;
  // Key 0 never counts as alerted, even though every empty slot holds 0.
  return key != 0 && std::find(slots.begin(), slots.end(), key) != slots.end();
}

// Example with feqs {3,5,9}: n 0 gives 3, n 5 gives 9, and n 9 or n 7 gives nullopt.
std::optional<std::int32_t> NextFieldOf(const std::vector<std::int32_t>& feqs, std::int32_t n) {
  if (n == 0) return feqs.empty() ? std::nullopt : std::optional<std::int32_t>(feqs.front());
  const auto at = std::find(feqs.begin(), feqs.end(), n);
  if (at == feqs.end() || at + 1 == feqs.end()) return std::nullopt;
  return *(at + 1);
}

// ---- element base --------------------------------------------------------------------------

bool ElementBaseLink::Get(const PropertyCall& call) {
  // Indexed and named calls are handed on untouched.
  if (call.form != PropertyForm::kPlain) return false;
  if (const BitRow* row = Find(kElementBits, call.code)) return GetBit(m_e, *row);
  switch (static_cast<PropCode>(call.code)) {
    case PropCode::kType: core::PushInteger(m_e.Kind()); return true;
    case PropCode::kText: PushText(m_e.Text(ElementText::kText)); return true;
    case PropCode::kXpos:
    case PropCode::kYpos:
    case PropCode::kWidth:
    case PropCode::kHeight:
      core::PushInteger(UnitsOf(m_e, call.code - Code(PropCode::kXpos), m_e.Bounds()));
      return true;
    case PropCode::kFeq: core::PushInteger(m_e.Feq()); return true;
    // Unknown codes go to GetFont, which answers false for anything that is not a font code.
    default: return GetFont(m_e, call.code);
  }
}

bool ElementBaseLink::Set(const PropertyCall& call, std::string_view value) {
  if (call.form != PropertyForm::kPlain) return false;
  if (const BitRow* row = Find(kElementBits, call.code)) return SetBit(m_e, *row, PropertyFlag(value));
  switch (static_cast<PropCode>(call.code)) {
    // Taken but ignored, so no later link acts on a Type set.
    case PropCode::kType: return true;  // read-only
    case PropCode::kText:
      // SetText is called only when the text actually differs.
      if (m_e.Text(ElementText::kText) != value) m_e.SetText(ElementText::kText, value);
      return true;
    case PropCode::kXpos:
    case PropCode::kYpos:
    case PropCode::kWidth:
    case PropCode::kHeight:
      SetPosition(m_e, call.code - Code(PropCode::kXpos), PropertyNumber(value));
      return true;
    case PropCode::kFeq: {
      const std::int32_t feq = PropertyNumber(value);
      if (feq != m_e.Feq()) m_e.Renumber(feq);  // refused silently when taken
      return true;
    }
    default: return SetFont(m_e, call.code, value);
  }
}

// ---- common control ------------------------------------------------------------------------

// Alrt on any object with alert slots: the key in a slot, or nothing.
static bool GetAlert(PropertyElement& e, const PropertyCall& call) {
  // An object without alert slots answers false, so the next link is asked. An empty slot pushes
  // 0.
  const std::vector<std::uint32_t>* slots = e.AlertSlots();
  const auto key = slots ? AlertSlot(*slots, call.index) : std::nullopt;
  if (!key) return false;
  core::PushInteger(static_cast<std::int32_t>(*key));
  return true;
}
// Always answers true, even when the object has no slots and the value goes nowhere.
static bool SetAlert(PropertyElement& e, const PropertyCall& call, std::string_view value) {
  if (std::vector<std::uint32_t>* slots = e.AlertSlots())
    SetAlertSlot(*slots, call.index, static_cast<std::uint32_t>(PropertyNumber(value)));
  return true;
}

bool CommonControlLink::Get(const PropertyCall& call) {
  // Alrt is tested before the plain-only gate because it arrives in indexed form.
  if (call.form == PropertyForm::kIndexed && call.code == Code(PropCode::kAlrt)) return GetAlert(m_e, call);
  if (call.form != PropertyForm::kPlain) return false;
  if (const BitRow* row = Find(kControlBits, call.code)) return GetBit(m_e, *row);
  if (const TextRow* row = Find(kControlTexts, call.code)) {
    PushText(m_e.Text(row->text));
    return true;
  }
  if (const NumberRow* row = Find(kControlNumbers, call.code)) {
    core::PushInteger(m_e.Number(row->number));
    return true;
  }
  if (const NativeRow* row = Find(kControlNatives, call.code)) return GetNative(m_e, *row);
  // The offset reads only under the active justification. Example: Right with offset 4 reads 4 for
  // RightOffset and the empty text for LeftOffset.
  if (const auto j = OffsetJustification(call.code)) {
    if ((m_e.Word(ElementWord::kAttributes) & control_attr::kJustifyMask) == *j)
      core::PushInteger(m_e.Number(ElementNumber::kJustifyOffset));
    else
      core::PushEmptyText();
    return true;
  }
  return false;
}

bool CommonControlLink::Set(const PropertyCall& call, std::string_view value) {
  if (call.form == PropertyForm::kIndexed && call.code == Code(PropCode::kAlrt)) return SetAlert(m_e, call, value);
  if (call.form != PropertyForm::kPlain) return false;
  if (const BitRow* row = Find(kControlBits, call.code)) {
    // A justification set alone starts with no offset.
    if (row->mask == control_attr::kJustifyMask && PropertyFlag(value))
      m_e.SetNumber(ElementNumber::kJustifyOffset, 0);
    return SetBit(m_e, *row, PropertyFlag(value));
  }
  if (const TextRow* row = Find(kControlTexts, call.code)) {
    m_e.SetText(row->text, value);
    return true;
  }
  if (const NumberRow* row = Find(kControlNumbers, call.code)) {
    m_e.SetNumber(row->number, PropertyNumber(value));
    return true;
  }
  // Stores the offset without changing the justification. Example: LeftOffset 4 on a
  // Right-justified control stores 4, which then reads as RightOffset.
  if (OffsetJustification(call.code)) {
    m_e.SetNumber(ElementNumber::kJustifyOffset, PropertyNumber(value));
    return true;
  }
  switch (static_cast<PropCode>(call.code)) {
    case PropCode::kFontColor: {
      // -1 takes the owner's colour instead of leaving the control without one.
      std::int32_t colour = PropertyNumber(value);
      if (colour == -1) colour = m_e.OwnerFontColour();
      FontDescription font = m_e.Font();
      if (font.colour != colour) {
        font.colour = colour;
        m_e.SetFont(font);
      }
      return true;
    }
    // Disable is read from the native side but set through the effect, never through SetNative.
    case PropCode::kDisable:
      m_e.Apply(Effect::kDisable, PropertyFlag(value));
      return true;
    case PropCode::kHandle:
      // The call is taken even when SetNative fails; a failure only triggers the report callback,
      // when one is set.
      if (!m_e.SetNative(NativeValue::kHandle, PropertyAddress(value)) && m_report) m_report();
      return true;
    case PropCode::kWndProc:
      // The result of SetNative is ignored here.
      m_e.SetNative(NativeValue::kWndProc, PropertyAddress(value));
      return true;
    default: return false;
  }
}

// ---- window classes ------------------------------------------------------------------------

bool WindowClassLink::Get(const PropertyCall& call) {
  if (call.form != PropertyForm::kPlain) return false;
  if (call.code == Code(PropCode::kMdi)) {
    core::PushFlag(m_class == WindowClass::kMdiChild);
    return true;
  }
  return false;
}

bool WindowClassLink::Set(const PropertyCall& call, std::string_view value) {
  (void)value;
  // Mdi is taken and ignored on set, so it stays read-only. Any other code is handed on.
  return call.form == PropertyForm::kPlain && call.code == Code(PropCode::kMdi);
}

// ---- common window -------------------------------------------------------------------------

bool CommonWindowLink::Get(const PropertyCall& call) {
  if (call.form == PropertyForm::kIndexed) {
    switch (static_cast<PropCode>(call.code)) {
      case PropCode::kStatus:
        // A status index without a width answers false, so the call is handed on.
        if (const auto w = m_e.StatusWidth(call.index)) {
          core::PushInteger(*w);
          return true;
        }
        return false;
      case PropCode::kStatusText:
        if (const auto t = m_e.StatusText(call.index)) {
          PushText(*t);
          return true;
        }
        return false;
      case PropCode::kAlrt: return GetAlert(m_e, call);
      case PropCode::kNextField:
        // NextField always answers and pushes the empty text when there is no next control.
        if (const auto feq = NextFieldOf(m_e.ControlFeqs(), call.index))
          core::PushInteger(*feq);
        else
          core::PushEmptyText();
        return true;
      default: return false;
    }
  }
  if (call.form != PropertyForm::kPlain) return false;
  // Lookup order is bits, texts, numbers, natives, then the client-area switch; the first table
  // holding the code wins.
  if (const BitRow* row = Find(kWindowBits, call.code)) return GetBit(m_e, *row);
  if (const TextRow* row = Find(kWindowTexts, call.code)) {
    PushText(m_e.Text(row->text));
    return true;
  }
  if (const NumberRow* row = Find(kWindowNumbers, call.code)) {
    core::PushInteger(m_e.Number(row->number));
    return true;
  }
  if (const NativeRow* row = Find(kWindowNatives, call.code)) return GetNative(m_e, *row);
  switch (static_cast<PropCode>(call.code)) {
    case PropCode::kClientX:
    case PropCode::kClientY:
    case PropCode::kClientWidth:
    case PropCode::kClientHeight:
      // The client codes are consecutive from ClientX, giving 0 to 3 like Xpos to Height.
      core::PushInteger(UnitsOf(m_e, call.code - Code(PropCode::kClientX), m_e.ClientBounds()));
      return true;
    default: return false;
  }
}

bool CommonWindowLink::Set(const PropertyCall& call, std::string_view value) {
  if (call.form == PropertyForm::kIndexed) {
    switch (static_cast<PropCode>(call.code)) {
      case PropCode::kStatus: m_e.SetStatusWidth(call.index, PropertyNumber(value)); return true;
      case PropCode::kStatusText: m_e.SetStatusText(call.index, value); return true;
      case PropCode::kAlrt: return SetAlert(m_e, call, value);
      // Taken and ignored, so no later link treats a NextField set as settable.
      case PropCode::kNextField: return true;  // read-only
      default: return false;
    }
  }
  if (call.form != PropertyForm::kPlain) return false;
  if (const BitRow* row = Find(kWindowBits, call.code)) return SetBit(m_e, *row, PropertyFlag(value));
  if (const TextRow* row = Find(kWindowTexts, call.code)) {
    m_e.SetText(row->text, value);
    return true;
  }
  if (const NumberRow* row = Find(kWindowNumbers, call.code)) {
    m_e.SetNumber(row->number, PropertyNumber(value));
    return true;
  }
  if (const NativeRow* row = Find(kWindowNatives, call.code)) {
    // Non-settable rows such as Handle or Thread are taken without effect. Flag rows pass 0 or 1,
    // and the others pass the address read at full width.
    if (row->settable) m_e.SetNative(row->value, row->flag ? PropertyFlag(value) : PropertyAddress(value));
    return true;
  }
  switch (static_cast<PropCode>(call.code)) {
    case PropCode::kMM:
    case PropCode::kThous:
    case PropCode::kPoints: {
      // MM, Thous and Points are consecutive codes, so they give units 1<<8, 2<<8 and 3<<8 (256,
      // 512, 768).
      const std::uint32_t units = static_cast<std::uint32_t>(call.code - Code(PropCode::kMM) + 1) << 8;
      const std::uint32_t word = m_e.Word(ElementWord::kAttributes);
      std::uint32_t next = word;
      // On replaces the units field. Off clears the field only when it holds these units, so Thous
      // off while MM is active changes nothing.
      if (PropertyFlag(value))
        next = (word & ~kUnitsMask) | units;
      else if ((word & kUnitsMask) == units)
        next = word & ~kUnitsMask;
      // The units effect is applied only when the word actually changed.
      if (next != word) {
        m_e.SetWord(ElementWord::kAttributes, next);
        m_e.Apply(Effect::kUnits, true);
      }
      return true;
    }
    case PropCode::kClientWidth:
    case PropCode::kClientHeight: {
      const std::int32_t units = PropertyNumber(value);
      if (units == kKeepCoordinate) return true;
      const UnitScale s = m_e.Scale();
      PixelRect c = m_e.ClientBounds();
      // The other dimension keeps its current client size in pixels.
      if (call.code == Code(PropCode::kClientWidth))
        c.width = ToPixelsX(s, units);
      else
        c.height = ToPixelsY(s, units);
      m_e.SetClientSize(c.width, c.height);
      return true;
    }
    case PropCode::kClientX:
    case PropCode::kClientY: {
      // Moves the whole window so that its client area starts at the given position; the
      // frame keeps its size and its offset around the client area.
      const std::int32_t units = PropertyNumber(value);
      if (units == kKeepCoordinate) return true;
      const UnitScale s = m_e.Scale();
      const PixelRect c = m_e.ClientBounds();
      PixelRect outer = m_e.Bounds();
      // Example: outer.x 2 and client x 10 with a target of 50 pixels gives outer.x 2 + 50 - 10 =
      // 42.
      if (call.code == Code(PropCode::kClientX))
        outer.x += ToPixelsX(s, units) - c.x;
      else
        outer.y += ToPixelsY(s, units) - c.y;
      m_e.Move(outer);
      return true;
    }
    default: return false;
  }
}

}  // namespace tsl::window
