#!/usr/bin/env bash
# Real input on the sheets ctlprobe shows. W$SHEET (numeric variable): a tab clicked, then
# stepped with Right and Ctrl+Tab (only the current tab's page shows), a TabChanging the
# body CYCLEs (no NewSelection, the tab kept), a REQ tab refusing while its REQ entry is
# empty and letting go once it is filled. W$NAMED: a text variable receives the tab's
# text. W$JOIN: one row with arrows, screenshots before and after the forward arrow is
# clicked. Then the four looks of "Entry & Text Control" (default, TRN, FLAT, both) in a
# screenshot of the window winshow opens, the TRN entries and texts showing the window's
# colour where the default ones are white, the FLAT entries a frame of their own.
# Usage: ctlprobe_sheet.sh CTLPROBE.exe WINTOOL.exe SHEETTEST.bin WINSHOW.exe
source "$(dirname "$0")/lib.sh"
probe=$(realpath "$1")
TSL_WINTOOL=$(realpath "$2")
export TSL_WINTOOL
sheet_bin=$(realpath "$3")
shower=$(realpath "$4")
exe=$(basename "$probe")
wp_begin ctlprobe_sheet

# expect TEXT: waits up to 5 s for a line of the probe's output containing TEXT.
expect() {
  local _
  for _ in $(seq 1 50); do
    grep -qF -- "$1" ctlprobe.out && return 0
    sleep 0.1
  done
  wp_fail "no line with $1 in: $(cat ctlprobe.out)"
}
# send LINE: appends a command for the probe to follow.
send() { echo "$1" >>commands.txt; }
# sheet_state: the answer to a fresh `sheet 1` (the last line starting with it, once it is
# whole: the probe's output may be read half written).
sheet_state() {
  local before line= _
  before=$(grep -c '^{"sheet":1,' ctlprobe.out)
  send "sheet 1"
  for _ in $(seq 1 50); do
    if [ "$(grep -c '^{"sheet":1,' ctlprobe.out)" -gt "$before" ]; then
      line=$(grep '^{"sheet":1,' ctlprobe.out | tail -1 | tr -d '\r')
      jq -e .current >/dev/null 2>&1 <<<"$line" && break
    fi
    sleep 0.1
  done
  echo "$line"
}
current() { sheet_state | jq -r .current; }
pages() { sheet_state | jq -r '[.tabs[].page] | map(if . == 1 then "x" else "." end) | join("")'; }
# click_tab N: a real click in the middle of tab N's outline.
click_tab() {
  local r
  r=$(sheet_state | jq -r ".tabs[$1].rect | @sh") || wp_fail "tab $1 has no outline"
  [ "$r" != "null" ] || wp_fail "tab $1 is not in the strip"
  read -r l t rr b <<<"$(tr -d "'" <<<"$r")"
  xdotool mousemove $(((l + rr) / 2)) $(((t + b) / 2)) click 1
}
# start LABEL CAPTION VARS...: the probe on a window of the sheet module, following
# commands.txt.
start() {
  local label=$1 caption=$2
  shift 2
  : >commands.txt
  : >ctlprobe.out
  wp_start "$probe" "$sheet_bin" SHEETTEST "$label" "$@" --follow commands.txt
  probe_pid=$wp_last_pid
  main=$(wp_tool wait caption="$caption" --exe "$exe" --timeout 30000) ||
    wp_fail "the probe's window $caption did not appear: $(cat ctlprobe.err)"
}
stop() {
  send close
  wp_wait_exit "$probe_pid" 20 || wp_fail "the probe did not close"
}

# ---- W$SHEET: Choice (long), Name (string 10), Age -------------------------------------
start 'W$SHEET' Sheet --var long=2 --var string:10=Filled --var long=7
[ "$(current)" = 1 ] || wp_fail "the variable did not select the second tab: $(sheet_state)"
[ "$(pages)" = ".x.." ] || wp_fail "pages after opening: $(pages)"

click_tab 3
expect '{"event":2,"field":1,"vars":[4,"Filled",7]}'
[ "$(pages)" = "...x" ] || wp_fail "pages after clicking the fourth tab: $(pages)"

