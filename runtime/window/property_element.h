// The property classes every window and control shares: the element base, the common
// control class and the common window class, written over an interface to the object so
// the native engine supplies the object and tests supply a recording one. Portable.
//
// Positions and sizes cross the interface in pixels and are converted to and from the
// window's units here, on every get and set.
#pragma once

#include "runtime/window/font_description.h"
#include "runtime/window/property_chain.h"
#include "runtime/window/window_units.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::window {

struct PixelRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The words of flags an object keeps.
enum class ElementWord : std::uint8_t {
  kAttributes,  // the record's attribute word (Hide, Imm, scroll bars, justification, ...)
  kStyle,       // a window's style word (frame field, Max, Gray, Iconize, ...)
  kOptions,     // the object's own option bits (see element_option)
};
namespace element_option {
inline constexpr std::uint32_t kNoTips = 0x1;
inline constexpr std::uint32_t kLazyDisplay = 0x2;
inline constexpr std::uint32_t kNoWidth = 0x4;   // a move keeps the control's width
inline constexpr std::uint32_t kNoHeight = 0x8;  // a move keeps the control's height
}  // namespace element_option

// Texts an object keeps. Setting one is the object's business (a title is set on the
// native window only when it differs, a cursor name loads the cursor, ...).
enum class ElementText : std::uint8_t { kText, kTip, kMsg, kHlp, kCursor, kIcon };

// Numbers an object keeps; setting one applies it (a timer starts, a colour repaints).
enum class ElementNumber : std::uint8_t {
  kKey, kStd, kTimer, kPalette, kMinWidth, kMinHeight, kMaxWidth, kMaxHeight,
  kColor, kSelectedColor, kSelectedFillColor, kHScrollPos, kVScrollPos,
  kJustifyOffset,  // window units
};

// Values the native side owns. A get the object cannot answer gives nullopt (the request
// goes down the chain); a set it refuses answers false.
enum class NativeValue : std::uint8_t {
  kHandle, kClientHandle, kWndProc, kClientWndProc, kThread, kActive, kParent, kInToolBar,
  kAcceptAll, kEventsWaiting, kDisabled,
};

// What the native object does after a flag changed; `on` is the flag's new state.
enum class Effect : std::uint8_t {
  kShow,           // Hide: hidden when on, shown with its containers' visibility when off
  kScrollBars,     // HScroll, VScroll
  kTabStop,        // Skip: on removes WS_TABSTOP
  kRepaint,
  kRestyle,        // a window's style word changed
  kGrayChildren,   // Gray: restyle and repaint every child
  kIconize,        // minimise when on, restore when off
  kMaximize,       // maximise when on, restore when off
  kRecentre,       // Center set on an open window
  kDisable,        // Disable: disables when on
  kUnits,          // the units field of the attribute word changed
};

// What an object gives its property classes.
class PropertyElement {
 public:
  virtual ~PropertyElement() = default;
  virtual bool IsWindow() const = 0;
  virtual std::uint8_t Kind() const = 0;
  virtual std::uint32_t Word(ElementWord word) const = 0;
  virtual void SetWord(ElementWord word, std::uint32_t value) = 0;
  virtual std::string Text(ElementText which) const = 0;
  virtual void SetText(ElementText which, std::string_view text) = 0;
  virtual std::int32_t Number(ElementNumber which) const = 0;
  virtual void SetNumber(ElementNumber which, std::int32_t value) = 0;
  virtual std::optional<std::int64_t> Native(NativeValue which) const = 0;
  virtual bool SetNative(NativeValue which, std::int64_t value) = 0;
  virtual void Apply(Effect effect, bool on) = 0;

  // The window's units (a control: its window's).
  virtual UnitScale Scale() const = 0;
  // A control: its rectangle in its window's client coordinates. A window: its outer
  // rectangle where it is placed (the screen, or the MDI client).
  virtual PixelRect Bounds() const = 0;
  virtual void Move(const PixelRect& pixels) = 0;
  // A window's client area in the coordinates Bounds uses.
  virtual PixelRect ClientBounds() const { return {}; }
  virtual void SetClientSize(std::int32_t width, std::int32_t height) { (void)width, (void)height; }

  virtual FontDescription Font() const = 0;
  virtual void SetFont(const FontDescription& font) = 0;
  // The characters per inch of the object's font as drawn (its average width at the
  // display's horizontal resolution), read when the font asks for none.
  virtual std::int32_t FontCharsPerInch() const { return 0; }
  // A control's owner's font colour, for FontColor -1.
  virtual std::int32_t OwnerFontColour() const { return -1; }

