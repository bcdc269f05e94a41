// A small Win32 program with known windows, driven from outside by the whole-program
// tests of wintool and of xdotool input (tests/scripts/). Win32 GUI program.
//
//   "Wintool Fixture" (class TslFixtureMain, property TslFixtureProp = 0x1234)
//     Button  id 101 "Press me"       each click sets the status to "clicked N"
//     Edit    id 102                  typed text
//     Static  id 103 "status: ready"  the status line
//     TslFixturePanel id 104
//       Static id 105 "nested"
//   WM_APP+1 (wp, lp) sets the status to "app WP LP".
//   --hung adds the hidden top-level window "Fixture Hung" on a thread that never
//   pumps, made once the main window is shown.
// Exits with 0 once the main window is destroyed.
#include "runtime/core/win32/windows_api.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kIdButton = 101;
constexpr int kIdEdit = 102;
constexpr int kIdStatus = 103;
constexpr int kIdPanel = 104;
constexpr int kIdNested = 105;
constexpr UINT kMsgSetStatus = WM_APP + 1;
constexpr char kMainClass[] = "TslFixtureMain";
constexpr char kPanelClass[] = "TslFixturePanel";

int g_clicks = 0;

HWND Child(const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h,
           HWND parent) {
  return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleA(nullptr), nullptr);
}

void SetStatus(HWND main, const char* text) {
  SetWindowTextA(GetDlgItem(main, kIdStatus), text);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  switch (msg) {
    case WM_CREATE: {
      Child("BUTTON", "Press me", BS_PUSHBUTTON | WS_TABSTOP, kIdButton, 10, 10, 100, 28, hwnd);
      Child("EDIT", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, kIdEdit, 10, 50, 220, 24, hwnd);
      Child("STATIC", "status: ready", SS_LEFT, kIdStatus, 10, 90, 300, 20, hwnd);
      HWND panel = Child(kPanelClass, "", WS_BORDER, kIdPanel, 10, 120, 300, 80, hwnd);
      Child("STATIC", "nested", SS_LEFT, kIdNested, 10, 10, 200, 20, panel);
      SetPropA(hwnd, "TslFixtureProp", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x1234)));
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == kIdButton && HIWORD(wp) == BN_CLICKED) {
        char text[32];
        std::snprintf(text, sizeof(text), "clicked %d", ++g_clicks);
        SetStatus(hwnd, text);
      }
      return 0;
    case kMsgSetStatus: {
      char text[64];
      std::snprintf(text, sizeof(text), "app %ld %ld", static_cast<long>(wp),
                    static_cast<long>(lp));
      SetStatus(hwnd, text);
      return 0;
    }
    case WM_DESTROY:
      RemovePropA(hwnd, "TslFixtureProp");
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// A window whose thread stops answering messages once it exists.
DWORD WINAPI HungThread(void* ready) {
  CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "Fixture Hung", WS_POPUP | WS_BORDER, 600, 400,
                  200, 60, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetEvent(static_cast<HANDLE>(ready));
  Sleep(INFINITE);
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdline, int) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kMainClass;
  WNDCLASSA panel = wc;
  panel.lpfnWndProc = DefWindowProcA;
  panel.lpszClassName = kPanelClass;
  if (!RegisterClassA(&wc) || !RegisterClassA(&panel)) return 3;

  HWND main = CreateWindowExA(0, kMainClass, "Wintool Fixture", WS_OVERLAPPEDWINDOW, 40, 40,
                              420, 280, nullptr, nullptr, instance, nullptr);
  if (!main) return 3;
  ShowWindow(main, SW_SHOW);
  UpdateWindow(main);
  if (cmdline && std::strstr(cmdline, "--hung")) {
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, HungThread, ready, 0, nullptr);
    if (!t) return 3;
    WaitForSingleObject(ready, 10000);
    CloseHandle(t);
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(main, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}
