#!/usr/bin/env bash
# Runs a program on a Weston compositor whose seat is the pointer and keyboard
# of the X server around it (Weston's X11 backend in the tests' Xvfb), so
# xdotool gives the compositor real input, and the program gets it from the
# compositor as from any desktop. The program finds the compositor's X window
# in ZIRKO_WESTON_XWINDOW.
#   wayland-pointer.sh <program> [args...]
# Exits 77 (skipped) when there is no X server, when Weston, its X11 backend,
# xdotool or Qt's Wayland plugin is missing, or when Weston cannot start here.
set -euo pipefail
program=${1:?usage: wayland-pointer.sh <program> [args...]}
shift

# shellcheck source-path=SCRIPTDIR source=weston-common.sh
. "$(dirname "$0")/weston-common.sh"
[ -n "${DISPLAY:-}" ] || skip "no X server (run through scripts/with-test-env.sh)"
require_weston
command -v xdotool >/dev/null || skip "xdotool is not installed"
private_wayland_runtime zirko-pointer
weston_pid=""
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT

# No panel: the whole output is the shell's work area, so a window larger
# than the output opens at its top left corner.
printf '[shell]\npanel-position=none\n' >"$run/weston.ini"
weston --config="$run/weston.ini" --backend=x11-backend.so --use-pixman \
  --socket="$WAYLAND_DISPLAY" --width=400 --height=300 --idle-time=0 >"$run/weston.log" 2>&1 &
weston_pid=$!
xwindow=""
for _ in $(seq 100); do
  xwindow=$(sed -n 's/.*x11 output .*, window id \([0-9]*\).*/\1/p' "$run/weston.log" | head -n 1)
  [ -S "$run/$WAYLAND_DISPLAY" ] && [ -n "$xwindow" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$run/$WAYLAND_DISPLAY" ] || [ -z "$xwindow" ]; then
  cat "$run/weston.log"
  skip "weston cannot start an X11-backed session here"
fi

export ZIRKO_WESTON_XWINDOW=$xwindow QT_QPA_PLATFORM=wayland
status=0
"$program" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- weston"; tail -n 30 "$run/weston.log"
fi
exit "$status"
