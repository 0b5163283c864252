#!/usr/bin/env bash
# Installs what is missing, builds x64 and x86, and runs every test suite (x64, under Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"

echo "== building x86 (i686)"
bash "$root/scripts/build.sh" i686
echo "== building x64"
bash "$root/scripts/build.sh" x86_64
# A second compiler keeps GCC-only code out. GNU ld notes every libstdc++ typeinfo section that
# clang sizes differently from gcc; those notes are about the runtime, not our code.
echo "== building x64 with clang"
bash "$root/scripts/build.sh" clang-x86_64 2>&1 | { grep -v "duplicate section" || true; }

. "$root/scripts/xdisplay.sh"
vokta_own_display
echo "== testing on virtual display $DISPLAY"

# One Wine prefix is made per run; every suite starts from a fresh copy of it.
wine_dir="$root/build/x86_64/wine"
rm -rf "$wine_dir"
. "$root/scripts/wine-env.sh"
bash "$root/scripts/wine-prefix.sh" "$wine_dir/template" "$VOKTA_DESKTOP"

cd "$root/build/x86_64"
ctest --output-on-failure -j2 --timeout 600
