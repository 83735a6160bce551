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
CHECK_NAME="run-command smoke" CHECK_LOG=$LOG
# shellcheck source=check-lib.sh
. scripts/check-lib.sh
# Processes from the clone that left the session: reported, never stopped
# (a command line naming the clone may be anyone's).
strays() {
  # shellcheck disable=SC2009 # pgrep takes a pattern, the path is a literal
  ps -e -o pid=,sid=,args= | grep -F -- "$CLONE/" | grep -v -F "grep -F" |
    awk -v s="${sid:-0}" -v me="$$" '$2 != s && $1 != me { print $1 }' || true
}
cleanup() {
  stop_session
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
# folder of this run; the run command in a session of its own, under a
# session bus of its own.
private_user zirko-smoke
start_in_session "$LOG" bash "$CLONE/scripts/run.sh"

# 1. Build, demo media, lists and server.
host=""
deadline=$((SECONDS + BUILD_WAIT))
while [ -z "$host" ]; do
  host=$(sed -n 's|^demo content server: http://\([^/]*\)/$|\1|p' "$LOG" | head -n 1)
  [ -n "$host" ] && break
  run_ended && fail "the run command ended with status $run_status before its demo server was up"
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
  program_up && [ -n "$served" ] && break
  run_ended && fail "the run command ended with status $run_status before the program was up"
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
quit_run "$QUIT_WAIT"
mapfile -t left < <(strays)
if [ ${#left[@]} -gt 0 ]; then
  describe "${left[@]}" >&2
  fail "${#left[@]} process(es) of the clone left the run command's session and still run (above; not stopped)"
fi
echo "run-command smoke: ok (demo server up after ${t_server} s, program up after ${t_up} s, $((SECONDS - t0)) s in all)"
