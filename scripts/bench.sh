#!/usr/bin/env bash
# Builds x64 and runs the benchmarks under Wine, in a prefix of their own on a virtual display.
#   scripts/bench.sh            both: the scan cost table, then the soak (about 40 minutes)
#   scripts/bench.sh scan [WxE...]  the scan cost table only, every case or those named
#                               (e.g. 800x100, about a minute)
#   scripts/bench.sh soak [scans] [restarts]
# Each program prints its table and exits non-zero when its target is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-all}; shift || true
case "$what" in all|scan|soak) ;; *) echo "usage: $0 [all|scan [WxE...]|soak [scans] [restarts]]" >&2; exit 2 ;; esac

bash "$root/scripts/deps.sh"
echo "== building x64"
bash "$root/scripts/build.sh" x86_64

. "$root/scripts/xdisplay.sh"
vokta_own_display

bench="$root/build/x86_64/bench"
prefix="$bench/wine"
rm -rf "$prefix"
bash "$root/scripts/wine-prefix.sh" "$prefix" 1280x1024
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Runs one program; the prefix's leftovers end with it, so the next one starts from a clean desktop.
run() {
  echo "== $*"
  set +e
  (cd "$bench" && /usr/lib/wine/wine64 "$@")
  local rc=$?
  set -e
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  return $rc
}

rc=0
if [ "$what" = scan ]; then run scan_bench.exe "$@" || rc=$?; fi
if [ "$what" = all ]; then run scan_bench.exe || rc=$?; fi
if [ "$what" != scan ]; then run soak.exe "$@" || rc=$?; fi
exit $rc
