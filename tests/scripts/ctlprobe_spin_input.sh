#!/usr/bin/env bash
# Real input on a SPIN that ctlprobe shows (range 0 to 10, step 3, holding 9; held
# buttons repeat after half a second, then every 50 ms): a click on the up button steps to
# the bound (NewSelection with the variable), a second click posts nothing, the Down key
# steps, and the down button held for a second repeats down to the lower bound and stops
# there, with nothing after the release.
# Usage: ctlprobe_spin_input.sh CTLPROBE.exe WINTOOL.exe ENTRYTEST.bin
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/ctlprobe_lib.sh"
probe_args "$@"
wp_begin ctlprobe_spin_input

# The window's variables in declaration order; ?Level (field 13) is the eleventh.
probe_open ENTRYTEST 'W$ENTRIES' Entries --var long=0 --var long=7 --var string=A \
  --var string=B --var string=C --var string=D --var long=0 --var string:10=E \
  --var string:50=F --var string:8=G --var long=9 --var string:1=N
spin=$(hwnd_of 16397)
[ -n "$spin" ] || wp_fail "no SPIN: $tree"
level_events() { count '"event":2,"field":13,'; }

# The buttons fill the right of the SPIN inside its border: up above, down below.
read -r l t r b <<<"$(wp_rect "$spin" "$exe")"
x=$((r - 6))
up_y=$((t + (b - t) / 4))
down_y=$((b - (b - t) / 4 - 1))
xdotool mousemove "$x" "$up_y" click 1
expect ',10,"N"]}'
[ "$(level_events)" -eq 1 ] || wp_fail "first click: $(cat ctlprobe.out)"
xdotool click 1
sleep 0.5
[ "$(level_events)" -eq 1 ] || wp_fail "a click at the bound posted: $(cat ctlprobe.out)"

xdotool key Down
expect ',7,"N"]}'

xdotool mousemove "$x" "$down_y" mousedown 1
sleep 1
xdotool mouseup 1
expect ',0,"N"]}'
# 7 -> 4 at the press, then 1 and 0 by repeats: three more events, then none at the bound.
[ "$(level_events)" -eq 5 ] || wp_fail "held button: $(cat ctlprobe.out)"
sleep 0.5
[ "$(level_events)" -eq 5 ] || wp_fail "events after the release: $(cat ctlprobe.out)"
wp_shot spin "$((l - 10))" "$((t - 10))" "$((r + 10))" "$((b + 10))"

wp_tool close Entries >/dev/null
wp_wait_exit "$probe_pid" 20
rc=$?
[ $rc -eq 0 ] || wp_fail "the probe's exit code is $rc"
echo "PASS"
