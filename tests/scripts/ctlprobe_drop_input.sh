#!/usr/bin/env bash
# Real input on the drop-down window that ctlprobe shows: a click on the DROPLIST drops
# its list (DroppingDown, DroppedDown), Down and Enter choose the next row (NewSelection
# with the variable; Enter does not reach the default button), Alt+Down drops it again and Escape closes it; the field's window
# text follows the row. Then a row of the COMBO's list is clicked and the probe closed.
# Usage: ctlprobe_drop_input.sh CTLPROBE.exe WINTOOL.exe LISTTEST.bin
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/ctlprobe_lib.sh"
probe_args "$@"
wp_begin ctlprobe_drop_input

probe_open LISTTEST 'W$DROP' Drop --var string:1=N --var string:8=Green


# Identifiers are the field equates plus 0x4000: the DROPLIST 1, the COMBO 2.
field=$(hwnd_of 16385)
combo=$(hwnd_of 16386)
[ -n "$field" ] && [ -n "$combo" ] || wp_fail "controls missing: $tree"
ctl=$(wp_tool ctl Drop 1) || wp_fail "wintool ctl found no control 1"
grep -qE '"class":"TslDrop_[0-9A-F]+".*"text":"No"' <<<"$ctl" || wp_fail "wintool ctl: $ctl"

wp_click "$field" "$exe" || wp_fail "click on the DROPLIST"
expect '{"event":27,"field":1,'
expect '{"event":28,"field":1,'
popup=$(wp_tool wait class=TslDropList --exe "$exe" --timeout 5000) || wp_fail "no dropped list"
read -r l t r b <<<"$(wp_rect "$popup" "$exe")"
wp_shot dropped "$l" "$((t - 30))" "$r" "$b"
# Enter closes the dropped list; the window's default button (3) is not pressed.
xdotool key Down Return
expect '{"event":2,"field":1,"vars":["M","Green"]}'
wp_tool wait class=TslDropList gone --exe "$exe" --timeout 5000 >/dev/null ||
  wp_fail "Enter left the list dropped"
sleep 0.3
if grep -qF '"event":1,"field":3,' ctlprobe.out; then wp_fail "Enter pressed the default button"; fi
grep -qF '"text":"Maybe"' <<<"$(wp_tool ctl Drop 1)" || wp_fail "field text: $(wp_tool ctl Drop 1)"

xdotool key alt+Down
for _ in $(seq 1 50); do [ "$(count '"event":28,"field":1,')" -ge 2 ] && break; sleep 0.1; done
[ "$(count '"event":27,"field":1,')" -eq 2 ] && [ "$(count '"event":28,"field":1,')" -eq 2 ] ||
  wp_fail "Alt+Down: $(cat ctlprobe.out)"
xdotool key Escape
wp_tool wait class=TslDropList gone --exe "$exe" --timeout 5000 >/dev/null ||
  wp_fail "Escape left the list dropped"
[ "$(count '"event":2,"field":1,')" -eq 1 ] || wp_fail "Escape changed the row: $(cat ctlprobe.out)"

# The COMBO's button lies at the right inside its border: its list drops; the first row
# (Red) is clicked and lands in the entry and the variable.
read -r l t r b <<<"$(wp_rect "$combo" "$exe")"
xdotool mousemove $((r - 6)) $(((t + b) / 2)) click 1
expect '{"event":28,"field":2,'
popup=$(wp_tool wait class=TslDropList --exe "$exe" --timeout 5000) || wp_fail "no COMBO list"
read -r l t r b <<<"$(wp_rect "$popup" "$exe")"
xdotool mousemove $((l + 10)) $((t + 5)) click 1
expect '{"event":2,"field":2,"vars":["M","Red"]}'
grep -qF '"text":"Red"' <<<"$(wp_tool ctl Drop 2)" || wp_fail "COMBO text: $(wp_tool ctl Drop 2)"

wp_tool close Drop >/dev/null
wp_wait_exit "$probe_pid" 20
rc=$?
[ $rc -eq 0 ] || wp_fail "the probe's exit code is $rc"
echo "PASS"
