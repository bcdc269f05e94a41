// What the engine's own files share beyond window_engine.h. Win32.
#pragma once

#include "runtime/window/win32/window_engine.h"

#include <atomic>

namespace tsl::window::win32 {

// Process-wide references; read by several threads without a lock.
struct ProcessWindows {
  std::atomic<Window*> frame{nullptr};
  std::atomic<HWND> frame_hwnd{nullptr};
  std::atomic<HWND> mdi_client{nullptr};
  std::atomic<DWORD> frame_thread{0};
};
ProcessWindows& Process();

// The close lock: one window is closed at a time; the wait lets sent messages through.
void TakeCloseLock();
void GiveCloseLock();

ToolbarBuilder CurrentToolbarBuilder();
void SubclassMdiClient(HWND client);
void UnregisterWindowClass(Window& w);
// Places the client window (or MDI client) and the status bar in a client area of w x h.
void LayOutWindow(Window& w, int width, int height);
// Destroys whatever native state an open left behind and unlinks the window.
void DiscardNative(Window& w);
void LinkIntoThread(Window& w);

// The window messages of window_messages.cpp. Each returns true with *result set when it
// handled the message.
// Fills hwnd's client area with w's own background colour; false when w has none.
bool EraseWithBackground(Window* w, HWND hwnd, HDC dc);
// WM_CTLCOLOR* from a control on w's client: w's background behind static and button texts.
bool ColourForControl(Window* w, UINT msg, WPARAM wp, LRESULT* result);
// Background, scroll bars, palette and the quit notification of an engine window.
bool HandleWindowFeatureMessage(Window* w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                LRESULT* result);
// Gives the keyboard focus to w's first focusable control, if it can take it now.
void FocusFirstControl(Window& w);

}  // namespace tsl::window::win32
