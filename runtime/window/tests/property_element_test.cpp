// The shared property classes over a recording object: what each get reads, what each set
// changes and which native effect it asks for; the chain's "nobody answers" rules; alert
// slots and NextField.
#include "runtime/window/property_decode.h"
#include "runtime/window/property_element.h"

#include "runtime/core/string_stack.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tsl::window {
namespace {

// An object that keeps what the classes write and records what they ask of the native side.
class RecordingElement : public PropertyElement {
 public:
  // The window flag only decides which link the Chain below puts first: the common window link for
  // a window, the common control link otherwise.
  explicit RecordingElement(bool window) : m_window(window) {
    // Dialog units over a font 8 pixels wide on average and 16 high: 2 pixels a unit.
    m_scale = MakeUnitScale(0, false, FontMeasures{8, 16}, Resolution{});
  }
  bool IsWindow() const override { return m_window; }
  std::uint8_t Kind() const override { return kind; }
  // A word never written reads 0, so every attribute and style starts clear; the bit tests rely on
  // this to read "" before any set.
  std::uint32_t Word(ElementWord w) const override { return words.count(w) ? words.at(w) : 0; }
  void SetWord(ElementWord w, std::uint32_t v) override { words[w] = v; }
  std::string Text(ElementText t) const override { return texts.count(t) ? texts.at(t) : ""; }
  // Each text write is logged, so a test can show that setting the current text again writes
  // nothing.
  void SetText(ElementText t, std::string_view v) override {
    texts[t] = std::string(v);
    log.push_back("text " + std::string(v));
  }
  std::int32_t Number(ElementNumber n) const override { return numbers.count(n) ? numbers.at(n) : 0; }
  void SetNumber(ElementNumber n, std::int32_t v) override { numbers[n] = v; }
  // No entry gives nullopt, which stands for the native side not answering; a get of such a value
  // reads "" through the whole chain, as Parent does below.
  std::optional<std::int64_t> Native(NativeValue v) const override {
    if (natives.count(v)) return natives.at(v);
    return std::nullopt;
  }
  // Every attempt is logged, refused or not. Only kHandle can be refused: any value other than
  // valid_handle returns false and leaves the stored handle as it was.
  bool SetNative(NativeValue v, std::int64_t value) override {
    log.push_back("native " + std::to_string(static_cast<int>(v)) + " " + std::to_string(value));
    if (v == NativeValue::kHandle && value != valid_handle) return false;
    natives[v] = value;
    return true;
  }
  // The log line carries the effect's enum number and on or off, which the attribute test rebuilds
  // from each case's effect field.
  void Apply(Effect e, bool on) override {
    log.push_back("effect " + std::to_string(static_cast<int>(e)) + (on ? " on" : " off"));
  }
  UnitScale Scale() const override { return m_scale; }
  PixelRect Bounds() const override { return bounds; }
  // Moves are counted so a test can show that the keep value, -2147483648, leaves the bounds alone
  // without moving at all.
  void Move(const PixelRect& r) override {
    bounds = r;
    ++moves;
  }
  PixelRect ClientBounds() const override { return client; }
  // Only the size changes here; the client origin stays where it was.
  void SetClientSize(std::int32_t w, std::int32_t h) override { client.width = w, client.height = h; }
  FontDescription Font() const override { return font; }
  // Font writes are counted so a test can show that an unchanged name or size is not written
  // again.
  void SetFont(const FontDescription& f) override {
    font = f;
    ++font_sets;
  }
  // A fixed owner colour that FontColor -1 must copy into the font.
  std::int32_t OwnerFontColour() const override { return 0x123456; }
  // The drawn font's characters per inch; CPI reads 13 until one is asked for, and again after 0
  // is set.
  std::int32_t FontCharsPerInch() const override { return 13; }
  std::int32_t Feq() const override { return feq; }
  // The number held in taken_feq is refused and feq stays as it was, so a FEQ set of 7 leaves 3 in
  // place.
  bool Renumber(std::int32_t n) override {
    if (n == taken_feq) return false;
    feq = n;
    return true;
  }
  std::vector<std::int32_t> ControlFeqs() const override { return feqs; }
  // The chain writes straight into this vector through the pointer, so tests read the slots from
  // alerts.
  std::vector<std::uint32_t>* AlertSlots() override { return &alerts; }
  // An index outside the vector gives nullopt, which a Status get turns into "".
  std::optional<std::int32_t> StatusWidth(std::int32_t i) const override {
    if (i < 0 || i >= static_cast<std::int32_t>(status.size())) return std::nullopt;
    return status[i];
  }
  // Growing fills the new places with 0, so setting slot 1 on an empty list gives {0, 40}.
  void SetStatusWidth(std::int32_t i, std::int32_t w) override {
    if (i >= static_cast<std::int32_t>(status.size())) status.resize(i + 1, 0);
    status[i] = w;
  }

