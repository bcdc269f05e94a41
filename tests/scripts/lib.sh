# shellcheck shell=bash
# Sourced by the whole-program test scripts. Each test gets a fresh working directory,
# its own Xvfb display, and the Wine prefix kept for whole-program tests (a copy of the
# unit tests' prefix made once per run by wp_prefix.sh), whose wineserver is ended
# with the test: a program that hangs never blocks the test command and never touches
# the unit tests' server. ctest runs these one at a time (a resource lock) and under
# timeout(1), which sends SIGTERM to the whole group; the trap below then cleans up.
#
# Environment (tests/CMakeLists.txt sets it): TSL_WINE the loader, TSL_WP_OUT the
# folder for working directories and screenshots, TSL_WP_PREFIX the prefix.
# The Wine virtual desktop is one X window at the display's (0, 0), so the screen
# rectangles `wintool tree` prints are root coordinates for xdotool.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The shared settings (fonts, registry file) and wine_prefix_create; the prefix and the
# display it picks are replaced below.
_tsl_wine_given=${TSL_WINE:-}
source "$here/scripts/wine-env.sh"
TSL_WINE=${_tsl_wine_given:-$TSL_WINE}
TSL_WP_OUT=${TSL_WP_OUT:-$here/build/wp}
TSL_WP_PREFIX=${TSL_WP_PREFIX:-$TSL_WP_OUT/prefix}
export WINEPREFIX=$TSL_WP_PREFIX

wp_xvfb_pid=
wp_pids=()
wp_last_pid=
wp_name=
wp_work=
wp_shots=

wp_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A private Xvfb on the first free display from :130 (wine-env.sh uses :90-:120).
wp_display_start() {
  local n
  for n in $(seq 130 170); do
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    wp_xvfb_pid=$!
    local _
    for _ in $(seq 1 50); do
      [ -e /tmp/.X11-unix/X$n ] && break
      kill -0 "$wp_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -e /tmp/.X11-unix/X$n ] && kill -0 "$wp_xvfb_pid" 2>/dev/null; then
      export DISPLAY=:$n
      return 0
    fi
  done
  wp_fail "no free X display"
}

wp_cleanup() {
  local rc=$?
  trap - EXIT
  local p
  for p in "${wp_pids[@]}"; do kill "$p" 2>/dev/null; done
  wineserver -k </dev/null >/dev/null 2>&1
  [ -n "$wp_xvfb_pid" ] && kill "$wp_xvfb_pid" 2>/dev/null
  exit $rc
}

# wp_begin NAME: fresh working directory, display, cleanup trap, and the prefix's
# settings written again (a test may change them; the next one starts from the same).
wp_begin() {
  wp_name=$1
  wp_work=$TSL_WP_OUT/work/$wp_name
  wp_shots=$TSL_WP_OUT/screenshots/$wp_name
  rm -rf "$wp_work" "$wp_shots"
  mkdir -p "$wp_work" "$wp_shots"
  cd "$wp_work" || exit 1
  trap wp_cleanup EXIT
  trap 'exit 124' TERM INT HUP
  [ -f "$WINEPREFIX/.tsl-prefix" ] || wp_fail "no prefix at $WINEPREFIX (wp_prefix.sh makes it)"
  wp_display_start
  wine_prefix_settings
}

# wp_start EXE ARGS...: starts a program in the background; its output goes to files
# named after it in the working directory. Sets wp_last_pid.
wp_start() {
  local base
  base=$(basename "$1" .exe)
  "$TSL_WINE" "$@" </dev/null >"$base.out" 2>"$base.err" &
  wp_last_pid=$!
  wp_pids+=("$wp_last_pid")
}

# wp_wait_exit PID SECONDS: the program's exit code, or 124 if it is still running.
wp_wait_exit() {
  local pid=$1 tenths=$(($2 * 10)) _
  for _ in $(seq 1 "$tenths"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && return 124
  wait "$pid"
}

# wp_tool ARGS...: runs wintool (TSL_WINTOOL) and prints its output, CRs removed.
wp_tool() {
  local out rc
  out=$("$TSL_WINE" "$TSL_WINTOOL" "$@" </dev/null 2>"$wp_work/wintool.err")
  rc=$?
  printf '%s' "$out" | tr -d '\r'
  [ -n "$out" ] && echo
  return $rc
}

# wp_field LINE KEY: one key=value field of a `wintool tree` line.
wp_field() {
  sed -E "s/.* $2=([^ ]*).*/\\1/" <<<" $1"
}

# wp_rect HWND EXE: "LEFT TOP RIGHT BOTTOM" of the window, from `wintool tree`.
wp_rect() {
  local line
  line=$(wp_tool tree --exe "$2" | grep -E "hwnd=$1 ") || return 1
  wp_field "$line" rect | tr ',' ' '
}

# wp_click HWND EXE: a real mouse click in the middle of the window.
wp_click() {
  local l t r b
  read -r l t r b <<<"$(wp_rect "$1" "$2")" || return 1
  xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2)) click 1
}

# wp_shot NAME [LEFT TOP RIGHT BOTTOM]: a screenshot of the virtual desktop, or of
# that rectangle, kept as $TSL_WP_OUT/screenshots/TEST/NAME.png.
wp_shot() {
  local crop=1024x768+0+0
  if [ $# -eq 5 ]; then crop=$(($4 - $2))x$(($5 - $3))+$2+$3; fi
  import -window root -crop "$crop" +repage "$wp_shots/$1.png" ||
    wp_fail "screenshot $1"
  echo "screenshot: $wp_shots/$1.png"
}
