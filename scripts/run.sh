#!/usr/bin/env bash
# Builds VoktaCheck (x64) and starts it under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" x86_64 -DVOKTA_TESTS=OFF -DVOKTA_BENCH=OFF
. "$root/scripts/xdisplay.sh"
had_display=${DISPLAY:-}
vokta_display
if [ -z "$had_display" ] || [ "$had_display" != "$DISPLAY" ]; then
  echo "No display was found: started a virtual one on $DISPLAY."
  echo "See it with: x11vnc -display $DISPLAY (then a VNC viewer), or take a screenshot with"
  echo "  DISPLAY=$DISPLAY import -window root shot.png"
fi
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-voktacheck}
bash "$root/scripts/wine-prefix.sh" "$WINEPREFIX"
echo "Starting VoktaCheck (its list file is build/x86_64/VoktaCheck.ini)"
exec env WINEDEBUG=-all /usr/lib/wine/wine64 "$root/build/x86_64/VoktaCheck.exe"
