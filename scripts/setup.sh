#!/usr/bin/env bash
# Installs the machine packages the build needs (once; later runs only check) and
# cross-builds the static i686 libjpeg and libpng into build/deps, cached by version.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(g++-mingw-w64-i686-posix libz-mingw-w64-dev nasm wine wine32:i386 fonts-wine
  fonts-liberation xvfb xauth xdotool imagemagick cmake ninja-build googletest
  libbenchmark-dev liblua5.4-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev clang sqlite3 python3
  dpkg-dev file wine64 g++-mingw-w64-x86-64-posix)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  [ "$(id -u)" = 0 ] || { echo "setup: run as root to install packages" >&2; exit 1; }
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  src=/etc/apt/sources.list.d/debian-src.sources
  if [ ! -f "$src" ] && [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$src"
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Static builds of libjpeg (6b API, version 62) and libpng from Debian's sources, for
# each Windows target, cached under build/deps by version.
jpeg_ver=2.1.5
png_ver=1.6.39
deps=$here/build/deps
fetch_sources() {
  mkdir -p "$deps/src"
  cd "$deps/src"
  if ls libjpeg-turbo_${jpeg_ver}*.orig.tar.gz libpng1.6_${png_ver}*.orig.tar.* >/dev/null 2>&1; then
    return
  fi
  local src=/etc/apt/sources.list.d/debian-src.sources
  if [ ! -f "$src" ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$src"
    apt-get update -qq
  fi
  # The /bookworm suffix matters: the newest security revision's files are not served.
  apt-get source --download-only libjpeg-turbo/bookworm libpng1.6/bookworm >/dev/null 2>&1 ||
    { apt-get update -qq; apt-get source --download-only libjpeg-turbo/bookworm libpng1.6/bookworm >/dev/null; }
}
build_deps() {
  local arch=$1
  local prefix=$deps/$arch-$jpeg_ver-$png_ver
  if [ ! -f "$prefix/.done" ]; then
    fetch_sources
    local work=$deps/src/$arch
    rm -rf "$work" && mkdir -p "$work/jpeg" "$work/png"
    tar -xf "$deps"/src/libjpeg-turbo_${jpeg_ver}*.orig.tar.gz -C "$work/jpeg" --strip-components=1
    tar -xf "$deps"/src/libpng1.6_${png_ver}*.orig.tar.* -C "$work/png" --strip-components=1
    local tc=$here/cmake/toolchain-$arch-mingw.cmake
    echo "setup: cross-building libjpeg-turbo $jpeg_ver and libpng $png_ver for $arch"
    cmake -S "$work/jpeg" -B "$work/jpeg/b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF \
      -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DCMAKE_CROSSCOMPILING_EMULATOR= -Wno-dev >/dev/null
    cmake --build "$work/jpeg/b" >/dev/null && cmake --install "$work/jpeg/b" >/dev/null
    cmake -S "$work/png" -B "$work/png/b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF \
      -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DCMAKE_CROSSCOMPILING_EMULATOR= -Wno-dev >/dev/null
    cmake --build "$work/png/b" >/dev/null && cmake --install "$work/png/b" >/dev/null
    rm -rf "$work"
    touch "$prefix/.done"
  fi
  echo "$prefix" > "$deps/prefix-$arch.txt"
}
build_deps i686
if ! bash "$here/scripts/wine-arch.sh" >/dev/null || [ "$(bash "$here/scripts/wine-arch.sh")" = win64 ]; then
  build_deps x86_64
fi
