// The control object every native control of a window has: what the common creation path
// fills in, and what later behaviour reads. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"
#include "runtime/window/control_creation.h"
#include "runtime/window/font_description.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tsl::window::win32 {

class Window;
struct SharedFont;

class ControlObject : public Control, public ControlOwner {
 public:
  // What a kind keeps beyond the common fields (check texts, images, pens); the kind's
  // module defines it and the control object owns it.
  class KindState {
   public:
    virtual ~KindState() = default;
  };

  ~ControlObject() override;

  // ControlOwner, for containers: their children go to the same window.
  UseVariableList* UseVariables() override;
  std::string_view InheritedMsg() override;
  std::string_view InheritedHlp() override;
  ControlOwner* AddControl(std::unique_ptr<Control> control, std::uint32_t record) override;

  Window* window = nullptr;
  ControlObject* container = nullptr;  // GROUP, OPTION, SHEET or TAB holding it
  std::uint8_t kind = 0;
  std::int32_t feq = 0;
  std::uint32_t attributes = 0;
  std::string use_name;
  std::string text;
  std::string icon_name;
  MessageTexts texts;
  Binding binding;
  SharedFont* font = nullptr;
  ColourBlock colours;       // from the record's colour block (-1: none)
  // The shared brush of the first colour (the background; for BOX, LINE and PANEL the
  // line colour).
  HBRUSH background = nullptr;
  HWND hwnd = nullptr;
  RECT rect{};             // in the parent's client coordinates
  std::uint32_t style = 0, ex_style = 0;
  bool is_default = false; // a BUTTON marked DEFAULT
  bool holds_children = false;
  HWND child_parent = nullptr;  // the native parent of the children (TAB: itself)
  POINT child_origin{};         // what the children's positions are offset by
  std::unique_ptr<KindState> kind_state;

  // What the property interface keeps beside the creation fields.
  FontDescription font_description;     // the font `font` was made from
  std::vector<std::uint32_t> alerts;    // alert-key slots; empty until first used
  std::uint32_t options = 0;            // element_option bits (NoTips, NoWidth, ...)
  std::int32_t justify_offset = 0;      // window units
  std::int32_t std_action = 0;
  bool disabled_by_item = false;        // a toolbar control the idle step disabled (its menu item is)
  std::string cursor_name;
  HCURSOR cursor = nullptr;
};

}  // namespace tsl::window::win32
