// Tests of the runtime tips' decisions: delays, the allowed chain, texts, sizes and the
// relay state machine.
#include "runtime/controls/tip_relay.h"

#include <gtest/gtest.h>

namespace tsl::controls {
namespace {

// TipDelaysFrom multiplies hundredths by ten, so the defaults 50 and 500 give 500 and 5000 ms and
// 100 gives 1000 ms. A TIP text that starts with a tilde yields the MSG text whatever follows the
// tilde. An empty TIP stays empty and does not fall back to MSG.
TEST(Tips, DelaysAndTexts) {
  EXPECT_EQ(TipDelaysFrom(kDefaultTipDelay, kDefaultTipDisplay).initial_ms, 500);
  EXPECT_EQ(TipDelaysFrom(kDefaultTipDelay, kDefaultTipDisplay).autopop_ms, 5000);
  EXPECT_EQ(TipDelaysFrom(100, 500).initial_ms, 1000);
  EXPECT_EQ(TipTextOf("~", "the message"), "the message");
  EXPECT_EQ(TipTextOf("~ignored", "the message"), "the message");
  EXPECT_EQ(TipTextOf("This is a tip", "m"), "This is a tip");
  EXPECT_EQ(TipTextOf("", "m"), "");
}

// Each row gives SYSTEM, window, the containers, control and the expected answer. A single NoTips
// anywhere along the chain refuses tips, and an empty container list counts as none set.
TEST(Tips, AllowedChain) {
  struct Row {
    bool system, window;
    std::vector<bool> containers;
    bool control, allowed;
  };
  const Row rows[] = {
      {false, false, {}, false, true},
      {true, false, {}, false, false},
      {false, true, {false}, false, false},
      {false, false, {false, true}, false, false},  // a group inside a NoTips group
      {false, false, {false, false}, true, false},
      {false, false, {false, false}, false, true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(TipsAllowed(r.system, r.window, r.containers, r.control), r.allowed);
}

// In the first row "This is a tip" has 13 characters: 91 + 4 = 95 wide and 13 + 4 = 17 high. The
// 100 x's measure 700, but a single line is cut to 320, which gives 324. CR LF is one break, so
// the third row has two lines, the widest 23 characters. The last text splits at CR and at LF into
// three one-character lines.
TEST(Tips, Sizes) {
  // Each character 7 pixels wide; lines 13 high with 2 of leading.
  auto width = [](std::string_view s) { return static_cast<int>(s.size()) * 7; };
  struct Row {
    const char* text;
    int max_width, height, lines;
  };
  const std::string long_line(100, 'x');
  const Row rows[] = {
      {"This is a tip", 13 * 7 + 4, 13 + 4, 1},
      {long_line.c_str(), 324, 17, 1},  // a long single line wraps at 324
      {"short\r\nmuch longer second line", 23 * 7 + 4, 13 + 2 + 13 + 4, 2},
      {"a\rb\nc", 7 + 4, 3 * 13 + 2 * 2 + 4, 3},
  };
  for (const Row& r : rows) {
    const TipSize s = MeasureTip(r.text, width, 13, 2);
    EXPECT_EQ(s.max_width, r.max_width) << r.text;
    EXPECT_EQ(s.height, r.height) << r.text;
    EXPECT_EQ(s.lines, r.lines) << r.text;
  }
  // Several lines are never cut, however wide.
  const std::string wide = std::string(60, 'x') + "\r\n" + "y";
  // The 60 x's measure 420, which is above the 320 cut, but with two lines the width stays 424.
  EXPECT_EQ(MeasureTip(wide, width, 13, 2).max_width, 60 * 7 + 4);
}

// The steps run in order on one relay, so each row's expected ops depend on the state that earlier
// rows left. shown_after stands for the tip window reporting that the tip showed.
TEST(Tips, RelayStateMachine) {
  int a = 0, b = 0;
  using Ops = std::vector<TipOp>;
  TipRelay relay;
  struct Step {
    const char* what;
    const void* control;
    std::uint32_t message, flags;
    bool shown_after;
    Ops ops;
  };
  // The update-text and move flags pop and deactivate first and then reactivate, because the 0x7
  // mask makes the activation be decided again. Hot-off also pops but lies outside that mask, so
  // the tip stays off and the hot query returns before any relay.
  const Step steps[] = {
      {"first move over a: activate and relay", &a, kMouseMove, kRelayAllowed, true,
       {TipOp::kActivate, TipOp::kRelay}},
      {"move on a while showing", &a, kMouseMove, kRelayAllowed, true, {TipOp::kRelay}},
      {"a click is relayed", &a, kLButtonDown, kRelayAllowed, true, {TipOp::kRelay}},
      {"another message is not", &a, 0x000F, kRelayAllowed, true, {}},
      {"over b: pop, deactivate, activate", &b, kMouseMove, kRelayAllowed, true,
       {TipOp::kPop, TipOp::kDeactivate, TipOp::kActivate, TipOp::kRelay}},
      {"new text on b while showing: popped first, shows at the next show", &b, kMouseMove,
       kRelayAllowed | kRelayUpdateText, false,
       {TipOp::kPop, TipOp::kDeactivate, TipOp::kActivate, TipOp::kRelay}},
      {"move on b: the tip comes back", &b, kMouseMove, kRelayAllowed, true, {TipOp::kRelay}},
      {"a move flag while showing: popped, then relayed", &b, kMouseMove,
       kRelayAllowed | kRelayMove, true,
       {TipOp::kPop, TipOp::kDeactivate, TipOp::kActivate, TipOp::kRelay}},
      {"hot off: pop, stay off, stop before relaying", &b, kQueryHot,
       kRelayAllowed | kRelayHotOff, false, {TipOp::kPop, TipOp::kDeactivate}},
      {"hot on for a not allowed control: nothing to activate", &a, kQueryHot, kRelayHotOn,
       false, {}},
      {"b allowed again", &b, kMouseMove, kRelayAllowed, false,
       {TipOp::kActivate, TipOp::kRelay}},
  };
  for (const Step& s : steps) {
    // The ops are compared as an ordered sequence, so the order in which Relay pushes them matters
    // as much as which ones it pushes.
    EXPECT_EQ(relay.Relay(s.control, s.message, s.flags), s.ops) << s.what;
    if (s.shown_after) relay.Shown();
  }
  // Text and position updates while a tip shows without a pop (no flag asks for it).
  TipRelay r2;
  // Popped only clears the showing flag. The relay keeps its control and stays active, so a later
  // move on the same control relays without activating again.
  r2.Relay(&a, kMouseMove, kRelayAllowed);
  r2.Shown();
  EXPECT_TRUE(r2.showing());
  r2.Popped();
  EXPECT_FALSE(r2.showing());
  EXPECT_EQ(r2.control(), &a);
  EXPECT_TRUE(r2.active());
}

}  // namespace
}  // namespace tsl::controls
