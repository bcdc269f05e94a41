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
# Wine asks fontconfig for each font's smoothing before it looks at the Windows setting;
# this file drops the system's answer so that the Windows setting decides.
export FONTCONFIG_FILE=$here/scripts/wine/fonts.conf

# The prefix's settings, written before a program starts:
# - a Wine-drawn virtual desktop (scripts/wine/prefix.reg) gives top-level windows their
#   frames without an X window manager; exit codes still reach the caller, unlike with
#   "explorer /desktop". It is one X window at the display's (0, 0), so window rects on
#   the Windows side are root coordinates for xdotool.
# - ClearType: FontSmoothing "2", type 2 (subpixel), orientation 1 (RGB). With the
#   fontconfig file above, text drawn with DEFAULT_QUALITY follows this as on Windows.
# - Wine's own fonts (Tahoma, Marlett for caption buttons, ...) are not found from its
#   data folder when the 64-bit loader is started directly, and Debian's Wine does not
#   load them at all: "Tahoma" would become Liberation Sans. The prefix's Fonts folder
#   is always searched.
wine_prefix_settings() {
  local reg
  reg=Z:$(tr / '\\' <<<"$here/scripts/wine/prefix.reg")
  "$TSL_WINE" reg import "$reg" </dev/null >/dev/null 2>&1
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ] && [ ! -e "$fonts/tahoma.ttf" ]; then
    cp -n /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null || true
  fi
}

# A new prefix: its first session only creates it and writes the settings, then ends.
# The desktop process reads the virtual-desktop keys when it starts, and wineboot may
# already open a window (and so start it); the next session's first window then gets
# the virtual desktop. Ending with -w also saves the registry to the prefix's files,
# which a copy of the prefix then carries.
wine_prefix_create() {
  mkdir -p "$WINEPREFIX"
  "$TSL_WINE" wineboot -i </dev/null >/dev/null 2>&1
  wine_prefix_settings
  wineserver -w </dev/null >/dev/null 2>&1
  touch "$WINEPREFIX/.tsl-prefix"
}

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
  [ -f "$WINEPREFIX/.tsl-prefix" ] || wine_prefix_create
  wineserver -p </dev/null >/dev/null 2>&1 &
  "$TSL_WINE" wineboot </dev/null >/dev/null 2>&1
  # Again on every start: a prefix made before these settings existed gains them, and
  # the smoothing keys are read once per process, so they must be in place first.
  wine_prefix_settings
}

wine_env_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -n "$_tsl_xvfb_pid" ]; then kill "$_tsl_xvfb_pid" 2>/dev/null || true; fi
}
