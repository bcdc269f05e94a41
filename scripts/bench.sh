#!/usr/bin/env bash
# Builds the benchmark programs (host, optimised) and runs them. Installs the packages
# that only the benchmarks compare against (giflib, djpeg); the rest comes from setup.sh.
# Arguments go to every benchmark program (for example --benchmark_repetitions=5).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
extra=()
for p in libgif-dev libjpeg-turbo-progs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || extra+=("$p")
done
if [ ${#extra[@]} -gt 0 ]; then
  echo "bench: installing ${extra[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${extra[@]}" >/dev/null
fi
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
for b in build/bench/bench/*_bench; do
  [ -x "$b" ] || continue
  printf '\n== %s\n' "$(basename "$b")"
  "$b" "$@"
done
