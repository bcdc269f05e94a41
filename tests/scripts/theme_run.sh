#!/usr/bin/env bash
# Runs a test program with the prefix's visual styles switched on (the Light theme) or
# off, through the theme manager's registry keys, which the theme library reads when a
# process starts, and with TSL_EXPECT_THEME set to the same, so that its cases insist on
# the path they take. The prefix's keys are put back afterwards.
# Usage: theme_run.sh on|off TEST.exe [GTEST ARGUMENTS...]
source "$(dirname "$0")/lib.sh"
mode=$1
test_exe=$(realpath "$2")
shift 2
[ "$mode" = on ] || [ "$mode" = off ] || wp_fail "usage: theme_run.sh on|off TEST.exe ..."
wp_begin "theme_${mode}_$(basename "$test_exe" .exe)"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager'
saved=Z:$(tr / '\\' <<<"$PWD/theme_manager.reg")
had_key=no
"$TSL_WINE" reg export "$key" "$saved" /y </dev/null >/dev/null 2>&1 && had_key=yes
restore() {
  "$TSL_WINE" reg delete "$key" /f </dev/null >/dev/null 2>&1
  [ "$had_key" = yes ] && "$TSL_WINE" reg import "$saved" </dev/null >/dev/null 2>&1
}
trap 'restore; wp_cleanup' EXIT
if [ "$mode" = on ]; then
  [ -f "$WINEPREFIX/drive_c/windows/resources/themes/light/light.msstyles" ] ||
    wp_fail "the prefix has no Light theme"
  style='C:\windows\resources\themes\light\light.msstyles'
  for v in "ThemeActive 1" "DllName $style" "ColorName Blue" "SizeName NormalSize"; do
    "$TSL_WINE" reg add "$key" /v "${v%% *}" /d "${v#* }" /f </dev/null >/dev/null 2>&1 ||
      wp_fail "reg add ${v%% *}"
  done
else
  "$TSL_WINE" reg add "$key" /v ThemeActive /d 0 /f </dev/null >/dev/null 2>&1 || wp_fail "reg add"
  "$TSL_WINE" reg add "$key" /v DllName /d "" /f </dev/null >/dev/null 2>&1 || wp_fail "reg add"
fi
TSL_EXPECT_THEME=$mode "$TSL_WINE" "$test_exe" --gtest_color=no "$@" </dev/null 2>&1 | tr -d '\r' | tee test.out
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || wp_fail "$(basename "$test_exe") with visual styles $mode: exit code $rc"
if grep -q "SKIPPED" test.out; then wp_fail "cases were skipped"; fi
grep -q "PASSED" test.out || wp_fail "no case passed"
echo "PASS"
