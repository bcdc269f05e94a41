#!/usr/bin/env bash
# The layout rules the compiler cannot see. Prints each offending line and fails.
#  1. Portable code must not see Windows: no Windows header and no Win32 type outside the
#     win32/ folders, app/ and framework/.
#  2. Libraries depend one way: a file of a library includes only its own library's headers
#     and those of the libraries below it (the table below). Cross-layer tests live in
#     tests/, above every library.
#  3. Portable library code has no platform conditionals: a seam is declared in x.h and
#     defined in host/x_host.cpp and win32/x_win32.cpp, and CMake picks one. Tests may
#     select cases by platform.
set -u
cd "$(dirname "$0")/.."
status=0

sources=$(git ls-files --cached --others --exclude-standard -- \
  '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inc')

report() {  # title, hits
  if [ -n "$2" ]; then
    echo "$1"
    echo "$2"
    status=1
  fi
}

# 1. Windows headers and types.
pattern='#\s*include\s*[<"](windows|winbase|winuser|wingdi|winnt|windef|commctrl|commdlg|shellapi|ole2|objbase|winspool)\.h[>"]|\b(HWND|HDC|HINSTANCE|HMODULE|HBITMAP|HICON|HFONT|HBRUSH|HGDIOBJ|HMENU|LPARAM|WPARAM|LRESULT|DWORD|WINAPI|CALLBACK|LPCSTR|LPSTR|BOOL)\b'
hits=$(echo "$sources" | grep -vE '(^|/)win32/|^app/|^framework/' |
  xargs -r grep -nE "$pattern" 2>/dev/null)
report "Windows headers or types outside the Win32 folders:" "$hits"

# 2. Include direction. Each library with the libraries its files may include, itself
# included; a library missing from a list is above it.
allowed='
core: core
format: core format
files: core format files
images: core format images
window: core format files images window
controls: core format files images window controls
print: core format files images window controls print
diag: core format files images window controls print diag
framework: core format files images window controls print diag framework
app: core format files images window controls print diag framework app
'
hits=$(echo "$sources" | grep -E '^(runtime/[^/]+/|framework/|app/)' |
  xargs -r grep -nE '^\s*#\s*include\s*"(runtime/[a-z0-9_]+|framework|app)/' 2>/dev/null |
  awk -v table="$allowed" '
    function library(path,   parts) {
      if (path ~ /^runtime\//) { split(path, parts, "/"); return parts[2] }
      if (path ~ /^framework\//) return "framework"
      if (path ~ /^app\//) return "app"
      return ""
    }
    BEGIN {
      n = split(table, rows, "\n")
      for (i = 1; i <= n; i++) {
        if (rows[i] == "") continue
        split(rows[i], cols, ": ")
        known[cols[1]] = 1
        m = split(cols[2], below, " ")
        for (j = 1; j <= m; j++) may[cols[1], below[j]] = 1
      }
    }
    {
      split($0, head, ":")
      from = library(head[1])
      target = $0
      sub(/^[^"]*"/, "", target)
      to = library(target)
      if (!(from in known)) print $0 "   (library " from " is missing from the table)"
      else if (to != "" && !((from, to) in may)) print $0 "   (" from " may not include " to ")"
    }')
report "Includes against the direction of the libraries:" "$hits"

# 3. Platform conditionals in portable library code.
hits=$(echo "$sources" | grep -E '^runtime/' | grep -vE '(^|/)(win32|host|tests)/' |
  xargs -r grep -nE '^\s*#\s*(ifn?def\s+_WIN32\b|(el)?if\b.*\b_WIN32\b)' 2>/dev/null)
report "Platform conditionals in portable files (declare in x.h, define in host/x_host.cpp and win32/x_win32.cpp):" "$hits"

[ $status -eq 0 ] && echo "ok"
exit $status
