#!/usr/bin/env bash
# A fresh Debian machine to five installed plug-ins: installs the packages, builds, installs
# the deliverables into ~/.vst3 (or $1) and prints for each what a host will see.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh
bash tools/build.sh release
dest="${1:-$HOME/.vst3}"
bash tools/install-plugins.sh "$dest"

sed -n 's/^ *"[^|]*|\([^|]*\)|[^"]*"$/\1/p' builds/deliverables.cmake | while read -r name; do
  echo
  build/tests/host/shimbridge-describe "$dest/$name.vst3" || true
done
