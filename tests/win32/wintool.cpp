// Test helper for scripts that drive the program under Wine: waits for a top-level
// window by caption, or asks it to close.
//   wintool wait "Caption" [timeout_ms]   exit 0 when found, 1 on time-out
//   wintool close "Caption"               posts WM_CLOSE; exit 1 if no such window
#include "runtime/core/win32/windows_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wintool wait|close CAPTION [timeout_ms]\n");
    return 2;
  }
  const char* caption = argv[2];
  if (std::strcmp(argv[1], "wait") == 0) {
    DWORD timeout = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 20000;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout) {
      HWND w = FindWindowA(nullptr, caption);
      if (w && IsWindowVisible(w)) return 0;
      Sleep(50);
    }
    return 1;
  }
  if (std::strcmp(argv[1], "close") == 0) {
    HWND w = FindWindowA(nullptr, caption);
    if (!w) return 1;
    return PostMessageA(w, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  return 2;
}
