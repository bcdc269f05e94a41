#!/usr/bin/env bash
# Real input on a list's VCR buttons that ctlprobe shows (twelve months, Mar selected):
# the Last button selects Dec and the First button Jan, each with NewSelection and the
# variable, and the list takes the focus.
# Usage: ctlprobe_vcr_input.sh CTLPROBE.exe WINTOOL.exe LISTTEST.bin
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/ctlprobe_lib.sh"
probe_args "$@"
wp_begin ctlprobe_vcr_input

probe_open LISTTEST 'W$VCR' VCR --var string:3=Mar
list=$(hwnd_of 16385)
[ -n "$list" ] || wp_fail "no list: $tree"

# Six buttons stacked in a strip at the list's left, First at the top, Last at the bottom.
read -r l t r b <<<"$(wp_rect "$list" "$exe")"
h=$(((b - t) / 6))
xdotool mousemove $((l + 4)) $((t + 5 * h + h / 2)) click 1
expect '{"event":2,"field":1,"vars":["Dec"]}'
xdotool mousemove $((l + 4)) $((t + h / 2)) click 1
expect '{"event":2,"field":1,"vars":["Jan"]}'
wp_shot vcr "$((l - 10))" "$((t - 10))" "$((r + 10))" "$((b + 10))"

wp_tool close VCR >/dev/null
wp_wait_exit "$probe_pid" 20
rc=$?
[ $rc -eq 0 ] || wp_fail "the probe's exit code is $rc"
echo "PASS"
