// Which windows a window disables while it is shown. Portable.
#include "runtime/window/modality.h"

namespace tsl::window {

// Counted, so nested windows can disable the same window. Only the first disable reaches the
// native window.
void DisableWindow(ModalWindow& w, ModalityPort& port) {
  if (w.disable_count++ == 0) port.SetNativeEnabled(w, false);
}

void EnableWindow(ModalWindow& w, ModalityPort& port) {
  // Extra enables at zero are ignored; the native window is enabled again only when the last
  // disabler releases it.
  if (w.disable_count == 0) return;
  if (--w.disable_count == 0) port.SetNativeEnabled(w, true);
}

// Runs once per window. The frame is disabled only for a non-MDI window whose chain of previous
// windows holds an MDI child or the frame, while the immediate previous window is always disabled.
// The two flags record what was done, so that ReleaseModality undoes exactly that.
void FirstDisplay(ModalWindow& w, ModalWindow* frame, bool thread_ending, ModalityPort& port) {
  if (w.shown || thread_ending) return;
  w.shown = true;
  port.ShowFirst(w);
  if (!w.mdi_child && frame && frame != &w) {
    for (ModalWindow* p = w.previous; p; p = p->previous) {
      if (p->mdi_child || p->frame) {
        w.frame_disabled = true;
        DisableWindow(*frame, port);
        break;
      }
    }
  }
  if (w.previous) {
    w.previous_disabled = true;
    DisableWindow(*w.previous, port);
  }
}

void ReleaseModality(ModalWindow& w, ModalWindow* frame, ModalityPort& port) {
  if (w.previous_disabled && w.previous) EnableWindow(*w.previous, port);
  if (w.frame_disabled && frame) EnableWindow(*frame, port);
  // The flags are cleared so that a second release enables nothing.
  w.previous_disabled = false;
  w.frame_disabled = false;
}

}  // namespace tsl::window
