#!/usr/bin/env bash
# Real input on a list over a queue that ctlprobe shows and changes: rows added through
# the queue, a row clicked, keys, a double-click (NewSelection then Accepted, the
# variable following), the selected record deleted and changed through the queue (the
# selection found again at the refresh), a header press refused by CYCLE (no selection),
# a divider dragged (ColumnResize, the new width in the format text), a screenshot; then
# the error window's list (NBERROR) with queue rows, its format text, a row clicked and
# the tip of a message too long for its column, with a screenshot; a list showing every
# drawing modifier (screenshot) whose tree expanders are clicked (one Expanding refused
# by CYCLE); last an IMM list's scroll events from keys, its scroll bar and the wheel,
# and its locator.
# Usage: ctlprobe_list.sh CTLPROBE.exe WINTOOL.exe LISTTEST.bin NBERROR.bin
source "$(dirname "$0")/lib.sh"
probe=$(realpath "$1")
TSL_WINTOOL=$(realpath "$2")
export TSL_WINTOOL
bin=$(realpath "$3")
nberror=$(realpath "$4")
exe=$(basename "$probe")
wp_begin ctlprobe_list

send() { printf '%s\n' "$1" >>commands.txt; }
lines() { wc -l <ctlprobe.out; }
# after MARK TEXT: waits up to 5 s for a line after line MARK containing TEXT; prints it.
after() {
  local _ line
  for _ in $(seq 1 50); do
    line=$(tail -n +$(($1 + 1)) ctlprobe.out | grep -F -- "$2" | head -1)
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.1
  done
  wp_fail "no line with $2 after line $1 in: $(cat ctlprobe.out)"
}
# ask COMMAND TEXT: sends the command and prints its answer (the next line with TEXT).
ask() {
  local mark
  mark=$(lines)
  send "$1"
  after "$mark" "$2"
}
numbers() { grep -oE -- '-?[0-9]+' | tr '\n' ' '; }
row_middle() {
  local l t r b
  read -r l t r b <<<"$(ask "row 1 $1" "{\"row\":$1,\"ok\":true" | sed -E 's/.*"rect":\[(.*)\].*/\1/' | numbers)"
  echo "$((l + 30)) $(((t + b) / 2))"
}

: >commands.txt
wp_start "$probe" "$bin" LISTTEST 'W$QUEUE' --var string:20= --var queue=string:20,string:10 \
  --commands commands.txt
probe_pid=$wp_last_pid
main=$(wp_tool wait caption="Queue list" --exe "$exe" --timeout 30000) ||
  wp_fail "the probe's window did not appear: $(cat ctlprobe.err)"
ctl=$(wp_tool ctl "Queue list" 1) || wp_fail "wintool ctl found no list"
grep -qE '"class":"TslList_[0-9A-F]+"' <<<"$ctl" || wp_fail "wintool ctl: $ctl"

for record in 'File not found|System' 'Access denied|System' 'Disk full|Device' 'Paper out|Printer'; do
  ask "queue add 2 $record" '{"queue":"add"' >/dev/null
done
ask "listformat 1" '"listformat"' | grep -qF '"value":"80L(2)|M~Message~' || wp_fail "format text"

# A click on the second row; Down and End; a double-click on the first.
mark=$(lines)
read -r x y <<<"$(row_middle 1)"
xdotool mousemove "$x" "$y" click 1
after "$mark" '{"event":2,"field":1,"vars":["Access denied",{"records":4}]}' >/dev/null
mark=$(lines)
xdotool key Down
after "$mark" '{"event":2,"field":1,"vars":["Disk full",{"records":4}]}' >/dev/null
xdotool key End
after "$mark" '{"event":2,"field":1,"vars":["Paper out",{"records":4}]}' >/dev/null
mark=$(lines)
read -r x y <<<"$(row_middle 0)"
xdotool mousemove "$x" "$y" click --repeat 2 --delay 60 1
after "$mark" '{"event":2,"field":1,"vars":["File not found",{"records":4}]}' >/dev/null
after "$mark" '{"event":1,"field":1,"vars":["File not found",{"records":4}]}' >/dev/null

# The selected record deleted, then the record now in its place changed: each refresh
# finds the selection again and the variable follows.
mark=$(lines)
ask "queue delete 2 1" '{"queue":"delete","var":2,"records":3}' >/dev/null
after "$mark" '{"event":2,"field":1,"vars":["Access denied",{"records":3}]}' >/dev/null
mark=$(lines)
ask "queue put 2 1 Access granted|System" '{"queue":"put"' >/dev/null
after "$mark" '{"event":2,"field":1,"vars":["Access granted",{"records":3}]}' >/dev/null

