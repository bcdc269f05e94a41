// What the kinds' behaviour shares on the native side: posting a control's events, the
// standard actions of buttons, the required-field query, colours, hidden-or-disabled
// tests, reading record fields and invalidating windowless controls. Win32.
#pragma once

#include "runtime/core/typed_value.h"
#include "runtime/core/win32/windows_api.h"
#include "runtime/window/description.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tsl::window::win32 {
class ControlObject;
class Window;
}  // namespace tsl::window::win32

namespace tsl::controls::win32 {

using window::win32::ControlObject;
using window::win32::Window;

// Event codes the controls post.
inline constexpr std::uint16_t kEventAccepted = 1;
inline constexpr std::uint16_t kEventNewSelection = 2;

// Private messages between the engine's windows and its controls.
inline constexpr UINT kQueryCommand = 45059;  // a control's own command, routed back to it

// Where a control's events go: queued for the control's window through the event loop's
// field-event entry, unless a sink is installed (tests record events with one).
using FieldEventSink = void (*)(ControlObject& control, std::uint16_t event);
FieldEventSink SetFieldEventSink(FieldEventSink sink);
void PostFieldEvent(ControlObject& control, std::uint16_t event);

// A BUTTON's standard behaviour: the engine's DoStandardAction unless a handler is
// installed (tests record the actions with one).
using StandardActionHandler = bool (*)(Window& window, std::int32_t number);
StandardActionHandler SetStandardActionHandler(StandardActionHandler handler);
bool RunStandardAction(Window& window, std::int32_t number);

// Whether a control is required and does not satisfy the requirement now (an empty REQ
// entry). Kinds that can be required install their answer; every other control answers no.
using RequirementQuery = bool (*)(const ControlObject& control);
RequirementQuery SetRequirementQuery(std::uint8_t kind, RequirementQuery query);
bool UnsatisfiedRequirement(const ControlObject& control);

// A colour value resolved: -1 none; bit 31 a system colour; else 0x00BBGGRR.
std::optional<COLORREF> ColourOf(std::int32_t value);

// A brush a window class or WM_CTLCOLOR* answer gave: class brushes may be a system
// colour index plus one instead of a handle. Null stays null.
HBRUSH RealBrush(HBRUSH brush);

// WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC from an edit-like control (ENTRY, SPIN, TEXT) with
// TRN or FLAT: the text stands on the background of what holds it (the window's colour,
// else its parent's class brush) instead of the edit's own white. False for any other
// control; the parent then answers as usual.
bool TransparentEditColour(HWND edit, HDC dc, LRESULT* result);

// Hidden or disabled, itself or through a container. Windowless controls go by their
// attribute bits.
bool HiddenOrDisabled(const ControlObject& control);

// The control's bound variable as a typed value, or null when it is unbound.
core::ValuePtr BoundValue(const ControlObject& control);

// Record fields by the kind's field names (0 / empty when the kind has no such field).
std::uint32_t FieldOffsetOf(const window::Description& d, std::uint32_t record, const char* name);
std::string RecordString(const window::Description& d, std::uint32_t record, const char* name);

// Redraws a control: its own window, or for a windowless control the part of its parent
// it covers.
void InvalidateControl(const ControlObject& control);

// Draws a windowless control into `dc` (origin: its parent's client area) inside `rect`,
// its rectangle there, with clipping already set.
using WindowlessPainter = void (*)(ControlObject& control, HDC dc, const RECT& rect);
WindowlessPainter SetWindowlessPainter(std::uint8_t kind, WindowlessPainter painter);
// Whether the control is drawn by its parent now (IMAGE with a window of its own is not).
using WindowlessTest = bool (*)(const ControlObject& control);
void SetWindowlessTest(std::uint8_t kind, WindowlessTest test);

// Hides or shows a windowless control: its attribute bit and the part of the parent it
// covers. Its native window stays hidden.
void SetWindowlessHidden(ControlObject& control, bool hidden);
// For a windowless control's procedure, before the default handling: a move that would
// show its native window (a common Hide, a Show from elsewhere) leaves it hidden and
// repaints the parent there instead.
void KeepWindowHidden(ControlObject& control, UINT msg, LPARAM lp);

// Paints every windowless control of the window whose native parent is `parent` and that
// meets `area` (in `parent`'s client coordinates, as the device context's origin), in
// creation order, each clipped to its rectangle.
void PaintWindowlessControls(Window& window, HWND parent, HDC dc, const RECT& area);

// Refreshing a control from its variable (a STRING's shown text, a check, a choice) when
// the window refreshes its controls. Kinds install theirs; others ignore it.
using RefreshHook = void (*)(ControlObject& control);
void SetRefreshHook(std::uint8_t kind, RefreshHook hook);
void RefreshFromVariable(ControlObject& control);
// The window's controls with field equates first..last (0, 0: all), in creation order.
void RefreshWindowControls(Window& window, std::int32_t first = 0, std::int32_t last = 0);

// Fills a transparent control's window with what lies beneath it: the parent's background
// and the windowless controls there.
void PaintWhatLiesBeneath(ControlObject& control, HWND hwnd, HDC dc);

// A WM_COMMAND from one of the window's controls goes back to that control as its own
// command notification (QUERY_COMMAND), where its kind decides what a click means. The
// client window routes its children's commands so; a container that is the native parent
// of controls (a TAB) routes theirs through this too, and paints their windowless
// controls with PaintWindowlessControls. False when the command is not a control's.
bool RouteControlCommand(Window* window, WPARAM wp, LPARAM lp, LRESULT& result);

// Installs the client window's hook (windowless painting, command routing). Once.
void InstallClientHook();

}  // namespace tsl::controls::win32
