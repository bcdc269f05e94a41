#!/usr/bin/env bash
# The program's comparison, About and "Entry & Text Control" descriptions opened by
# ctlprobe as the engine shows them: each window's controls by class, a screenshot of
# each, and the comparison picture's pixels on the screen against `tessel image convert`'s
# BMP of the same file (centred in its IMAGE control, every pixel within 3%).
# Usage: ctlprobe_programs.sh CTLPROBE.exe WINTOOL.exe TESSEL.exe BINDIR ASSETDIR
source "$(dirname "$0")/lib.sh"
probe=$(realpath "$1")
TSL_WINTOOL=$(realpath "$2")
export TSL_WINTOOL
tessel=$(realpath "$3")
bins=$(realpath "$4")
assets=$(realpath "$5")
exe=$(basename "$probe")
wp_begin ctlprobe_programs

# count CLASS: how many windows of the probe's tree have a class starting with CLASS.
count() { grep -cE " class=$1" <<<"$tree"; }
# line ID: the tree line of the control with native identifier ID.
line() { grep -E " id=$1 " <<<"$tree" | head -1; }
# open BIN MODULE CAPTION VARS...: starts the probe on one window and waits for it.
open() {
  local bin=$1 module=$2 caption=$3
  shift 3
  : >commands.txt
  wp_start "$probe" "$bins/$bin" "$module" 'P1$WINDOW' "$@" --commands commands.txt
  probe_pid=$wp_last_pid
  if [ -n "$caption" ]; then
    wp_tool wait caption="$caption" --exe "$exe" --timeout 30000 >/dev/null ||
      wp_fail "$module did not open: $(cat ctlprobe.err)"
  else
    wp_tool wait class=TslWin --exe "$exe" --timeout 30000 >/dev/null ||
      wp_fail "$module did not open: $(cat ctlprobe.err)"
  fi
  sleep 1
  tree=$(wp_tool tree --exe "$exe")
}
# close: ends the probe through its window's close box.
close() {
  local top
  top=$(wp_field "$(grep -E "^depth=0 .*class=TslWin" <<<"$tree" | head -1)" hwnd)
  wp_tool sys "$top" close >/dev/null
  wp_wait_exit "$probe_pid" 20 || wp_fail "the probe did not end"
}

"$TSL_WINE" "$tessel" image convert "$assets/X6Font.jpg" x6font.bmp </dev/null >/dev/null 2>&1 ||
  wp_fail "tessel image convert X6Font.jpg"
convert x6font.bmp -alpha off want.png || wp_fail "convert the BMP"

# ---- "Window in X6 Runtime": the picture centred in IMAGE 1, the close button -------
open glyphshow003.bin 'Glyphshow$Glyphshow003' "Window in X6 Runtime"
[ "$(count TslGraphic_)" -ge 1 ] && [ "$(count TslButton_)" -ge 1 ] ||
  wp_fail "comparison window controls: $tree"
read -r l t r b <<<"$(wp_field "$(line 16385)" rect | tr ',' ' ')"
read -r w h <<<"$(identify -format '%w %h' want.png)"
[ $((r - l)) -ge "$w" ] && [ $((b - t)) -ge "$h" ] || wp_fail "IMAGE 1 ($l,$t,$r,$b) smaller than ${w}x$h"
x=$((l + (r - l - w) / 2))
y=$((t + (b - t - h) / 2))
wp_shot comparison
import -window root -crop "${w}x$h+$x+$y" +repage got.png || wp_fail "screenshot of the picture"
differing=$(compare -metric AE -fuzz 3% got.png want.png null: 2>&1)
[ "$differing" = 0 ] || wp_fail "$differing pixels of the comparison picture differ from the converted file"
close

# ---- About: panels, prompts, the string and both images ----------------------------
open glyphshow004.bin 'Glyphshow$Glyphshow004' ""
[ "$(count TslGraphic_)" -ge 5 ] || wp_fail "About: panels and images: $tree"
[ "$(count TslPrompt_)" -ge 2 ] || wp_fail "About: prompts: $tree"
[ "$(count TslString_)" -ge 1 ] || wp_fail "About: string: $tree"
grep -qF 'text="Created with Tessel"' <<<"$(line 16391)" || wp_fail "About: STRING1: $(line 16391)"
wp_shot about
close

# ---- "Entry & Text Control": strings, entries, texts and the button ----------------
vars=()
for size in 200 200 500 500 200 200 500 500; do vars+=(--var "string:$size="); done
open glyphshow002.bin 'Glyphshow$Glyphshow002' "Entry & Text Control" "${vars[@]}"
[ "$(count TslString_)" -ge 4 ] || wp_fail "Entry & Text: strings: $tree"
[ "$(count TslEdit_)" -ge 4 ] || wp_fail "Entry & Text: entries: $tree"
[ "$(count TslButton_)" -ge 2 ] || wp_fail "Entry & Text: buttons: $tree"
grep -qF 'text="How this window looked in Tessel 6"' <<<"$(line 16406)" ||
  wp_fail "Entry & Text: BUTTON2: $(line 16406)"
wp_shot entry_text
close
echo "PASS"
