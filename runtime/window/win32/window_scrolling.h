// Scroll bars of plain windows and MDI children (attribute bits 0x1 and 0x2): the client
// window that holds the controls is made as large as the controls reach and moved by the
// scroll position, so controls keep their client coordinates while the view moves. The
// frame's bars belong to its MDI client, which scrolls its children itself. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"

namespace tsl::window::win32 {

class Window;

// Whether `w` scrolls its client window (it has a bar and is not the frame).
bool ScrollsItsClient(const Window& w);
// Measures how far the controls reach and updates the bars; called once the controls
// exist, and again when controls move.
void SetUpScrollBars(Window& w);
// Where the client window goes in a view of `width` x `height` pixels: the whole view when
// the window does not scroll, else moved by the position and as large as the controls
// reach. Updates the bars' ranges and keeps the position within them.
RECT ScrolledClientRect(Window& w, int width, int height);
// Scrolls to (x, y) pixels of the content, kept within range. Either axis is left alone
// when the window has no bar for it.
void ScrollWindowTo(Window& w, int x, int y);
// WM_HSCROLL / WM_VSCROLL from the window's own bars; false when not handled.
bool HandleScrollMessage(Window& w, UINT msg, WPARAM wp);

}  // namespace tsl::window::win32
