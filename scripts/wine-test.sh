#!/usr/bin/env bash
# CTest's emulator: runs one suite under wine64 in a fresh copy of the run's template prefix.
# Usage: wine-test.sh WINE_DIR SUITE.exe [args...]
set -euo pipefail
# Suites run in a Wine desktop of this size (see wine-prefix.sh).
VOKTA_DESKTOP=${VOKTA_DESKTOP:-1280x1024}
wine_dir=$1; shift
exe=$1
name=$(basename "$exe" .exe)
template="$wine_dir/template"
[ -f "$template/system.reg" ] || flock "$wine_dir.lock" bash "$(dirname "$0")/wine-prefix.sh" "$template" "$VOKTA_DESKTOP"
prefix="$wine_dir/$name"
rm -rf "$prefix"
cp -a "$template" "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
set +e
/usr/lib/wine/wine64 "$@"
rc=$?
/usr/lib/wine/wineserver -k 2>/dev/null
exit $rc
