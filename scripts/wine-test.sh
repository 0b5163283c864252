#!/usr/bin/env bash
# CTest's emulator: runs one suite in a fresh copy of the run's template prefix, on a virtual
# display of its own; an x64 suite under the 64-bit loader, an x86 suite under the 32-bit one
# (WoW64 in the same kind of prefix, so that it can watch 64-bit programs too).
# Usage: wine-test.sh WINE_DIR 64|32 SUITE.exe [args...]
set -euo pipefail
scripts=$(dirname "$0")
. "$scripts/wine-env.sh"
. "$scripts/xdisplay.sh"
wine_dir=$1; bits=$2; shift 2
exe=$1
loader=$VOKTA_WINE
if [ "$bits" = 32 ]; then
  loader=$VOKTA_WINE32
  vokta_wine32_works || { echo "32-bit Wine ($VOKTA_WINE32) is missing or does not start: scripts/deps.sh installs it" >&2; exit 1; }
elif ! vokta_wine32_works; then
  # The x64 suites' cases on 32-bit programs skip themselves, saying why, instead of failing.
  export VOKTA_NO_32BIT="32-bit programs cannot run on this machine ($VOKTA_WINE32 does not start: $("$VOKTA_WINE32" --version 2>&1 | tail -n 1))"
fi
name=$(basename "$exe" .exe)
template="$wine_dir/template"
[ -f "$template/system.reg" ] || flock "$wine_dir.lock" bash "$scripts/wine-prefix.sh" "$template" "$VOKTA_DESKTOP"
prefix="$wine_dir/$name"
rm -rf "$prefix"
cp -a "$template" "$prefix"
vokta_wine_env "$prefix"

# An X server of its own: suites that run side by side must not share the pointer or cover
# each other's desktop.
vokta_own_display
# A suite that asks for another scale gets it before its first window: Wine reads the
# system DPI once, when a process starts.
if [ -n "${VOKTA_LOGPIXELS:-}" ]; then
  vokta_set_dpi "$VOKTA_LOGPIXELS"
fi
set +e
"$loader" "$@"
rc=$?
"$VOKTA_WINESERVER" -k 2>/dev/null
# A prefix is most of a gigabyte: a run of every suite must not fill the disk with them.
rm -rf "$prefix"
exit $rc
