#!/usr/bin/env bash
# Portable code must not see Windows: no Windows header and no Win32 type outside the
# win32/ folders, app/ and framework/. Prints each offending line and fails.
set -u
cd "$(dirname "$0")/.."
pattern='#\s*include\s*[<"](windows|winbase|winuser|wingdi|winnt|windef|commctrl|commdlg|shellapi|ole2|objbase|winspool)\.h[>"]|\b(HWND|HDC|HINSTANCE|HMODULE|HBITMAP|HICON|HFONT|HBRUSH|HGDIOBJ|HMENU|LPARAM|WPARAM|LRESULT|DWORD|WINAPI|CALLBACK|LPCSTR|LPSTR|BOOL)\b'
hits=$(git ls-files --cached --others --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inc' |
  grep -vE '(^|/)win32/|^app/|^framework/|^tests/win32/' |
  xargs -r grep -nE "$pattern" 2>/dev/null)
if [ -n "$hits" ]; then
  echo "Windows headers or types outside the Win32 folders:"
  echo "$hits"
  exit 1
fi
echo "ok"
