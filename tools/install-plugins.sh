#!/usr/bin/env bash
# Installs the five built deliverables into a VST3 folder, each under its own plug-in name, the
# way it identifies its product:
#   tools/install-plugins.sh [folder]              (default ~/.vst3; from build/)
#     <folder>/Quillfrost.vst3/Contents/x86_64-linux/Quillfrost.so, and so on;
#   tools/install-plugins.sh --windows <folder>    (from build-windows/)
#     <folder>/Quillfrost.vst3/Contents/x86_64-win/Quillfrost.vst3, and so on.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--windows" ]; then
  [ -n "${2:-}" ] || { echo "usage: $0 --windows <folder>" >&2; exit 2; }
  build_dir="${BUILD_DIR:-build-windows}"; dest="$2"
  architecture=x86_64-win; built_file=Shimbridge.vst3; extension=.vst3
else
  build_dir="${BUILD_DIR:-build}"; dest="${1:-$HOME/.vst3}"
  architecture=x86_64-linux; built_file=Shimbridge.so; extension=.so
fi
mkdir -p "$dest"

# target|plug-in name, from the one table of deliverables
rows=$(sed -n 's/^ *"\([^|]*\)|\([^|]*\)|[^"]*"$/\1|\2/p' builds/deliverables.cmake)

while IFS='|' read -r target name; do
  built="$build_dir/${target}_artefacts/Release/VST3/Shimbridge.vst3/Contents/$architecture/$built_file"
  [ -f "$built" ] || { echo "not built: $built" >&2; exit 1; }
  bundle="$dest/$name.vst3"
  rm -rf "$bundle"
  mkdir -p "$bundle/Contents/$architecture"
  cp "$built" "$bundle/Contents/$architecture/$name$extension"
  echo "installed $bundle"
done <<< "$rows"
