# Sourced: the one way our scripts get a virtual display.

# Starts Xvfb with a screen of WxH (1280x1024 by default) on a display number it picks itself
# once it is ready, and exports DISPLAY; VOKTA_XVFB_PID is the server, for the caller to stop.
vokta_xvfb() {
  local size=${1:-1280x1024} shown
  shown=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$shown" >/dev/null 2>&1 &
  VOKTA_XVFB_PID=$!
  for _ in $(seq 1 200); do [ -s "$shown" ] && break; sleep 0.05; done
  if [ ! -s "$shown" ]; then
    rm -f "$shown"
    kill "$VOKTA_XVFB_PID" 2>/dev/null || true
    echo "could not start a virtual display" >&2
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$shown")"
  rm -f "$shown"
}

# Makes sure DISPLAY names a working X server, starting a virtual one when there is none.
vokta_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  vokta_xvfb
}

# A virtual display for this script alone, away from the user's desktop, gone when it exits.
vokta_own_display() {
  unset DISPLAY
  vokta_xvfb "$@" || return 1
  trap 'kill "$VOKTA_XVFB_PID" 2>/dev/null || true' EXIT
}
