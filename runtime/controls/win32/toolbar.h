// The toolbar of a window (TslToolBar): a strip at the top of the client area holding
// ordinary controls, laid out from the TOOLBAR record, painted with the button face and a
// frame-coloured bottom strip, forwarding its controls' commands to its owning window. An
// MDI child's toolbar is merged: copies of the frame toolbar's controls followed by its
// own, on a native window of the frame that the frame shows while the child is active.
// Win32.
#pragma once

#include "runtime/controls/toolbar_layout.h"
#include "runtime/core/win32/windows_api.h"
#include "runtime/window/win32/control_object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tsl::window::win32 {
class Window;
}
namespace tsl::images {
class Image;
}

namespace tsl::controls::win32 {

// The toolbar object: a container control whose children live on the toolbar's native
// window. Kept at offset DLGWINDOWEXTRA of that window.
class ToolbarObject : public window::win32::ControlObject {
 public:
  window::win32::Window* owner = nullptr;  // the window the toolbar belongs to
  ToolbarRole role = ToolbarRole::kWindow;
  int width = 0;           // largest right edge of the controls
  int content_height = 0;  // largest bottom edge
  int height = 0;          // content height plus the border
  bool no_merge = false;
  std::int32_t fill_colour = -1;  // gradient start, -1 none
  std::int32_t gradient_to = -1;
  std::uint8_t gradient_type = 0;
  bool fill_inherited = false;    // copied from the frame's toolbar
  bool painting_suspended = false;  // hidden by a swap: nothing is painted
  bool program_hidden = false;      // hidden by its Hide property: a swap does not show it
  // An MDI child's merged toolbar: the identifiers of the copies of the frame toolbar's
  // controls, whose commands go to the frame (owner of the originals).
  std::vector<unsigned> copied_ids;
  HBRUSH background_brush = nullptr;  // answers WM_CTLCOLOR* in the toolbar's colour
  COLORREF brush_colour = 0;
  // The wallpaper drawn over the background: its name, mode (0 stretched, 1 centred,
  // 2 tiled) and picture (one reference, released with the toolbar).
  std::string wallpaper_name;
  std::uint8_t wallpaper_mode = 0;
  images::Image* wallpaper = nullptr;

  // A merged toolbar makes the frame stop showing it, then destroys its native window
  // (a child of the frame, which the child's own window does not take along).
  ~ToolbarObject() override;
};

// Creates the window's toolbar from its TOOLBAR record (the engine's toolbar builder).
void CreateToolbar(window::win32::Window& w, std::uint32_t record);
// The toolbar object of a toolbar window, else null.
ToolbarObject* ToolbarFromHandle(HWND hwnd);
// The Hide property: hides or shows the toolbar the window shows; the window lays out its
// client area again (hidden: the client area takes the whole top).
void SetToolbarHidden(window::win32::Window& w, bool hidden);
// The Height property in window units: the toolbar's height becomes the converted height
// plus the border; the window lays out again.
void SetToolbarHeight(window::win32::Window& w, std::int32_t height_units);

// Fill, GradientToColor and GradientType: the background from `from` to `to` in the
// painter's direction (-1: none; Fill alone paints one colour); the toolbar redraws.
void SetToolbarFill(window::win32::Window& w, std::int32_t from, std::int32_t to,
                    std::uint8_t direction);

// The frame shows `child`'s merged toolbar, or its own when the child (or null) has
// none: the toolbar shown until now is hidden (painting suspended), the new one shown,
// without waiting for another thread's window, and the frame lays out its client area.
// Frame's thread; installed as the engine's toolbar activator.
void ActivateChildToolbar(window::win32::Window& frame, window::win32::Window* child);
// The merged toolbar of an MDI child, else null.
ToolbarObject* ChildToolbar(const window::win32::Window& child);

// Installs CreateToolbar as the engine's toolbar builder (and ActivateChildToolbar).
void InstallToolbarBuilder();

}  // namespace tsl::controls::win32
