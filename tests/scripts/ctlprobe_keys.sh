#!/usr/bin/env bash
# Real keyboard input on windows that ctlprobe shows, through its event loop:
# - the buttons window: Tab and Shift+Tab across two buttons, check boxes and the chosen
#   radio of an option group, in the order of the EVENT:Selected lines, with the default
#   border read from each button's style (the focused button shows it; leaving a button
#   for a check box gives it back to the DEFAULT button); an arrow key moves the choice
#   of the option group;
# - the required window: a REQ button pressed while a required entry is empty posts
#   nothing and puts the focus on the empty required entry with the lowest equate; once
#   both are typed into, it posts EVENT:Accepted. A plain button is never stopped.
# Screenshots of each window are kept.
# Usage: ctlprobe_keys.sh CTLPROBE.exe WINTOOL.exe BUTTONTEST.bin
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/ctlprobe_lib.sh"
probe_args "$@"
wp_begin ctlprobe_keys

# key KEYS... [--] : one key press at a time with a delay, then a pause for the loop.
key() {
  xdotool key --delay 120 "$@"
  sleep 0.4
}
# selected_since N: the fields of the EVENT:Selected lines after line N of the output.
selected_since() {
  tail -n +"$(($1 + 1))" ctlprobe.out | grep -oE '"event":257,"field":[0-9]+' |
    sed -E 's/.*"field":([0-9]+)/\1/' | tr '\n' ' ' | sed 's/ $//'
}
# border FEQ CAPTION: 1 when the button shows the default border (BS_DEFPUSHBUTTON).
border() {
  local ctl
  ctl=$(wp_tool ctl "$2" "$1") || wp_fail "wintool ctl found no control $1"
  if grep -qE '"style":"0x[0-9a-f]{7}1"' <<<"$ctl"; then echo 1; else echo 0; fi
}
borders() { echo "$(border 1 Buttons)$(border 2 Buttons)"; }

# ---- Tab across buttons, check boxes and radios -------------------------------------
probe_open BUTTONTEST 'W$BUTTONS' Buttons --var string:1=Y --var long=0 --var long=1 \
  --var long=2 --var string:4=Lo --var long=1

# A click on the first button focuses it (and activates the window for the keys).
wp_click "$(hwnd_of 16385)" "$exe" || wp_fail "click on the first button"
expect '{"event":1,"field":1,'
[ "$(borders)" = 10 ] || wp_fail "focused first button: borders $(borders), want 10"

# Tab: the default button (2), the two check boxes (3, 4), the read-only one (5), then
# the chosen radio of each option group (8 of Level, 12 of Word; Fixed is read-only
# and its chosen radio 14 still takes the focus).
n=$(lines)
key Tab
[ "$(selected_since "$n")" = 2 ] || wp_fail "Tab from 1: $(selected_since "$n")"
[ "$(borders)" = 01 ] || wp_fail "on the default button: borders $(borders), want 01"
key Tab
[ "$(borders)" = 01 ] || wp_fail "on a check box: borders $(borders), want 01"
key Tab Tab Tab Tab
seen=$(selected_since "$n")
[ "$seen" = "2 3 4 5 8 12" ] || wp_fail "Tab order: $seen"
read -r l t r b <<<"$(wp_rect "$main" "$exe")"
wp_shot tab_on_radio "$l" "$t" "$r" "$b"

# An arrow key in the group chooses the next radio: Accepted for the option group (12 is
# Word's "Long"; Up chooses "Low", stored as its text).
key Up
expect '{"event":1,"field":10,"vars":["Y",0,1,2,"Low",1]}'

# Shift+Tab back to the first button: the border leaves the default button for it.
n=$(lines)
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
seen=$(selected_since "$n")
[ "$seen" = "8 5 4 3 2 1" ] || wp_fail "Shift+Tab order: $seen"
[ "$(borders)" = 10 ] || wp_fail "back on the first button: borders $(borders), want 10"
wp_shot tab_back_on_first "$l" "$t" "$r" "$b"
# Space presses the focused button.
key space
[ "$(grep -cF '"event":1,"field":1,' ctlprobe.out)" -eq 2 ] || wp_fail "Space on the first button"

wp_tool close Buttons >/dev/null
wp_wait_exit "$probe_pid" 20 || wp_fail "the buttons probe did not end: $(cat ctlprobe.out)"
mv ctlprobe.out buttons.out

# ---- A REQ button and required entries ----------------------------------------------
probe_open BUTTONTEST 'W$REQ' Required --var string:20= --var string:20= --var string:20=
save=$(hwnd_of 16385)
plain=$(hwnd_of 16389)
[ -n "$save" ] && [ -n "$plain" ] || wp_fail "buttons missing: $tree"

# The plain button is not stopped by the empty required entries.
wp_click "$plain" "$exe" || wp_fail "click on the plain button"
expect '{"event":1,"field":5,"vars":["","",""]}'

# Both required entries empty: the one with the lower equate (2, declared second) takes
# the focus; the REQ button posts nothing.
n=$(lines)
wp_click "$save" "$exe" || wp_fail "click on the REQ button"
expect '{"event":257,"field":2,'
sleep 0.5
if tail -n +"$((n + 1))" ctlprobe.out | grep -qF '"event":1,"field":1,'; then
  wp_fail "the REQ button was accepted with empty required entries: $(cat ctlprobe.out)"
fi
# Typing goes to that entry; the next press stops at the other one (4).
xdotool type --delay 80 abc
sleep 0.3
n=$(lines)
wp_click "$save" "$exe" || wp_click "$save" "$exe" || wp_fail "second click on the REQ button"
expect '{"event":257,"field":4,'
sleep 0.5
if tail -n +"$((n + 1))" ctlprobe.out | grep -qF '"event":1,"field":1,'; then
  wp_fail "the REQ button was accepted with a required entry empty: $(cat ctlprobe.out)"
fi
xdotool type --delay 80 xyz
sleep 0.3
read -r l t r b <<<"$(wp_rect "$main" "$exe")"
wp_shot required_filled "$l" "$t" "$r" "$b"
wp_click "$save" "$exe" || wp_fail "third click on the REQ button"
expect '{"event":1,"field":1,"vars":["xyz","abc",""]}'

wp_tool close Required >/dev/null
wp_wait_exit "$probe_pid" 20 || wp_fail "the required probe did not end: $(cat ctlprobe.out)"
echo "PASS"