  // The kind that a Type get reads back as "8".
  std::uint8_t kind = 8;
  std::map<ElementWord, std::uint32_t> words;
  std::map<ElementText, std::string> texts;
  std::map<ElementNumber, std::int32_t> numbers;
  std::map<NativeValue, std::int64_t> natives;
  std::vector<std::string> log;
  // Pixels at 2 a unit, so Xpos reads 5, the y position 10, the width 50 and the height 20.
  PixelRect bounds{10, 20, 100, 40};
  // At 2 pixels a unit, clientx reads 2 and CLIENTWIDTH reads 100.
  PixelRect client{4, 30, 200, 100};
  int moves = 0, font_sets = 0;
  // Size 10 and character set 1, which FontSize and Font index 5 read back.
  FontDescription font{"Tahoma", 10, 1, -1, 400, 0};
  std::int32_t feq = 3, taken_feq = 7;
  // 0x1234 is 4660, the only handle SetNative takes.
  std::int64_t valid_handle = 0x1234;
  std::vector<std::int32_t> feqs;
  // Built from an empty description list, so a control starts with its own table at the full slot
  // count.
  std::vector<std::uint32_t> alerts = AlertSlotsFrom({});
  std::vector<std::int32_t> status;

 private:
  bool m_window;
  UnitScale m_scale;
};

// CommonControlLink is given CountReport; the Handle test expects one report for each refused
// handle and none for an accepted one.
int g_reports = 0;
void CountReport() { ++g_reports; }

// A control's or a window's chain over the recording object.
class Chain {
 public:
  // The links are asked in vector order, so the window or control link answers before
  // ElementBaseLink; both specific links are built, but only one of them is placed in the chain.
  explicit Chain(RecordingElement& e)
      : m_element(e), m_control(e, CountReport), m_window(e) {
    if (e.IsWindow())
      m_links = {&m_window, &m_element};
    else
      m_links = {&m_control, &m_element};
  }
  // GetThroughChain leaves its answer on the core string stack and PopString takes it off, so each
  // Get leaves the stack as deep as before; the first test checks this.
  std::string Get(std::string_view property, int index = 0) {
    GetThroughChain(m_links, DecodeProperty(property, index));
    return core::PopString();
  }
  // Returns whether any link in the chain took the value.
  bool Set(std::string_view property, std::string_view value, int index = 0) {
    return SetThroughChain(m_links, DecodeProperty(property, index), value);
  }

