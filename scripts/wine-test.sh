#!/usr/bin/env bash
# CTest's emulator: runs one suite under wine64 in a fresh copy of the run's template prefix,
# on a virtual display of its own.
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

# An X server of its own: suites that run side by side must not share the pointer or cover
# each other's desktop. Xvfb picks a free display number and writes it once it is ready.
shown=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$shown" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$shown"' EXIT
for _ in $(seq 1 200); do [ -s "$shown" ] && break; sleep 0.05; done
[ -s "$shown" ] || { echo "wine-test.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$shown")"
# A suite that asks for another scale gets it before its first window: Wine reads the
# system DPI once, when a process starts.
if [ -n "${VOKTA_LOGPIXELS:-}" ]; then
  /usr/lib/wine/wine64 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$VOKTA_LOGPIXELS" /f >/dev/null
fi
set +e
/usr/lib/wine/wine64 "$@"
rc=$?
/usr/lib/wine/wineserver -k 2>/dev/null
exit $rc
