#!/usr/bin/env bash
# Makes the Wine prefix of the whole-program tests, once per test run (ctest runs it as
# the fixture those tests require): a copy of the unit tests' prefix, or a new prefix
# where there is none. The copy gets its own wineserver, so a whole-program test can
# end that server without touching the unit tests' one.
source "$(dirname "$0")/lib.sh"
src=$here/build/wineprefix
rm -rf "$TSL_WP_PREFIX"
mkdir -p "$TSL_WP_PREFIX"
trap wp_cleanup EXIT
trap 'exit 124' TERM INT HUP
wp_display_start
if [ -f "$src/.tsl-prefix" ]; then
  # The folders of Wine's DLLs (most of the prefix's 1.3 GB) are hard-linked: nothing
  # writes into them once the prefix exists. Everything else is copied, since programs
  # rewrite files such as win.ini in place.
  (cd "$src" && tar --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/syswow64 \
    --exclude=./drive_c/windows/winsxs -cf - .) | (cd "$TSL_WP_PREFIX" && tar -xpf -) ||
    wp_fail "could not copy $src"
  for d in system32 syswow64 winsxs; do
    if [ -d "$src/drive_c/windows/$d" ]; then
      cp -al "$src/drive_c/windows/$d" "$TSL_WP_PREFIX/drive_c/windows/$d" ||
        wp_fail "could not link $d"
    fi
  done
  # The source's server may not have saved its latest keys yet: write them here, and
  # let this server end by itself, which saves them.
  wine_prefix_settings
  wineserver -w </dev/null >/dev/null 2>&1
else
  wine_prefix_create
fi
[ -f "$TSL_WP_PREFIX/.tsl-prefix" ] || wp_fail "prefix not made"
echo "whole-program prefix: $TSL_WP_PREFIX"
