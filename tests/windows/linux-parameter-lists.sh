#!/usr/bin/env bash
# What the Linux build's test host lists as parameters of Quillfrost with each named test
# instrument as its library, one file per instrument: <out>/<instrument>.txt. The Windows tests
# compare their own list with these.
#   linux-parameter-lists.sh <linux build folder> <out folder> <instrument>...
set -euo pipefail
build=$(realpath "$1"); out="$2"; shift 2

describe="$build/tests/host/shimbridge-describe"
module="$build/Quillfrost_artefacts/Release/VST3/Shimbridge.vst3/Contents/x86_64-linux/Shimbridge.so"
for needed in "$describe" "$module"; do
  [ -f "$needed" ] || { echo "the Linux build is missing $needed (tools/build.sh release)" >&2; exit 1; }
done

machine=$(mktemp -d)
trap 'rm -rf "$machine"' EXIT
mkdir -p "$out" "$machine/plugins/Quillfrost.vst3/Contents/x86_64-linux" "$machine/products/Quillfrost" \
         "$machine/config/mirav-registry/Software/Mirav/Quillfrost"
cp "$module" "$machine/plugins/Quillfrost.vst3/Contents/x86_64-linux/Quillfrost.so"
printf '%s' "$machine/products/Quillfrost/" > "$machine/config/mirav-registry/Software/Mirav/Quillfrost/Path"

for instrument in "$@"; do
  cp "$build/fixtures/$instrument.so" "$machine/products/Quillfrost/QuillfrostX64.so"
  XDG_CONFIG_HOME="$machine/config" DISPLAY=:9999 \
    "$describe" --parameter-list "$machine/plugins/Quillfrost.vst3" > "$out/$instrument.txt"
done