# A header press delivered at once and refused by CYCLE: no selection follows it.
read -r dx top header <<<"$(ask "divider 1 0" '{"divider":0,"ok":true' | sed -E 's/.*"x":(-?[0-9]+),"top":(-?[0-9]+),"header":([0-9]+).*/\1 \2 \3/')"
[ "$header" -gt 0 ] || wp_fail "no header"
ask "cycle 31 1" '{"cycle":31' >/dev/null
mark=$(lines)
xdotool mousemove $((dx - 30)) $((top + header / 2)) click 1
after "$mark" '{"event":31,"field":1,"vars":["Access granted",{"records":3}],"cycle":true}' >/dev/null
sleep 0.5
if tail -n +$((mark + 1)) ctlprobe.out | grep -qF '"event":2,'; then wp_fail "the header press selected: $(cat ctlprobe.out)"; fi

# The first column's divider dragged 40 pixels to the right.
mark=$(lines)
y=$((top + header + 5))
xdotool mousemove $((dx - 1)) "$y" mousedown 1 sleep 0.2 mousemove $((dx + 20)) "$y" sleep 0.2 \
  mousemove $((dx + 39)) "$y" sleep 0.2 mouseup 1
after "$mark" '{"event":30,"field":1,' >/dev/null
format=$(ask "listformat 1" '"listformat"')
width=$(sed -E 's/.*"value":"([0-9]+)L.*/\1/' <<<"$format")
[ "$width" -gt 80 ] || wp_fail "the dragged column's width: $format"
grep -qF "\"value\":\"${width}L(2)|M~Message~@s20@S(255)40L(2)|M~Category~L(1)@s10@\"" <<<"$format" ||
  wp_fail "format after the drag: $format"

read -r l t r b <<<"$(wp_rect "$main" "$exe")"
wp_shot queue_list "$l" "$t" "$r" "$b"
send close
wp_wait_exit "$probe_pid" 20
rc=$?
[ $rc -eq 0 ] || wp_fail "the probe's exit code is $rc"

# The error window with three messages in its queue.
mv ctlprobe.out queue_list.out
: >commands.txt
wp_start "$probe" "$nberror" NBERROR '$WINDOW' --var queue=string:255,string:255 --commands commands.txt
probe_pid=$wp_last_pid
main=$(wp_tool wait caption="Error" --exe "$exe" --timeout 30000) ||
  wp_fail "the error window did not appear: $(cat ctlprobe.err)"
ask "queue add 1 The file C:\\DATA\\CUSTOMER.TPS could not be opened: access denied by the system|File" '"records":1' >/dev/null
ask "queue add 1 Record not found|Lookup" '"records":2' >/dev/null
ask "queue add 1 Printer is out of paper|Printer" '"records":3' >/dev/null
ask "listformat 2" '"listformat"' |
  grep -qF '"value":"217L(2)|M~Message~@s255@S(255)42L(2)|M~Category~L(1)@s255@"' ||
  wp_fail "NBERROR format: $(tail -1 ctlprobe.out)"
# The second message selected by a click, for the picture.
read -r l t r b <<<"$(ask "row 2 1" '{"row":1,"ok":true' | sed -E 's/.*"rect":\[(.*)\].*/\1/' | numbers)"
mark=$(lines)
xdotool mousemove $((l + 30)) $(((t + b) / 2)) click 1
after "$mark" '{"event":2,"field":2,' >/dev/null
# The first message, cut by its column, shows its whole text in a tip under the mouse.
read -r l t r b <<<"$(ask "row 2 0" '{"row":0,"ok":true' | sed -E 's/.*"rect":\[(.*)\].*/\1/' | numbers)"
xdotool mousemove $((l + 60)) $(((t + b) / 2)) sleep 0.3 mousemove $((l + 62)) $(((t + b) / 2))
tip=
for _ in $(seq 1 20); do
  tip=$(wp_tool tree --exe "$exe" | grep -F 'class=tooltips_class32' | grep -F 'visible=1' |
    grep -F 'could not be opened: access denied by the system"')
  [ -n "$tip" ] && break
  sleep 0.2
done
[ -n "$tip" ] || wp_fail "no tip with the whole message: $(wp_tool tree --exe "$exe" | grep -F tooltips)"
read -r l t r b <<<"$(wp_rect "$main" "$exe")"
read -r _ _ tr tb <<<"$(wp_field "$tip" rect | tr ',' ' ')"
wp_shot nberror_list "$l" "$t" $((tr > r ? tr + 2 : r)) $((tb > b ? tb + 2 : b))
send close
wp_wait_exit "$probe_pid" 20
rc=$?
[ $rc -eq 0 ] || wp_fail "the error window's probe exit code is $rc"

