#!/usr/bin/env bash
# Real typing into entries, text and spin controls that ctlprobe shows, read back from
# the probe's event lines, its command answers and `wintool ctl`:
# - an @D2 entry: "2/29/24" stores 81512 and shows " 2/29/2024" once the user leaves it;
# - a numeric entry refusing a letter (EVENT:Rejected, RejectCode 1, the focus and the
#   typed text kept, the variable unchanged, no Selecting or Selected for the control
#   Tab aimed at) and a value the BYTE cannot hold (code 2);
#   the STD 15 Cancel button taking the focus from it without a check;
# - UPR, CAP, PASSWORD (stars; Ctrl+C and Ctrl+X leave the clipboard alone), READONLY,
#   Insert toggling overwrite, a MASK date typed cell by cell;
# - TEXT: Return adds a line break, stored with its CR LF when the focus leaves;
# - SPIN by the Up and Down keys, over a range (clamped, NewSelection only on a change,
#   typed text taken first) and over fixed items;
# - "7.5" typed into an @N10.2 entry over a REAL stores 7.5 and shows "      7.50";
# - the program's "Entry & Text Control" window typed into.
# Screenshots are kept under the test's screenshot folder.
# Usage: ctlprobe_entries.sh CTLPROBE.exe WINTOOL.exe BINDIR
source "$(dirname "$0")/lib.sh"
probe=$(realpath "$1")
TSL_WINTOOL=$(realpath "$2")
export TSL_WINTOOL
bins=$(realpath "$3")
exe=$(basename "$probe")
wp_begin ctlprobe_entries

lines() { wc -l <ctlprobe.out; }
# expect_since N TEXT: waits up to 5 s for a line after line N of the output with TEXT.
expect_since() {
  local _
  for _ in $(seq 1 50); do
    tail -n +"$(($1 + 1))" ctlprobe.out | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  wp_fail "no line with $2 after line $1 in: $(cat ctlprobe.out)"
}
# absent_since N TEXT: no line after line N has TEXT (after a short wait).
absent_since() {
  sleep 0.5
  if tail -n +"$(($1 + 1))" ctlprobe.out | grep -qF -- "$2"; then
    wp_fail "unexpected $2 after line $1 in: $(cat ctlprobe.out)"
  fi
}
# cmd LINE: one probe command; its answer (the next line that is not an event) printed.
cmd() {
  local n answer _
  n=$(lines)
  echo "$*" >>commands.txt
  for _ in $(seq 1 50); do
    answer=$(tail -n +"$((n + 1))" ctlprobe.out | tr -d '\r' | grep -vE '^\{"event"' | head -1)
    [ -n "$answer" ] && break
    sleep 0.1
  done
  echo "$answer"
}
key() {
  xdotool key --delay 100 "$@"
  sleep 0.4
}
typed() {
  xdotool type --delay 100 -- "$1"
  sleep 0.4
}
# text CAPTION FEQ: the control's window text.
text() {
  wp_tool ctl "$1" "$2" | sed -E 's/.*"text":"(([^"\\]|\\.)*)".*/\1/'
}
hwnd_of() { wp_field "$(grep -E " id=$1 " <<<"$tree" | head -1)" hwnd; }
click_feq() { wp_click "$(hwnd_of $((16384 + $1)))" "$exe" || wp_fail "click on control $1"; }
# open BIN MODULE LABEL CAPTION VARS...: starts the probe on one window, commands followed.
open() {
  local bin=$1 module=$2 label=$3 caption=$4
  shift 4
  : >commands.txt
  wp_start "$probe" "$bins/$bin" "$module" "$label" "$@" --commands commands.txt --follow
  probe_pid=$wp_last_pid
  top=$(wp_tool wait caption="$caption" --exe "$exe" --timeout 30000) ||
    wp_fail "$label did not open: $(cat ctlprobe.err)"
  sleep 0.5
  tree=$(wp_tool tree --exe "$exe")
}
close() {
  wp_tool close "$1" >/dev/null
  wp_wait_exit "$probe_pid" 20 || wp_fail "the probe did not end: $(cat ctlprobe.out)"
  mv ctlprobe.out "$2.out"
}
shot() {
  local l t r b
  read -r l t r b <<<"$(wp_rect "$top" "$exe")"
  wp_shot "$1" "$l" "$t" "$r" "$b"
}

