#!/usr/bin/env bash
# Prints which Windows build the Wine tests run on this machine: win32 where the 32-bit
# Wine loader starts, win64 where the kernel refuses 32-bit executables (some virtual
# machines do). Exits 1 when neither loader starts.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo win32
elif /usr/lib/wine/wine64 --version >/dev/null 2>&1; then
  echo win64
else
  echo none
  exit 1
fi
