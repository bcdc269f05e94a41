#!/usr/bin/env bash
# Runs every test: the layout rule, the host build under ASan+UBSan, the i686 build
# under Wine (on a private Xvfb display) and short fuzz runs. Installs what is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)

step() { printf '\n== %s\n' "$*"; }

# Counts of cases over the whole run; a failing step prints them and stops the run.
source scripts/ctest-counted.sh
run_ctest() {
  if ! ctest_counted "$@"; then
    echo
    print_skips
    print_totals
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
# Right after prefix set-up, Wine has been seen to fail to start a program at all (status
# c0000135, before the program's first line) and to start it when asked again: only such
# an entry is run once more, and the run says so. Any other failure fails the run.
skips_before=${#tsl_skips[@]}
run_ctest --rerun-startup --test-dir build/$wine_build -j "$jobs" --output-on-failure --timeout 300
wine_env_stop
trap - EXIT
if [ "$TSL_WINE_ARCH" = win64 ]; then
  # The cases that only the i686 build runs skip themselves in the x86_64 one, giving
  # "i686 only" as their reason.
  echo
  echo "!! NOT RUN on this machine: its Wine cannot start 32-bit programs, so the Wine tests"
  echo "!! ran on the x86_64 build, where these i686-only cases skip (counted as skipped):"
  for s in "${tsl_skips[@]:$skips_before}"; do
    case $s in *": i686 only"*) echo "!!   $s" ;; esac
  done
fi

if [ -x scripts/fuzz.sh ]; then
  step "fuzz (short runs over the committed corpus)"
  if ! bash scripts/fuzz.sh short; then
    echo "test: a fuzz target failed"
    tsl_failed=$((tsl_failed + 1))
  fi
fi
echo
print_skips
print_totals
[ "$tsl_failed" -eq 0 ]