# Every drawing modifier over a queue (screenshot), then a tree's expanders: Contracting
# and Contracted for an open node, and an Expanding refused by CYCLE.
mv ctlprobe.out nberror_list.out
: >commands.txt
wp_start "$probe" "$bin" LISTTEST 'W$DRAW' --var string:20= \
  --var queue=string:20,long,long,long,long,long,long,string:20,string:60,string:20,string:4,long,string:10 \
  --commands commands.txt
probe_pid=$wp_last_pid
main=$(wp_tool wait caption="Drawn list" --exe "$exe" --timeout 30000) ||
  wp_fail "the drawn list did not appear: $(cat ctlprobe.err)"
ask "listicons 1" '{"listicons":1,"ok":true}' >/dev/null
for record in \
  'Documents|-1|-1|-1|-1|1|1|12.50|A long text in a scrolling column, read with its bar|Own tip|J|2|Q1' \
  'Letters|-1|65280|-1|-1|0|2|Much too long for it|short||J|0|Q2' \
  'Invoices|-1|-1|-1|-1|3|2|7|Another long text that scrolls||J|3|Q3' \
  'Archive|255|-1|-1|-1|4|-1|3|short||J|1|Q4'; do
  ask "queue add 2 $record" '{"queue":"add"' >/dev/null
done
read -r l t r b <<<"$(ask "row 1 0" '{"row":0,"ok":true' | sed -E 's/.*"rect":\[(.*)\].*/\1/' | numbers)"
sleep 0.3
read -r wl wt wr wb <<<"$(wp_rect "$main" "$exe")"
wp_shot drawn_list "$wl" "$wt" "$wr" "$wb"
rh=$((b - t))
mark=$(lines)
xdotool mousemove $((l + rh / 2)) $(((t + b) / 2)) click 1
after "$mark" '{"event":2,"field":1,"vars":["Documents",{"records":4}]}' >/dev/null
after "$mark" '{"event":23,"field":1,' >/dev/null
after "$mark" '{"event":25,"field":1,' >/dev/null
ask "cycle 22 1" '{"cycle":22' >/dev/null
mark=$(lines)
xdotool mousemove $((l + rh / 2)) $(((t + b) / 2 + 3 * rh)) click 1
after "$mark" '{"event":22,"field":1,"vars":["Archive",{"records":4}],"cycle":true}' >/dev/null
sleep 0.5
if tail -n +$((mark + 1)) ctlprobe.out | grep -qF '"event":24,'; then wp_fail "a refused Expanding went on: $(cat ctlprobe.out)"; fi
send close
wp_wait_exit "$probe_pid" 20
rc=$?
[ $rc -eq 0 ] || wp_fail "the drawn list's probe exit code is $rc"

# An IMM list: keys, its scroll bar's arrow and the wheel report scrolling; a letter
# typed into its locator column finds a row and posts Locate.
mv ctlprobe.out drawn_list.out
: >commands.txt
wp_start "$probe" "$bin" LISTTEST 'W$IMM' --var string:10= --commands commands.txt
probe_pid=$wp_last_pid
main=$(wp_tool wait caption="Imm list" --exe "$exe" --timeout 30000) ||
  wp_fail "the IMM list did not appear: $(cat ctlprobe.err)"
list=$(wp_field "$(wp_tool tree --exe "$exe" | grep -E " id=16385 " | head -1)" hwnd)
read -r l t r b <<<"$(wp_rect "$list" "$exe")"
mark=$(lines)
xdotool mousemove $((l + 20)) $((b - 5)) click 1
after "$mark" '{"event":2,"field":1,' >/dev/null
mark=$(lines)
xdotool key Down
after "$mark" '{"event":4,"field":1,' >/dev/null
mark=$(lines)
xdotool mousemove $((r - 6)) $((b - 6)) click 1
after "$mark" '{"event":4,"field":1,' >/dev/null
mark=$(lines)
xdotool mousemove $((l + 20)) $(((t + b) / 2)) click 5
after "$mark" '{"event":4,"field":1,' >/dev/null
mark=$(lines)
xdotool key c
after "$mark" '{"event":9,"field":1,"vars":["Cherry"]}' >/dev/null
read -r l t r b <<<"$(wp_rect "$main" "$exe")"
wp_shot imm_list "$l" "$t" "$r" "$b"
send close
wp_wait_exit "$probe_pid" 20
rc=$?
[ $rc -eq 0 ] || wp_fail "the IMM list's probe exit code is $rc"
echo "PASS"
