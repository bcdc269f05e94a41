#!/usr/bin/env bash
# winshow shows the Entry & Text window as an MDI child of the frame: the frame appears
# with its MDI client, and the child under it holds the 22 controls (ids 0x4001-0x4016).
# A user clicks into two entries and a text control and types into each; a screenshot is
# kept, and a close request on the frame ends winshow with code 0.
# Usage: winshow.sh WINSHOW.exe WINTOOL.exe
source "$(dirname "$0")/lib.sh"
program=$(realpath "$1")
TSL_WINTOOL=$(realpath "$2")
export TSL_WINTOOL
exe=$(basename "$program")
caption="Clear Type Font Example"
wp_begin winshow

wp_start "$program" --mdi 'Glyphshow$Glyphshow002' 'P1$WINDOW'
pid=$wp_last_pid
main=$(wp_tool wait caption="$caption" class=TslWin --exe "$exe" --timeout 30000) ||
  wp_fail "frame \"$caption\" did not appear"
wp_tool wait caption="Entry & Text Control" --exe "$exe" --timeout 10000 >/dev/null ||
  wp_fail "the MDI child did not appear"
wp_tool tree --exe "$exe" >tree.txt
grep -qE "^depth=0 hwnd=$main class=TslWin[0-9A-F]+_[0-9]+ " tree.txt || wp_fail "frame class"
grep -qiE "^  depth=1 .*class=MDIClient id=40960 " tree.txt || wp_fail "no MDI client 0xA000"
grep -qE "^    depth=2 .*id=40961 .*text=\"Entry & Text Control\"" tree.txt ||
  wp_fail "no MDI child 0xA001"
controls=$(grep -cE "^        depth=4 .*class=Tsl[A-Za-z]+_[0-9A-F]+ id=(1638[5-9]|1639[0-9]|1640[0-6]) " tree.txt)
[ "$controls" -eq 22 ] || { cat tree.txt; wp_fail "$controls controls instead of 22"; }

# A user clicks into the first entry (4), the second (6) and the first text control (8)
# and types into each; every text stays where it was typed. (winshow runs no ACCEPT loop,
# so Tab moves nothing here; the loop's own tests cover it.)
child="Entry & Text Control"
text_of() { wp_tool ctl "$child" "$1" | sed -n 's/.*"text":"\([^"]*\)".*/\1/p'; }
type_into() {
  local hwnd
  hwnd=$(wp_field "$(grep -E " id=$((16384 + $1)) " tree.txt | head -1)" hwnd)
  wp_click "$hwnd" "$exe" || wp_fail "could not click into control $1"
  xdotool type --delay 20 "$2"
}
type_into 4 "Hello, glyphs"
type_into 6 "Two words"
type_into 8 "A longer line of text"
sleep 0.5
[ "$(text_of 4)" = "Hello, glyphs" ] || wp_fail "the first entry holds \"$(text_of 4)\""
[ "$(text_of 6)" = "Two words" ] || wp_fail "the second entry holds \"$(text_of 6)\""
[ "$(text_of 8)" = "A longer line of text" ] || wp_fail "the text control holds \"$(text_of 8)\""
read -r l t r b <<<"$(wp_rect "$main" "$exe")"
wp_shot frame "$l" "$t" "$r" "$b"
wp_tool post "$main" WM_CLOSE 0 0 || wp_fail "could not close the frame"
wp_wait_exit "$pid" 20
rc=$?
[ $rc -ne 124 ] || wp_fail "winshow did not exit after the frame closed"
[ $rc -eq 0 ] || wp_fail "exit code $rc"
echo "22 controls; typed into an entry and a text control; exit code 0"
