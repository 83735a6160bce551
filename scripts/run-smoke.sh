#!/usr/bin/env bash
# Smoke check of the run command as a fresh clone meets it. Clones this
# checkout's HEAD (commit first: changes not committed are not in the clone)
# into build-smoke/run command/zirko (a path with a blank), runs
# scripts/run.sh there without a display (so under Xvfb) on a session bus of
# its own, waits until the demo lists are served and the main window is up
# (its MPRIS name owned, a visible window "ZIRKO!"), checks that the first
# demo TV channel's ZEZ.ivaz page, as the demo server serves it, carries a
# programme guide with a programme on now, ends the program through
# MPRIS Quit and checks that the run command ends with status 0 and leaves no
# process behind. Prints "run-command smoke: ok" or what failed, and stops
# whatever the run command started on every path.
#   bash scripts/run-smoke.sh
# The clone builds in its own build/; with ccache and CCACHE_BASEDIR it reuses
# the objects of this checkout's build (made with the same base folder).
# ZIRKO_SMOKE_BUILD_WAIT: seconds for the build and the demo server (900).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_WAIT=${ZIRKO_SMOKE_BUILD_WAIT:-900}
UP_WAIT=60
QUIT_WAIT=60
SMOKE="$ROOT/build-smoke/run command"
CLONE="$SMOKE/zirko"
LOG="$SMOKE/run.log"
LIST_RECORD=663 # bytes of one record of a channel list
t0=$SECONDS

sid=""
env_dir=""
fail() {
  echo "run-command smoke: FAILED: $*" >&2
  if [ -f "$LOG" ]; then
    echo "-- last lines of the run command's output ($LOG):" >&2
    tail -n 30 "$LOG" >&2
  fi
  exit 1
}

