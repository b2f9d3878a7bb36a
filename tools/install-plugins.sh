#!/usr/bin/env bash
# Installs the five built deliverables into a VST3 folder (default ~/.vst3), each under its
# own plug-in name, the way it identifies its product:
#   <folder>/Quillfrost.vst3/Contents/x86_64-linux/Quillfrost.so, and so on.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${BUILD_DIR:-build}"
dest="${1:-$HOME/.vst3}"
mkdir -p "$dest"

# target|plug-in name, from the one table of deliverables
rows=$(sed -n 's/^ *"\([^|]*\)|\([^|]*\)|[^"]*"$/\1|\2/p' builds/deliverables.cmake)

while IFS='|' read -r target name; do
  built="$build_dir/${target}_artefacts/Release/VST3/Shimbridge.vst3/Contents/x86_64-linux/Shimbridge.so"
  [ -f "$built" ] || { echo "not built: $built" >&2; exit 1; }
  bundle="$dest/$name.vst3"
  rm -rf "$bundle"
  mkdir -p "$bundle/Contents/x86_64-linux"
  cp "$built" "$bundle/Contents/x86_64-linux/$name.so"
  echo "installed $bundle"
done <<< "$rows"
