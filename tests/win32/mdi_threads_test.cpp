// Proves the window model the engine is built on: an MDI frame on the main thread whose
// MDI children are created, pumped and closed by threads of their own. Win32; runs
// under Wine with a display.
#include "runtime/core/win32/windows_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr UINT kMsgCloseYourself = WM_APP + 1;
constexpr int kChildCount = 2;

HWND g_frame = nullptr;
HWND g_client = nullptr;
std::atomic<int> g_child_destroyed{0};

struct ChildThread {
  int index = 0;
  HANDLE thread = nullptr;
  DWORD thread_id = 0;
  HANDLE ready = nullptr;  // set once the child exists (or creation failed)
  HWND child = nullptr;
  std::atomic<int> activations{0};
  int exit_code = -1;
};

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) noexcept {
  switch (msg) {
    case WM_CREATE: {
      CLIENTCREATESTRUCT ccs{};
      ccs.idFirstChild = 0xA001;
      g_client = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                 WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xA000)),
                                 GetModuleHandleA(nullptr), &ccs);
      return g_client ? 0 : -1;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefFrameProcA(hwnd, g_client, msg, wparam, lparam);
}

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) noexcept {
  auto* self = reinterpret_cast<ChildThread*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
      auto* mcs = reinterpret_cast<MDICREATESTRUCTA*>(cs->lpCreateParams);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, mcs->lParam);
      break;
    }
    case WM_MDIACTIVATE:
      if (self && reinterpret_cast<HWND>(lparam) == hwnd) ++self->activations;
      break;
    case kMsgCloseYourself:
      SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      // The client unlinks the child (active child, window menu) on its own thread, but
      // USER32 lets only the owning thread destroy a window, so its DestroyWindow fails
      // and the child's own thread destroys it afterwards.
      SendMessageA(GetParent(hwnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      ++g_child_destroyed;
      PostQuitMessage(self ? self->index : 0);
      break;
  }
  return DefMDIChildProcA(hwnd, msg, wparam, lparam);
}

// The child's thread: creates its MDI child itself (so the window belongs to this
// thread), then runs its own message loop until the child is destroyed.
DWORD WINAPI ChildThreadMain(void* param) {
  auto* t = static_cast<ChildThread*>(param);
  std::string title = "Child " + std::to_string(t->index);
  t->child = CreateWindowExA(WS_EX_MDICHILD, "TslSpikeChild", title.c_str(),
                             WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                             20 * t->index, 20 * t->index, 300, 200, g_client, nullptr,
                             GetModuleHandleA(nullptr), reinterpret_cast<void*>(t));
  SetEvent(t->ready);
  if (!t->child) return 100;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!TranslateMDISysAccel(g_client, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return static_cast<DWORD>(msg.wParam);
}

// Pumps the main thread's messages for a while, or until done() holds.
template <typename Pred>
bool PumpUntil(Pred done, DWORD timeout_ms = 5000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeout_ms) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

TEST(MdiThreads, ChildrenOnOwnThreadsActivateAndClose) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA fc{};
  fc.lpfnWndProc = FrameProc;
  fc.hInstance = instance;
  fc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  fc.lpszClassName = "TslSpikeFrame";
  ASSERT_TRUE(RegisterClassA(&fc));
  WNDCLASSA cc{};
  cc.lpfnWndProc = ChildProc;
  cc.hInstance = instance;
  cc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  cc.lpszClassName = "TslSpikeChild";
  ASSERT_TRUE(RegisterClassA(&cc));

  g_frame = CreateWindowExA(0, "TslSpikeFrame", "MDI spike", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            0, 0, 700, 500, nullptr, nullptr, instance, nullptr);
  ASSERT_NE(g_frame, nullptr);
  ASSERT_NE(g_client, nullptr);

  ChildThread threads[kChildCount];
  for (int i = 0; i < kChildCount; ++i) {
    threads[i].index = i + 1;
    threads[i].ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    threads[i].thread =
        CreateThread(nullptr, 0, ChildThreadMain, &threads[i], 0, &threads[i].thread_id);
    ASSERT_NE(threads[i].thread, nullptr);
    // Creating an MDI child sends messages to the client, so the main thread must keep
    // pumping while the other thread creates its window.
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(threads[i].ready, 0) == 0; }));
    ASSERT_NE(threads[i].child, nullptr) << "CreateWindowEx(WS_EX_MDICHILD) failed on thread";
  }

  for (const ChildThread& t : threads) {
    EXPECT_EQ(GetWindowThreadProcessId(t.child, nullptr), t.thread_id)
        << "the child belongs to the thread that created it";
    EXPECT_EQ(GetParent(t.child), g_client);
  }
  EXPECT_NE(GetWindowThreadProcessId(g_client, nullptr),
            GetWindowThreadProcessId(threads[0].child, nullptr));

  // Activation through the client, from the main thread, in both directions.
  for (int round = 0; round < 2; ++round) {
    for (ChildThread& t : threads) {
      int before = t.activations;
      SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(t.child), 0);
      EXPECT_TRUE(PumpUntil([&] { return t.activations > before; }))
          << "child " << t.index << " saw no WM_MDIACTIVATE";
      HWND active = reinterpret_cast<HWND>(SendMessageA(g_client, WM_MDIGETACTIVE, 0, 0));
      EXPECT_EQ(active, t.child);
    }
  }

  // Each child closes itself on its own thread (WM_CLOSE -> DefMDIChildProc), which ends
  // that thread's loop; the main thread keeps pumping so the client can do its part.
  // The active child (the last activated) closes first: the client must move on to the
  // remaining child.
  for (int k = kChildCount - 1; k >= 0; --k) {
    ChildThread& t = threads[k];
    ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(g_client, WM_MDIGETACTIVE, 0, 0)), t.child);
    PostMessageA(t.child, kMsgCloseYourself, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(t.thread, 0) == 0; }))
        << "thread of child " << t.index << " did not end";
    DWORD code = 0;
    GetExitCodeThread(t.thread, &code);
    t.exit_code = static_cast<int>(code);
    EXPECT_EQ(t.exit_code, t.index);
    EXPECT_FALSE(IsWindow(t.child));
    CloseHandle(t.thread);
    CloseHandle(t.ready);
  }
  EXPECT_EQ(g_child_destroyed.load(), kChildCount);
  EXPECT_EQ(SendMessageA(g_client, WM_MDIGETACTIVE, 0, 0), 0);

  DestroyWindow(g_frame);
  EXPECT_TRUE(PumpUntil([] { return !IsWindow(g_frame); }));
}

}  // namespace
