// Standard actions carried out natively. Win32.
#include "runtime/window/win32/standard_actions_win32.h"

#include "runtime/window/standard_actions.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/window_engine.h"

#include <atomic>

namespace tsl::window::win32 {
namespace {

// Hooks the help and printer subsystems install; atomic, so one thread may swap a hook while
// another window's thread reads it.
std::atomic<HelpActionHandler> g_help{nullptr};
std::atomic<PrinterSetupHandler> g_printer_setup{nullptr};

// Only reached for clipboard actions: cut, copy, paste and clear map to their edit messages, and
// any other clipboard action becomes WM_UNDO.
UINT ClipboardMessage(StandardAction a) {
  switch (a) {
    case StandardAction::kCut: return WM_CUT;
    case StandardAction::kCopy: return WM_COPY;
    case StandardAction::kPaste: return WM_PASTE;
    case StandardAction::kClear: return WM_CLEAR;
    default: return WM_UNDO;
  }
}

// Any MDI action other than the two tilings and cascade arranges the minimised children's icons.
void ArrangeMdiChildren(StandardAction a) {
  HWND client = MdiClientWindow();
  if (!client) return;  // no frame open
  switch (a) {
    case StandardAction::kTileVertical: SendMessageA(client, WM_MDITILE, MDITILE_VERTICAL, 0); break;
    case StandardAction::kTileHorizontal: SendMessageA(client, WM_MDITILE, MDITILE_HORIZONTAL, 0); break;
    case StandardAction::kCascade: SendMessageA(client, WM_MDICASCADE, 0, 0); break;
    default: SendMessageA(client, WM_MDIICONARRANGE, 0, 0); break;
  }
}

}  // namespace

// Exchange returns the previous handler, so a caller can put it back later.
HelpActionHandler SetHelpActionHandler(HelpActionHandler handler) { return g_help.exchange(handler); }
PrinterSetupHandler SetPrinterSetupHandler(PrinterSetupHandler handler) {
  return g_printer_setup.exchange(handler);
}
bool HelpShown(const Window& window) { return window.help_shown; }

// Checked in order: MDI arrangement, clipboard, help, printer set-up, and whatever is left is
// taken as close. Every recognised action returns true even when nothing happens (no frame, no
// handler, no suitable focus); only the clipboard path can return false.
bool DoStandardAction(Window& window, std::int32_t number) {
  const StandardAction a = StandardActionOf(number);
  if (a == StandardAction::kNone) return false;
  if (IsMdiAction(a)) {
    ArrangeMdiChildren(a);
    return true;
  }
  if (IsClipboardAction(a)) {
    // Only the engine's own controls receive them; they answer for the action.
    HWND focus = GetFocus();
    // No focus, a stale focus handle or a focus that does not answer the field query still counts
    // as carried out; the result is then whether the control answered the clipboard message
    // nonzero.
    if (!focus || !IsWindow(focus) || !SendMessageA(focus, QueryFieldMessage(), 0, 0)) return true;
    return SendMessageA(focus, ClipboardMessage(a), 0, 0) != 0;
  }
  if (IsHelpAction(a)) {
    // The help-shown mark is set only when the handler reports success and is never cleared here.
    if (HelpActionHandler h = g_help.load(); h && h(window, number)) window.help_shown = true;
    return true;
  }
  if (a == StandardAction::kPrinterSetup) {
    if (PrinterSetupHandler h = g_printer_setup.load()) h(window);
    return true;
  }
  // Sent, not posted, so the window's procedure has handled WM_CLOSE before this returns.
  if (window.hwnd) SendMessageA(window.hwnd, WM_CLOSE, 0, 0);  // kClose
  return true;
}

}  // namespace tsl::window::win32
