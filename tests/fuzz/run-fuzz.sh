#!/usr/bin/env bash
# run-fuzz.sh <fuzz target> <seed corpus> <artifact folder> <runs>
# Runs the target for a fixed number of inputs over a temporary copy of the seed corpus, so the
# inputs libFuzzer adds do not land in the source tree. Exits non-zero on any crash.
set -euo pipefail
target=$1 seeds=$2 artifacts=$3 runs=$4

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$seeds"/* "$corpus"/
mkdir -p "$artifacts"

"$target" -runs="$runs" -seed=1 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$artifacts"/ "$corpus"
