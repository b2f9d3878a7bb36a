#!/usr/bin/env bash
# Every test: builds the Release and the sanitizer configurations and runs each one's whole
# suite through CTest (unit, VST2.4 interface proof, end to end, real-time safety, and a
# short run of the benchmark).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc)"

for config in release sanitize; do
  echo "== $config"
  bash tools/build.sh "$config"
  dir=build; [ "$config" = sanitize ] && dir=build-sanitize
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600
done
