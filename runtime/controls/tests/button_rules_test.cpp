// Button rules: the dialog codes, the default button and the look that follows the focus,
// auto-repeat timing on a fake clock, and the theme parts and states of visual styles.
#include "runtime/controls/button_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace tsl::controls {
namespace {

TEST(ButtonDialogCode, ByKindAndState) {
  struct Case {
    const char* name;
    DialogCodeInput in;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"button with the default look", {ButtonKind::kButton, false, true, false}, 0x2010},
      {"button without it", {ButtonKind::kButton, false, false, false}, 0x2020},
      {"hidden or disabled button", {ButtonKind::kButton, true, true, false}, 0x80},
      {"check box", {ButtonKind::kCheck, false, false, false}, 0x2000},
      {"read-only check box", {ButtonKind::kCheck, false, false, true}, 0x100},
      {"disabled read-only check box", {ButtonKind::kCheck, true, false, true}, 0x80},
      {"radio", {ButtonKind::kRadio, false, false, false}, 0x2040},
      {"radio of a read-only group", {ButtonKind::kRadio, false, false, true}, 0x100},
      {"hidden radio", {ButtonKind::kRadio, true, false, false}, 0x80},
  };
  for (const Case& c : cases) EXPECT_EQ(ButtonDialogCode(c.in), c.expected) << c.name;
}

using Look = DefaultButtons::LookChange;
std::vector<Look> L(std::initializer_list<Look> l) { return l; }

const DefaultEligibility kOk{};

// Two buttons, the second DEFAULT: tabbing to the first moves the border to it; tabbing
// on to an entry gives it back to the second.
TEST(DefaultButtons, LookFollowsTheFocusAndReturnsToTheDefault) {
  DefaultButtons d;
  EXPECT_TRUE(d.DeclareDefault(2, kOk));
  EXPECT_EQ(d.ShowInitialLook().looks, L({{2, true}}));

  // The focus reaches button 1: it takes the look (the dialog manager's BS_DEFPUSHBUTTON),
  // the default drops it.
  EXPECT_EQ(d.TakeLook(1, kOk, true).looks, L({{2, false}, {1, true}}));
  EXPECT_EQ(d.LookHolder(), 1);
  // The focus moves on to an entry: the default takes the border back.
  EXPECT_EQ(d.LoseFocus(1, {}).looks, L({{1, false}, {2, true}}));
  EXPECT_EQ(d.LookHolder(), 2);
  // The default losing the focus to an entry keeps its border.
  EXPECT_TRUE(d.LoseFocus(2, {}).looks.empty());
  EXPECT_EQ(d.LookHolder(), 2);
}

TEST(DefaultButtons, FocusLossToAButtonOrInAnMdiChildTakesNothingBack) {
  for (DefaultButtons::FocusLoss how : {DefaultButtons::FocusLoss{true, false},
                                        DefaultButtons::FocusLoss{false, true}}) {
    DefaultButtons d;
    d.DeclareDefault(2, kOk);
    d.ShowInitialLook();
    d.TakeLook(1, kOk, true);
    EXPECT_EQ(d.LoseFocus(1, how).looks, L({{1, false}}));
    EXPECT_EQ(d.LookHolder(), 0);
    EXPECT_EQ(d.DefaultButton(), 2);
  }
  // Without a default button the look simply goes.
  DefaultButtons d;
  d.TakeLook(1, kOk, true);
  EXPECT_EQ(d.LoseFocus(1, {}).looks, L({{1, false}}));
  // A button that does not hold the look changes nothing.
  EXPECT_TRUE(d.LoseFocus(3, {}).looks.empty());
}

TEST(DefaultButtons, DefaultProperty) {
  DefaultButtons d;
  d.DeclareDefault(2, kOk);
  d.ShowInitialLook();
  // Moving the default: the old one drops its look, DM_SETDEFID names the new one.
  DefaultButtons::Changes c = d.SetDefault(1, 0x4001, true, kOk);
  EXPECT_TRUE(c.set_def_id);
  EXPECT_EQ(c.def_id, 0x4001);
  EXPECT_EQ(c.looks, L({{2, false}, {1, true}}));
  EXPECT_EQ(d.DefaultButton(), 1);
  // Setting it again on the default, or clearing it on another button: nothing.
  EXPECT_FALSE(d.SetDefault(1, 0x4001, true, kOk).set_def_id);
  EXPECT_FALSE(d.SetDefault(2, 0x4002, false, kOk).set_def_id);
  // Clearing it on the default: DM_SETDEFID 0, no default, no look.
  c = d.SetDefault(1, 0x4001, false, kOk);
  EXPECT_TRUE(c.set_def_id);
  EXPECT_EQ(c.def_id, 0);
  EXPECT_EQ(c.looks, L({{1, false}}));
  EXPECT_EQ(d.DefaultButton(), 0);
  EXPECT_EQ(d.LookHolder(), 0);
}

TEST(DefaultButtons, IneligibleAndDisabledButtonsNeverTakeIt) {
  for (DefaultEligibility e : {DefaultEligibility{true, false, false},
                               DefaultEligibility{false, true, false},
                               DefaultEligibility{false, false, true}}) {
    DefaultButtons d;
    EXPECT_FALSE(d.DeclareDefault(5, e));
    EXPECT_FALSE(d.SetDefault(5, 0x4005, true, e).set_def_id);
    EXPECT_TRUE(d.TakeLook(5, e, true).looks.empty());
    EXPECT_EQ(d.DefaultButton(), 0);
    EXPECT_EQ(d.LookHolder(), 0);
  }
  DefaultButtons d;
  EXPECT_TRUE(d.TakeLook(5, kOk, false).looks.empty());
  // A destroyed default leaves the window without one.
  d.DeclareDefault(5, kOk);
  d.ShowInitialLook();
  d.Forget(5);
  EXPECT_EQ(d.DefaultButton(), 0);
  EXPECT_EQ(d.LookHolder(), 0);
}

