#!/usr/bin/env bash
# The run command: installs what is missing, builds, starts the local demo
# content server and starts ZIRKO! against it in the working folder work/
# (which holds config/, db/ and plug-ins/, as an installation would).
#   bash scripts/run.sh              demo site
#   ZIRKO_DEMO_SITE=newer bash scripts/run.sh   demo site announcing a newer release
# Without a display (no DISPLAY or WAYLAND_DISPLAY) it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

bash scripts/install-deps.sh
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRKO_BUILD_FUZZ=OFF >/dev/null
ninja -C build zirko $(ninja -C build -t targets all 2>/dev/null | grep -q '^zirko-db:' && echo zirko-db)
export PATH="$ROOT/build/tools/zirko-db:$PATH"

WORK="$ROOT/work"
mkdir -p "$WORK/config" "$WORK/db" "$WORK/plug-ins"

fifo=$(mktemp -u); mkfifo "$fifo"
bash scripts/demo-server.sh "$WORK/server" "${ZIRKO_DEMO_SITE:-}" >"$fifo" &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r host <"$fifo"
echo "demo content server: http://$host/"
export ZIRKO_HOSTS="$host"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

# Without a sound server every stream would end in "Error": start a private
# one with a null sink for this run. A desktop's own server is used as it is.
pulse_pid=""
if ! pactl info >/dev/null 2>&1; then
  pulse_dir=$(mktemp -d /tmp/zirko-pulse.XXXXXX)
  # shellcheck source=private-pulse.sh
  . scripts/private-pulse.sh
  start_private_pulse "$pulse_dir"
  echo "no sound server answered: started a private PulseAudio with a silent (null) sink for this run"
fi
trap 'kill $server_pid 2>/dev/null || true; [ -n "$pulse_pid" ] && kill $pulse_pid 2>/dev/null; [ -n "${pulse_dir:-}" ] && rm -rf "$pulse_dir"; rm -f "$fifo"' EXIT

cd "$WORK"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: running under Xvfb"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$ROOT/build/src/app/zirko"
else
  "$ROOT/build/src/app/zirko"
fi
