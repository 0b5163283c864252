#!/usr/bin/env bash
# Builds both architectures and writes the release packages:
#   dist/VoktaCheck-<version>-win64.zip, dist/VoktaCheck-<version>-win32.zip, dist/SHA256SUMS
# Each zip holds the stripped exe, the user's guide in Chinese and English and a sample list
# file. Exits non-zero when an exe is not of its architecture or larger than 512 KiB.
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

(cd "$dist" && sha256sum ./*.zip | sed 's| \./| |' > SHA256SUMS)
echo "== $dist"
(cd "$dist" && ls -l && cat SHA256SUMS)
exit $rc
