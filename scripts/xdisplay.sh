# Sourced: makes sure DISPLAY names a working X server, starting a virtual one when there is none.
vokta_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    VOKTA_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    kill "$VOKTA_XVFB_PID" 2>/dev/null || true
  done
  echo "could not start a virtual display" >&2
  return 1
}

# A virtual display for this script alone, away from the user's desktop, gone when it exits.
vokta_own_display() {
  unset DISPLAY
  vokta_display || return 1
  trap '[ -n "${VOKTA_XVFB_PID:-}" ] && kill "$VOKTA_XVFB_PID" 2>/dev/null || true' EXIT
}
