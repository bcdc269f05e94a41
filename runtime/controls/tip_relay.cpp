// The runtime tool tips' decisions. Portable.
#include "runtime/controls/tip_relay.h"

#include <algorithm>

namespace tsl::controls {

// The SYSTEM delays come in hundredths of a second, and times ten gives milliseconds: 50 becomes
// 500.
TipDelays TipDelaysFrom(int tip_delay, int tip_display) {
  return {tip_delay * 10, tip_display * 10};
}

// Any one NoTips refuses tips. An empty container list counts as none set.
bool TipsAllowed(bool system_no_tips, bool window_no_tips,
                 const std::vector<bool>& containers_no_tips, bool control_no_tips) {
  if (system_no_tips || window_no_tips || control_no_tips) return false;
  return std::none_of(containers_no_tips.begin(), containers_no_tips.end(),
                      [](bool b) { return b; });
}

std::string_view TipTextOf(std::string_view tip, std::string_view msg) {
  // Only the leading tilde is looked at, and the rest of the TIP text is ignored. An empty TIP is
  // returned as it is.
  if (!tip.empty() && tip.front() == '~') return msg;
  return tip;
}

// CR, LF and the pair CR LF each end one line. A break at the end leaves a final empty line, and
// empty text gives one empty line, so the result is never empty. For "a", CR LF, "b" the lines are
// a and b, because at the CR the index steps over the LF.
std::vector<std::string_view> SplitTipLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

TipSize MeasureTip(std::string_view text, const std::function<int(std::string_view)>& line_width,
                   int line_height, int external_leading) {
  const std::vector<std::string_view> lines = SplitTipLines(text);
  int widest = 0;
  for (std::string_view line : lines) widest = std::max(widest, line_width(line));
  // Only a single line is cut to the wrap width; several lines keep their widest measure, however
  // wide.
  if (lines.size() == 1) widest = std::min(widest, kTipSingleLineWidth);
  TipSize size;
  size.lines = static_cast<int>(lines.size());
  size.max_width = widest + 4;
  // Three lines of 13 with 2 of leading give 39 + 4 + 4 = 47.
  size.height = size.lines * line_height + (size.lines - 1) * external_leading + 4;
  return size;
}

std::vector<TipOp> TipRelay::Relay(const void* control, std::uint32_t message,
                                   std::uint32_t flags) {
  std::vector<TipOp> ops;
  const bool changed = control != m_control;
  // a. Another control, new text, a move or the hot state ending: the tip goes.
  if (changed || (flags & (kRelayUpdateText | kRelayMove | kRelayHotOff))) {
    if (m_showing) {
      ops.push_back(TipOp::kPop);
      m_showing = false;
    }
    if (m_active) {
      ops.push_back(TipOp::kDeactivate);
      m_active = false;
    }
  }
  // b. The wanted activation.
  const bool wanted = (flags & kRelayAllowed) != 0;
  // The mask 0x7 covers update-text, move and hot-on, so those decide activation again even on the
  // same control, while hot-off only pops. Hot-on for another control without the allowed flag
  // leaves an inactive relay inactive and emits nothing.
  if ((changed || (flags & 0x7)) && wanted != m_active) {
    ops.push_back(wanted ? TipOp::kActivate : TipOp::kDeactivate);
    m_active = wanted;
  }
  // c.
  m_control = control;
  if (flags & (kRelayHotOn | kRelayHotOff)) return ops;
  // d.
  switch (message) {
    case kMouseMove:
    case kLButtonDown:
    case kLButtonUp:
    case kRButtonDown:
    case kRButtonUp:
    case kMButtonDown:
    case kMButtonUp:
      ops.push_back(TipOp::kRelay);
      break;
    default:
      return ops;
  }
  // e. Step a has popped the tip for these flags, so a new text shows at the next show.
  if (message == kMouseMove && m_showing) {
    if (flags & kRelayUpdateText) ops.push_back(TipOp::kUpdateText);
    if (flags & kRelayMove) ops.push_back(TipOp::kTrack);
  }
  return ops;
}

}  // namespace tsl::controls
