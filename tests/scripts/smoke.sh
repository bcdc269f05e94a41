#!/usr/bin/env bash
# End-to-end: start the program under Wine, wait for its main window, take a screenshot,
# close the window and check that the program exits with code 0.
set -u
wine=${TSL_WINE:-wine}
exe=$1 tool=$2 out=$3
caption="Clear Type Font Example"
mkdir -p "$out"
"$wine" "$exe" </dev/null >/dev/null 2>&1 &
pid=$!
if ! "$wine" "$tool" wait "$caption" 20000; then
  echo "main window \"$caption\" did not appear"
  kill $pid 2>/dev/null
  exit 1
fi
sleep 1
import -window root "$out/smoke.png" && echo "screenshot: $out/smoke.png"
"$wine" "$tool" close "$caption" || { echo "could not close the window"; kill $pid; exit 1; }
for _ in $(seq 1 100); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
  echo "program did not exit after WM_CLOSE"
  kill $pid
  exit 1
fi
wait $pid
rc=$?
[ $rc -eq 0 ] || { echo "exit code $rc"; exit 1; }
echo "exit code 0"
