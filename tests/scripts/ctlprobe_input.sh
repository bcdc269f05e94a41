#!/usr/bin/env bash
# Real input on the buttons window that ctlprobe shows: a click and Space on a check box
# with true and false texts, a click on a read-only one (no event), a radio of an option
# group, a push button and an auto-repeating one held down, each followed by the JSON line of its EVENT:Accepted with the
# variables after it; the Close button's standard action then closes the probe (exit 0)
# without an event of its own.
# Usage: ctlprobe_input.sh CTLPROBE.exe WINTOOL.exe BUTTONTEST.bin
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/ctlprobe_lib.sh"
probe_args "$@"
wp_begin ctlprobe_input

probe_open BUTTONTEST 'W$BUTTONS' Buttons --var string:1=Y --var long=0 --var long=1 \
  --var long=2 --var string:4=Lo --var long=1


# Identifiers are the field equates plus 0x4000: the check box 3, the third radio 9 of
# option 6, the first button 1.
check=$(hwnd_of 16387)
radio=$(hwnd_of 16393)
button=$(hwnd_of 16385)
[ -n "$check" ] && [ -n "$radio" ] && [ -n "$button" ] || wp_fail "controls missing: $tree"

# wintool ctl: the check box's class, style and check state.
ctl=$(wp_tool ctl Buttons 3) || wp_fail "wintool ctl found no control 3"
grep -qE '"class":"TslCheck_[0-9A-F]+".*"style":"0x5[0-9a-f]{3}4003".*"checked":1' <<<"$ctl" ||
  wp_fail "wintool ctl: $ctl"
wp_click "$check" "$exe" || wp_fail "click on the check box"
expect '{"event":1,"field":3,"vars":["N",0,1,2,"Lo",1]}'
grep -qF '"checked":0' <<<"$(wp_tool ctl Buttons 3)" || wp_fail "the check box is still checked"
# The default border as the style shows it: the clicked check box took the focus, so the
# default button (2) shows it.
grep -qE '"style":"0x5[0-9a-f]{6}1"' <<<"$(wp_tool ctl Buttons 2)" ||
  wp_fail "the default button lost its border: $(wp_tool ctl Buttons 2)"

# Space on the focused check box toggles it back.
xdotool key space
expect '{"event":1,"field":3,"vars":["Y",0,1,2,"Lo",1]}'
# The read-only check box (5) takes no click: no Accepted, its check unchanged (the focus
# events of the click are the loop's own).
locked=$(hwnd_of 16389)
wp_click "$locked" "$exe" || wp_fail "click on the read-only check box"
sleep 1
if grep -qF '"event":1,"field":5' ctlprobe.out; then wp_fail "the read-only check box was accepted: $(cat ctlprobe.out)"; fi
grep -qF '"checked":1' <<<"$(wp_tool ctl Buttons 5)" || wp_fail "the read-only check box changed"
wp_click "$radio" "$exe" || wp_click "$radio" "$exe" || wp_fail "click on the radio"
expect '{"event":1,"field":6,"vars":["Y",0,1,3,"Lo",1]}'
wp_click "$button" "$exe" || wp_fail "click on the button"
expect '{"event":1,"field":1,'

# The IMM button (16, delay 20, repeat 5 hundredths) held down for about 0.5 s presses
# at once, after 0.2 s and every 0.05 s: several events, none after the release.
read -r l t r b <<<"$(wp_rect "$(hwnd_of 16400)" "$exe")"
xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2)) mousedown 1
sleep 0.5
xdotool mouseup 1
sleep 0.3
held=$(grep -cF '"event":1,"field":16,' ctlprobe.out)
[ "$held" -ge 3 ] && [ "$held" -le 12 ] || wp_fail "held IMM button: $held events"
sleep 0.3
[ "$(grep -cF '"event":1,"field":16,' ctlprobe.out)" -eq "$held" ] ||
  wp_fail "the IMM button pressed after its release"

read -r l t r b <<<"$(wp_rect "$main" "$exe")"
wp_shot clicked "$l" "$t" "$r" "$b"

# The Close button (18) carries standard action 15: it closes the window, posting no
# EVENT:Accepted for itself.
wp_click "$(hwnd_of 16402)" "$exe" || wp_fail "click on the Close button"
wp_wait_exit "$probe_pid" 20
rc=$?
[ $rc -eq 0 ] || wp_fail "after the Close button the probe's exit code is $rc"
if grep -qF '"event":1,"field":18' ctlprobe.out; then wp_fail "the STD button posted: $(cat ctlprobe.out)"; fi
grep -qF '"event":513,' ctlprobe.out || wp_fail "no CloseWindow event: $(cat ctlprobe.out)"
echo "PASS"
