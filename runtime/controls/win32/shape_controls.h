// STRING, PROMPT, REGION, LINE, BOX and PANEL: the display-only controls. STRING draws its
// own text (opaque or transparent, justified, at an angle, a variable through a picture);
// PROMPT answers as a static label; REGION, LINE, BOX and PANEL draw lines, boxes, fills
// and bevels, the last three windowless through their parent. Win32; window's thread only.
#pragma once

#include <cstdint>
#include <string>

namespace tsl::window::win32 {
class ControlObject;
}

namespace tsl::controls::win32 {

using window::win32::ControlObject;

// Enters the kinds' creation steps, message handling and painters. Called by StartControls.
void StartShapeKinds();

// STRING: the text shown now (ScreenText), and Text: kind 2 the text; kind 1 the picture
// (the shown text for display type 15). Setting Text replaces the text or the picture
// and redraws.
std::string StringShownText(const ControlObject& control);
std::string StringText(const ControlObject& control);
void SetStringText(ControlObject& control, const std::string& text);
// STRING Angle in tenths of a degree.
std::int32_t StringAngle(const ControlObject& control);
void SetStringAngle(ControlObject& control, std::int32_t tenths);

// Shape properties (BOX, PANEL, REGION as their kinds allow); every set redraws.
enum class ShapeProperty : int {
  kFill,            // also GradientFromColor
  kGradientTo,
  kGradientType,
  kRound,           // BOX corner
  kBevelOuter,
  kBevelInner,
  kBevelStyle,
  kLineColour,
  kLineWidth,
};
bool ShapeGet(const ControlObject& control, ShapeProperty p, std::int32_t& value);
bool ShapeSet(ControlObject& control, ShapeProperty p, std::int32_t value);

// The Extend text of STRING and the shapes.
std::string ShapeExtend(const ControlObject& control);

}  // namespace tsl::controls::win32