# The run command runs in a session of its own (setsid): its processes are
# that session's, and only those are ever stopped, first through its process
# group, then one by one for any that left the group.
session_pids() {
  [ -z "$sid" ] || ps -e -o pid=,sid= | awk -v s="$sid" '$2 == s { print $1 }' | grep -v -x -e "$$" -e "$BASHPID" || true
}
# Processes from the clone that left the session: reported, never stopped
# (a command line naming the clone may be anyone's).
strays() {
  # shellcheck disable=SC2009 # pgrep takes a pattern, the path is a literal
  ps -e -o pid=,sid=,args= | grep -F -- "$CLONE/" | grep -v -F "grep -F" |
    awk -v s="${sid:-0}" -v me="$$" '$2 != s && $1 != me { print $1 }' || true
}
describe() { # pids...
  [ $# -eq 0 ] || ps -o pid=,args= -p "$(IFS=,; echo "$*")" || true
}
stop_started() {
  local pids
  [ -n "$sid" ] || return 0
  kill -TERM -- "-$sid" 2>/dev/null || true
  mapfile -t pids < <(session_pids)
  [ ${#pids[@]} -eq 0 ] || kill -TERM "${pids[@]}" 2>/dev/null || true
  for _ in $(seq 1 50); do
    mapfile -t pids < <(session_pids)
    [ ${#pids[@]} -eq 0 ] && return 0
    sleep 0.1
  done
  kill -KILL -- "-$sid" 2>/dev/null || true
  [ ${#pids[@]} -eq 0 ] || kill -KILL "${pids[@]}" 2>/dev/null || true
}
cleanup() {
  stop_started
  [ -z "$env_dir" ] || rm -rf "$env_dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The compiler cache this user has, named before XDG_CACHE_HOME moves below;
# paths under this checkout hash alike in the clone.
if command -v ccache >/dev/null 2>&1; then
  CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
  export CCACHE_DIR
fi
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

rm -rf "$SMOKE"
mkdir -p "$SMOKE"
head=$(git rev-parse HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "run-command smoke: note: changes not committed are not in the clone (HEAD $head)"
git clone -q --no-checkout "$ROOT" "$CLONE"
git -C "$CLONE" checkout -q --detach "$head"

# A user of its own: no display, no sound server, settings and caches in a
# folder of this run (the short /tmp path keeps socket paths short).
env_dir=$(mktemp -d /tmp/zirko-smoke.XXXXXX)
chmod 700 "$env_dir"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS PULSE_SERVER PULSE_RUNTIME_PATH
export XDG_RUNTIME_DIR="$env_dir" XDG_CONFIG_HOME="$env_dir/config" XDG_DATA_HOME="$env_dir/data" \
  XDG_CACHE_HOME="$env_dir/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
# No sound server may be started behind the run command's back.
printf 'autospawn = no\n' >"$env_dir/pulse-client.conf"
export PULSE_CLIENTCONFIG="$env_dir/pulse-client.conf"

# The run command in a session of its own (so all it starts can be found),
# under a session bus of its own whose address it leaves in a file.
busfile="$env_dir/bus"
# shellcheck disable=SC2016 # expanded by the inner shell
setsid dbus-run-session -- bash -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1"; exec bash "$2"' \
  smoke "$busfile" "$CLONE/scripts/run.sh" >"$LOG" 2>&1 </dev/null &
run_pid=$!
for _ in $(seq 1 50); do
  sid=$(ps -o sid= -p "$run_pid" | tr -d ' ') || true
  [ "$sid" = "$run_pid" ] && break
  sleep 0.1
done
[ "$sid" = "$run_pid" ] || { sid=""; fail "the run command did not get a session of its own"; }

run_status=""
ended() { # true once run.sh has ended; its status in run_status
  kill -0 "$run_pid" 2>/dev/null && return 1
  if [ -z "$run_status" ]; then
    run_status=0
    wait "$run_pid" || run_status=$?
  fi
  return 0
}

# 1. Build, demo media, lists and server.
host=""
deadline=$((SECONDS + BUILD_WAIT))
while [ -z "$host" ]; do
  host=$(sed -n 's|^demo content server: http://\([^/]*\)/$|\1|p' "$LOG" | head -n 1)
  [ -n "$host" ] && break
  ended && fail "the run command ended with status $run_status before its demo server was up"
  [ $SECONDS -lt "$deadline" ] || fail "no demo server within ${BUILD_WAIT} s (build, demo media and lists)"
  sleep 2
done
t_server=$((SECONDS - t0))

# 2. The lists served, the program on the bus, its main window shown.
db="$env_dir/db_radio_net.db"
served="" on_bus="" shown=""
deadline=$((SECONDS + UP_WAIT))
while :; do
  if [ -z "$served" ]; then
    code=$(curl -s -o "$db" -w '%{http_code}' --max-time 5 "http://$host/db_radio_net.db" || true)
    size=$(stat -c %s "$db" 2>/dev/null || echo 0)
    [ "$code" = 200 ] && [ "$size" -gt 0 ] && [ $((size % LIST_RECORD)) -eq 0 ] && served=1
  fi
  bus=$(cat "$busfile" 2>/dev/null || true)
  if [ -z "$on_bus" ] && [ -n "$bus" ]; then
    owned=$(DBUS_SESSION_BUS_ADDRESS=$bus gdbus call --session --dest org.freedesktop.DBus \
      --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner \
      org.mpris.MediaPlayer2.zirko 2>/dev/null || true)
    [ "$owned" = "(true,)" ] && on_bus=1
  fi
  display_line=$(grep -m 1 '^no display: running under Xvfb on display ' "$LOG" || true)
  if [ -z "$shown" ] && [ -n "$display_line" ]; then
    [[ $display_line =~ on\ display\ ([^ ]+)\ \(XAUTHORITY=(.*)\)$ ]] || fail "not understood: $display_line"
    windows=$(DISPLAY=${BASH_REMATCH[1]} XAUTHORITY=${BASH_REMATCH[2]} \
      xdotool search --onlyvisible --name '^ZIRKO!$' 2>/dev/null || true)
    [ -n "$windows" ] && shown=1
  fi
  [ -n "$served" ] && [ -n "$on_bus" ] && [ -n "$shown" ] && break
  ended && fail "the run command ended with status $run_status before the program was up"
  if [ $SECONDS -ge "$deadline" ]; then
    missing=""
    [ -n "$served" ] || missing+=" db_radio_net.db not served from $host (HTTP ${code:-none}, ${size:-0} bytes);"
    [ -n "$on_bus" ] || missing+=" org.mpris.MediaPlayer2.zirko not on the bus;"
    [ -n "$shown" ] || missing+=" no visible window \"ZIRKO!\" on the Xvfb display;"
    fail "not up within ${UP_WAIT} s:$missing"
  fi
  sleep 1
done
t_up=$((SECONDS - t0))

# 3. The first TV channel's ZEZ.ivaz page (its record's url_net_info) holds
# the guide data, with a programme on now: the demo guide is made at each build.
tv_db="$env_dir/db_tv_net.db"
curl -sf --max-time 5 -o "$tv_db" "http://$host/db_tv_net.db" || fail "db_tv_net.db not served from $host"
page_url=$(python3 -c '
import sys
record = open(sys.argv[1], "rb").read()[:663]
field = record[5 * 51:6 * 51]  # url_net_info: a length byte, then the text
print(field[1:1 + field[0]].decode())' "$tv_db") || fail "db_tv_net.db holds no record"
[[ $page_url == "http://$host/i/"* ]] || fail "the first TV channel's page is not a built page: $page_url"
curl -sf --max-time 5 -o "$env_dir/tv-page.html" "$page_url" || fail "$page_url not served"
on_now=$(python3 -c '
import json, re, sys, time
html = open(sys.argv[1], encoding="utf-8").read()
m = re.search(r"<script type=\"application/json\" id=\"zirko-guide-data\">(.*?)</script>", html, re.S)
if not m:
    sys.exit("no guide data in the page")
now = time.time()
for start, stop, title, _ in json.loads(m.group(1))["programmes"]:
    if start <= now < stop:
        print(title)
        sys.exit(0)
sys.exit("no programme on now in the guide data")' "$env_dir/tv-page.html") ||
  fail "$page_url: no programme on now (above)"
echo "run-command smoke: on now in the first TV channel's ZEZ.ivaz page: $on_now"

# 4. Quit through MPRIS; the run command ends with status 0 and leaves nothing.
DBUS_SESSION_BUS_ADDRESS=$bus gdbus call --session --dest org.mpris.MediaPlayer2.zirko \
  --object-path /org/mpris/MediaPlayer2 --method org.mpris.MediaPlayer2.Quit >/dev/null ||
  fail "MPRIS Quit was not accepted"
deadline=$((SECONDS + QUIT_WAIT))
until ended; do
  [ $SECONDS -lt "$deadline" ] || fail "the run command did not end within ${QUIT_WAIT} s of MPRIS Quit"
  sleep 0.5
done
[ "$run_status" -eq 0 ] || fail "the run command ended with status $run_status after MPRIS Quit"
left=()
for _ in $(seq 1 50); do
  mapfile -t left < <(session_pids)
  [ ${#left[@]} -eq 0 ] && break
  sleep 0.1
done
if [ ${#left[@]} -gt 0 ]; then
  describe "${left[@]}" >&2
  fail "the run command left ${#left[@]} process(es) behind (above)"
fi
mapfile -t left < <(strays)
if [ ${#left[@]} -gt 0 ]; then
  describe "${left[@]}" >&2
  fail "${#left[@]} process(es) of the clone left the run command's session and still run (above; not stopped)"
fi
echo "run-command smoke: ok (demo server up after ${t_server} s, program up after ${t_up} s, $((SECONDS - t0)) s in all)"
