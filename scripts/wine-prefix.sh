#!/usr/bin/env bash
# Creates a Wine prefix at $1 (about 15 s), unless one is already there.
set -euo pipefail
prefix=$1
[ -f "$prefix/system.reg" ] && exit 0
mkdir -p "$(dirname "$prefix")"
echo "== creating Wine prefix $prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
# This machine has no SimSun: map it to WenQuanYi Zen Hei, whose own fallback draws Latin
# letters as empty boxes at some sizes.
reg=$(mktemp --suffix=.reg)
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"宋体"="WenQuanYi Zen Hei"\r\n"SimSun"="WenQuanYi Zen Hei"\r\n' |
  iconv -f UTF-8 -t UTF-16 > "$reg"
/usr/lib/wine/wine64 regedit "$reg" >/dev/null 2>&1
rm -f "$reg"
/usr/lib/wine/wineserver -w
