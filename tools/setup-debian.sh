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
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