 private:
  // The three links are all built over the same recording object, so whichever link writes, the
  // test sees the change there.
  ElementBaseLink m_element;
  CommonControlLink m_control;
  CommonWindowLink m_window;
  std::vector<PropertyLink*> m_links;
};

// An unknown name, a code that nothing answers, and Text at an index past its group all reach no
// link: each reads "", each set returns false, nothing is logged and the string stack is balanced.
TEST(PropertyChain, NobodyAnsweringReadsEmptyAndIgnoresSets) {
  RecordingElement e(false);
  Chain c(e);
  const int depth = core::StringStackDepth();
  for (const char* p : {"Nope", "Sum", "32015", "Text"}) {
    const int index = std::string_view(p) == "Text" ? 2 : 0;  // an index past its group
    EXPECT_EQ(c.Get(p, index), "") << p;
    EXPECT_FALSE(c.Set(p, "1", index)) << p;
  }
  EXPECT_EQ(core::StringStackDepth(), depth);
  EXPECT_TRUE(e.log.empty());
}

TEST(PropertyChain, ElementBaseReadsAndWrites) {
  RecordingElement e(false);
  e.texts[ElementText::kText] = "abc";
  Chain c(e);
  // Type reads Kind(), 8 here.
  EXPECT_EQ(c.Get("Type"), "8");
  // A text that is a number is the code itself; 31744 is Text.
  EXPECT_EQ(c.Get("31744"), "abc");
  EXPECT_TRUE(c.Set("Text", "abc"));
  EXPECT_TRUE(e.log.empty());  // the same text is not set again
  EXPECT_TRUE(c.Set("Text", "new"));
  EXPECT_EQ(e.log, std::vector<std::string>{"text new"});
  EXPECT_EQ(c.Get("Text"), "new");

  // Positions in window units (2 pixels a unit) both ways; the others stay.
  EXPECT_EQ(c.Get("Xpos"), "5");
  // Index 2 of the At group is the y position: 20 pixels / 2 = 10.
  EXPECT_EQ(c.Get("At", 2), "10");
  // Index 3 is the width: 100 pixels / 2 = 50.
  EXPECT_EQ(c.Get("At", 3), "50");
  EXPECT_EQ(c.Get("Height"), "20");
  // 60 units are 120 pixels; x, y and height keep 10, 20 and 40.
  EXPECT_TRUE(c.Set("Width", "60"));
  EXPECT_EQ(e.bounds, (PixelRect{10, 20, 120, 40}));
  // Index 1 with the keep value still returns true, but the bounds stay and the move count stays
  // at the 1 from the Width set.
  EXPECT_TRUE(c.Set("At", "-2147483648", 1));
  EXPECT_EQ(e.bounds, (PixelRect{10, 20, 120, 40}));
  EXPECT_EQ(e.moves, 1);
  EXPECT_FALSE(c.Set("At", "7", 5));  // past the group: Center is not touched
  EXPECT_EQ(e.Word(ElementWord::kAttributes), 0u);

  // Fonts: the group by index, the character set at index 5.
  EXPECT_EQ(c.Get("Font", 1), "Tahoma");
  // Size 10 is read with no conversion to units.
  EXPECT_EQ(c.Get("FontSize"), "10");
  EXPECT_EQ(c.Get("Font", 5), "1");
  // Character set 204 is written into the font, the first font write.
  EXPECT_TRUE(c.Set("Font", "204", 5));
  EXPECT_EQ(e.font.charset, 204);
  // The name is already Tahoma, so no second write happens and font_sets stays at 1.
  EXPECT_TRUE(c.Set("FontName", "Tahoma"));
  EXPECT_EQ(e.font_sets, 1);  // unchanged: not set again
  // CPI reads the drawn font's until one is asked for; 0 gives the natural width back.
  EXPECT_EQ(c.Get("CPI"), "13");
  // The asked-for CPI goes into the font, which is the second font write.
  EXPECT_TRUE(c.Set("CPI", "17"));
  EXPECT_EQ(e.font.cpi, 17);
  // The PROP: prefix names the same property in any case.
  EXPECT_EQ(c.Get("PROP:cpi"), "17");
  EXPECT_EQ(e.font_sets, 2);
  // 0 drops the asked-for value, so the read returns to the drawn font's 13.
  EXPECT_TRUE(c.Set("CPI", "0"));
  EXPECT_EQ(c.Get("CPI"), "13");

  // Renumbering is refused when the number is taken.
  EXPECT_TRUE(c.Set("FEQ", "7"));
  // The set of 7 still returned true, but Renumber refused the taken number, so FEQ stays 3.
  EXPECT_EQ(c.Get("FEQ"), "3");
  EXPECT_TRUE(c.Set("FEQ", "9"));
  EXPECT_EQ(c.Get("FEQ"), "9");
}

// Each case names one property, the word it lives in, that word's value after setting it to 1, and
// the effect number expected to be logged on and then off.
struct BitCase {
  const char* property;
  ElementWord word;
  std::uint32_t bits;  // the word after setting it on
  int effect;          // -1 none
};

// Each case reads "" while clear and "1" once set, and a set of "0" clears its bits back to 0.
TEST(PropertyChain, AttributesReadOneOrEmptyAndAskForTheirEffect) {
  const BitCase control_cases[] = {
      {"Hide", ElementWord::kAttributes, 0x400, static_cast<int>(Effect::kShow)},
      {"HScroll", ElementWord::kAttributes, 0x1, static_cast<int>(Effect::kScrollBars)},
      {"Imm", ElementWord::kAttributes, 0x800, -1},
      {"Skip", ElementWord::kAttributes, 0x20, static_cast<int>(Effect::kTabStop)},
      {"Trn", ElementWord::kAttributes, 0x1000, static_cast<int>(Effect::kRepaint)},
      {"Full", ElementWord::kAttributes, 0x2000, -1},
      {"NoTips", ElementWord::kOptions, element_option::kNoTips, -1},
      {"NoWidth", ElementWord::kOptions, element_option::kNoWidth, -1},
  };
  // NoFrame leaves 0x60 in the style word, which overlaps Double's 0x40, so both can't be read as
  // a single bit.
  const BitCase window_cases[] = {
      {"Double", ElementWord::kStyle, 0x40, static_cast<int>(Effect::kRestyle)},
      {"NoFrame", ElementWord::kStyle, 0x60, static_cast<int>(Effect::kRestyle)},
      {"Gray", ElementWord::kStyle, 0x2000, static_cast<int>(Effect::kGrayChildren)},
      {"Iconize", ElementWord::kStyle, 0x8000, static_cast<int>(Effect::kIconize)},
      {"Maximize", ElementWord::kStyle, 0x4000, static_cast<int>(Effect::kMaximize)},
      {"Center", ElementWord::kAttributes, 0x10, static_cast<int>(Effect::kRecentre)},
      {"Hide", ElementWord::kAttributes, 0x400, static_cast<int>(Effect::kShow)},
  };
  // Control cases run over a control's chain and window cases over a window's chain, since Hide
  // appears in both with the same bit.
  for (bool window : {false, true}) {
    for (const BitCase& k : window ? std::span<const BitCase>(window_cases)
                                   : std::span<const BitCase>(control_cases)) {
      // A fresh object for each case keeps the log to that case's own effects.
      RecordingElement e(window);
      Chain c(e);
      EXPECT_EQ(c.Get(k.property), "") << k.property;
      EXPECT_TRUE(c.Set(k.property, "1"));
      EXPECT_EQ(e.Word(k.word), k.bits) << k.property;
      EXPECT_EQ(c.Get(k.property), "1") << k.property;
      EXPECT_TRUE(c.Set(k.property, "0"));
      EXPECT_EQ(e.Word(k.word), 0u) << k.property;
      // Cases with effect -1 expect an empty log: the bit changes but nothing is asked of the
      // native side.
      const std::vector<std::string> effects =
          k.effect < 0 ? std::vector<std::string>{}
                       : std::vector<std::string>{"effect " + std::to_string(k.effect) + " on",
                                                  "effect " + std::to_string(k.effect) + " off"};
      EXPECT_EQ(e.log, effects) << k.property;
    }
  }
}

TEST(PropertyChain, FrameFieldSettingOneReplacesTheOther) {
  RecordingElement e(true);
  Chain c(e);
  c.Set("Resize", "1");
  c.Set("Double", "1");
  // Double replaced Resize in the shared frame field, so Resize reads as not set.
  EXPECT_EQ(c.Get("Resize"), "");
  EXPECT_EQ(c.Get("Double"), "1");
  c.Set("Resize", "");  // not the current frame: nothing changes
  EXPECT_EQ(c.Get("Double"), "1");
}

// Justification and its offset share the attribute word; choosing another justification replaces
// the old one along with its offset.
TEST(PropertyChain, JustificationAndItsOffset) {
  RecordingElement e(false);
  Chain c(e);
  c.Set("LeftOffSet", "6");
  c.Set("Left", "1");  // a justification alone starts without an offset
  EXPECT_EQ(c.Get("Left"), "1");
  EXPECT_EQ(c.Get("LeftOffSet"), "0");
  c.Set("LeftOffSet", "6");
  EXPECT_EQ(c.Get("LeftOffSet"), "6");
  EXPECT_EQ(c.Get("RightOffSet"), "");  // not the control's justification
  c.Set("Decimal", "1");
  EXPECT_EQ(c.Get("Left"), "");
  EXPECT_EQ(c.Get("Decimal"), "1");
  // After Decimal replaces Left, the attribute word holds only 0x0C.
  EXPECT_EQ(e.Word(ElementWord::kAttributes), 0x0Cu);
}

TEST(PropertyChain, ControlNativeValues) {
  RecordingElement e(false);
  e.natives[NativeValue::kHandle] = 0x2000;
  e.natives[NativeValue::kInToolBar] = 0;
  Chain c(e);
  // 0x2000 reads back in decimal as 8192.
  EXPECT_EQ(c.Get("Handle"), "8192");
  // A native value of 0 reads as "", like a clear flag.
  EXPECT_EQ(c.Get("InToolBar"), "");
  EXPECT_EQ(c.Get("Parent"), "");  // the object does not answer: nobody does

  g_reports = 0;
  // 99 is refused by the native side; the set still counts as handled, one report is made and the
  // old handle stays.
  EXPECT_TRUE(c.Set("Handle", "99"));
  EXPECT_EQ(g_reports, 1);
  EXPECT_EQ(c.Get("Handle"), "8192");
  // 4660 is the accepted handle, so no further report is made.
  EXPECT_TRUE(c.Set("Handle", "4660"));
  EXPECT_EQ(g_reports, 1);
  EXPECT_EQ(c.Get("Handle"), "4660");
  // Addresses past 31 bits keep all their bits.
  EXPECT_TRUE(c.Set("WNDProc", "3221225472"));
  EXPECT_EQ(e.natives[NativeValue::kWndProc], 3221225472LL);

  // FontColor -1 takes the owner's colour.
  EXPECT_TRUE(c.Set("FontColor", "-1"));
  EXPECT_EQ(e.font.colour, 0x123456);
  // Disable asks for the kDisable effect on as its last logged step.
  EXPECT_TRUE(c.Set("Disable", "1"));
  EXPECT_EQ(e.log.back(), "effect " + std::to_string(static_cast<int>(Effect::kDisable)) + " on");
}

TEST(PropertyChain, TheWindowsClassComesFirstAndAnswersMdi) {
  RecordingElement e(true);
  struct Case {
    WindowClass window_class;
    const char* mdi;
  } cases[] = {{WindowClass::kWindow, ""}, {WindowClass::kMdiChild, "1"}, {WindowClass::kFrame, ""}};
  for (const Case& k : cases) {
    // The chain is built by hand so the class link comes first, ahead of the common window link
    // and the element base.
    WindowClassLink own(k.window_class);
    CommonWindowLink common(e);
    ElementBaseLink base(e);
    PropertyLink* links[] = {&own, &common, &base};
    // Only an MDI child answers "1"; the other classes read "".
    GetThroughChain(links, DecodeProperty("Mdi", 0));
    EXPECT_EQ(core::PopString(), k.mdi);
    // The set is taken but the answer stays fixed by the class.
    EXPECT_TRUE(SetThroughChain(links, DecodeProperty("Mdi", 0), k.mdi[0] ? "" : "1"));  // fixed
    GetThroughChain(links, DecodeProperty("Mdi", 0));
    EXPECT_EQ(core::PopString(), k.mdi);
    // Everything else goes on down the chain.
    GetThroughChain(links, DecodeProperty("Type", 0));
    EXPECT_EQ(core::PopString(), std::to_string(e.Kind()));
  }
  // None of these reads or refused sets reached the native side or wrote text.
  EXPECT_TRUE(e.log.empty());
}

TEST(PropertyChain, WindowIndexedProperties) {
  RecordingElement e(true);
  e.feqs = {1, 2, -5, 4};
  Chain c(e);
  // NextField with index 0 gives the first number; an index equal to a number in the list gives
  // the one after it. The last number (4) and a number not in the list (99) give "".
  EXPECT_EQ(c.Get("NextField"), "1");
  EXPECT_EQ(c.Get("NextField", 1), "2");
  EXPECT_EQ(c.Get("NextField", 2), "-5");
  EXPECT_EQ(c.Get("NextField", -5), "4");
  EXPECT_EQ(c.Get("NextField", 4), "");
  EXPECT_EQ(c.Get("NextField", 99), "");

  // Status index 2 decodes to slot 1, and growing the list fills slot 0 with 0.
  c.Set("Status", "40", 2);
  EXPECT_EQ(e.status, (std::vector<std::int32_t>{0, 40}));
  EXPECT_EQ(c.Get("Status", 2), "40");
  // Index 5 is slot 4, past the list, so it reads "".
  EXPECT_EQ(c.Get("Status", 5), "");

  // MM sets 0x100, and Points then adds 0x200 while MM stays set.
  c.Set("MM", "1");
  EXPECT_EQ(e.Word(ElementWord::kAttributes), 0x100u);
  c.Set("Points", "1");
  EXPECT_EQ(e.Word(ElementWord::kAttributes), 0x300u);

  // A window's procedure address keeps all its bits too.
  EXPECT_TRUE(c.Set("ClientWNDProc", "3221225472"));
  EXPECT_EQ(e.natives[NativeValue::kClientWndProc], 3221225472LL);

  // The client area's x of 4 pixels reads as 2 units, and its width of 200 pixels as 100 units.
  EXPECT_EQ(c.Get("clientx"), "2");
  EXPECT_EQ(c.Get("CLIENTWIDTH"), "100");
  // 60 units are 120 pixels of client height; the width is left as it was.
  c.Set("clientheight", "60");
  EXPECT_EQ(e.client.height, 120);
}

TEST(PropertyChain, ClientOriginSetsMoveTheFrameAroundTheClientArea) {
  // Outer bounds start at (10, 20), the client area at (4, 30) pixels: 2 pixels a unit.
  struct Case {
    const char* property;
    const char* units;
    PixelRect outer;
  } const cases[] = {
      {"clientx", "10", {26, 20, 100, 40}},   // client left 20 px: the frame follows by +16
      {"clienty", "5", {10, 0, 100, 40}},     // client top 10 px: the frame follows by -20
      {"clientx", "-2147483648", {10, 20, 100, 40}},  // the keep value leaves it alone
  };
  // A fresh object per case starts every case from the same outer and client rectangles.
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.property) + " " + k.units);
    RecordingElement e(true);
    Chain c(e);
    EXPECT_TRUE(c.Set(k.property, k.units));
    // Only the outer origin moves; the width and height are expected unchanged.
    EXPECT_EQ(e.bounds.x, k.outer.x);
    EXPECT_EQ(e.bounds.y, k.outer.y);
    EXPECT_EQ(e.bounds.width, k.outer.width);
    EXPECT_EQ(e.bounds.height, k.outer.height);
  }
}

