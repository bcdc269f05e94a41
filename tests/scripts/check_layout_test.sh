#!/usr/bin/env bash
# The layout check itself, on a small temporary tree: a clean tree passes, and each planted
# fault fails it and is named in its output. Usage: check_layout_test.sh path/to/check-layout.sh
set -u
check=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree with one file per library, each including only what it may.
make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/scripts"
  cp "$check" "$work/tree/scripts/check-layout.sh"
  cd "$work/tree"
  git init -q .
  mkdir -p runtime/core/win32 runtime/core/host runtime/format runtime/files runtime/window \
    runtime/format/tests tests/win32
  printf '#pragma once\n' > runtime/core/value.h
  printf '#include "runtime/core/value.h"\n' > runtime/format/picture.cpp
  printf '#include "runtime/format/picture.h"\n#include "runtime/core/value.h"\n' \
    > runtime/files/trace.cpp
  printf '#include "runtime/files/trace.h"\n' > runtime/window/lookup.cpp
  printf '#include "runtime/core/win32/windows_api.h"\n#ifdef _WIN32\n#endif\n' \
    > runtime/core/win32/threads_win32.cpp
  printf '#if !defined(_WIN32)\n#endif\n' > runtime/core/host/platform_host.cpp
  printf '#ifndef _WIN32\n#endif\n' > runtime/format/tests/calendar_test.cpp
  printf '#include "runtime/files/trace.h"\n#include "runtime/format/picture.h"\n' \
    > tests/win32/threads_test.cpp
}

# expect NAME STATUS PATTERN: runs the check, wants STATUS and (when given) PATTERN in its output.
expect() {
  local name=$1 want=$2 pattern=$3 out got
  out=$(bash scripts/check-layout.sh 2>&1)
  got=$?
  if [ "$got" -ne "$want" ] || { [ -n "$pattern" ] && ! grep -qF -- "$pattern" <<<"$out"; }; then
    echo "FAIL: $name (status $got, wanted $want)"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

make_tree
expect "a tree that keeps the rules passes" 0 "ok"

# Each row: the case, the file to plant, its text, and what the check must name.
while IFS='|' read -r name file text pattern; do
  [ -n "$name" ] || continue
  make_tree
  mkdir -p "$(dirname "$file")"
  printf '%b' "$text" > "$file"
  expect "$name" 1 "$pattern"
done <<'EOF'
core includes the file layer|runtime/core/queue.cpp|#include "runtime/core/value.h"\n#include "runtime/files/trace.h"\n|runtime/core/queue.cpp:2:#include "runtime/files/trace.h"
format includes the file layer|runtime/format/evaluator.h|#include "runtime/files/trace.h"\n|format may not include files
a core test includes the evaluator|runtime/core/tests/threads_test.cpp|#include "runtime/format/picture.h"\n|core may not include format
core Win32 code includes the file layer|runtime/core/win32/threads.cpp|#include "runtime/files/trace.h"\n|core may not include files
a library missing from the table|runtime/newlib/x.cpp|#include "runtime/core/value.h"\n|library newlib is missing
#ifdef _WIN32 in a portable file|runtime/format/calendar.cpp|int a;\n#ifdef _WIN32\n#endif\n|runtime/format/calendar.cpp:2:#ifdef _WIN32
#if defined(_WIN32) in a portable file|runtime/images/file_source.cpp|#if defined(_WIN32) && 1\n#endif\n|runtime/images/file_source.cpp:1:#if defined(_WIN32)
#ifndef _WIN32 in a portable header|runtime/window/lookup.h|#ifndef _WIN32\n#endif\n|runtime/window/lookup.h:1:#ifndef _WIN32
#elif !defined(_WIN32) in a portable file|runtime/files/os.cpp|#if 0\n#elif !defined(_WIN32)\n#endif\n|runtime/files/os.cpp:2:#elif
a Windows header in a portable file|runtime/files/os.cpp|#include <windows.h>\n|runtime/files/os.cpp:1:#include <windows.h>
EOF

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
