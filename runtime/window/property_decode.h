// The property codes the engine answers itself, and the decoding of a property text and
// index into the code, index and form an object receives. Portable.
#pragma once

#include "runtime/window/property_chain.h"

#include <cstdint>
#include <string_view>

namespace tsl::window {

enum class PropCode : std::int32_t {
  kText = 31744, kType = 31745, kAt = 31746, kXpos = 31746, kYpos = 31747, kWidth = 31748,
  kHeight = 31749, kCenter = 31750, kCenterOffset = 31751, kLeft = 31752, kLeftOffset = 31753,
  kDecimal = 31754, kDecimalOffset = 31755, kRight = 31756, kRightOffset = 31757,
  kFont = 31760, kFontName = 31760, kFontSize = 31761, kFontColor = 31762, kFontStyle = 31763,
  kRange = 31764, kDouble = 31769, kResize = 31770, kNoFrame = 31771, kMM = 31772,
  kThous = 31773, kPoints = 31774, kMax = 31810, kCPI = 31835, kCursor = 31837,
  kDisable = 31839, kFull = 31843, kGray = 31844, kHide = 31845, kHlp = 31846,
  kHScroll = 31847, kIcon = 31848, kIconize = 31849, kImm = 31850, kKey = 31851, kMask = 31854,
  kMaximize = 31855, kMdi = 31856, kMsg = 31859, kScroll = 31871, kSkip = 31873, kStd = 31874,
  kSystem = 31876, kTimer = 31878, kTrn = 31880, kVScroll = 31883, kAuto = 31889,
  kToolBox = 31890, kPalette = 31891, kThread = 31893, kHandle = 31894, kActive = 31895,
  kAcceptAll = 31898, kVScrollPos = 31902, kTip = 31904, kClientHandle = 31915,
  kMinWidth = 31917, kMinHeight = 31918, kMaxWidth = 31919, kMaxHeight = 31920,
  kNoTips = 31921, kTipDelay = 31922, kTipDisplay = 31923, kWndProc = 31924,
  kClientWndProc = 31925, kHScrollPos = 31931, kLazyDisplay = 31932, kDeferMove = 31933,
  kAppInstance = 31934, kValue = 31935, kLibVersion = 31940, kExeVersion = 31941,
  kBevel = 31972, kColor = 31994, kSelectedColor = 31995, kSelectedFillColor = 31996,
  kChecked = 31236, kParent = 31239, kEventsWaiting = 31241, kThreading = 31243, kFeq = 31249,
  kInToolBar = 31257, kTempPath = 31264, kTempPagePath = 31264, kTempImagePath = 31265,
  kLibHook = 31280, kHaltHook = 31284, kCharSet = 31289, kFontCharSet = 31290,
  kSystemPropHook = 31291, kNoWidth = 31296, kNoHeight = 31297, kTarget = 31301, kImageInstance = 31306,
  kClientX = 31309, kClientY = 31310, kClientWidth = 31311, kClientHeight = 31312,
  kDataPath = 31321, kWindowsVersion = 31323, kThreadLockedHook = 31328,
  kLowResourcesHook = 31336, kColorHighByte = 31344, kState3Value = 31349,
  kTimeZeroIsLongOne = 31354,
  kStatus = 32000, kStatusText = 32001, kAlrt = 32006, kNextField = 32011,
  // The font groups of the SYSTEM object: the group's offset added to the font codes.
  kTipsFontName = 31776, kStatusFontName = 31780, kStatusFontStyle = 31783,
  // Settings of the file layer, without names.
  kSettingsIniFile = 29526, kSettingsRegistryPath = 29527, kReadSettings = 29528,
};

inline constexpr std::int32_t kFirstIndexedCode = 32000;
inline constexpr std::int32_t kFirstPlainCode = 28672;  // below: the named form
// Alrt: indexes 1-255 address slots 0-254; this decoded index adds a key.
inline constexpr std::int32_t kAlertAddIndex = 255;

// Decodes a code and index: groups expand (At index 3 is Width), an index past its group
// or an index on a code that takes none gives kNone, codes from 32000 always take the
// indexed form (NextField with its index as given, the others index - 1).
PropertyCall DecodeCode(std::int32_t code, std::int32_t index);

// Decodes the property text as taken from the value stack: a number is the code (so is
// "0"), anything else is looked up in the name table; a name not found answers nothing.
// The call's name refers to `text`.
PropertyCall DecodeProperty(std::string_view text, std::int32_t index);

}  // namespace tsl::window
