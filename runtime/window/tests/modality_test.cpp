// Tests of the counted disables between a thread's windows and the frame.
#include "runtime/window/modality.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsl::window {
namespace {

// Records native calls so that a test sees each enable and disable as it happens.
class Recorder : public ModalityPort {
 public:
  std::vector<std::string> calls;
  std::string NameOf(const ModalWindow& w) const {
    for (const auto& [p, n] : names)
      if (p == &w) return n;
    return "?";
  }
  void SetNativeEnabled(ModalWindow& w, bool enabled) override {
    calls.push_back((enabled ? "enable " : "disable ") + NameOf(w));
  }
  void ShowFirst(ModalWindow& w) override { calls.push_back("show " + NameOf(w)); }
  std::vector<std::pair<const ModalWindow*, std::string>> names;
};

struct Fixture : ::testing::Test {
  Recorder port;
  ModalWindow frame;
  void SetUp() override {
    frame.frame = true;
    port.names.push_back({&frame, "frame"});
  }
  void Name(ModalWindow& w, const char* n) { port.names.push_back({&w, n}); }
};

using Modality = Fixture;

TEST_F(Modality, ThreeWindowsOnOneThreadClosedTopmostFirst) {
  ModalWindow a, b, c;
  Name(a, "a"), Name(b, "b"), Name(c, "c");
  b.previous = &a;
  c.previous = &b;
  for (ModalWindow* w : {&a, &b, &c}) FirstDisplay(*w, &frame, false, port);
  EXPECT_EQ(port.calls, (std::vector<std::string>{"show a", "show b", "disable a", "show c",
                                                  "disable b"}));
  port.calls.clear();
  for (ModalWindow* w : {&c, &b, &a}) ReleaseModality(*w, &frame, port);
  EXPECT_EQ(port.calls, (std::vector<std::string>{"enable b", "enable a"}));
  for (ModalWindow* w : {&a, &b, &c, &frame}) EXPECT_EQ(w->disable_count, 0);
}

TEST_F(Modality, WindowOverAnMdiChildDisablesTheFrameOnce) {
  ModalWindow child, w1, w2;
  Name(child, "child"), Name(w1, "w1"), Name(w2, "w2");
  child.mdi_child = true;
  w1.previous = &child;
  w2.previous = &w1;
  FirstDisplay(child, &frame, false, port);
  FirstDisplay(w1, &frame, false, port);
  FirstDisplay(w2, &frame, false, port);
  // Both windows lie over the MDI child, so each holds one disable of the frame; the
  // native frame is disabled once.
  EXPECT_EQ(port.calls, (std::vector<std::string>{"show child", "show w1", "disable frame",
                                                  "disable child", "show w2", "disable w1"}));
  EXPECT_EQ(frame.disable_count, 2);
  port.calls.clear();
  ReleaseModality(w2, &frame, port);
  ReleaseModality(w1, &frame, port);
  EXPECT_EQ(port.calls, (std::vector<std::string>{"enable w1", "enable child", "enable frame"}));
  EXPECT_EQ(frame.disable_count, 0);
  EXPECT_EQ(child.disable_count, 0);
}

TEST_F(Modality, OpenAndCloseUnshownTouchesNothing) {
  ModalWindow a, b;
  Name(a, "a"), Name(b, "b");
  b.previous = &a;
  FirstDisplay(a, &frame, false, port);
  port.calls.clear();
  // b closes before its first display: it disabled nothing, so it enables nothing.
  ReleaseModality(b, &frame, port);
  EXPECT_TRUE(port.calls.empty());
  EXPECT_EQ(a.disable_count, 0);
  // A thread that is ending shows nothing either.
  FirstDisplay(b, &frame, true, port);
  EXPECT_FALSE(b.shown);
  EXPECT_TRUE(port.calls.empty());
}

TEST_F(Modality, MdiChildrenAreNotModalAndCountsNeverGoNegative) {
  ModalWindow c1, c2;
  Name(c1, "c1"), Name(c2, "c2");
  c1.mdi_child = c2.mdi_child = true;
  FirstDisplay(c1, &frame, false, port);
  FirstDisplay(c2, &frame, false, port);
  FirstDisplay(c2, &frame, false, port);  // a second display does nothing
  EXPECT_EQ(port.calls, (std::vector<std::string>{"show c1", "show c2"}));
  EXPECT_EQ(frame.disable_count, 0);
  EnableWindow(frame, port);
  EXPECT_EQ(frame.disable_count, 0);
  EXPECT_EQ(port.calls.size(), 2u);
  // Releasing twice enables once.
  ModalWindow w;
  Name(w, "w");
  w.previous = &c1;
  FirstDisplay(w, &frame, false, port);
  ReleaseModality(w, &frame, port);
  ReleaseModality(w, &frame, port);
  EXPECT_EQ(c1.disable_count, 0);
  EXPECT_EQ(frame.disable_count, 0);
}

}  // namespace
}  // namespace tsl::window