  virtual std::int32_t Feq() const = 0;
  // Renumbers the control; false (nothing changes) when another control has the number.
  virtual bool Renumber(std::int32_t feq) { (void)feq; return false; }

  // Windows: the field equates of the controls in creation order.
  virtual std::vector<std::int32_t> ControlFeqs() const { return {}; }
  // Windows and controls: the alert-key slots (kAlertSlots of them), or null.
  virtual std::vector<std::uint32_t>* AlertSlots() { return nullptr; }
  // Windows: status bar sections (index from 0).
  virtual std::optional<std::int32_t> StatusWidth(std::int32_t index) const { (void)index; return {}; }
  virtual void SetStatusWidth(std::int32_t index, std::int32_t width) { (void)index, (void)width; }
  virtual std::optional<std::string> StatusText(std::int32_t index) const { (void)index; return {}; }
  virtual void SetStatusText(std::int32_t index, std::string_view text) { (void)index, (void)text; }
};

// ---- alert keys --------------------------------------------------------------------------
// Each window and control has a fixed table of slots; the description's list fills it from
// slot 0 and nothing is ever written outside it.
inline constexpr std::size_t kAlertSlots = 255;
// The slots for a description's list (extra keys past the table are dropped).
std::vector<std::uint32_t> AlertSlotsFrom(const std::vector<std::uint32_t>& keys);
// Alrt's decoded index: 0-254 a slot (key 0 clears it), anything else adds the key in the
// first free slot (nothing when the table is full). Keys are kept within 0x7FF.
void SetAlertSlot(std::vector<std::uint32_t>& slots, std::int32_t index, std::uint32_t key);
// The key in a slot, nullopt for an index that is not a slot.
std::optional<std::uint32_t> AlertSlot(const std::vector<std::uint32_t>& slots, std::int32_t index);
// Whether a key is alerted.
bool IsAlerted(const std::vector<std::uint32_t>& slots, std::uint32_t key);

// NextField: raw index 0 gives the first control; n the control after the one numbered n;
// nullopt past the end or for a number no control has.
std::optional<std::int32_t> NextFieldOf(const std::vector<std::int32_t>& feqs, std::int32_t n);

// A coordinate set to this value stays as it is.
inline constexpr std::int32_t kKeepCoordinate = static_cast<std::int32_t>(0x80000000u);

// ---- the shared classes --------------------------------------------------------------
// Each is a link of a chain over one object; they answer the codes of their table and pass
// the rest.
class ElementBaseLink final : public PropertyLink {
 public:
  explicit ElementBaseLink(PropertyElement& e) : m_e(e) {}
  bool Get(const PropertyCall& call) override;
  bool Set(const PropertyCall& call, std::string_view value) override;
 private:
  PropertyElement& m_e;
};

class CommonControlLink final : public PropertyLink {
 public:
  // Reports an invalid Handle (internal error 506).
  using InvalidHandleReport = void (*)();
  CommonControlLink(PropertyElement& e, InvalidHandleReport report) : m_e(e), m_report(report) {}
  bool Get(const PropertyCall& call) override;
  bool Set(const PropertyCall& call, std::string_view value) override;
 private:
  PropertyElement& m_e;
  InvalidHandleReport m_report;
};

// The window's own class, first in a window's chain: what differs between an application
// frame, an MDI child and a plain window. Mdi reads whether the window is an MDI child
// (fixed by its declaration, so a set is taken and ignored).
enum class WindowClass : std::uint8_t { kWindow, kMdiChild, kFrame };
class WindowClassLink final : public PropertyLink {
 public:
  explicit WindowClassLink(WindowClass c) : m_class(c) {}
  bool Get(const PropertyCall& call) override;
  bool Set(const PropertyCall& call, std::string_view value) override;
 private:
  WindowClass m_class;
};

class CommonWindowLink final : public PropertyLink {
 public:
  explicit CommonWindowLink(PropertyElement& e) : m_e(e) {}
  bool Get(const PropertyCall& call) override;
  bool Set(const PropertyCall& call, std::string_view value) override;
 private:
  PropertyElement& m_e;
};

// The text-to-number conversion of set values (text that is not numeric is 0).
std::int32_t PropertyNumber(std::string_view value);
// A handle or routine address given as text (wider than PropertyNumber's 32 bits).
std::int64_t PropertyAddress(std::string_view value);
// A set value as an attribute: on unless it is empty, blank or 0.
bool PropertyFlag(std::string_view value);

}  // namespace tsl::window
