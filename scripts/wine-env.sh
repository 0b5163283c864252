# Sourced: where Wine is and how every prefix of ours is used.
VOKTA_WINE=/usr/lib/wine/wine64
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
