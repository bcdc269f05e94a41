// Glyphshow entry point (Win32): the runtime's start-up for the program module, the
// program main on the main thread, and the runtime's exit path. The program main shows
// the placeholder frame window until the window procedures take over.
#include <cstdint>

#include "runtime/core/module_table.h"
#include "runtime/core/win32/program_exit.h"
#include "runtime/core/win32/windows_api.h"
#include "runtime/format/startup.h"

namespace {

using tsl::core::ModuleDescriptor;
using tsl::core::TlsHeader;

extern ModuleDescriptor g_program_module;

// The program module's per-thread globals; each thread reaches its own copy through
// ThreadLocalAddress.
struct ProgramThreadData {
  TlsHeader header;
  std::uint8_t request;
  std::uint8_t response;
  std::int32_t vcr_request;
};
ProgramThreadData g_thread_data = {{tsl::core::kUnregisteredSlot, &g_program_module}, 0, 0, 0};

// The program module's initialisation table. The formatting layer starts first: the
// locale settings reach the core and the random generator is seeded before any program
// procedure runs.
const tsl::core::InitRecord kProgramInitTable[] = {tsl::format::kFormatStartRecord};

ModuleDescriptor g_program_module = {
    .next_module = nullptr,
    .init_table_begin = kProgramInitTable,
    .init_table_end = kProgramInitTable + 1,
    .instance = nullptr,
    .tls_begin = &g_thread_data.header,
    .tls_init_end = &g_thread_data + 1,
    .tls_zero_begin = &g_thread_data + 1,
    .tls_end = &g_thread_data + 1,
    .is_program = 1,
    .attach_flags = 0,
    .has_thread_data = 0,
    .build_kind = 0,
    .version = 10000,
    .build = 12567,
    .rtl_number = 900,
    .rtl_signature = tsl::core::kRtlSignature,
};

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) noexcept {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void ProgramMain() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = "GlyphshowFrame";
  if (!RegisterClassA(&wc)) return;
  HWND frame = CreateWindowExA(0, wc.lpszClassName, "Clear Type Font Example",
                               WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600,
                               nullptr, nullptr, instance, nullptr);
  if (!frame) return;
  ShowWindow(frame, SW_SHOWDEFAULT);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  tsl::core::win32::RunProgram(&g_program_module, ProgramMain);
}
