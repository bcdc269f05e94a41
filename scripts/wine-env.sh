# Sourced by run.sh and test.sh: a project-local Wine prefix, a display (the user's, or
# a private Xvfb), and Wine's background processes started detached so that they hold
# no pipe of ours open. Call wine_env_stop when done.
here=${here:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=$here/build/wineprefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
_tsl_xvfb_pid=
# The Windows build whose programs run here (see wine-arch.sh) and its Wine loader.
TSL_WINE_ARCH=$(bash "$here/scripts/wine-arch.sh" || true)
if [ "$TSL_WINE_ARCH" = win64 ]; then
  export TSL_WINE=/usr/lib/wine/wine64 WINELOADER=/usr/lib/wine/wine64
else
  export TSL_WINE=wine
fi

wine_env_start() {
  local want_xvfb=${1:-auto}
  if [ "$want_xvfb" = yes ] || [ -z "${DISPLAY:-}" ]; then
    local n
    for n in $(seq 90 120); do
      [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break
    done
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    _tsl_xvfb_pid=$!
    export DISPLAY=:$n
    for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  fi
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1 &
  "$TSL_WINE" wineboot </dev/null >/dev/null 2>&1
  # A Wine-drawn virtual desktop gives top-level windows their frames without an X
  # window manager; exit codes still reach the caller, unlike with "explorer /desktop".
  # Wine's own fonts (Tahoma, Marlett for caption buttons, ...) are not found from its
  # data folder when the 64-bit loader is started directly; the prefix's Fonts folder is
  # always searched.
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ] && [ ! -e "$fonts/tahoma.ttf" ]; then
    cp -n /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null || true
  fi
  if [ ! -f "$WINEPREFIX/.tsl-desktop" ]; then
    "$TSL_WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
      </dev/null >/dev/null 2>&1
    "$TSL_WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f \
      </dev/null >/dev/null 2>&1
    touch "$WINEPREFIX/.tsl-desktop"
  fi
}

wine_env_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -n "$_tsl_xvfb_pid" ]; then kill "$_tsl_xvfb_pid" 2>/dev/null || true; fi
}
