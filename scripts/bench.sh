#!/usr/bin/env bash
# Builds x64 and runs the benchmarks under Wine, in a prefix of their own on a virtual display.
#   scripts/bench.sh            all five: start-up, the scan cost table, the soak, the kill during a save (about 65 minutes)
#   scripts/bench.sh startup    start-up time against notepad's, and by rows in the list (a few minutes)
#   scripts/bench.sh scan [WxE...]  the scan cost table only, every case or those named
#                               (e.g. 800x100, about a minute)
#   scripts/bench.sh soak [scans] [restarts]
#   scripts/bench.sh savekill [trials]   kills the watchdog during its save (a few minutes)
#   scripts/bench.sh history    the journal window's time to open with a 1 MiB journal (under a minute)
# Each program prints its table and exits non-zero when its target is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-all}; shift || true
case "$what" in all|startup|scan|soak|savekill|history) ;; *) echo "usage: $0 [all|startup|scan [WxE...]|soak [scans] [restarts]|savekill [trials]|history]" >&2; exit 2 ;; esac

bash "$root/scripts/deps.sh"
echo "== building x64"
if [ "$what" = startup ]; then
  bash "$root/scripts/build.sh" x86_64 VoktaCheck startup_bench
elif [ "$what" = history ]; then
  bash "$root/scripts/build.sh" x86_64 history_bench
else
  bash "$root/scripts/build.sh" x86_64
fi

. "$root/scripts/xdisplay.sh"
. "$root/scripts/wine-env.sh"
vokta_own_display

bench="$root/build/x86_64/bench"
prefix="$bench/wine"
rm -rf "$prefix"
bash "$root/scripts/wine-prefix.sh" "$prefix" "$VOKTA_DESKTOP"
vokta_wine_env "$prefix"

# Runs one program; the prefix's leftovers end with it, so the next one starts from a clean desktop.
run() {
  echo "== $*"
  set +e
  (cd "$bench" && "$VOKTA_WINE" "$@")
  local rc=$?
  set -e
  "$VOKTA_WINESERVER" -k 2>/dev/null || true
  return $rc
}

rc=0
if [ "$what" = all ] || [ "$what" = startup ]; then run startup_bench.exe || rc=$?; fi
if [ "$what" = all ] || [ "$what" = scan ]; then run scan_bench.exe "$@" || rc=$?; fi
if [ "$what" = all ] || [ "$what" = soak ]; then run soak.exe "$@" || rc=$?; fi
if [ "$what" = all ] || [ "$what" = savekill ]; then run save_kill.exe "$@" || rc=$?; fi
if [ "$what" = all ] || [ "$what" = history ]; then run history_bench.exe || rc=$?; fi
exit $rc
