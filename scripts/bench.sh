#!/usr/bin/env bash
# Builds x64 and runs the benchmarks under Wine, in a prefix of their own on a virtual display.
#   scripts/bench.sh            all five: start-up, the scan cost table, the soak, the kill during a save (about 65 minutes)
#   scripts/bench.sh startup    start-up time against notepad's, launched inside Wine and from outside it
#                               (the loader included), and by rows in the list (a few minutes)
#   scripts/bench.sh scan [WxE...]  the scan cost table only, every case or those named
#                               (e.g. 800x100, about a minute)
#   scripts/bench.sh soak [scans] [restarts]
#   scripts/bench.sh savekill [trials]   kills the watchdog during its save (a few minutes)
#   scripts/bench.sh history    the journal window's time to open with a 1 MiB journal (under a minute)
# Each program prints its table and exits non-zero when its target is missed.
# The test command runs each program once with --smoke instead (see bench/CMakeLists.txt).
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

# A launch from outside Wine, as a logon start is: the benchmark asks for each launch on its
# output and times it from there; this script starts the loader. The benchmark keeps the Wine
# desktop up meanwhile.
outside() {
  echo "== startup_bench.exe --outside"
  local line status=0
  coproc BENCH { cd "$bench" && exec "$VOKTA_WINE" startup_bench.exe --outside; }
  local pid=$BENCH_PID
  # Bash forgets the coprocess's descriptors once it has ended: read through a copy.
  local from
  exec {from}<&"${BENCH[0]}"
  while IFS= read -r line <&"$from"; do
    line=${line%$'\r'}
    case $line in
      "launch "*) "$VOKTA_WINE" "${line#launch }" </dev/null >/dev/null 2>&1 & ;;
      *) echo "$line" ;;
    esac
  done
  exec {from}<&-
  wait "$pid" || status=$?
  "$VOKTA_WINESERVER" -k 2>/dev/null || true
  return $status
}

# Other work on the machine shows in the figures: say how busy it was.
load() { echo "== load: $(uptime | sed 's/.*load average/load average/')"; }

rc=0
if [ "$what" = all ] || [ "$what" = startup ]; then
  inside=$(mktemp) outer=$(mktemp)
  load
  run startup_bench.exe | tee "$inside" || rc=$?
  load
  outside | tee "$outer" || rc=$?
  load
  # Both launches' ratios together, the first ratio each run printed.
  ratio() { sed -n 's/^  ratio \([0-9.]*\) .*/\1/p' "$1" | head -n 1; }
  echo "== start-up against notepad: inside Wine $(ratio "$inside"), outside Wine $(ratio "$outer") (target <= 1.25 each)"
  rm -f "$inside" "$outer"
fi
if [ "$what" = all ] || [ "$what" = scan ]; then run scan_bench.exe "$@" || rc=$?; fi
if [ "$what" = all ] || [ "$what" = soak ]; then run soak.exe "$@" || rc=$?; fi
if [ "$what" = all ] || [ "$what" = savekill ]; then run save_kill.exe "$@" || rc=$?; fi
if [ "$what" = all ] || [ "$what" = history ]; then run history_bench.exe || rc=$?; fi
exit $rc