# The click gave the sheet the focus: Right wraps to the first tab, Ctrl+Tab passes the
# disabled third one on its way back round.
xdotool key Right
expect '{"event":2,"field":1,"vars":[1,"Filled",7]}'
[ "$(pages)" = "x..." ] || wp_fail "pages after Right: $(pages)"
xdotool key ctrl+Tab
expect '{"event":2,"field":1,"vars":[2,"Filled",7]}'
xdotool key ctrl+Tab
expect '{"event":2,"field":1,"vars":[4,"Filled",7]}'
[ "$(current)" = 3 ] || wp_fail "Ctrl+Tab did not skip the disabled tab: $(sheet_state)"

# The body CYCLEs TabChanging: the tab stays, no NewSelection follows.
send "cycle 21 1"
expect '{"cycle":21,"feq":1,"ok":true}'
selections=$(grep -cF '"event":2,"field":1,' ctlprobe.out)
click_tab 1
expect '{"event":21,"field":1,"vars":[4,"Filled",7],"cycle":true}'
sleep 0.5
[ "$(current)" = 3 ] || wp_fail "a CYCLEd TabChanging changed the tab: $(sheet_state)"
[ "$(grep -cF '"event":2,"field":1,' ctlprobe.out)" -eq "$selections" ] ||
  wp_fail "NewSelection after a refused change: $(cat ctlprobe.out)"
send "cycle 0"

# The first tab is REQ with a REQ entry: emptied, it holds the sheet on its tab.
click_tab 0
expect '{"event":2,"field":1,"vars":[1,"Filled",7]}'
tree=$(wp_tool tree --exe "$exe")
name=$(wp_field "$(grep -E " id=16387 " <<<"$tree" | head -1)" hwnd)
[ -n "$name" ] || wp_fail "no Name entry: $tree"
wp_click "$name" "$exe" || wp_fail "click on the Name entry"
xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
click_tab 1
sleep 0.5
[ "$(current)" = 0 ] || wp_fail "the REQ tab let go with its entry empty: $(sheet_state)"
[ "$(pages)" = "x..." ] || wp_fail "pages after the refusal: $(pages)"
# The focus went back to the entry: what is typed lands there.
xdotool type Bob
click_tab 1
expect '{"event":2,"field":1,"vars":[2,"Bob",7]}'
read -r l t r b <<<"$(wp_rect "$main" "$exe")"
wp_shot sheet "$l" "$t" "$r" "$b"
# The second page's button (5) shows over the page: the sheet's own painting leaves the
# page to the TAB and its controls.
tree=$(wp_tool tree --exe "$exe")
read -r bl bt br bb <<<"$(wp_field "$(grep -E " id=16389 " <<<"$tree" | head -1)" rect | tr ',' ' ')"
at() { convert "$wp_shots/sheet.png" -crop "1x1+$(($1 - l))+$(($2 - t))" -format '%[pixel:p{0,0}]' info:; }
[ "$(at $((bl + 3)) $(((bt + bb) / 2)))" != "$(at $((br + 10)) $(((bt + bb) / 2)))" ] ||
  wp_fail "the page's button is not drawn: $(at $((bl + 3)) $(((bt + bb) / 2)))"
stop

# ---- W$NAMED: a text variable -------------------------------------------------------------
start 'W$NAMED' 'Named tabs' --var string:10=Beta
[ "$(current)" = 1 ] || wp_fail "the text variable did not select Beta: $(sheet_state)"
click_tab 0
expect '{"event":2,"field":1,"vars":["Alpha"]}'
stop

# ---- W$JOIN: one row with scroll arrows ----------------------------------------------------
start 'W$JOIN' 'Join sheet' --var long=1
state=$(sheet_state)
[ "$(jq -r .arrows <<<"$state")" != null ] || wp_fail "a JOIN sheet without arrows: $state"
[ "$(jq -r '.tabs[5].rect' <<<"$state")" = null ] || wp_fail "the last tab fits: $state"
read -r l t r b <<<"$(wp_rect "$main" "$exe")"
wp_shot join_arrows "$l" "$t" "$r" "$b"
read -r al at ar ab <<<"$(jq -r '.arrows[1] | @sh' <<<"$state" | tr -d "'")"
xdotool mousemove $(((al + ar) / 2)) $(((at + ab) / 2)) click 1
sleep 0.3
state=$(sheet_state)
[ "$(jq -r '.tabs[0].rect' <<<"$state")" = null ] || wp_fail "the forward arrow did not scroll: $state"
[ "$(jq -r .current <<<"$state")" = 0 ] || wp_fail "scrolling changed the tab: $state"
wp_shot join_scrolled "$l" "$t" "$r" "$b"
stop

