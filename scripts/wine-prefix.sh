#!/usr/bin/env bash
# Creates a Wine prefix at $1 (about 15 s), unless one is already there.
set -euo pipefail
prefix=$1
[ -f "$prefix/system.reg" ] && exit 0
mkdir -p "$(dirname "$prefix")"
echo "== creating Wine prefix $prefix"
WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w
