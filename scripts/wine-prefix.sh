#!/usr/bin/env bash
# Creates a Wine prefix at $1 (about 15 s), unless one is already there.
# With a second argument WxH, its programs run in a Wine desktop of that size, which draws
# frames, a taskbar and the notification area without a window manager.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
prefix=$(realpath -m "$1")  # Wine wants an absolute path
desktop=${2:-}
[ -f "$prefix/system.reg" ] && exit 0
mkdir -p "$(dirname "$prefix")"
echo "== creating Wine prefix $prefix"
vokta_wine_env "$prefix"
"$VOKTA_WINE" wineboot -i >/dev/null 2>&1
# This machine has no SimSun: map it to WenQuanYi Zen Hei, whose own fallback draws Latin
# letters as empty boxes at some sizes.
reg=$(mktemp --suffix=.reg)
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"宋体"="WenQuanYi Zen Hei"\r\n"SimSun"="WenQuanYi Zen Hei"\r\n'
  if [ -n "$desktop" ]; then
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n'
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="%s"\r\n' "$desktop"
  fi
} | iconv -f UTF-8 -t UTF-16 > "$reg"
"$VOKTA_WINE" regedit "$reg" >/dev/null 2>&1
rm -f "$reg"
"$VOKTA_WINESERVER" -w
