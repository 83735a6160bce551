#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing ZIRKO! need.
# Only what is missing is installed; safe to run again.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-webengine-dev
  qt6-svg-dev qt6-tools-dev-tools
  libmpv-dev libcurl4-openssl-dev libpulse-dev libbenchmark-dev zlib1g-dev
  # run
  nginx-light ffmpeg mpv pulseaudio pulseaudio-utils
  fonts-comic-neue fonts-dejavu-core fonts-dejavu-extra
  # tests and screenshots
  xvfb xauth dbus dbus-x11 at-spi2-core python3-pyatspi python3-gi gir1.2-atspi-2.0
  libgl1-mesa-dri espeak-ng icecast2 imagemagick xdotool dunst
  util-linux
  # the server package's load benchmark
  wrk
  # packaging: icons, validators, the Debian package
  librsvg2-bin desktop-file-utils appstream dpkg-dev man-db
  # the server package's units checked (systemd-analyze verify), its user made (adduser)
  systemd adduser
  # Wayland smoke test (headless compositor)
  weston qt6-wayland
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# icecast2 asks questions during configuration; the answers don't matter to us.
echo "icecast2 icecast2/icecast-setup boolean false" | $SUDO debconf-set-selections || true
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
