# shellcheck shell=bash
# Sourced by the Wayland test scripts: skipping (exit 77), the programs every
# Weston session needs, and a runtime folder of the session's own.

skip() { echo "SKIP: $*"; exit 77; }

# Skips unless Weston and Qt's Wayland platform plugin are installed.
require_weston() {
  command -v weston >/dev/null || skip "weston is not installed (Debian package weston)"
  local qtplugins
  qtplugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
  ls "$qtplugins"/platforms/libqwayland-*.so >/dev/null 2>&1 ||
    skip "Qt's Wayland platform plugin is missing (Debian package qt6-wayland)"
}

# A runtime folder ($run) and socket of our own, so a desktop session around
# us is never touched. $1 names the socket.
private_wayland_runtime() {
  run=$(mktemp -d /tmp/zirko-wayland.XXXXXX)
  chmod 700 "$run"
  export XDG_RUNTIME_DIR=$run
  export WAYLAND_DISPLAY=$1-$$
}