TEST(AlertSlots, IndexesAddressSlotsAndAddsNeverWriteOutside) {
  RecordingElement e(true);
  // Slot 0 holds 0x70 (112) and slot 1 holds 0x71; the rest of the table is 0.
  e.alerts = AlertSlotsFrom({0x70, 0x71});
  Chain c(e);
  // What the About window does: indexes 255, 254, 253.
  c.Set("Alrt", "1", 255);
  c.Set("Alrt", "5", 254);
  c.Set("Alrt", "2", 253);
  // Writing by index never changes the table's size.
  EXPECT_EQ(e.alerts.size(), kAlertSlots);
  // Index n addresses slot n - 1: 255 goes to slot 254, 254 to 253 and 253 to 252.
  EXPECT_EQ(e.alerts[254], 1u);
  EXPECT_EQ(e.alerts[253], 5u);
  EXPECT_EQ(e.alerts[252], 2u);
  // Index 1 reads slot 0, which holds 0x70 as 112.
  EXPECT_EQ(c.Get("Alrt", 1), "112");
  EXPECT_EQ(c.Get("Alrt", 255), "1");
  c.Set("Alrt", "0", 1);  // key 0 clears
  EXPECT_EQ(e.alerts[0], 0u);
  c.Set("Alrt", "9", 1000);  // adds in the first free slot
  // The first free slot is slot 0, which was just cleared.
  EXPECT_EQ(e.alerts[0], 9u);
  EXPECT_TRUE(IsAlerted(e.alerts, 9));
  // Most slots hold 0, yet 0 is not reported as alerted.
  EXPECT_FALSE(IsAlerted(e.alerts, 0));
  // A full table takes nothing more.
  std::vector<std::uint32_t> full(kAlertSlots, 3);
  SetAlertSlot(full, kAlertAddIndex, 4);
  EXPECT_FALSE(IsAlerted(full, 4));
  EXPECT_EQ(full.size(), kAlertSlots);
  // Controls have their own table.
  RecordingElement control(false);
  Chain cc(control);
  // Index 0 decodes to the add index, and the control's first free slot is 0.
  cc.Set("Alrt", "7", 0);
  EXPECT_EQ(control.alerts[0], 7u);
  EXPECT_EQ(cc.Get("Alrt", 1), "7");
  // A description's list longer than the table is cut.
  EXPECT_EQ(AlertSlotsFrom(std::vector<std::uint32_t>(300, 1)).size(), kAlertSlots);
}

}  // namespace
}  // namespace tsl::window
