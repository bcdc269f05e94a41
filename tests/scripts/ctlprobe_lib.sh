# shellcheck shell=bash
# Sourced by the scripts that drive ctlprobe with real input, after lib.sh: the common
# arguments, starting the probe on one window of a compiled description, finding its
# controls and waiting for the JSON lines it prints (ctlprobe.out in the working folder).

# probe_args CTLPROBE.exe WINTOOL.exe BIN: sets probe, exe and bin, and exports
# TSL_WINTOOL for wp_tool.
probe_args() {
  probe=$(realpath "$1")
  TSL_WINTOOL=$(realpath "$2")
  export TSL_WINTOOL
  bin=$(realpath "$3")
  exe=$(basename "$probe")
}

# probe_open MODULE LABEL CAPTION [--var ...]...: starts the probe on window LABEL of
# MODULE with an empty commands file it follows (commands.txt), waits for its window
# (caption CAPTION) and reads the window tree; sets probe_pid, main and tree.
probe_open() {
  local module=$1 label=$2 caption=$3
  shift 3
  : >commands.txt
  wp_start "$probe" "$bin" "$module" "$label" "$@" --commands commands.txt
  probe_pid=$wp_last_pid
  main=$(wp_tool wait caption="$caption" --exe "$exe" --timeout 30000) ||
    wp_fail "the probe's window did not appear: $(cat ctlprobe.err)"
  tree=$(wp_tool tree --exe "$exe")
}

# hwnd_of ID: the window handle of the control with native identifier ID (the field
# equate plus 0x4000), from the tree probe_open read.
hwnd_of() { wp_field "$(grep -E " id=$1 " <<<"$tree" | head -1)" hwnd; }

# expect TEXT: waits up to 5 s for a line of the probe's output containing TEXT.
expect() {
  local _
  for _ in $(seq 1 50); do
    grep -qF -- "$1" ctlprobe.out && return 0
    sleep 0.1
  done
  wp_fail "no line with $1 in: $(cat ctlprobe.out)"
}

# count TEXT: how many lines of the probe's output contain TEXT.
count() { grep -cF -- "$1" ctlprobe.out; }

# lines: how many lines the probe has printed.
lines() { wc -l <ctlprobe.out; }
