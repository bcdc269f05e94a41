#!/usr/bin/env bash
# Builds what is missing and runs Glyphshow.exe under Wine. With DISPLAY set it runs on
# that display; without, on a virtual Xvfb display: it waits for the main window, saves
# a screenshot, closes the program and prints the screenshot's path.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
source scripts/wine-env.sh
# Where 32-bit code cannot run (see wine-arch.sh) the 64-bit build of the program runs.
b=$TSL_WINE_ARCH
cmake --preset "$b" >/dev/null
cmake --build --preset "$b" -j "$(nproc)" --target Glyphshow wintool >/dev/null
exe=build/$b/bin/Glyphshow.exe
if [ -n "${DISPLAY:-}" ]; then
  wine_env_start
  trap wine_env_stop EXIT
  "$TSL_WINE" "$exe" "$@"
else
  # No display: the end-to-end check of the tests on a private one (it prints the
  # screenshot's path), here in this prefix rather than a copy of it.
  [ -f "$WINEPREFIX/.tsl-prefix" ] || wine_prefix_create
  TSL_WP_PREFIX=$WINEPREFIX TSL_WP_OUT=$here/build/run \
    bash tests/scripts/smoke.sh "$exe" "build/$b/tests/wintool.exe"
fi
