#!/usr/bin/env bash
# Every test: builds the Release and the sanitizer configurations and runs each one's whole
# suite through CTest (unit, VST2.4 interface proof, end to end, real-time safety, and a
# short run of the benchmark); then builds the fuzz configuration and runs the stored-state
# fuzz target for a fixed number of inputs (tests/fuzz); then cross-compiles the Windows build
# and runs its tests under Wine (tests/windows), comparing with the Release build's results.
# SHIMBRIDGE_TEST_JOBS: tests run side by side (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${SHIMBRIDGE_TEST_JOBS:-$(nproc)}"

for config in release sanitize; do
  echo "== $config"
  bash tools/build.sh "$config"
  dir=build; [ "$config" = sanitize ] && dir=build-sanitize
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600
done

echo "== fuzz"
bash tools/build.sh fuzz
ctest --test-dir build-fuzz -L fuzz --output-on-failure --timeout 600

echo "== windows"
bash tools/build.sh windows
ctest --test-dir build-windows --output-on-failure --parallel "$jobs" --timeout 900