# ---- W$ENTRIES -------------------------------------------------------------------------
# Variables: Date, Count (a BYTE), Upper, Name, Secret, Fixed, Masked, Right, Big, Single,
# Level, Answer.
open entrytest.bin ENTRYTEST 'W$ENTRIES' Entries --var long=0 --var long=7 \
  --var string:20= --var string:20= --var string:20= --var 'string:20=Read only' \
  --var long=0 --var string:10= --var 'string:50=Line one' --var string:8= --var long=9 \
  --var string:1=

# @D2: typed short, re-formatted through the picture when the user leaves.
click_feq 1
key Home shift+End
typed 2/29/24
[ "$(text Entries 1)" = "2/29/24" ] || wp_fail "date as typed: '$(text Entries 1)'"
n=$(lines)
key Tab
expect_since "$n" '{"event":1,"field":1,"vars":[81512,7,'
[ "$(text Entries 1)" = " 2/29/2024" ] || wp_fail "date shown after leaving: '$(text Entries 1)'"

# A letter among the digits of @N3: rejected, code 1; the focus and the text stay.
click_feq 2
key Home shift+End
typed 1x
n=$(lines)
key Tab
expect_since "$n" '{"event":26,"field":2,"vars":[81512,7,'
# The move Tab aimed at did not happen: nothing announces it.
absent_since "$n" '"event":258,'
absent_since "$n" '"event":257,'
[ "$(cmd focus)" = '{"focus":2}' ] || wp_fail "focus after the rejection: $(cmd focus)"
[ "$(text Entries 2)" = "1x" ] || wp_fail "rejected text: '$(text Entries 2)'"
answer=$(cmd get 2 RejectCode)
grep -qF '"value":"1"' <<<"$answer" || wp_fail "RejectCode after a letter: $answer"

# The STD 15 Cancel button takes the focus without a check: nothing is posted for the
# entry, its variable keeps 7. Its close request is refused (CYCLE) to keep the window.
cmd cycle 513 >/dev/null
n=$(lines)
click_feq 10
expect_since "$n" '{"event":513,"field":0,"vars":[81512,7,'
absent_since "$n" '"event":26,'
[ "$(cmd focus)" = '{"focus":10}' ] || wp_fail "focus after Cancel: $(cmd focus)"
cmd cycle -1 >/dev/null

# A value the BYTE cannot hold: code 2; then a good one is stored.
click_feq 2
key Home shift+End
typed 300
n=$(lines)
key Tab
expect_since "$n" '{"event":26,"field":2,"vars":[81512,7,'
answer=$(cmd get 2 RejectCode)
grep -qF '"value":"2"' <<<"$answer" || wp_fail "RejectCode after 300: $answer"
key Home shift+End
typed 200
n=$(lines)
key Tab
expect_since "$n" '{"event":1,"field":2,"vars":[81512,200,'
answer=$(cmd get 2 RejectCode)
grep -qF '"value":"0"' <<<"$answer" || wp_fail "RejectCode after a stored value: $answer"

# UPR and CAP shape what is typed.
click_feq 3
typed abc
[ "$(text Entries 3)" = ABC ] || wp_fail "UPR: '$(text Entries 3)'"
click_feq 4
typed "o'neil smith"
[ "$(text Entries 4)" = "O'neil Smith" ] || wp_fail "CAP: '$(text Entries 4)'"

# PASSWORD: stars on the screen, the clipboard unchanged by Ctrl+C and Ctrl+X.
cmd clipboard set before >/dev/null
n=$(lines)
click_feq 5
typed hunter2
expect_since "$n" '{"event":1,"field":4,"vars":[81512,200,"ABC","O'"'"'neil Smith",'
style=$(wp_tool ctl Entries 5 | sed -E 's/.*"style":"0x([0-9a-f]+)".*/\1/')
[ $((0x$style & 0x20)) -ne 0 ] || wp_fail "password entry style 0x$style has no ES_PASSWORD"
key Home shift+End ctrl+c
[ "$(cmd clipboard)" = '{"clipboard":"before"}' ] || wp_fail "after Ctrl+C: $(cmd clipboard)"
key ctrl+x
[ "$(cmd clipboard)" = '{"clipboard":"before"}' ] || wp_fail "after Ctrl+X: $(cmd clipboard)"
[ "$(text Entries 5)" = hunter2 ] || wp_fail "password text: '$(text Entries 5)'"
key End
shot password_typed

