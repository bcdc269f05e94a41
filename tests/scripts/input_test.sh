#!/usr/bin/env bash
# Real input reaches a program under Wine: xdotool clicks a button and types into an
# edit control of wintool_fixture.exe at the screen places wintool reports, wintool
# reads the results back, and Alt+F4 closes the program with exit code 0.
# Usage: input_test.sh FIXTURE.exe WINTOOL.exe
source "$(dirname "$0")/lib.sh"
fixture=$(realpath "$1")
TSL_WINTOOL=$(realpath "$2")
export TSL_WINTOOL
exe=$(basename "$fixture")
wp_begin input

wp_start "$fixture"
fixture_pid=$wp_last_pid
main=$(wp_tool wait caption="Wintool Fixture" --exe "$exe" --timeout 30000) ||
  wp_fail "the fixture's window did not appear"
tree=$(wp_tool tree --exe "$exe")
hwnd_of() { wp_field "$(grep -E " id=$1 " <<<"$tree" | head -1)" hwnd; }
button=$(hwnd_of 101)
edit=$(hwnd_of 102)
[ -n "$button" ] && [ -n "$edit" ] || wp_fail "button or edit missing: $tree"

# Each click is counted once.
for n in 1 2; do
  wp_click "$button" "$exe" || wp_fail "click $n"
  wp_tool wait id=103 caption="clicked $n" --exe "$exe" --timeout 5000 >/dev/null ||
    wp_fail "click $n did not reach the button: $(wp_tool tree --exe "$exe" | grep id=103)"
done

# Typing goes to the edit control once a click has focused it.
wp_click "$edit" "$exe" || wp_fail "click on the edit"
xdotool type --delay 40 "Hello, Wine 42"
wp_tool wait id=102 caption="Hello, Wine 42" --exe "$exe" --timeout 5000 >/dev/null ||
  wp_fail "typed text: $(wp_tool tree --exe "$exe" | grep id=102)"
xdotool key BackSpace
wp_tool wait id=102 caption="Hello, Wine 4" --exe "$exe" --timeout 5000 >/dev/null ||
  wp_fail "BackSpace: $(wp_tool tree --exe "$exe" | grep id=102)"

read -r l t r b <<<"$(wp_rect "$main" "$exe")"
wp_shot typed "$l" "$t" "$r" "$b"
wp_shot desktop

xdotool key alt+F4
wp_wait_exit "$fixture_pid" 20
rc=$?
[ $rc -eq 0 ] || wp_fail "after Alt+F4 the fixture's exit code is $rc"
echo "PASS"
