#!/usr/bin/env bash
# CTest's emulator: runs one suite under wine64 in a fresh copy of the run's template prefix,
# on a virtual display of its own.
# Usage: wine-test.sh WINE_DIR SUITE.exe [args...]
set -euo pipefail
scripts=$(dirname "$0")
. "$scripts/wine-env.sh"
. "$scripts/xdisplay.sh"
wine_dir=$1; shift
exe=$1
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
"$VOKTA_WINE" "$@"
rc=$?
"$VOKTA_WINESERVER" -k 2>/dev/null
# A prefix is most of a gigabyte: a run of every suite must not fill the disk with them.
rm -rf "$prefix"
exit $rc
