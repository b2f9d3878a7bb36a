#!/usr/bin/env bash
# Configures and builds one configuration of the whole tree.
#   tools/build.sh release    -> build/          (Release: what gets installed, and the main test run)
#   tools/build.sh sanitize   -> build-sanitize/ (AddressSanitizer + UndefinedBehaviorSanitizer)
#   tools/build.sh fuzz       -> build-fuzz/     (clang, libFuzzer: only the state fuzz target)
#   tools/build.sh windows    -> build-windows/  (Release, cross-compiled with MinGW-w64: the Windows
#                                                 modules, test instruments, test host and tests)
# SHIMBRIDGE_JOBS=<n> sets the number of parallel jobs (default: one per 3 GB of memory).
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_SLOPPINESS=time_macros   # JUCE's core uses __DATE__/__TIME__
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_NOHASHDIR=true            # objects are shared between build folders
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"  # ... and between checkouts of the tree

targets=()
case "${1:-release}" in
  release)  dir=build;          args=(-DCMAKE_BUILD_TYPE=Release) ;;
  sanitize) dir=build-sanitize; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHIMBRIDGE_SANITIZE=ON) ;;
  fuzz)     dir=build-fuzz;     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHIMBRIDGE_FUZZ=ON)
            export CC=clang CXX=clang++    # libFuzzer and clang's sanitizer runtimes
            targets=(--target StateFuzzTarget) ;;
  windows)  dir=build-windows;  args=(-DCMAKE_BUILD_TYPE=Release
                                      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/MinGW64Toolchain.cmake")
            bash tools/build-mingw-libs.sh ;;
  *) echo "usage: $0 [release|sanitize|fuzz|windows]" >&2; exit 2 ;;
esac

# JUCE's unity files take up to 3 GB each to compile with the sanitizers: no more jobs than
# the memory holds.
memory_gb=$(awk '/MemTotal/ { print int($2 / 1048576) }' /proc/meminfo)
jobs=$(( memory_gb / 3 )); [ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le "$(nproc)" ] || jobs=$(nproc)
jobs="${SHIMBRIDGE_JOBS:-$jobs}"

cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
