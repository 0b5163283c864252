#!/usr/bin/env bash
# Builds VoktaCheck (x64) and starts it under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" x86_64 VoktaCheck
. "$root/scripts/xdisplay.sh"
. "$root/scripts/wine-env.sh"
had_display=${DISPLAY:-}
vokta_display
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-voktacheck}
bash "$root/scripts/wine-prefix.sh" "$WINEPREFIX"
exe="$root/build/x86_64/VoktaCheck.exe"
echo "Starting VoktaCheck (its list file is build/x86_64/VoktaCheck.ini)"
if [ "$had_display" != "$DISPLAY" ]; then
  echo "No display was found: started a virtual one on $DISPLAY, with a Wine desktop (frames, taskbar, tray)."
  echo "Look at it with: DISPLAY=$DISPLAY import -window root shot.png"
  exec env WINEDEBUG=-all "$VOKTA_WINE" explorer "/desktop=VoktaCheck,$VOKTA_DESKTOP" "$exe"
fi
exec env WINEDEBUG=-all "$VOKTA_WINE" "$exe"
