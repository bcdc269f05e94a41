// winshow: shows window descriptions through the window engine, for people and for
// whole-program tests. --frame opens the program's application frame on the main thread;
// --mdi MODULE LABEL opens an MDI child under it, --window MODULE LABEL a window, each on
// a runtime thread of its own. Pumps until the frame (or, without one, every window)
// has closed. Exit codes: 0 done, 1 a window did not open, 2 usage. Win32.
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/type_codes.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/window_engine.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tsl::window::win32;

char g_variables[64][512];

std::vector<void*> Uses() {
  std::vector<void*> uses;
  for (auto& v : g_variables) uses.push_back(v);
  return uses;
}

struct Request {
  bool mdi;
  std::string module, label;
};

int Usage() {
  std::fprintf(stderr,
               "usage: winshow [--frame] [--mdi MODULE LABEL]... [--window MODULE LABEL]...\n"
               "  --frame   the application frame of Glyphshow$Glyphshow001 (implied by --mdi)\n"
               "  --mdi     an MDI child under the frame, on a thread of its own\n"
               "  --window  a window, on a thread of its own\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool frame_wanted = false;
  std::vector<Request> requests;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frame") == 0) {
      frame_wanted = true;
    } else if ((std::strcmp(argv[i], "--mdi") == 0 || std::strcmp(argv[i], "--window") == 0) &&
               i + 2 < argc) {
      requests.push_back({argv[i][2] == 'm', argv[i + 1], argv[i + 2]});
      if (requests.back().mdi) frame_wanted = true;
      i += 2;
    } else {
      return Usage();
    }
  }
  if (!frame_wanted && requests.empty()) return Usage();

  testing::StartGuiRuntime();
  tsl::controls::win32::StartControls();

  std::unique_ptr<Window> frame;
  if (frame_wanted) {
    frame = DeclareApplication("Glyphshow$Glyphshow001", "P1$APPFRAME");
    OpenWindow(frame.get());
    if (!frame->hwnd) {
      std::fprintf(stderr, "the frame did not open\n");
      return 1;
    }
    FirstDisplay(frame.get());
  }

  std::vector<std::unique_ptr<testing::GuiThread>> threads;
  std::vector<std::unique_ptr<Window>> windows(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const Request& r = requests[i];
    threads.push_back(std::make_unique<testing::GuiThread>());
    std::unique_ptr<Window>& w = windows[i];
    threads.back()->Run([&] {
      w = r.mdi ? DeclareMdiWindow(r.module, r.label, Uses())
                : DeclareWindow(r.module, r.label, Uses());
      OpenWindow(w.get());
      if (w->hwnd) {
        // A program's STRING variables start as blanks; these stand-ins start as zero
        // bytes, which an entry would show as a full field that takes no typing.
        for (const auto& c : w->Controls())
          if (c->binding.address &&
              c->binding.descriptor.type == static_cast<std::uint8_t>(tsl::core::TypeCode::kString))
            std::memset(c->binding.address, ' ', c->binding.descriptor.size);
        Display();
      }
      FirstDisplay(w.get());
    });
    if (!w || !w->hwnd) {
      std::fprintf(stderr, "%s %s did not open\n", r.module.c_str(), r.label.c_str());
      for (const std::string& report : testing::TakeReports())
        std::fprintf(stderr, "  %s\n", report.c_str());
      return 1;
    }
  }

  auto all_closed = [&] {
    if (frame) return frame->hwnd == nullptr;
    for (const auto& w : windows)
      if (w->hwnd) return false;
    return true;
  };
  while (!testing::PumpUntil(all_closed, 60000)) {
  }
  // The threads end with the process; their windows went with the frame or closed.
  std::fflush(stdout);
  ExitProcess(0);
}
