#!/usr/bin/env bash
# The run command: installs what is missing, builds, starts the local demo
# content server and starts ZIRKO! against it in the working folder work/
# (which holds config/, db/ and plug-ins/, as an installation would).
#   bash scripts/run.sh              demo site
#   ZIRKO_DEMO_SITE=newer bash scripts/run.sh   demo site announcing a newer release
#   ZIRKO_DEMO_PORT=47081 bash scripts/run.sh   demo server on another port
#   ZIRKO_LISTS="tv:https://example.org/x.m3u radio:stations.json" bash scripts/run.sh
#       real channels: lists built from public playlists and station lists
#       (KIND:SOURCE separated by blanks; see scripts/build-lists.sh), fetched
#       and built before anything starts; a kind not given keeps its demo list
#   ZIRKO_BUILD_DIR=build-x bash scripts/run.sh   another build folder (build)
#   ZIRKO_WORK_DIR=/tmp/w bash scripts/run.sh     another working folder (work)
# Relative folders are taken from the checkout, relative list files from the
# folder the command is started in.
# Without a display (no DISPLAY or WAYLAND_DISPLAY) it runs under Xvfb and
# prints the display it uses. It ends with the program, with its status, and
# stops what it started (the demo server, a private sound server, Xvfb).
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${ZIRKO_BUILD_DIR:-build}")
WORK=$(realpath -m "${ZIRKO_WORK_DIR:-work}")

bash scripts/install-deps.sh
cmake -G Ninja -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRKO_BUILD_FUZZ=OFF >/dev/null
ninja -C "$BUILD" zirko zirko-db
export PATH="$BUILD/tools/zirko-db:$PATH"

server_pid=""
pulse_pid=""
pulse_dir=""
lists_dir=""
fifo=$(mktemp -u); mkfifo "$fifo"
stop_all() {
  local pid
  for pid in $server_pid $pulse_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -z "$pulse_dir" ] || rm -rf "$pulse_dir"
  [ -z "$lists_dir" ] || rm -rf "$lists_dir"
  rm -f "$fifo"
}
trap stop_all EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# Real channels: every list is fetched and built before anything starts or
# work/ is touched, for the port the demo server is then held to.
if [ -n "${ZIRKO_LISTS:-}" ]; then
  port=$(bash scripts/demo-server.sh --pick-port)
  lists_dir=$(mktemp -d /tmp/zirko-lists.XXXXXX)
  read -ra list_items <<<"$ZIRKO_LISTS"
  if ! (cd "$caller_dir" && bash "$ROOT/scripts/build-lists.sh" "127.0.0.1:$port" "$lists_dir" "${list_items[@]}"); then
    echo "run: the lists in ZIRKO_LISTS could not be built (see the lines above); nothing was started" >&2
    exit 1
  fi
  export ZIRKO_DEMO_PORT=$port ZIRKO_DEMO_LISTS=$lists_dir
fi

mkdir -p "$WORK/config" "$WORK/db" "$WORK/plug-ins"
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
    zirko "$BUILD/src/app/zirko"
else
  "$BUILD/src/app/zirko"
fi
