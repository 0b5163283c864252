#!/usr/bin/env bash
# Takes a picture of VoktaCheck with the sample list, in a Wine desktop with its taskbar and
# notification area, on a virtual display of its own; or of the journal window on a week of
# sample restarts.
#   scripts/screenshot.sh [DPI [OUT.png [LOCALE]]]          DPI 96 (default), 144, 192...; OUT
#     docs/screenshot.png; LOCALE zh_CN.UTF-8 (default) or en_US.UTF-8, the user's language,
#     which the window's language follows.
#   scripts/screenshot.sh history [DPI [OUT.png [LOCALE]]]  the journal window; OUT docs/history.png
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=main
if [ "${1:-}" = history ]; then what=history; shift; fi
dpi=${1:-96}
default_out=$root/docs/screenshot.png
[ "$what" = history ] && default_out=$root/docs/history.png
out=$(realpath -m "${2:-$default_out}")
export LC_ALL=${3:-zh_CN.UTF-8} LANG=${3:-zh_CN.UTF-8}
# Room for the window at its designed place above the taskbar, as large as a screen of that scale.
size="$((1040 * dpi / 96))x$((620 * dpi / 96))"

bash "$root/scripts/deps.sh"
if [ "$what" = history ]; then
  bash "$root/scripts/build.sh" x86_64 history_bench
else
  bash "$root/scripts/build.sh" x86_64 VoktaCheck
fi

work="$root/build/x86_64/shot"
rm -rf "$work/run"
mkdir -p "$work/run"
if [ "$what" = history ]; then
  cp "$root/build/x86_64/bench/history_bench.exe" "$work/run/"
else
  cp "$root/build/x86_64/VoktaCheck.exe" "$work/run/"
  cp "$root/docs/release/VoktaCheck-sample.ini" "$work/run/VoktaCheck.ini"
fi
bash "$root/scripts/wine-prefix.sh" "$work/wine"
. "$root/scripts/wine-env.sh"
. "$root/scripts/xdisplay.sh"
vokta_wine_env "$work/wine"

# A display of exactly the desktop's size, so the picture is the desktop and nothing else.
vokta_xvfb "$size"
trap '"$VOKTA_WINESERVER" -k 2>/dev/null || true; kill "$VOKTA_XVFB_PID" 2>/dev/null || true' EXIT

vokta_set_dpi "$dpi"
# The main window's title shows the clock from the first tick on: then the window is up and
# drawn. The journal window is drawn once it has its title, in either language.
if [ "$what" = history ]; then
  (cd "$work/run" && "$VOKTA_WINE" explorer "/desktop=VoktaCheck,$size" history_bench.exe --show >/dev/null 2>&1 &)
  titled() { xwininfo -root -tree 2>/dev/null | grep -aqE '"(重启记录|Restart history)"'; }
else
  (cd "$work/run" && "$VOKTA_WINE" explorer "/desktop=VoktaCheck,$size" VoktaCheck.exe >/dev/null 2>&1 &)
  titled() { xwininfo -root -tree 2>/dev/null | grep -aqE '"[0-9]{2}:[0-9]{2}:[0-9]{2} [^"]*": \("voktacheck\.exe"'; }
fi
for _ in $(seq 1 300); do
  titled && break
  sleep 0.1
done
titled || { echo "screenshot.sh: no $what window within 30 s" >&2; exit 1; }
sleep 0.5  # let the tray icon and the list finish drawing
mkdir -p "$(dirname "$out")"
import -window root "$out"
echo "$out (${dpi} DPI)"
