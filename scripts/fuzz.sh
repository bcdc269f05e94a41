#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each over its committed corpus.
#   fuzz.sh short        a few seconds a target (part of the test command)
#   fuzz.sh long [secs]  a longer campaign, 600 s a target unless given
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
mode=${1:-short}
secs=${2:-600}
seed=0  # libFuzzer picks a seed
if [ "$mode" = short ]; then
  secs=${TSL_FUZZ_SECONDS:-6}
  # A fixed seed makes the short run repeat the same mutations on every machine, so a
  # failure seen in CI can be reproduced here; the long campaign explores freely.
  seed=${TSL_FUZZ_SEED:-1}
fi
cmake --preset fuzz >/dev/null
if ! grep -q . build/fuzz/fuzzers.txt 2>/dev/null; then
  echo "fuzz: no targets"
  exit 0
fi
cmake --build --preset fuzz -j "$(nproc)" --target fuzzers
list=build/fuzz/fuzzers.txt
# Runs one target; its log is printed when it fails.
run_one() {
  local exe=$1 corpus=$2
  local work=build/fuzz/corpus/$(basename "$exe")
  local artifacts=build/fuzz/artifacts/$(basename "$exe")
  mkdir -p "$work" "$artifacts"
  # New inputs go to the scratch folder; the committed corpus is only read.
  # Crashing, slow or memory-hungry inputs are kept under build/, never in the tree.
  if ! "$exe" -seed="$seed" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$artifacts/" "$work" "$here/$corpus" \
      >"$work.log" 2>&1; then
    echo "fuzz: $(basename "$exe") FAILED"
    tail -40 "$work.log"
    return 1
  fi
}
# One target per core at a time; each is a single process, so the run takes about
# targets x seconds / cores.
jobs=$(nproc)
count=0 failed=0 running=0
while read -r exe corpus; do
  [ -n "$exe" ] || continue
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=$((failed + 1))
    running=$((running - 1))
  fi
  echo "fuzz: $(basename "$exe") for ${secs}s"
  run_one "$exe" "$corpus" &
  running=$((running + 1))
  count=$((count + 1))
done < "$list"
while [ "$running" -gt 0 ]; do
  wait -n || failed=$((failed + 1))
  running=$((running - 1))
done
if [ "$failed" -gt 0 ]; then
  echo "fuzz: $failed of $count targets failed"
  exit 1
fi
echo "fuzz: $count targets ran clean"