# READONLY: typing changes nothing.
click_feq 6
typed xyz
[ "$(text Entries 6)" = "Read only" ] || wp_fail "READONLY: '$(text Entries 6)'"

# Insert toggles overwrite on release: "abcd", Home, Insert, "XY" gives "XYcd"; Insert
# again, Home, "Z" inserts.
click_feq 8
typed abcd
key Home Insert
typed XY
[ "$(text Entries 8)" = XYcd ] || wp_fail "overwrite: '$(text Entries 8)'"
key Insert Home
typed Z
[ "$(text Entries 8)" = ZXYcd ] || wp_fail "insert again: '$(text Entries 8)'"

# MASK: the digits fill the date's cells, the separators are skipped.
click_feq 7
key Home
typed 02292024
[ "$(text Entries 7)" = 02/29/2024 ] || wp_fail "masked date: '$(text Entries 7)'"
n=$(lines)
key Tab
expect_since "$n" ',"field":7,'
expect_since "$n" '"Read only",81512,"ZXYcd",'

# TEXT: Return adds a line break, stored with CR LF when the focus leaves.
click_feq 11
key ctrl+End
typed '!'
key Return
typed Two
n=$(lines)
click_feq 9
expect_since "$n" '{"event":1,"field":11,'
expect_since "$n" '"Line one!\u000d\u000aTwo",'
shot typed

# SPIN by keys: 9 -> 10 (the upper bound) -> 10 (nothing posted) -> 7.
click_feq 13
n=$(lines)
key Up
expect_since "$n" '{"event":2,"field":13,'
expect_since "$n" ',10,"'
[ "$(text Entries 13)" = " 10" ] || wp_fail "spin at 10: '$(text Entries 13)'"
n=$(lines)
key Up
absent_since "$n" '"field":13,'
key Down
expect_since "$n" '{"event":2,"field":13,'
expect_since "$n" ',7,"'
# Text typed and not yet accepted is taken first: "2", Up -> 5.
key Home shift+End
typed 2
n=$(lines)
key Up
expect_since "$n" ',5,"'
[ "$(text Entries 13)" = "  5" ] || wp_fail "spin from typed text: '$(text Entries 13)'"
# Over fixed items: Up towards the first ("Yes", value Y), Down to "No" (N).
click_feq 14
n=$(lines)
key Up
expect_since "$n" ',5,"Y"]}'
key Down
expect_since "$n" ',5,"N"]}'
shot spun
close Entries entries

# ---- "7.5" into @N10.2 over a REAL -----------------------------------------------------
open entrytest.bin ENTRYTEST 'W$AMOUNT' Amount --var real=0
click_feq 1
key Home shift+End
typed 7.5
n=$(lines)
key Tab
expect_since "$n" '{"event":1,"field":1,"vars":[7.5]}'
[ "$(text Amount 1)" = "      7.50" ] || wp_fail "amount shown: '$(text Amount 1)'"
# Grouping symbols are skipped; a minus the picture cannot show and a letter are refused.
click_feq 1
key Home shift+End
typed 1,234.5
n=$(lines)
key Tab
expect_since "$n" '{"event":1,"field":1,"vars":[1234.5]}'
for bad in -7 7a; do
  click_feq 1
  key Home shift+End
  typed "$bad"
  n=$(lines)
  key Tab
  expect_since "$n" '{"event":26,"field":1,"vars":[1234.5]}'
  answer=$(cmd get 1 RejectCode)
  grep -qF '"value":"1"' <<<"$answer" || wp_fail "RejectCode after $bad: $answer"
  [ "$(text Amount 1)" = "$bad" ] || wp_fail "rejected text: '$(text Amount 1)'"
done
shot amount_rejected
close Amount amount

# ---- "Entry & Text Control" typed into -------------------------------------------------
vars=()
for size in 200 200 500 500 200 200 500 500; do vars+=(--var "string:$size="); done
open glyphshow002.bin 'Glyphshow$Glyphshow002' 'P1$WINDOW' "Entry & Text Control" "${vars[@]}"
click_feq 4
typed "Typed into the entry"
click_feq 8
typed "First line"
key Return
typed "Second line"
click_feq 6
typed "Transparent entry"
n=$(lines)
click_feq 18
expect_since "$n" '"vars":["Typed into the entry","Transparent entry","First line\u000d\u000aSecond line",'
typed "Flat boxed text"
shot entry_text_typed
close "Entry & Text Control" entry_text
echo "PASS"
