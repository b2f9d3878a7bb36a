#!/usr/bin/env bash
# Installs everything Shimbridge needs to build and test on a fresh Debian 12 machine.
# Debian packages only; safe to run again.
set -euo pipefail

packages=(
  # toolchain
  g++ clang cmake ninja-build pkg-config ccache
  lld  # links the fuzz configuration's instrumented module quickly
  # JUCE 7.0.5 and the libraries its modules compile against
  juce-modules-source libxcursor-dev libx11-dev libxrandr-dev libxinerama-dev libxext-dev
  libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
  libxcb1-dev  # the window manager's atoms, made when the module is loaded
  # tests and benchmark
  googletest libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
  # real VST2.4 instruments from other authors, to prove our VST2.4 interface
  amsynth dpf-plugins-vst zynaddsubfx-vst
  lsp-plugins-vst  # a real VST2.4 instrument with many outputs (26)
  # a display for the alert-window test
  xvfb xauth libxtst-dev
  # the Windows build: MinGW-w64 cross compiler, zlib for it, Wine to run the tests, and
  # apt-get source (dpkg-dev) for the libpng and libjpeg sources built by build-mingw-libs.sh
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine64 dpkg-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Debian's source packages, for the MinGW libpng and libjpeg (tools/build-mingw-libs.sh).
sources_entry=/etc/apt/sources.list.d/shimbridge-deb-src.sources
need_update=false
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' 'Components: main' \
    'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | "${sudo_cmd[@]}" tee "$sources_entry" >/dev/null
  need_update=true
fi

export DEBIAN_FRONTEND=noninteractive
if [ "${#missing[@]}" -gt 0 ] || $need_update; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Once per machine: static MinGW libpng and libjpeg into ~/.cache/shimbridge.
bash "$(dirname "$0")/build-mingw-libs.sh"
