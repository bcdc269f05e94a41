#!/usr/bin/env bash
# wintool against wintool_fixture.exe, whose windows are known: the tree with depth,
# ids, classes, text and threads (a hung window included), the scopes, JSON, prop,
# post, sys, wait's predicates and the exit codes.
# Usage: wintool_test.sh FIXTURE.exe WINTOOL.exe
source "$(dirname "$0")/lib.sh"
fixture=$(realpath "$1")
TSL_WINTOOL=$(realpath "$2")
export TSL_WINTOOL
exe=$(basename "$fixture")
wp_begin wintool

wp_start "$fixture" --hung
fixture_pid=$wp_last_pid
main=$(wp_tool wait caption="Wintool Fixture" class=TslFixtureMain --exe "$exe" --timeout 30000) ||
  wp_fail "the fixture's window did not appear"
echo "main window $main"

# --- tree, plain lines
tree=$(wp_tool tree --exe "$exe") || wp_fail "tree --exe failed"
echo "$tree"
line_of() { grep -E -- "$1" <<<"$tree" | head -1; }
expect_line() {  # PATTERN WHAT
  grep -qE -- "$1" <<<"$tree" || wp_fail "tree has no $2 (pattern: $1)"
}
expect_line "^depth=0 hwnd=$main class=TslFixtureMain id=0 .* visible=1 text=\"Wintool Fixture\"$" "main window"
expect_line '^  depth=1 .*class=Button id=101 style=0x5001.* visible=1 text="Press me"$' "button 101"
expect_line '^  depth=1 .*class=Edit id=102 .* text=""$' "edit 102"
expect_line '^  depth=1 .*class=Static id=103 .* text="status: ready"$' "status 103"
expect_line '^  depth=1 .*class=TslFixturePanel id=104 ' "panel 104"
expect_line '^    depth=2 .*class=Static id=105 .* text="nested"$' "nested static 105 at depth 2"
# The hung thread's window is listed without its text, and the listing still ends.
hung=$(line_of '^depth=0 .*class=Static ')
[ -n "$hung" ] || wp_fail "the hung window is not listed"
grep -q 'text=(no answer)$' <<<"$hung" || wp_fail "the hung window's text: $hung"
[ "$(wp_field "$hung" tid)" != "$(wp_field "$(line_of "hwnd=$main ")" tid)" ] ||
  wp_fail "the hung window should have a thread of its own"
# Screen rects: the button lies inside the main window.
read -r ml mt mr mb <<<"$(wp_rect "$main" "$exe")"
button=$(wp_field "$(line_of 'id=101 ')" hwnd)
read -r bl bt br bb <<<"$(wp_rect "$button" "$exe")"
[ "$bl" -gt "$ml" ] && [ "$bt" -gt "$mt" ] && [ "$br" -lt "$mr" ] && [ "$bb" -lt "$mb" ] ||
  wp_fail "button rect $bl,$bt,$br,$bb not inside $ml,$mt,$mr,$mb"
[ $((br - bl)) -eq 100 ] && [ $((bb - bt)) -eq 28 ] || wp_fail "button size $bl,$bt,$br,$bb"

# --- the other scopes list the same windows; an unknown program lists none
pid=$(wp_field "$(line_of "hwnd=$main ")" pid)
[ "$(wp_tool tree --pid "$pid")" = "$tree" ] || wp_fail "tree --pid differs from --exe"
[ "$(wp_tool tree --caption "Wintool Fixture")" = "$tree" ] || wp_fail "tree --caption differs"
wp_tool tree --exe no_such_program.exe >/dev/null
[ $? -eq 1 ] || wp_fail "tree of no windows should exit 1"

