// Which windows a window disables while it is shown: the windows opened before it on its
// thread, and the application frame when it is opened over an MDI window. Disables are
// counted, so that a window is enabled again only when nothing disables it any more.
// Portable: the native enable and show calls go through ModalityPort.
#pragma once

namespace tsl::window {

// A window's part in modality. Belongs to its window; used by the window's thread (the
// frame's count also by the threads of MDI windows, under the engine's window lock).
struct ModalWindow {
  void* owner = nullptr;            // the window object this belongs to (for the port)
  ModalWindow* previous = nullptr;  // the thread's top window when this one was opened
  bool mdi_child = false;
  bool frame = false;
  int disable_count = 0;
  bool shown = false;
  bool frame_disabled = false;     // this window's first display disabled the frame
  bool previous_disabled = false;  // this window's first display disabled `previous`
};

class ModalityPort {
 public:
  virtual ~ModalityPort() = default;
  virtual void SetNativeEnabled(ModalWindow& w, bool enabled) = 0;
  // Shows a window on its first display (an MDI child: the frame, then the child).
  virtual void ShowFirst(ModalWindow& w) = 0;
};

// One more disable of `w`; the native window is disabled when the count leaves zero.
void DisableWindow(ModalWindow& w, ModalityPort& port);
// One disable fewer; the native window is enabled when the count reaches zero. A window
// nothing disables stays at zero.
void EnableWindow(ModalWindow& w, ModalityPort& port);

// The first display of `w` (nothing when already shown or its thread is ending): shows it;
// a window that is not an MDI child disables the frame when one of its previous windows is
// an MDI child or the frame; every window disables its previous window.
void FirstDisplay(ModalWindow& w, ModalWindow* frame, bool thread_ending, ModalityPort& port);

// Undoes what FirstDisplay did, when `w` closes: enables the previous window and the frame
// only if this window disabled them.
void ReleaseModality(ModalWindow& w, ModalWindow* frame, ModalityPort& port);

}  // namespace tsl::window
