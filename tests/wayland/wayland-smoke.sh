#!/usr/bin/env bash
# Wayland smoke test: the media player plays the HLS test stream in a window on
# a headless Weston compositor, and a screenshot taken by the compositor shows
# a picture (not a uniform area) where the player lies.
#   wayland-smoke.sh <zirko-demo-player> <media-dir> [<screenshot.png>]
# Exits 77 (skipped) when Weston, its screenshooter or Qt's Wayland plugin is
# missing, or when Weston cannot start here.
set -euo pipefail
player=${1:?usage: wayland-smoke.sh <zirko-demo-player> <media-dir> [screenshot.png]}
media=${2:?media dir}
keep=${3:-}

# shellcheck source-path=SCRIPTDIR source=weston-common.sh
. "$(dirname "$0")/weston-common.sh"
require_weston
command -v weston-screenshooter >/dev/null || skip "weston-screenshooter is not installed"
command -v convert >/dev/null || skip "ImageMagick's convert is not installed"
private_wayland_runtime zirko-smoke
unset DISPLAY
weston_pid="" player_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT

# Weston's GL renderer (software here): with the pixman renderer the
# compositor never shows a window that Qt composes with OpenGL, as it does for
# a window holding the picture. --debug lets the screenshooter in.
weston --backend=headless-backend.so --use-gl --debug \
  --socket="$WAYLAND_DISPLAY" --width=640 --height=480 --idle-time=0 >"$run/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [ -S "$run/$WAYLAND_DISPLAY" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$run/$WAYLAND_DISPLAY" ]; then
  cat "$run/weston.log"
  skip "weston cannot start a headless session here"
fi

export QT_QPA_PLATFORM=wayland
"$player" --media "$media" --play hls --quit-after 120000 >"$run/player.log" 2>&1 &
player_pid=$!

# The picture is there once the stream is on the air; the HLS test stream is
# short, so the screenshot is taken right then and retried a few times while
# the first frames arrive.
fail() {
  echo "FAIL: $*"
  echo "--- player"; cat "$run/player.log"
  echo "--- weston"; tail -n 30 "$run/weston.log"
  exit 1
}
for _ in $(seq 600); do
  grep -q '^event: ON-AIR' "$run/player.log" && break
  grep -q -e '^event: Error' -e '^event: Media Error' -e '^event: Disconnect' "$run/player.log" && fail "the stream did not play"
  kill -0 "$player_pid" 2>/dev/null || fail "the player ended early"
  sleep 0.1
done
grep -q '^event: ON-AIR' "$run/player.log" || fail "the stream never came on the air"
size=$(sed -n 's/^player at [0-9]*,[0-9]* \([0-9]*\)x\([0-9]*\)$/\1 \2/p' "$run/player.log" | tail -n 1)
[ -n "$size" ] || fail "the player did not report its size"
read -r pw ph <<<"$size"

# The shell places the window where it likes, so the picture is found by its
# colours: the test pattern is the only saturated area on the screen (the
# desktop, the panel and the window are grey). It must be a good part of the
# player's area and lie within a rectangle of the player's size.
found=""
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  rm -f "$run"/wayland-screenshot-*.png
  (cd "$run" && weston-screenshooter) || fail "weston-screenshooter failed"
  shot=$(ls "$run"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
  [ -n "$shot" ] || fail "no screenshot was written"
  [ -n "$keep" ] && cp "$shot" "$keep"
  # WxH+X+Y of the saturated pixels, and how many there are.
  found=$(convert "$shot" -colorspace HSL -channel G -separate +channel -threshold 50% \
    -format '%@ %[fx:mean*w*h]' info: 2>/dev/null || true)
  if awk -v f="$found" -v pw="$pw" -v ph="$ph" 'BEGIN {
        split(f, a, " "); split(a[1], g, /[x+]/)
        exit !(g[1] <= pw && g[2] <= ph && a[2] >= 0.4 * pw * ph) }'; then
    echo "PASS: test picture inside the ${pw}x${ph} player: saturated area $found (attempt $attempt)"
    exit 0
  fi
  sleep 0.3
done
fail "no test picture inside the ${pw}x${ph} player in the compositor's screenshot (saturated area: $found)"
