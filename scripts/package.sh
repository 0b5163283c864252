#!/usr/bin/env bash
# Builds both architectures and writes the release packages:
#   dist/VoktaCheck-<version>-win64.zip, dist/VoktaCheck-<version>-win32.zip, dist/SHA256SUMS
# Each zip holds the stripped exe, the user's guide in Chinese and English and a sample list
# file. Exits non-zero when an exe is not of its architecture or larger than 512 KiB, or when a
# packed exe does not start under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(head -n 1 "$root/VERSION")
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "VERSION must read MAJOR.MINOR.PATCH, not '$version'" >&2; exit 2; }
limit=$((512 * 1024))

bash "$root/scripts/deps.sh"
dist="$root/dist"
rm -rf "$dist"
mkdir -p "$dist"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
. "$root/scripts/xdisplay.sh"
. "$root/scripts/wine-env.sh"

# Files carry the last commit's time, so the same commit packs to the same bytes.
stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)

rc=0
for pair in x86_64:win64:"PE32+ executable" i686:win32:"PE32 executable"; do
  IFS=: read -r arch suffix kind <<<"$pair"
  echo "== building $arch"
  bash "$root/scripts/build.sh" "$arch" VoktaCheck
  name="VoktaCheck-$version-$suffix"
  dir="$stage/$name"
  mkdir -p "$dir"
  "$arch-w64-mingw32-strip" -o "$dir/VoktaCheck.exe" "$root/build/$arch/VoktaCheck.exe"
  # Notepad and most Windows editors want CR LF; the byte-order mark tells them the text is UTF-8.
  for lang in zh en; do
    { printf '\xef\xbb\xbf'; sed 's/$/\r/' "$root/docs/release/guide-$lang.txt"; } > "$dir/Guide-$lang.txt"
  done
  cp "$root/docs/release/VoktaCheck-sample.ini" "$dir/"
  find "$dir" -exec touch -h -d "@$stamp" {} +

  size=$(stat -c %s "$dir/VoktaCheck.exe")
  type=$(file -b "$dir/VoktaCheck.exe")
  printf '%s: %d bytes (limit %d), %s\n' "$name/VoktaCheck.exe" "$size" "$limit" "$type"
  if [ "$size" -gt "$limit" ]; then echo "MISS: $name/VoktaCheck.exe is larger than 512 KiB" >&2; rc=1; fi
  if [[ "$type" != "$kind"* ]]; then echo "MISS: $name/VoktaCheck.exe is not a $kind" >&2; rc=1; fi

  (cd "$stage" && zip -q -X -r "$dist/$name.zip" "$name")
done

# Each packed exe, alone in a folder, on a virtual display without a Wine desktop: it has started
# when its window is on screen with the clock in its title, which its timer writes once the
# message loop runs. The win64 exe runs under the 64-bit loader, the win32 one under the 32-bit
# loader (WoW64) in the same prefix.
vokta_own_display
trap 'kill "$VOKTA_XVFB_PID" 2>/dev/null || true; rm -rf "$stage"' EXIT
bash "$root/scripts/wine-prefix.sh" "$stage/wine" >/dev/null
vokta_wine_env "$stage/wine"
run="$stage/run"
for pair in win64:"$VOKTA_WINE" win32:"$VOKTA_WINE32"; do
  IFS=: read -r suffix loader <<<"$pair"
  name="VoktaCheck-$version-$suffix"
  echo "== starting the $suffix exe under $loader"
  if [ "$suffix" = win32 ] && ! vokta_wine32_works; then
    echo "MISS: $name/VoktaCheck.exe cannot be started: no 32-bit Wine ($VOKTA_WINE32; scripts/deps.sh installs it)" >&2
    rc=1
    continue
  fi
  unzip -q "$dist/$name.zip" -d "$run"
  (cd "$run/$name" && "$loader" VoktaCheck.exe >/dev/null 2>&1 &)
  shown=""
  for _ in $(seq 1 300); do
    shown=$(xwininfo -root -tree 2>/dev/null | grep -aE '"[0-9]{2}:[0-9]{2}:[0-9]{2} [^"]*": \("voktacheck\.exe"' | head -n 1 || true)
    [ -n "$shown" ] && xwininfo -id "$(awk '{print $1}' <<<"$shown")" 2>/dev/null | grep -q 'IsViewable' && break
    shown=""
    sleep 0.1
  done
  "$VOKTA_WINESERVER" -k 2>/dev/null || true
  "$VOKTA_WINESERVER" -w 2>/dev/null || true
  if [ -n "$shown" ]; then
    echo "$name/VoktaCheck.exe starts under Wine: its window shows \"$(sed -E 's/^[^"]*"([^"]*)".*/\1/' <<<"$shown")\""
  else
    echo "MISS: $name/VoktaCheck.exe showed no window under Wine within 30 s" >&2
    rc=1
  fi
done

(cd "$dist" && sha256sum ./*.zip | sed 's| \./| |' > SHA256SUMS)
echo "== $dist"
(cd "$dist" && ls -l && cat SHA256SUMS)
exit $rc
