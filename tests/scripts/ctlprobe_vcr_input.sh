#!/usr/bin/env bash
# Real input on a list's VCR buttons that ctlprobe shows (twelve months, Mar selected):
# the Last button selects Dec and the First button Jan, each with NewSelection and the
# variable, and the list takes the focus.
# Usage: ctlprobe_vcr_input.sh CTLPROBE.exe WINTOOL.exe LISTTEST.bin
source "$(dirname "$0")/lib.sh"
probe=$(realpath "$1")
TSL_WINTOOL=$(realpath "$2")
export TSL_WINTOOL
bin=$(realpath "$3")
exe=$(basename "$probe")
wp_begin ctlprobe_vcr_input

: >commands.txt
wp_start "$probe" "$bin" LISTTEST 'W$VCR' --var string:3=Mar --commands commands.txt
probe_pid=$wp_last_pid
wp_tool wait caption="VCR" --exe "$exe" --timeout 30000 >/dev/null ||
  wp_fail "the probe's window did not appear: $(cat ctlprobe.err)"
tree=$(wp_tool tree --exe "$exe")
list=$(wp_field "$(grep -E " id=16385 " <<<"$tree" | head -1)" hwnd)
[ -n "$list" ] || wp_fail "no list: $tree"
wait_for() {
  local _
  for _ in $(seq 1 50); do
    grep -qF -- "$1" ctlprobe.out && return 0
    sleep 0.1
  done
  wp_fail "no line with $1 in: $(cat ctlprobe.out)"
}

# Six buttons stacked in a strip at the list's left, First at the top, Last at the bottom.
read -r l t r b <<<"$(wp_rect "$list" "$exe")"
h=$(((b - t) / 6))
xdotool mousemove $((l + 4)) $((t + 5 * h + h / 2)) click 1
wait_for '{"event":2,"field":1,"vars":["Dec"]}'
xdotool mousemove $((l + 4)) $((t + h / 2)) click 1
wait_for '{"event":2,"field":1,"vars":["Jan"]}'
wp_shot vcr "$((l - 10))" "$((t - 10))" "$((r + 10))" "$((b + 10))"

wp_tool close VCR >/dev/null
wp_wait_exit "$probe_pid" 20
rc=$?
[ $rc -eq 0 ] || wp_fail "the probe's exit code is $rc"
echo "PASS"
