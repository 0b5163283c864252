#!/usr/bin/env bash
# Installs what building and testing need; does nothing when all of it is there.
set -euo pipefail

packages=(
  cmake ninja-build
  g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32
  googletest clang
  wine64 fonts-wine xvfb xauth x11-utils
  fonts-wqy-zenhei locales imagemagick
  zip unzip file
  python3-prometheus-client
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The x86 build runs under 32-bit Wine, Debian's wine32 of the i386 architecture. Where that
# cannot be installed the x64 suites still run, and the test command says so.
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  if ! dpkg --print-foreign-architectures | grep -qx i386 && ! dpkg --add-architecture i386; then
    echo "== the i386 architecture cannot be added to dpkg here: no 32-bit Wine" >&2
  else
    echo "== installing: wine32 (i386)"
    { apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends wine32:i386 >/dev/null; } ||
      echo "== wine32 (i386) could not be installed: no 32-bit Wine" >&2
  fi
fi

# en_US gives Wine the ANSI code page 1252, zh_CN gives it 936: the suites run under both.
for loc in en_US zh_CN; do
  if ! locale -a 2>/dev/null | grep -qi "^$loc\.utf-\?8$"; then
    echo "== generating $loc.UTF-8"
    sed -i "s/^# *\($loc.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen || echo "$loc.UTF-8 UTF-8" >> /etc/locale.gen
    need_gen=1
  fi
done
[ -z "${need_gen:-}" ] || locale-gen >/dev/null
