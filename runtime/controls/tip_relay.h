// The runtime tool tips' decisions: delays, when a control may show tips, its tip text,
// the tip's size, and the relay of mouse messages to the thread's tip window as a state
// machine that answers the tip-window operations to carry out. Portable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::controls {

// Delays in milliseconds from the SYSTEM values in hundredths of a second.
struct TipDelays {
  int initial_ms = 500;
  int autopop_ms = 5000;
};
TipDelays TipDelaysFrom(int tip_delay, int tip_display);
inline constexpr int kDefaultTipDelay = 50;
inline constexpr int kDefaultTipDisplay = 500;

// The flags of a tool record: the identifier is the window, links are parsed, absolute
// position; right-to-left reading is added for a mirrored control.
inline constexpr std::uint32_t kToolFlags = 0x1081;
inline constexpr std::uint32_t kToolRtlReading = 0x0004;

// Tips show unless NoTips is on for SYSTEM, the window, any container of the control or
// the control itself.
bool TipsAllowed(bool system_no_tips, bool window_no_tips,
                 const std::vector<bool>& containers_no_tips, bool control_no_tips);

// The control's tip text: its MSG text when the TIP text begins with "~".
std::string_view TipTextOf(std::string_view tip, std::string_view msg);

// Size of a tip: lines split at CR LF, CR or LF; the width is the widest line, cut to
// `kTipSingleLineWidth` for a single line, plus 4; the height the lines' heights with the
// external leading between them, plus 4. `max_width` is what the tip window is told, so a
// long single line wraps at it while several lines never wrap.
inline constexpr int kTipSingleLineWidth = 320;
struct TipSize {
  int max_width = 0;
  int height = 0;
  int lines = 0;
};
std::vector<std::string_view> SplitTipLines(std::string_view text);
TipSize MeasureTip(std::string_view text, const std::function<int(std::string_view)>& line_width,
                   int line_height, int external_leading);

// Flags a control passes with a relayed mouse message.
inline constexpr std::uint32_t kRelayUpdateText = 0x1;
inline constexpr std::uint32_t kRelayMove = 0x2;
inline constexpr std::uint32_t kRelayHotOn = 0x4;
inline constexpr std::uint32_t kRelayHotOff = 0x8;
inline constexpr std::uint32_t kRelayAllowed = 0x10;

// Mouse messages (platform numbers).
inline constexpr std::uint32_t kMouseMove = 0x0200;
inline constexpr std::uint32_t kLButtonDown = 0x0201;
inline constexpr std::uint32_t kLButtonUp = 0x0202;
inline constexpr std::uint32_t kRButtonDown = 0x0204;
inline constexpr std::uint32_t kRButtonUp = 0x0205;
inline constexpr std::uint32_t kMButtonDown = 0x0207;
inline constexpr std::uint32_t kMButtonUp = 0x0208;
inline constexpr std::uint32_t kQueryHot = 45101;

enum class TipOp : std::uint8_t {
  kPop,         // hide a showing tip
  kActivate,    // switch tips on
  kDeactivate,  // switch tips off
  kRelay,       // hand the message to the tip window
  kUpdateText,  // ask the control for its text and update the tip
  kTrack,       // move the tip to the mouse position
};

// One thread's tip window as the relay sees it. `control` is opaque.
class TipRelay {
 public:
  std::vector<TipOp> Relay(const void* control, std::uint32_t message, std::uint32_t flags);
  // The tip window's notifications.
  void Shown() { m_showing = true; }
  void Popped() { m_showing = false; }
  bool showing() const { return m_showing; }
  bool active() const { return m_active; }
  const void* control() const { return m_control; }

 private:
  const void* m_control = nullptr;
  bool m_active = false;
  bool m_showing = false;
};

}  // namespace tsl::controls
