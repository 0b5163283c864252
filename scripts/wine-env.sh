# Sourced: where Wine is and how every prefix of ours is used.
# The 64-bit loader makes every prefix and runs the x64 build; the 32-bit one runs the x86 build
# in the same kind of prefix, through WoW64, as 32-bit Windows programs run on 64-bit Windows.
VOKTA_WINE=/usr/lib/wine/wine64
VOKTA_WINE32=/usr/lib/wine/wine
VOKTA_WINESERVER=/usr/lib/wine/wineserver
# Suites, benchmarks and run.sh's desktop: a Wine desktop of this size.
VOKTA_DESKTOP=${VOKTA_DESKTOP:-1280x1024}

# Points Wine at a prefix: no debug noise, and no offer to install Mono or Gecko.
vokta_wine_env() {
  export WINEPREFIX="$1" WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
}

# The prefix's screen scale in dots per inch. Wine reads it once, when a program starts.
vokta_set_dpi() {
  "$VOKTA_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
}

# Whether this machine can run the x86 build: the 32-bit loader is installed and starts.
vokta_wine32_works() {
  [ -x "$VOKTA_WINE32" ] && "$VOKTA_WINE32" --version >/dev/null 2>&1
}
