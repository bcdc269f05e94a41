// Tests of the window style computation and the controls' base styles.
#include "runtime/window/window_style.h"

#include "runtime/window/description_layout.h"

#include <gtest/gtest.h>

namespace tsl::window {
namespace {

struct WindowCase {
  const char* name;
  WindowStyleInput in;
  std::uint32_t expected;
};

// Going by the case names, the second to fifth fields are icon, MDI child, menu bar and children
// maximised. Against the 0x00800000 of a bare word: 0x1000 adds 0x00080000, 0x0060 clears
// everything, and 0x0040 adds 0x80 unless a menu bar is present outside an MDI child. Iconize
// 0x8000 adds 0x20000000 and suppresses maximize's 0x1. That 0x1 reaches an MDI child with MAX
// only while its children are maximised.
const WindowCase kWindowCases[] = {
    // SYSTEM, MAX, MASK, RESIZE with an icon: the application frame of the program.
    {"frame word 0x18A0 with icon", {0x18A0, true, false, true, false}, 0x00CF0000},
    {"single border", {0x0000, false, false, false, false}, 0x00800000},
    {"no frame", {0x0060, false, false, false, false}, 0},
    {"system menu only", {0x1000, false, false, false, false}, 0x00880000},
    {"double, nothing else", {0x0040, false, false, false, false}, 0x00800080},
    {"double with menu bar: plain border", {0x0040, false, false, true, false}, 0x00800000},
    {"double MDI child with menu bar keeps the modal frame", {0x0044, false, true, true, false},
     0x00800080},
    {"double with icon: boxes win", {0x0040, true, false, false, false}, 0x008A0000},
    {"double with MAX", {0x0840, false, false, false, false}, 0x00890000},
    {"iconize", {0x8000, false, false, false, false}, 0x20800000},
    {"iconize wins over maximize", {0xC000, false, false, false, false}, 0x20800000},
    {"maximize sets the open-maximised mark", {0x4000, false, false, false, false}, 0x00800001},
    {"MDI child with MAX while children are maximised", {0x0804, false, true, false, true},
     0x00890001},
    {"MDI child with MAX, children not maximised", {0x0804, false, true, false, false},
     0x00890000},
    {"a window with MAX ignores the children's state", {0x0800, false, false, false, true},
     0x00890000},
    {"bits 0x4 and 0x8 take no part", {0x002C, false, false, false, false}, 0x00C40000},
};

// On failure the actual value is printed in hex, so it can be compared with the expected mask.
TEST(WindowStyle, ComputedFromTheStyleWord) {
  for (const WindowCase& c : kWindowCases)
    EXPECT_EQ(ComputeWindowStyle(c.in), c.expected)
        << c.name << std::hex << " got 0x" << ComputeWindowStyle(c.in);
}

TEST(WindowStyle, NativeStyleOfWindowsChildrenAndFrame) {
  // The native style is the computed 0x00CF0000 plus 0x06000000.
  NativeWindowStyleInput frame{{0x18A0, true, false, true, false}, true, false, false};
  EXPECT_EQ(ComputeNativeWindowStyle(frame).style, 0x06CF0000u);

  // Besides kChild and the two clipping bits, the style word 0x1004 yields only the system menu,
  // border and caption, so 0x4 adds nothing.
  NativeWindowStyleInput child{{0x1004, false, true, false, false}, true, true, false};
  EXPECT_EQ(ComputeNativeWindowStyle(child).style,
            ws::kChild | ws::kClipSiblings | ws::kClipChildren | ws::kSysMenu | ws::kBorder |
                ws::kCaption);

  // With the style word clear, this input becomes a disabled popup with clipping and a plain
  // border.
  NativeWindowStyleInput owned{{0x0000, false, false, false, false}, false, true, true};
  EXPECT_EQ(ComputeNativeWindowStyle(owned).style,
            ws::kPopup | ws::kDisabled | ws::kClipSiblings | ws::kClipChildren | ws::kBorder);

  // MAXIMIZE without MAX: the box is there for the open and marked for removal.
  NativeWindowStyleInput maximised{{0x4020, false, false, false, false}, true, false, false};
  const NativeWindowStyle m = ComputeNativeWindowStyle(maximised);
  EXPECT_TRUE(m.style & ws::kMaximizeBox);
  EXPECT_TRUE(m.remove_maximise_box);
  EXPECT_TRUE(m.style & kOpenMaximisedMark);
  // With MAX in the word the box is wanted, so nothing is marked for removal.
  maximised.base.style_word |= style_word::kMax;
  EXPECT_FALSE(ComputeNativeWindowStyle(maximised).remove_maximise_box);
}

struct ControlCase {
  const char* name;
  ControlStyleInput in;
  std::uint32_t style, ex_style;
};

// Every other field keeps its default, so each row differs from its kind's base only in what it
// sets.
ControlStyleInput Of(Kind kind, std::uint32_t attributes = 0) {
  ControlStyleInput in;
  in.kind = static_cast<std::uint8_t>(kind);
  in.attributes = attributes;
  return in;
}
// The table's captureless lambdas convert to this function pointer; the input is taken by value
// and returned changed.
ControlStyleInput With(ControlStyleInput in, void (*f)(ControlStyleInput&)) {
  f(in);
  return in;
}

// Compared with a kind's base row: attribute 0x400 clears 0x10000000, 0x20 clears 0x00010000, 0x40
// adds 0x08000000, and first_in_chain and on_tab each add 0x00020000. Alignment 0x08 is right and
// 0x10 centred, while 0x0C goes right for STRING with a variable but stays left for ENTRY. ENTRY
// and SPIN with FLAT lack the 0x00800000 that COMBO keeps, and for CHECK, FLAT gives the same
// 0x1000 as an icon. BOXED 0x200 makes OPTION and GROUP visible and adds 0x00800000 to TEXT.
const ControlCase kControlCases[] = {
    {"BUTTON", Of(Kind::kButton), 0x50014000, 0},
    {"CHECK", Of(Kind::kCheck), 0x50014003, 0},
    {"CHECK justified left", Of(Kind::kCheck, 0x04), 0x50014023, 0},
    {"CHECK with icon", With(Of(Kind::kCheck), [](ControlStyleInput& i) { i.has_icon = true; }),
     0x50015003, 0},
    {"CHECK transparent is push-like", Of(Kind::kCheck, 0x1000), 0x50015003, 0},
    {"CHECK flat brings transparent", Of(Kind::kCheck, 0x4000), 0x50015003, 0},
    {"RADIO", Of(Kind::kRadio), 0x50014009, 0},
    {"RADIO justified left", Of(Kind::kRadio, 0x04), 0x50014029, 0},
    {"RADIO justified decimal keeps its text right", Of(Kind::kRadio, 0x0C), 0x50014009, 0},
    {"RADIO with icon", With(Of(Kind::kRadio), [](ControlStyleInput& i) { i.has_icon = true; }),
     0x50015009, 0},
    {"STRING with a variable", Of(Kind::kStringVar), 0x50000080, 0},
    {"STRING with a variable, centred", Of(Kind::kStringVar, 0x10), 0x50000081, 0},
    {"STRING with a variable, right", Of(Kind::kStringVar, 0x08), 0x50000082, 0},
    {"STRING with a variable, decimal", Of(Kind::kStringVar, 0x0C), 0x50000082, 0},
    {"IMAGE with a vertical bar shows its window", Of(Kind::kImage, 0x02), 0x50300000, 0x20},
    {"OPTION", Of(Kind::kOption), 0x40000007, 0},
    {"OPTION BOXED", Of(Kind::kOption, 0x200), 0x50000007, 0},
    {"GROUP", Of(Kind::kGroup), 0x40000007, 0},
    {"GROUP BOXED", Of(Kind::kGroup, 0x200), 0x50000007, 0},
    {"SHEET", Of(Kind::kSheet), 0x50005200, 0},
    {"TAB", Of(Kind::kTab), 0x42000000, 0},
    {"ENTRY", Of(Kind::kEntry), 0x50810080, 0},
    {"ENTRY right", Of(Kind::kEntry, 0x08), 0x50810082, 0},
    {"ENTRY centred", Of(Kind::kEntry, 0x10), 0x50810081, 0},
    {"ENTRY decimal stays left", Of(Kind::kEntry, 0x0C), 0x50810080, 0},
    {"ENTRY FLAT frames itself", Of(Kind::kEntry, 0x4000), 0x50010080, 0},
    {"SPIN FLAT frames itself", Of(Kind::kSpin, 0x4000), 0x50010080, 0},
    {"COMBO FLAT keeps the edit's border", Of(Kind::kCombo, 0x4000), 0x50810080, 0},
    {"TEXT", Of(Kind::kText), 0x50011004, 0},
    {"TEXT upper case, right", With(Of(Kind::kText, 0x08),
                                    [](ControlStyleInput& i) { i.flags = 0x20; }),
     0x5001100E, 0},
    {"TEXT centred with both scroll bars", Of(Kind::kText, 0x13), 0x503110C5, 0},
    {"TEXT BOXED", Of(Kind::kText, 0x200), 0x50811004, 0},
    {"TEXT single-line", With(Of(Kind::kText), [](ControlStyleInput& i) { i.flags = 0x40; }),
     0x50010080, 0},
    {"PROMPT", Of(Kind::kPrompt), 0x50000000, 0},
    {"PROMPT centred", Of(Kind::kPrompt, 0x10), 0x50000001, 0},
    {"PROMPT right", Of(Kind::kPrompt, 0x08), 0x50000002, 0},
    {"STRING", Of(Kind::kString), 0x50000000, 0},
    {"IMAGE stays hidden", Of(Kind::kImage), 0x40300000, 0x20},
    {"REGION", Of(Kind::kRegion), 0x50000000, 0x2C},
    {"BUTTON hidden", Of(Kind::kButton, 0x400), 0x40014000, 0},
    {"BUTTON SKIP", Of(Kind::kButton, 0x20), 0x50004000, 0},
    {"BUTTON disabled by its own attribute", Of(Kind::kButton, 0x40), 0x58014000, 0},
    {"first of a chain", With(Of(Kind::kEntry),
                              [](ControlStyleInput& i) { i.first_in_chain = true; }),
     0x50830080, 0},
    {"on a TAB", With(Of(Kind::kButton), [](ControlStyleInput& i) { i.on_tab = true; }),
     0x50034000, 0},
    {"in a hidden, disabled container",
     With(Of(Kind::kPrompt),
          [](ControlStyleInput& i) { i.container_hidden = i.container_disabled = true; }),
     0x48000000, 0},
    {"right to left", With(Of(Kind::kString),
                           [](ControlStyleInput& i) { i.right_to_left = true; }),
     0x50000000, 0x00400000},
};

// Both words are compared. Only the IMAGE and REGION rows and the right-to-left row expect a
// non-zero extended style, and a hidden, disabled container clears and sets the same bits as the
// control's own 0x400 and 0x40.
TEST(ControlStyle, BaseStylesAndModifiers) {
  for (const ControlCase& c : kControlCases) {
    const ControlStyle s = ComputeControlStyle(c.in);
    EXPECT_EQ(s.style, c.style) << c.name << std::hex << " got 0x" << s.style;
    EXPECT_EQ(s.ex_style, c.ex_style) << c.name;
  }
}

// Each graphic kind listed lacks ws::kVisible from its base style alone; the IMAGE table row shows
// that an attribute can still make one visible.
TEST(ControlStyle, GraphicKindsAndFocusKinds) {
  for (Kind k : {Kind::kImage, Kind::kLine, Kind::kBox, Kind::kPanel}) {
    EXPECT_TRUE(IsGraphicKind(static_cast<std::uint8_t>(k)));
    EXPECT_FALSE(ComputeControlStyle(Of(k)).style & ws::kVisible);
  }
  // STRING, PROMPT, GROUP, REGION and TAB take no focus, while the five kinds listed after them
  // do.
  for (Kind k : {Kind::kString, Kind::kPrompt, Kind::kGroup, Kind::kRegion, Kind::kTab})
    EXPECT_FALSE(KindTakesFocus(static_cast<std::uint8_t>(k)));
  for (Kind k : {Kind::kEntry, Kind::kText, Kind::kButton, Kind::kCheck, Kind::kList})
    EXPECT_TRUE(KindTakesFocus(static_cast<std::uint8_t>(k)));
}

}  // namespace
}  // namespace tsl::window
