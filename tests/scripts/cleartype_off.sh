#!/usr/bin/env bash
# With FontSmoothing "0" in the prefix, cleartype_test.exe finds no coloured pixel in
# DEFAULT_QUALITY text. Wine reads the setting once per process from the registry (a
# program's own SystemParametersInfo call changes neither its text nor only itself),
# so this runs in the whole-program prefix, where no other test is running meanwhile.
# The same holds for text the window engine's prompts draw (a gtest filter picks that
# test out of the engine's test program).
# Usage: cleartype_off.sh TEST.exe [GTEST ARGUMENTS...]
source "$(dirname "$0")/lib.sh"
test_exe=$(realpath "$1")
shift
wp_begin "cleartype_off_$(basename "$test_exe" .exe)"
"$TSL_WINE" reg add 'HKCU\Control Panel\Desktop' /v FontSmoothing /d 0 /f \
  </dev/null >/dev/null 2>&1 || wp_fail "reg add"
TSL_EXPECT_FONT_SMOOTHING=off "$TSL_WINE" "$test_exe" --gtest_color=no "$@" </dev/null 2>&1 | tr -d '\r'
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || wp_fail "$(basename "$test_exe") with smoothing off: exit code $rc"
echo "PASS"
