#!/usr/bin/env bash
# Static MinGW-w64 builds of libpng and libjpeg for JUCE's Windows image loaders, made once per
# machine from Debian's own source packages into a cache folder outside the tree:
#   ${SHIMBRIDGE_MINGW_PREFIX:-~/.cache/shimbridge/mingw64}/{include,lib}
# Debian ships zlib for MinGW (libz-mingw-w64-dev) but no libpng or libjpeg; its JUCE uses the
# system's libraries rather than its own copies. Needs a deb-src entry (tools/setup-debian.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
toolchain="$PWD/cmake/MinGW64Toolchain.cmake"

prefix="${SHIMBRIDGE_MINGW_PREFIX:-$HOME/.cache/shimbridge/mingw64}"
stamp="$prefix/.built-png-jpeg-1"
[ -f "$stamp" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get source -qq libpng1.6 libjpeg-turbo >/dev/null 2>&1 || apt-get source libpng1.6 libjpeg-turbo

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain"
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON -Wno-dev
        -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)

jpeg_src=$(find . -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
cmake -S "$jpeg_src" -B jpeg-build "${common[@]}" \
    -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
cmake --build jpeg-build --parallel "${SHIMBRIDGE_JOBS:-3}" >/dev/null
cmake --install jpeg-build >/dev/null
# JUCE's JPEG loader defines JPEG_INTERNALS and includes the library's internal header too.
cp "$jpeg_src/jpegint.h" "$prefix/include/"

png_src=$(find . -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)
cmake -S "$png_src" -B png-build "${common[@]}" \
    -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT=/usr/x86_64-w64-mingw32 >/dev/null
cmake --build png-build --parallel "${SHIMBRIDGE_JOBS:-3}" >/dev/null
cmake --install png-build >/dev/null

touch "$stamp"
echo "MinGW libpng and libjpeg in $prefix"
