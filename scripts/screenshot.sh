#!/usr/bin/env bash
# Takes a picture of VoktaCheck with the sample list, in a Wine desktop with its taskbar and
# notification area, on a virtual display of its own.
#   scripts/screenshot.sh [DPI [OUT.png]]     DPI 96 (default), 144, 192...; OUT docs/screenshot.png
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dpi=${1:-96}
out=$(realpath -m "${2:-$root/docs/screenshot.png}")
# Room for the window at its designed place above the taskbar, as large as a screen of that scale.
size="$((1040 * dpi / 96))x$((620 * dpi / 96))"

bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" x86_64 VoktaCheck

work="$root/build/x86_64/shot"
rm -rf "$work/run"
mkdir -p "$work/run"
cp "$root/build/x86_64/VoktaCheck.exe" "$work/run/"
cp "$root/docs/release/VoktaCheck-sample.ini" "$work/run/VoktaCheck.ini"
bash "$root/scripts/wine-prefix.sh" "$work/wine"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# A display of exactly the desktop's size, so the picture is the desktop and nothing else.
shown=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$shown" >/dev/null 2>&1 &
xvfb=$!
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true; rm -f "$shown"' EXIT
for _ in $(seq 1 200); do [ -s "$shown" ] && break; sleep 0.05; done
[ -s "$shown" ] || { echo "screenshot.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$shown")"

# Wine reads the scale once, when a program starts.
/usr/lib/wine/wine64 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
(cd "$work/run" && /usr/lib/wine/wine64 explorer "/desktop=VoktaCheck,$size" VoktaCheck.exe >/dev/null 2>&1 &)

# The title shows the clock from the first tick on: then the window is up and drawn.
for _ in $(seq 1 300); do
  xwininfo -root -tree 2>/dev/null | grep -q '监控状态' && break
  sleep 0.1
done
xwininfo -root -tree 2>/dev/null | grep -q '监控状态' || { echo "screenshot.sh: no VoktaCheck window within 30 s" >&2; exit 1; }
sleep 0.5  # let the tray icon and the list finish drawing
mkdir -p "$(dirname "$out")"
import -window root "$out"
echo "$out (${dpi} DPI)"
