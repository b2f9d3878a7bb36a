#!/usr/bin/env bash
# Runs one Windows test program under Wine, headless, in a Wine prefix of its own that is
# removed afterwards, and gives up after a time limit (a message box nobody closes would block
# for ever). CTest calls it for every Windows test (the build's cross-compiling emulator).
#   run-under-wine.sh <program.exe> [arguments...]
# SHIMBRIDGE_WINE_TIMEOUT: seconds (default 600). SHIMBRIDGE_WINE_TEMPLATE: the ready prefix
# that each run copies (default: next to this run's build folder, made on first use).
set -euo pipefail

wine=/usr/lib/wine/wine64            # Debian's wine64 package puts neither on PATH
wineserver=/usr/lib/wine/wineserver
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer prompts
unset DISPLAY                                # Wine's null graphics driver: windows without a display

template=$(realpath -m "${SHIMBRIDGE_WINE_TEMPLATE:-$(dirname "$1")/wine-template}")

# One ready prefix, made once: Wine's first start takes seconds, a copy a fraction of one.
make_template() {
  local fresh="$template.new.$$"
  rm -rf "$fresh"
  WINEPREFIX="$fresh" "$wine" wineboot --init </dev/null >/dev/null 2>&1
  # Windows (message boxes among them) without a display, through Wine's null driver.
  WINEPREFIX="$fresh" "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f \
    </dev/null >/dev/null 2>&1
  WINEPREFIX="$fresh" "$wineserver" -w
  mv "$fresh" "$template"
}
(
  flock 9
  [ -d "$template" ] || make_template
) 9>"$template.lock"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/shimbridge-wine.XXXXXX")
cleanup() {
  WINEPREFIX="$prefix/p" "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
cp -a "$template" "$prefix/p"
export WINEPREFIX="$prefix/p"

status=0
timeout --kill-after=10 "${SHIMBRIDGE_WINE_TIMEOUT:-600}" "$wine" "$@" </dev/null || status=$?
exit "$status"
