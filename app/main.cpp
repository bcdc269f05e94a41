// Glyphshow entry point (Win32): the runtime's start-up for the program module, the
// program main on the main thread, and the runtime's exit path. The program main opens the
// application frame from its window description and runs its messages until it closes.
#include <cstdint>
#include <memory>

#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/module_table.h"
#include "runtime/core/win32/program_exit.h"
#include "runtime/core/win32/windows_api.h"
#include "runtime/format/startup.h"
#include "runtime/window/win32/window_engine.h"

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
// procedure runs. Then the window engine and its control kinds.
const tsl::core::InitRecord kProgramInitTable[] = {tsl::format::kFormatStartRecord,
                                                   tsl::controls::win32::kControlsStartRecord};

ModuleDescriptor g_program_module = {
    .next_module = nullptr,
    .init_table_begin = kProgramInitTable,
    .init_table_end = kProgramInitTable + 2,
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

// Until the event loop takes over, the frame's messages run here; a close request on the
// frame closes it, which ends the loop.
void ProgramMain() {
  using namespace tsl::window::win32;
  std::unique_ptr<Window> frame = DeclareApplication("Glyphshow$Glyphshow001", "P1$APPFRAME");
  OpenWindow(frame.get());
  if (!frame->hwnd) return;
  FirstDisplay(frame.get());
  MSG msg;
  while (frame->hwnd && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!TranslateMDISysAccel(MdiClientWindow(), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  DisposeWindow(std::move(frame));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  tsl::core::win32::RunProgram(&g_program_module, ProgramMain);
}
