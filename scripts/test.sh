#!/usr/bin/env bash
# Installs what is missing, builds x64 and x86, and runs every test suite of both under Wine:
# x64 under the 64-bit loader, x86 under the 32-bit one, side by side.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$(date +%s)
bash "$root/scripts/deps.sh"

. "$root/scripts/xdisplay.sh"
. "$root/scripts/wine-env.sh"

# Where 32-bit programs cannot run, the x86 suites cannot either: only the x86 program is built
# then (its suites' time goes to the x64 ones).
echo "== building x86 (i686)"
if vokta_wine32_works; then
  bash "$root/scripts/build.sh" i686
else
  bash "$root/scripts/build.sh" i686 VoktaCheck
fi
echo "== building x64"
bash "$root/scripts/build.sh" x86_64
# A second compiler keeps GCC-only code out of the program. GNU ld notes every libstdc++ typeinfo
# section that clang sizes differently from gcc; those notes are about the runtime, not our code.
echo "== building x64 with clang"
bash "$root/scripts/build.sh" clang-x86_64 VoktaCheck 2>&1 | { grep -v "duplicate section" || true; }

archs=(x86_64)
if vokta_wine32_works; then
  archs+=(i686)
else
  echo "== NO x86 SUITES: 32-bit Wine ($VOKTA_WINE32) is missing or does not start (the i386 architecture" \
       "could not be added, or wine32 not installed; see scripts/deps.sh). Only the x64 suites run." >&2
fi
vokta_own_display
echo "== testing on virtual display $DISPLAY"

# One Wine prefix is made per run, by the 64-bit loader: such a prefix runs 32-bit programs
# through WoW64 as well. Each architecture's suites copy it from a template of their own, which
# for x86 is the same files, hard-linked (every suite starts from a fresh copy, so no one writes
# to a template).
for arch in "${archs[@]}"; do rm -rf "$root/build/$arch/wine"; done
bash "$root/scripts/wine-prefix.sh" "$root/build/x86_64/wine/template" "$VOKTA_DESKTOP"
if [[ " ${archs[*]} " == *" i686 "* ]]; then
  mkdir -p "$root/build/i686/wine"
  cp -al "$root/build/x86_64/wine/template" "$root/build/i686/wine/template"
fi

# Both architectures at once: most of a suite's time is spent waiting on windows and processes.
logs=$(mktemp -d)
trap 'kill "$VOKTA_XVFB_PID" 2>/dev/null || true; rm -rf "$logs"' EXIT
pids=()
for arch in "${archs[@]}"; do
  (cd "$root/build/$arch" && ctest --output-on-failure -j2 --timeout 600 >"$logs/$arch" 2>&1) &
  pids+=($!)
done
rc=0
for i in "${!archs[@]}"; do
  wait "${pids[$i]}" || rc=1
done
for arch in "${archs[@]}"; do
  echo "== $arch suites"
  cat "$logs/$arch"
done
echo "== summary"
for arch in "${archs[@]}"; do
  printf '%-7s %s\n' "$arch:" "$(grep -E 'tests passed|tests failed' "$logs/$arch" || echo 'no summary')"
done
[ ${#archs[@]} -eq 2 ] || echo "x86:    NOT RUN (no 32-bit Wine on this machine)"
echo "== whole test command: $(( $(date +%s) - started )) s"
exit $rc