// Delay 50 and repeat 10 (hundredths) held down for 1 s: presses at 0, 500, then every
// 100 ms; nothing after the release.
TEST(AutoRepeat, PressesOnAFakeClock) {
  AutoRepeat r(AutoRepeat::FromHundredths(50), AutoRepeat::FromHundredths(10));
  std::vector<int> presses;
  int now = 0;
  std::uint32_t period = 0;
  int due = -1;
  auto apply = [&](const AutoRepeat::Step& s) {
    if (s.press) presses.push_back(now);
    if (s.timer_ms) {
      period = s.timer_ms;
      due = now + static_cast<int>(period);
    }
    if (s.kill_timer) due = -1;
  };
  apply(r.OnPressed());
  for (now = 1; now <= 1050; ++now) {
    if (now == 1000) apply(r.OnReleased());
    if (due == now) {
      due = now + static_cast<int>(period);
      apply(r.OnTick(true));
    }
  }
  EXPECT_EQ(presses, (std::vector<int>{0, 500, 600, 700, 800, 900}));
  EXPECT_FALSE(r.Running());

  // Equal delay and repeat keep the timer as it runs; a tick while no longer pressed
  // (disabled, window closing) presses nothing.
  AutoRepeat same(200, 200);
  EXPECT_EQ(same.OnPressed().timer_ms, 200u);
  EXPECT_EQ(same.OnTick(true).timer_ms, 0u);
  EXPECT_FALSE(same.OnTick(false).press);
  EXPECT_TRUE(same.OnReleased().kill_timer);
  EXPECT_TRUE(same.OnTick(true).kill_timer);  // a late tick only stops the timer
  EXPECT_EQ(AutoRepeat::FromHundredths(-3), 0u);
}

TEST(ButtonThemeLook, ClassPartAndStateByKindAndState) {
  using K = ButtonKind;
  using C = ThemeClass;
  struct Case {
    const char* name;
    ButtonThemeInput in;
    ThemeLook expected;
  };
  // kind, transparent, toolbar or toolbox, hot, pressed, disabled, checked, default look
  const Case cases[] = {
      {"push button", {K::kButton}, {C::kButton, 1, 1}},
      {"hot", {K::kButton, false, false, true}, {C::kButton, 1, 2}},
      {"pressed over hot", {K::kButton, false, false, true, true}, {C::kButton, 1, 3}},
      {"disabled over all", {K::kButton, false, false, true, true, true}, {C::kButton, 1, 4}},
      {"default look", {K::kButton, false, false, false, false, false, false, true}, {C::kButton, 1, 5}},
      {"hot default", {K::kButton, false, false, true, false, false, false, true}, {C::kButton, 1, 2}},
      {"check", {K::kCheck}, {C::kButton, 3, 1}},
      {"check checked", {K::kCheck, false, false, false, false, false, true}, {C::kButton, 3, 5}},
      {"check hot checked", {K::kCheck, false, false, true, false, false, true}, {C::kButton, 3, 6}},
      {"check pressed checked", {K::kCheck, false, false, false, true, false, true}, {C::kButton, 3, 7}},
      {"check disabled checked", {K::kCheck, false, false, false, false, true, true}, {C::kButton, 3, 8}},
      {"check disabled", {K::kCheck, false, false, false, false, true}, {C::kButton, 3, 4}},
      {"radio", {K::kRadio}, {C::kButton, 2, 1}},
      {"radio checked", {K::kRadio, false, false, false, false, false, true}, {C::kButton, 2, 5}},
      {"transparent on a toolbar", {K::kButton, true, true}, {C::kToolbar, 1, 1}},
      {"toolbar checked", {K::kCheck, true, true, false, false, false, true}, {C::kToolbar, 1, 5}},
      {"toolbar hot checked", {K::kCheck, true, true, true, false, false, true}, {C::kToolbar, 1, 6}},
      {"toolbar pressed", {K::kButton, true, true, true, true}, {C::kToolbar, 1, 3}},
      {"opaque on a toolbar keeps BUTTON", {K::kButton, false, true}, {C::kButton, 1, 1}},
      {"transparent elsewhere keeps BUTTON", {K::kButton, true, false}, {C::kButton, 1, 1}},
  };
  for (const Case& c : cases) {
    const ThemeLook got = ButtonThemeLook(c.in);
    EXPECT_EQ(got.theme_class, c.expected.theme_class) << c.name;
    EXPECT_EQ(got.part, c.expected.part) << c.name;
    EXPECT_EQ(got.state, c.expected.state) << c.name;
  }
  EXPECT_EQ(GroupBoxThemeLook(true), (ThemeLook{C::kButton, 4, 1}));
  EXPECT_EQ(GroupBoxThemeLook(false), (ThemeLook{C::kButton, 4, 2}));
  EXPECT_STREQ(ThemeClassName(C::kToolbar), L"TOOLBAR");
}

}  // namespace
}  // namespace tsl::controls
