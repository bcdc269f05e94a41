#!/usr/bin/env bash
# Runs every test: the layout rule, the host build under ASan+UBSan, the i686 build
# under Wine (on a private Xvfb display) and short fuzz runs. Installs what is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)

step() { printf '\n== %s\n' "$*"; }

# ctest's own summary of each run is kept to print one total at the end.
passed=0 failed=0
run_ctest() {
  local log
  log=$(mktemp)
  local rc=0
  ctest "$@" 2>&1 | tee "$log" || rc=$?
  [ "${PIPESTATUS[0]}" -eq 0 ] || rc=1
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -n "$line" ]; then
    local total fail
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    fail=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - fail))
    failed=$((failed + fail))
  fi
  rm -f "$log"
  if [ $rc -ne 0 ]; then
    echo "$passed passed, $failed failed"
    exit 1
  fi
}

step setup
bash scripts/setup.sh

step "layout: Windows headers and types stay in the Win32 folders"
bash scripts/check-layout.sh

step "host build (ASan+UBSan)"
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs"
step "host tests"
run_ctest --test-dir build/host -j "$jobs" --output-on-failure --timeout 300

step "i686 build (the product)"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
source scripts/wine-env.sh
wine_build=win32
if [ "$TSL_WINE_ARCH" = win64 ]; then
  # This kernel cannot run 32-bit code: check the i686 product's file here, and run the
  # Wine tests on a 64-bit build of the same sources.
  run_ctest --test-dir build/win32 -R '^(exe_is_pe32|exe_window_descriptions)' --output-on-failure --timeout 60
  wine_build=win64
  step "x86_64 build for the Wine tests (32-bit Wine cannot start on this machine)"
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j "$jobs"
fi
step "$wine_build tests under Wine"
wine_env_start yes
trap wine_env_stop EXIT
# A Wine test that fails is run once more: right after prefix set-up a program has been
# seen to fail to start at all (status c0000135) and then pass when run again. A real
# fault fails both times.
run_ctest --test-dir build/$wine_build -j "$jobs" --output-on-failure --timeout 300 \
  --repeat until-pass:2
wine_env_stop
trap - EXIT

if [ -x scripts/fuzz.sh ]; then
  step "fuzz (short runs over the committed corpus)"
  bash scripts/fuzz.sh short
fi
echo
echo "all tests passed"
echo "$passed passed, $failed failed"
