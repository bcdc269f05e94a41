// Tests of the standard action table, both command routings and the button rule.
#include "runtime/window/menu_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tsl::window {
namespace {

TEST(CommandIds, FieldEquatesOfTheFramesItems) {
  // Command ids are 0x4000 + feq, so negative field equates fall below it (-3 gives 0x3FFD, 12
  // gives 0x400C). FeqOfCommand reverses this.
  EXPECT_EQ(CommandIdOf(kFeqExit), 0x3FFDu);
  EXPECT_EQ(CommandIdOf(kFeqCut), 0x3FFBu);
  EXPECT_EQ(CommandIdOf(kFeqCopy), 0x3FFAu);
  EXPECT_EQ(CommandIdOf(kFeqPaste), 0x3FF9u);
  EXPECT_EQ(CommandIdOf(12), 0x400Cu);
  EXPECT_EQ(FeqOfCommand(0x3FFD), -3);
  EXPECT_EQ(FeqOfCommand(0x400C), 12);
}

// Records what an action sends.
class ActionRecorder : public StandardActionPort {
 public:
  // Answers given to the action code: whether a frame client exists, whether focus is one of the
  // engine's controls, and whether help opens.
  bool mdi = true, engine_focus = true, help_opens = false;
  std::vector<std::string> calls;
  bool HasMdiClient() override { return mdi; }
  void SendToMdiClient(std::uint32_t m, std::uint32_t wp) override {
    calls.push_back("mdi " + std::to_string(m) + " " + std::to_string(wp));
  }
  bool FocusIsEngineControl() override { return engine_focus; }
  void SendToFocus(std::uint32_t m) override { calls.push_back("focus " + std::to_string(m)); }
  void SendClose(void*) override { calls.push_back("close"); }
  bool PrinterSetup(void*) override {
    calls.push_back("printer");
    return true;
  }
  bool ShowHelp(void*, ActionKind) override {
    calls.push_back("help");
    return help_opens;
  }
  void SetHelpShown(void*) override { calls.push_back("help-shown"); }
};

// Each row sets the two answers, runs one action number and compares the result and the messages
// sent. Numbers outside the handled set return false and send nothing.
TEST(StandardActions, EveryNumber) {
  struct Row {
    std::int32_t number;
    bool mdi, engine_focus;
    bool result;
    std::vector<std::string> calls;
  };
  // Frame-client actions send only when HasMdiClient is true, yet still count as carried out.
  // Actions 10 to 14 go to the focus only if it is an engine control.
  const Row rows[] = {
      {2, true, true, true, {"mdi 550 0"}},
      {18, true, true, true, {"mdi 550 0"}},
      {17, true, true, true, {"mdi 550 1"}},
      {3, true, true, true, {"mdi 551 0"}},
      {4, true, true, true, {"mdi 552 0"}},
      {2, false, true, true, {}},  // no frame: nothing, still carried out
      {10, true, true, true, {"focus 768"}},
      {11, true, true, true, {"focus 769"}},
      {12, true, true, true, {"focus 770"}},
      {13, true, true, true, {"focus 771"}},
      {14, true, true, true, {"focus 772"}},
      {11, true, false, true, {}},  // a foreign focus window is left alone
      {15, true, true, true, {"close"}},
      {16, true, true, true, {"printer"}},
      {5, true, true, true, {"help"}},  // no help file: no mark
      {8, true, true, true, {"help"}},
      {0, true, true, false, {}},
      {1, true, true, false, {}},
      {9, true, true, false, {}},
      {19, true, true, false, {}},
      {-1, true, true, false, {}},
      {1000, true, true, false, {}},
  };
  for (const Row& r : rows) {
    ActionRecorder port;
    port.mdi = r.mdi;
    port.engine_focus = r.engine_focus;
    // The target is null here. The recorder ignores it except when it is passed on.
    EXPECT_EQ(RunStandardAction(port, nullptr, r.number), r.result) << r.number;
    EXPECT_EQ(port.calls, r.calls) << r.number;
  }
}

// The help-shown mark follows only when ShowHelp reports that help opened.
TEST(StandardActions, HelpThatOpensSetsTheMark) {
  ActionRecorder port;
  port.help_opens = true;
  EXPECT_TRUE(RunStandardAction(port, nullptr, 7));
  EXPECT_EQ(port.calls, (std::vector<std::string>{"help", "help-shown"}));
}

// Records routing steps. Windows are named by small integers cast to pointers.
void* W(std::uintptr_t n) { return reinterpret_cast<void*>(n); }
void* const kFrame = W(1);
void* const kChild = W(2);
void* const kOther = W(3);

// Turns the fake window pointers into labels for the call log. An unknown non-null pointer prints
// "?".
std::string Name(void* w) {
  if (w == kFrame) return "frame";
  if (w == kChild) return "child";
  if (w == kOther) return "other";
  return w ? "?" : "none";
}

// A scripted CommandPort. Controls are keyed by command id, and FindControl returns null on a
// miss. StandardAction and QueryPopupOwner return the configured answers. The popup query is
// logged only when it answers true.
class RouteRecorder : public CommandPort {
 public:
  std::map<std::uint32_t, CommandControl> controls;
  bool popup_owner = false;
  bool action_answer = true;
  void* active = nullptr;
  std::vector<std::string> calls;

