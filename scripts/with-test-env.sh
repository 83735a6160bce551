#!/usr/bin/env bash
# Runs a command in the environment the tests need, private to this call:
# a runtime folder of its own, a PulseAudio server with a null sink as the
# default sink, a D-Bus session bus and an X server (Xvfb).
#   scripts/with-test-env.sh ctest --test-dir build
# Set ZIRKO_NO_PULSE=1 to leave PulseAudio out (tests of "no sound server").
set -euo pipefail

# shellcheck source=check-lib.sh
. "$(dirname "$0")/check-lib.sh"
# The runtime folder, and the program's data, cache and settings folders
# (browser profile, zirko.conf) under it, private to this call, so no test
# reads or writes the user's own.
env_dir=$(private_dir zirko-env)
private_xdg "$env_dir"
export QTWEBENGINE_DISABLE_SANDBOX=1
# No desktop notifications: the bus would start the notification server it
# knows of (dunst), whose windows would cover the test display. The tests of
# notifications switch them on for themselves.
export ZIRKO_NOTIFICATIONS=off
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu --disable-background-networking --disable-component-update}"
export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"

pulse_pid=""
cleanup() {
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
  rm -rf "$env_dir"
}
trap cleanup EXIT

if [ "${ZIRKO_NO_PULSE:-0}" != "1" ]; then
  # shellcheck source=private-pulse.sh
  . "$(dirname "$0")/private-pulse.sh"
  start_private_pulse "$PULSE_RUNTIME_PATH"
else
  unset PULSE_SERVER
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/no-pulse-here"
fi

dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
