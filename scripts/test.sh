#!/usr/bin/env bash
# Installs what is missing, builds x64 and x86, and runs every test suite (x64, under Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"

echo "== building x86 (i686)"
bash "$root/scripts/build.sh" i686
echo "== building x64"
bash "$root/scripts/build.sh" x86_64

. "$root/scripts/xdisplay.sh"
vokta_own_display
echo "== testing on virtual display $DISPLAY"

# One Wine prefix is made per run; every suite starts from a fresh copy of it.
wine_dir="$root/build/x86_64/wine"
rm -rf "$wine_dir"
bash "$root/scripts/wine-prefix.sh" "$wine_dir/template" 1280x1024

cd "$root/build/x86_64"
ctest --output-on-failure -j2 --timeout 600