  const CommandControl* FindControl(std::uint32_t id) override {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : &it->second;
  }
  bool QueryPopupOwner(std::uint32_t) override {
    if (popup_owner) calls.push_back("popup-owner");
    return popup_owner;
  }
  void DefaultProcessing() override { calls.push_back("default"); }
  bool StandardAction(void* target, std::int32_t n) override {
    calls.push_back("std " + std::to_string(n) + " " + Name(target));
    return action_answer;
  }
  void Forward(void* target) override { calls.push_back("forward " + Name(target)); }
  void ToggleCheck(const CommandControl&) override { calls.push_back("toggle"); }
  void PostAccepted(void* to, std::int32_t feq) override {
    calls.push_back("accepted " + std::to_string(feq) + " " + Name(to));
  }
  void QueryControl(const CommandControl&) override { calls.push_back("query-control"); }
  void PostClose() override { calls.push_back("post-close"); }
  void* ActiveWindow() override { return active; }
};

// A menu item. frame_own marks items of the frame's own bar, and a null owner means the item names
// no window.
CommandControl Item(std::int32_t feq, std::int32_t std_action, bool frame_own, void* owner) {
  CommandControl c;
  c.feq = feq;
  c.is_item = true;
  c.std_action = std_action;
  c.frame_own = frame_own;
  c.owner = owner;
  return c;
}

// A button. Unlike Item, it has no frame_own setting.
CommandControl Button(std::int32_t feq, std::int32_t std_action, void* owner) {
  CommandControl c;
  c.feq = feq;
  c.is_button = true;
  c.std_action = std_action;
  c.owner = owner;
  return c;
}

// One routing case: the controls to register, the command id, whether it came from a control, the
// port's answers and the expected call log.
struct RouteRow {
  const char* what;
  std::vector<CommandControl> controls;
  std::uint32_t id;
  bool from_control;
  bool popup_owner;
  bool action_answer;
  void* active;
  std::vector<std::string> calls;
};

// For frame commands, a found item with an action runs it for its owner. If the frame's action
// answers false, default processing follows. Items without an action are forwarded to a child
// owner, or, with no owner, to the active window. Failing both, the frame toggles and posts
// Accepted. Buttons from a control only get query-control. Without a control, ids 0x8001 to 0x9FFF
// not from a control ask the popup owner, and everything else gets default processing.
TEST(FrameRouting, EveryStep) {
  const RouteRow rows[] = {
      {"File > Exit: action 15 for the frame", {Item(-3, 15, true, kFrame)}, 0x3FFD, false,
       false, true, nullptr, {"std 15 frame"}},
      {"frame item with no standard action number: default, no event",
       {Item(-3, 9, true, kFrame)}, 0x3FFD, false, false, false, nullptr,
       {"std 9 frame", "default"}},
      {"frame item without a number: toggle and Accepted to the frame",
       {Item(-3, 0, true, kFrame)}, 0x3FFD, false, false, true, nullptr,
       {"toggle", "accepted -3 frame"}},
      {"merged child item: forwarded to its owner", {Item(5, 0, false, kChild)}, 0x4005,
       false, false, true, kOther, {"forward child"}},
      {"merged item with action: runs for its owner", {Item(5, 15, false, kChild)}, 0x4005,
       false, false, true, kOther, {"std 15 child"}},
      {"item without owner: the active window", {Item(5, 0, false, nullptr)}, 0x4005, false,
       false, true, kOther, {"forward other"}},
      {"item without owner and no active window: the frame", {Item(5, 0, false, nullptr)},
       0x4005, false, false, true, nullptr, {"toggle", "accepted 5 frame"}},
      {"button with action: no action through the frame's routing",
       {Button(-9, 15, kFrame)}, 0x3FF7, true, false, true, nullptr, {"query-control"}},
      {"frame button: its own window", {Button(-9, 0, kFrame)}, 0x3FF7, true, false, true,
       nullptr, {"query-control"}},
      {"no control, popup range, popup owner", {}, 0x8001, false, true, true, nullptr,
       {"popup-owner"}},
      {"no control, popup range, no popup owner", {}, 0x9FFF, false, false, true, nullptr,
       {"default"}},
      {"no control, popup range, from a control", {}, 0x8100, true, true, true, nullptr,
       {"default"}},
      {"no control, past the popup range", {}, 0xA001, false, true, true, nullptr,
       {"default"}},
      {"no control, below the popup range", {}, 0x8000, false, true, true, nullptr,
       {"default"}},
  };
  for (const RouteRow& r : rows) {
    RouteRecorder port;
    // Controls are keyed by CommandIdOf(feq), so a row's id must equal the id its feq maps to.
    for (const CommandControl& c : r.controls) port.controls[CommandIdOf(c.feq)] = c;
    port.popup_owner = r.popup_owner;
    port.action_answer = r.action_answer;
    port.active = r.active;
    RouteFrameCommand(port, kFrame, r.id, r.from_control);
    EXPECT_EQ(port.calls, r.calls) << r.what;
  }
}

// Window routing treats id 2 from a control as Cancel and posts a close. An item action that
// answers false falls through to toggle and Accepted to the item's owner, unlike frame routing,
// which falls to default. A frame-owned item reached here still sends Accepted to the frame.
TEST(WindowRouting, EveryStep) {
  const RouteRow rows[] = {
      {"Cancel closes by a posted message", {}, 2, true, false, true, nullptr,
       {"post-close"}},
      {"no control, popup owner", {}, 0x8002, false, true, true, nullptr, {"popup-owner"}},
      {"no control, nothing", {}, 0x4100, false, true, true, nullptr, {"default"}},
      {"item with action carried out", {Item(4, 15, false, kChild)}, 0x4004, false, false,
       true, nullptr, {"std 15 child"}},
      {"item with number 1, 9 or 19: toggle and Accepted",
       {Item(4, 19, false, kChild)}, 0x4004, false, false, false, nullptr,
       {"std 19 child", "toggle", "accepted 4 child"}},
      {"item without a number", {Item(4, 0, false, kChild)}, 0x4004, false, false, true,
       nullptr, {"toggle", "accepted 4 child"}},
      {"an item of the frame's own bar reached here: Accepted to the frame",
       {Item(-3, 0, true, kFrame)}, 0x3FFD, false, false, true, nullptr,
       {"toggle", "accepted -3 frame"}},
      {"another control", {Button(7, 0, kChild)}, 0x4007, true, false, true, nullptr,
       {"query-control"}},
  };
  for (const RouteRow& r : rows) {
    RouteRecorder port;
    for (const CommandControl& c : r.controls) port.controls[CommandIdOf(c.feq)] = c;
    port.popup_owner = r.popup_owner;
    port.action_answer = r.action_answer;
    RouteWindowCommand(port, kChild, kFrame, r.id, r.from_control);
    EXPECT_EQ(port.calls, r.calls) << r.what;
  }
}

// A button with an action runs it for the window, and no Accepted follows whether it answers true
// or false. Without an action, Accepted is posted with no toggle.
TEST(ButtonPress, ActionWhateverItAnswersElseAccepted) {
  for (bool answer : {true, false}) {
    RouteRecorder port;
    port.action_answer = answer;
    PressButton(port, kChild, Button(7, 9, kChild));
    EXPECT_EQ(port.calls, (std::vector<std::string>{"std 9 child"}));
  }
  RouteRecorder port;
  PressButton(port, kChild, Button(7, 0, kChild));
  EXPECT_EQ(port.calls, (std::vector<std::string>{"accepted 7 child"}));
}

}  // namespace
}  // namespace tsl::window
