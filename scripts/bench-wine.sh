#!/usr/bin/env bash
# Builds and runs the Win32 benchmark programs (bench/win32) under Wine: cross-builds
# Google Benchmark from Debian's sources into build/deps (cached), configures a bench
# build for the Windows build this machine's Wine runs (i686 in build/bench-win32, or
# x86_64 in build/bench-win64, as scripts/wine-arch.sh says; the image libraries of
# that target come from scripts/setup.sh) and runs each program. Extra arguments go to the
# benchmark programs (for example --benchmark_filter=...).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
wine_arch=$(bash scripts/wine-arch.sh || true)
if [ "$wine_arch" = win32 ]; then arch=i686; else arch=x86_64; wine_arch=win64; fi
ver=1.7.1
deps=$here/build/deps
prefix=$deps/$arch-benchmark-$ver
if [ ! -f "$prefix/lib/cmake/benchmark/benchmarkConfig.cmake" ]; then
  mkdir -p "$deps/src"
  (cd "$deps/src" && { ls benchmark_${ver}.orig.tar.gz >/dev/null 2>&1 ||
    apt-get source --download-only benchmark/bookworm >/dev/null 2>&1; })
  work=$deps/src/$arch-benchmark
  rm -rf "$work" && mkdir -p "$work"
  tar -xf "$deps/src/benchmark_${ver}.orig.tar.gz" -C "$work" --strip-components=1
  cmake -S "$work" -B "$work/b" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$arch-mingw.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBUILD_SHARED_LIBS=OFF >/dev/null
  cmake --build "$work/b" -j2 >/dev/null
  cmake --install "$work/b" >/dev/null
fi
cmake -S . -B build/bench-$wine_arch -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$arch-mingw.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTSL_BENCH=ON -Dbenchmark_DIR="$prefix/lib/cmake/benchmark" \
  >/dev/null
cmake --build build/bench-$wine_arch --target win32_benches -j2
source scripts/wine-env.sh
wine_env_start auto
trap wine_env_stop EXIT
for exe in build/bench-$wine_arch/bench/win32/*_bench.exe; do
  echo "== $exe"
  "$TSL_WINE" "$exe" "$@"
done
