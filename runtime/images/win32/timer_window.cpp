// The animation timer of GIF images (Win32): a hidden pop-up window of the class
// "TslTimerWinClass" per image, whose timer 2202 ticks the image on its own thread.
#include <memory>

#include "runtime/images/gif_image.h"
#include "runtime/images/win32/platform_timer.h"

#include "runtime/core/win32/windows_api.h"

namespace tsl::images::win32 {
namespace {

constexpr char kTimerClass[] = "TslTimerWinClass";
constexpr UINT_PTR kTimerId = 2202;

LRESULT CALLBACK TimerProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) noexcept {
  if (msg == WM_TIMER && wparam == kTimerId) {
    if (auto* image = reinterpret_cast<GifImage*>(GetWindowLongPtrA(hwnd, 0))) image->OnTimer();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Registers the window class once per process, for the first image that animates; a
// concurrent first caller waits inside the static's initialisation, which is safe here:
// registering a class sends no window messages. Creating the windows needs no lock.
bool TimerClassRegistered() {
  static const bool registered = [] {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    if (GetClassInfoA(instance, kTimerClass, &wc)) return true;
    wc.lpfnWndProc = TimerProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.lpszClassName = kTimerClass;
    return RegisterClassA(&wc) != 0;
  }();
  return registered;
}

class WindowTimer final : public AnimationTimer {
 public:
  explicit WindowTimer(GifImage& image) : m_image(image) {}
  ~WindowTimer() override {
    Stop();
    if (m_window) DestroyWindow(m_window);
  }
  void Start(unsigned ms) override {
    if (!m_window && !Create()) return;
    SetTimer(m_window, kTimerId, ms ? ms : 1, nullptr);
  }
  void Stop() override {
    if (m_window) KillTimer(m_window, kTimerId);
  }

 private:
  bool Create() {
    if (!TimerClassRegistered()) return false;
    m_window = CreateWindowExA(0, kTimerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!m_window) return false;
    SetWindowLongPtrA(m_window, 0, reinterpret_cast<LONG_PTR>(&m_image));
    return true;
  }
  GifImage& m_image;
  HWND m_window = nullptr;
};

}  // namespace

std::unique_ptr<AnimationTimer> MakeWindowTimer(GifImage& image) { return std::make_unique<WindowTimer>(image); }

}  // namespace tsl::images::win32