# ---- "Entry & Text Control": the four looks -------------------------------------------------
# The window is an MDI child: winshow opens it under the frame.
shower_exe=$(basename "$shower")
wp_start "$shower" --mdi 'Glyphshow$Glyphshow002' 'P1$WINDOW'
shower_pid=$wp_last_pid
frame=$(wp_tool wait caption="Clear Type Font Example" class=TslWin --exe "$shower_exe" --timeout 30000) ||
  wp_fail "the frame did not appear"
child=$(wp_tool wait caption="Entry & Text Control" --exe "$shower_exe" --timeout 10000) ||
  wp_fail "the Entry & Text window did not appear"
sleep 0.5
read -r l t r b <<<"$(wp_rect "$child" "$shower_exe")"
wp_shot entry_looks "$l" "$t" "$r" "$b"
tree=$(wp_tool tree --exe "$shower_exe")
line_of() { grep -E " id=$1 " <<<"$tree" | head -1; }
# pixel ID: the colour just inside the entry's right end, away from its text and border.
pixel() {
  local el et er eb
  read -r el et er eb <<<"$(wp_field "$(line_of "$1")" rect | tr ',' ' ')"
  convert "$wp_shots/entry_looks.png" -crop "1x1+$((er - 6 - l))+$(((et + eb) / 2 - t))" \
    -format '%[pixel:p{0,0}]' info:
}
# The window's own colour: between the two columns of controls, level with an entry.
read -r el et er eb <<<"$(wp_field "$(line_of 16388)" rect | tr ',' ' ')"
face=$(convert "$wp_shots/entry_looks.png" -crop "1x1+$((er + 4 - l))+$(((et + eb) / 2 - t))" \
  -format '%[pixel:p{0,0}]' info:)
plain=$(pixel 16388)  # feq 4: default
trn=$(pixel 16390)    # feq 6: TRN
flat=$(pixel 16398)   # feq 14: FLAT (TRN too)
both=$(pixel 16400)   # feq 16: TRN and FLAT
echo "default $plain, trn $trn, flat $flat, both $both, window $face"
[ "$plain" != "$face" ] || wp_fail "the default entry shows the window's colour ($plain)"
for look in "$trn" "$flat" "$both"; do
  [ "$look" = "$face" ] || wp_fail "a TRN entry is $look, the window $face"
done
# The TEXT controls alike: feq 8 default, 10 TRN, 18 FLAT, 20 TRN without a box.
text_plain=$(pixel 16392)
echo "texts: default $text_plain, trn $(pixel 16394), flat $(pixel 16402), unboxed $(pixel 16404)"
[ "$text_plain" != "$face" ] || wp_fail "the default text shows the window's colour ($text_plain)"
for id in 16394 16402 16404; do
  [ "$(pixel $id)" = "$face" ] || wp_fail "TRN text $id is $(pixel $id), the window $face"
done
# FLAT: a plain frame of its own colour on the left edge, where the default entry has the
# edit's frame.
edge() {
  local el et er eb
  read -r el et er eb <<<"$(wp_field "$(line_of "$1")" rect | tr ',' ' ')"
  convert "$wp_shots/entry_looks.png" -crop "1x1+$((el - l))+$(((et + eb) / 2 - t))" \
    -format '%[pixel:p{0,0}]' info:
}
echo "edges: default $(edge 16388), flat $(edge 16398), both $(edge 16400)"
[ "$(edge 16398)" = "$(edge 16400)" ] || wp_fail "the two FLAT entries are framed differently"
[ "$(edge 16398)" != "$(edge 16388)" ] || wp_fail "the FLAT frame is the default one"
[ "$(edge 16398)" != "$face" ] || wp_fail "the FLAT entry has no frame"
wp_tool post "$frame" WM_CLOSE 0 0 || wp_fail "could not close the frame"
wp_wait_exit "$shower_pid" 20 || wp_fail "winshow did not exit"
echo "PASS"
