#!/usr/bin/env bash
# The run command: installs what is missing, builds, starts the local demo
# content server and starts ZIRKO! against it in the working folder work/
# (which holds config/, db/ and plug-ins/, as an installation would).
#   bash scripts/run.sh              demo site
#   ZIRKO_DEMO_SITE=newer bash scripts/run.sh   demo site announcing a newer release
#   ZIRKO_DEMO_PORT=47081 bash scripts/run.sh   demo server on another port
# Without a display (no DISPLAY or WAYLAND_DISPLAY) it runs under Xvfb and
# prints the display it uses. It ends with the program, with its status, and
# stops what it started (the demo server, a private sound server, Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

bash scripts/install-deps.sh
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRKO_BUILD_FUZZ=OFF >/dev/null
ninja -C build zirko zirko-db
export PATH="$ROOT/build/tools/zirko-db:$PATH"

WORK="$ROOT/work"
mkdir -p "$WORK/config" "$WORK/db" "$WORK/plug-ins"

server_pid=""
pulse_pid=""
pulse_dir=""
fifo=$(mktemp -u); mkfifo "$fifo"
stop_all() {
  local pid
  for pid in $server_pid $pulse_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -z "$pulse_dir" ] || rm -rf "$pulse_dir"
  rm -f "$fifo"
}
trap stop_all EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

bash scripts/demo-server.sh "$WORK/server" "${ZIRKO_DEMO_SITE:-}" >"$fifo" &
server_pid=$!
host=""
read -r host <"$fifo" || true
if [ -z "$host" ]; then
  echo "run: the demo content server did not come up (see the lines above); nothing was started" >&2
  exit 1
fi
echo "demo content server: http://$host/"
export ZIRKO_HOSTS="$host"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

# Without a sound server every stream would end in "Error": start a private
# one with a null sink for this run. A desktop's own server is used as it is.
if ! pactl info >/dev/null 2>&1; then
  pulse_dir=$(mktemp -d /tmp/zirko-pulse.XXXXXX)
  # shellcheck source=private-pulse.sh
  . scripts/private-pulse.sh
  start_private_pulse "$pulse_dir"
  echo "no sound server answered: started a private PulseAudio with a silent (null) sink for this run"
fi

cd "$WORK"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # shellcheck disable=SC2016 # expanded by the inner shell, under Xvfb
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
    'echo "no display: running under Xvfb on display $DISPLAY (XAUTHORITY=$XAUTHORITY)"; exec "$@"' \
    zirko "$ROOT/build/src/app/zirko"
else
  "$ROOT/build/src/app/zirko"
fi
