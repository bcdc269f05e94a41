#!/usr/bin/env bash
# End-to-end: starts the program under Wine, waits for its main window, lists its
# windows, clicks into it, takes a screenshot, closes the window and checks that the
# program exits with code 0.
# Usage: smoke.sh PROGRAM.exe WINTOOL.exe
source "$(dirname "$0")/lib.sh"
program=$(realpath "$1")
TSL_WINTOOL=$(realpath "$2")
export TSL_WINTOOL
exe=$(basename "$program")
caption="Clear Type Font Example"
wp_begin smoke

wp_start "$program"
pid=$wp_last_pid
# The frame is found by its class too: the toolbar's first button carries its caption.
main=$(wp_tool wait caption="$caption" class=TslWin --exe "$exe" --timeout 30000) ||
  wp_fail "main window \"$caption\" did not appear"
wp_tool tree --exe "$exe" | tee tree.txt
# The application frame (its own window class, frame styles under a mask: Wine may add
# bits), its MDI client 0xA000 and its status bar.
frame=$(grep -E "^depth=0 hwnd=$main class=TslWin[0-9A-F]+_[0-9]+ .*visible=1 " tree.txt) ||
  wp_fail "the main window is not an application frame"
style=$(wp_field "$frame" style)
[ $((style & 0x06CF0000)) -eq $((0x06CF0000)) ] || wp_fail "frame style $style"
grep -qiE "^  depth=1 .*class=MDIClient id=40960 style=0x56000001 .*visible=1 " tree.txt ||
  wp_fail "no MDI client 0xA000 in the frame"
grep -qE "^  depth=1 .*class=msctls_statusbar32 .*visible=1 " tree.txt ||
  wp_fail "no status bar in the frame"
wp_click "$main" "$exe" || wp_fail "could not click into $main"
sleep 1
wp_tool wait caption="$caption" class=TslWin --exe "$exe" --timeout 2000 >/dev/null ||
  wp_fail "the main window is gone after a click"
read -r l t r b <<<"$(wp_rect "$main" "$exe")"
wp_shot main "$l" "$t" "$r" "$b"
wp_shot desktop
wp_tool post "$main" WM_CLOSE 0 0 || wp_fail "could not close the window"
wp_wait_exit "$pid" 20
rc=$?
[ $rc -ne 124 ] || wp_fail "program did not exit after WM_CLOSE"
[ $rc -eq 0 ] || wp_fail "exit code $rc"
echo "exit code 0"
