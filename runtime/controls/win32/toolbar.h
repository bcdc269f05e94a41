// The toolbar of a window (TslToolBar): a strip at the top of the client area holding
// ordinary controls, laid out from the TOOLBAR record, painted with the button face and a
// frame-coloured bottom strip, forwarding its controls' commands to its owning window. Win32.
#pragma once

#include "runtime/controls/toolbar_layout.h"
#include "runtime/core/win32/windows_api.h"
#include "runtime/window/win32/control_object.h"

#include <cstdint>

namespace tsl::window::win32 {
class Window;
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

// Installs CreateToolbar as the engine's toolbar builder.
void InstallToolbarBuilder();

}  // namespace tsl::controls::win32