# --- JSON: the same windows, parsed
wp_tool tree --exe "$exe" --json >tree.json || wp_fail "tree --json failed"
python3 - "$main" <<'PY' || wp_fail "tree --json"
import json, sys
main = sys.argv[1]
ws = json.load(open("tree.json"))
by_id = {w["id"]: w for w in ws if w["depth"] > 0}
top = [w for w in ws if w["hwnd"] == main][0]
assert top["class"] == "TslFixtureMain" and top["text"] == "Wintool Fixture", top
assert top["visible"] is True and top["style"] & 0x00CF0000 == 0x00CF0000, top
assert by_id[101]["class"] == "Button" and by_id[101]["text"] == "Press me"
assert by_id[101]["parent"] == main and by_id[105]["depth"] == 2
assert by_id[105]["parent"] == by_id[104]["hwnd"]
assert by_id[103]["thread"] == top["thread"]
hung = [w for w in ws if w["depth"] == 0 and w["class"] == "Static"]
assert len(hung) == 1 and hung[0]["text"] is None and hung[0]["thread"] != top["thread"], hung
l, t, r, b = top["rect"]
assert r - l > 0 and b - t > 0
PY

# --- prop
[ "$(wp_tool prop "$main" TslFixtureProp)" = 0x00001234 ] || wp_fail "prop value"
wp_tool prop "$main" NoSuchProp >/dev/null; [ $? -eq 1 ] || wp_fail "a missing prop exits 1"

# --- post: the fixture shows the parameters it received; wait matches text and class
wp_tool post "$main" WM_APP+1 7 -3 || wp_fail "post"
wp_tool wait caption="app 7 -3" class=Static id=103 --exe "$exe" --timeout 5000 >/dev/null ||
  wp_fail "the posted message did not arrive"
wp_tool post "$main" 0x8001 0x10 2 || wp_fail "post by number"
wp_tool wait caption="app 16 2" id=103 --exe "$exe" --timeout 5000 >/dev/null ||
  wp_fail "the message posted by number did not arrive"

# --- wait: a time-out, and a class prefix
wp_tool wait id=999 --exe "$exe" --timeout 300 >/dev/null; [ $? -eq 1 ] || wp_fail "wait id=999"
[ "$(wp_tool wait class=TslFixtureP --exe "$exe" --timeout 2000)" = \
  "$(wp_field "$(line_of 'id=104 ')" hwnd)" ] || wp_fail "wait by class prefix"

# --- sys: the window's style follows
style_of_main() { wp_field "$(wp_tool tree --exe "$exe" | grep "hwnd=$main ")" style; }
sys_expect() {  # COMMAND MASK WANT
  wp_tool sys "$main" "$1" || wp_fail "sys $1"
  local _ s
  for _ in $(seq 1 50); do
    s=$(style_of_main)
    [ $((s & $2)) -eq $(($3)) ] && return 0
    sleep 0.1
  done
  wp_fail "after sys $1 the style is $s"
}
# (A window minimized from maximized restores to maximized, so each goes back first.)
sys_expect max 0x21000000 0x01000000
sys_expect restore 0x21000000 0
sys_expect min 0x21000000 0x20000000
sys_expect restore 0x21000000 0

# --- usage errors exit 2; a handle that is no window exits 1
usage_case() {
  wp_tool "$@" >/dev/null 2>&1
  [ $? -eq 2 ] || wp_fail "wintool $* should exit 2"
}
usage_case
usage_case bogus
usage_case tree --frobnicate
usage_case tree --pid
usage_case tree --pid 1 --exe x.exe
usage_case wait
usage_case wait id=abc
usage_case wait caption=x --timeout
usage_case prop "$main"
usage_case sys "$main" explode
usage_case sys nothwnd min
usage_case post "$main" WM_NOSUCH 0 0
usage_case post "$main" WM_CLOSE 0
for c in "prop 0x7ffffff0 TslFixtureProp" "sys 0x7ffffff0 min" "post 0x7ffffff0 WM_CLOSE 0 0"; do
  wp_tool $c >/dev/null 2>&1
  [ $? -eq 1 ] || wp_fail "wintool $c should exit 1"
done

# --- sys close ends the program with code 0, and wait gone sees it
wp_shot fixture $ml $mt $mr $mb
wp_tool sys "$main" close || wp_fail "sys close"
wp_tool wait gone caption="Wintool Fixture" --timeout 10000 >/dev/null || wp_fail "wait gone"
wp_wait_exit "$fixture_pid" 20
rc=$?
[ $rc -eq 0 ] || wp_fail "fixture exit code $rc"
echo "PASS"
