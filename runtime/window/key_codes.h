// Runtime key codes: the virtual-key code (or a mouse button code) plus modifier bits, the
// key state bits, and the alert match. Portable.
#pragma once

#include <cstdint>
#include <span>

namespace tsl::window {

inline constexpr std::uint32_t kShiftBit = 0x100;   // 256
inline constexpr std::uint32_t kCtrlBit = 0x200;    // 512
inline constexpr std::uint32_t kAltBit = 0x400;     // 1024
// KeyState() adds the toggles and Insert to the modifiers.
inline constexpr std::uint32_t kCapsLockBit = 0x1000;    // 4096
inline constexpr std::uint32_t kNumLockBit = 0x2000;     // 8192
inline constexpr std::uint32_t kScrollLockBit = 0x4000;  // 16384
inline constexpr std::uint32_t kInsertBit = 0x8000;      // 32768
// Alerts compare the key and its modifiers only.
inline constexpr std::uint32_t kAlertMask = 0x7FF;

enum class MouseButton : std::uint8_t { kLeft = 0, kRight = 1, kCenter = 2 };
enum class MouseAction : std::uint8_t { kPress, kDoubleClick, kRelease };

struct Modifiers {
  bool shift = false, ctrl = false, alt = false;
};

constexpr std::uint32_t ModifierBits(Modifiers m) {
  return (m.shift ? kShiftBit : 0) | (m.ctrl ? kCtrlBit : 0) | (m.alt ? kAltBit : 0);
}
// A keyboard key's code: the virtual-key code plus its modifiers.
constexpr std::uint32_t KeyCodeOf(std::uint32_t virtual_key, Modifiers m) {
  return (virtual_key & 0xFF) | ModifierBits(m);
}
// Mouse codes: press 1/2/3, double-click 5/6/7, release 129/130/131 (left, right, centre).
constexpr std::uint32_t MouseKeyCode(MouseButton b, MouseAction a, Modifiers m) {
  const std::uint32_t n = static_cast<std::uint32_t>(b);
  const std::uint32_t base = a == MouseAction::kPress ? 1 : a == MouseAction::kDoubleClick ? 5 : 129;
  return (base + n) | ModifierBits(m);
}
// KeyState(): the modifiers of `key_code` plus the toggle and Insert bits.
constexpr std::uint32_t KeyStateOf(std::uint32_t key_code, bool caps, bool num, bool scroll,
                                   bool insert) {
  return (key_code & (kShiftBit | kCtrlBit | kAltBit)) | (caps ? kCapsLockBit : 0) |
         (num ? kNumLockBit : 0) | (scroll ? kScrollLockBit : 0) | (insert ? kInsertBit : 0);
}
// Whether `key_code` is among `alerts` (slots holding 0 are empty).
constexpr bool IsAlerted(std::uint32_t key_code, std::span<const std::uint32_t> alerts) {
  const std::uint32_t k = key_code & kAlertMask;
  if (k == 0) return false;
  for (std::uint32_t a : alerts)
    if (a != 0 && (a & kAlertMask) == k) return true;
  return false;
}

}  // namespace tsl::window
