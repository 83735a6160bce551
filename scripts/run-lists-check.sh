#!/usr/bin/env bash
# End-to-end check of the run command with real lists (ZIRKO_LISTS): a local
# HTTP server serves an IPTV M3U and a station JSON (tests/run-lists/, their
# streams the demo server's own media), run.sh builds and serves the lists
# from them, and one TV channel and one radio station go on air through the
# program, driven on its Xvfb display with the pointer and the keyboard
# (xdotool, the controls found through the accessibility interface) and read
# back through MPRIS and the IM status file; the TV
# channel's ZEZ.ivaz page, in the program's ZEZ.ivaz panel, shows the
# programme on now of its guide (its DOM read through the web views'
# developer protocol on loopback). Before that,
# the sources that must be refused (an address nothing answers, a missing
# page, a missing file, a folder, a list with no playable entry, a wrong
# kind, another scheme) each end the run command with a non-zero status and
# their message, leaving no process and no working folder behind. The working
# folder, the folder of the list files and the list addresses hold blanks,
# quotes, "$", "&" and "\\", as users' names do.
#   bash scripts/run-lists-check.sh [build-folder]
# The build folder (default build) must hold zirko and zirko-db or be able to
# make them; the demo media are kept in build-run-lists/ between runs.
# Prints "run-lists check: ok" or what failed, and stops all it started.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${1:-build}")
CHECK="$ROOT/build-run-lists"
WORK="$CHECK/work \$HOME \"q\" 'a' \\ &x"
LOG="$CHECK/run.log"
FIXTURES="$ROOT/tests/run-lists"
UP_WAIT=600 # the first run makes the demo media
AIR_WAIT=40
t0=$SECONDS

sid=""
env_dir=""
http_pid=""
CHECK_NAME="run-lists check" CHECK_LOG=$LOG
# shellcheck source=check-lib.sh
. scripts/check-lib.sh
cleanup() {
  stop_session
  [ -z "$http_pid" ] || { kill "$http_pid" 2>/dev/null || true; wait "$http_pid" 2>/dev/null || true; }
  [ -z "$env_dir" ] || rm -rf "$env_dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# A user of its own, as in the run command's smoke check: no display, no
# sound server, settings and caches in a folder of this run.
private_user zirko-lists-check
unset ZIRKO_LISTS
export ZIRKO_BUILD_DIR="$BUILD" ZIRKO_WORK_DIR="$WORK"
# The program's web views answer the Chromium developer protocol on loopback,
# so the check can read the DOM of the ZEZ.ivaz panel's page; its controls
# are found through the accessibility interface.
devtools_port=$(free_port)
export QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$devtools_port" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# The lists' own server, and the demo server's port that their streams name.
demo_port=$(free_port)
serve="$env_dir/lists\$HOME\"q'\\&x"
mkdir -p "$serve"
for f in "$FIXTURES"/*; do
  sed "s/{DEMO}/127.0.0.1:$demo_port/g" "$f" >"$serve/$(basename "$f")"
done
head -c 3000 /dev/urandom >"$serve/noise.m3u"
http_port=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$serve" "$http_port" >"$env_dir/http.log" 2>&1 &
http_pid=$!
lists="http://127.0.0.1:$http_port"
# shellcheck disable=SC2016 # a "$" the address holds, never expanded
query='?from=check&x=$1%20y'
for _ in $(seq 1 100); do
  curl -sf -o /dev/null --max-time 1 "$lists/channels.m3u" && break
  sleep 0.1
done
closed_port=$(free_port)

mkdir -p "$CHECK"
# start <ZIRKO_LISTS>: run.sh in a session of its own, output in $LOG.
start() {
  start_in_session "$LOG" env "ZIRKO_LISTS=$1" "ZIRKO_DEMO_PORT=$demo_port" bash "$ROOT/scripts/run.sh"
}

# 1. Sources that must be refused: status, message, nothing left.
# name | ZIRKO_LISTS | a text the message must hold
cases=(
  "nothing answers|tv:http://127.0.0.1:$closed_port/x.m3u|cannot fetch http://127.0.0.1:$closed_port/x.m3u"
  "missing page|radio:$lists/missing.json|404"
  "missing file|radio:$env_dir/no-such-list.json|no such file"
  "a folder|radio:$env_dir|not a file"
  "no playable entry|tv:$lists/channels.m3u tv:$lists/unplayable.m3u|no playable entry"
  "not a list|tv:$lists/noise.m3u|tv list $lists/noise.m3u: "
  "wrong kind|movies:$lists/channels.m3u|unknown section [movies]"
  "another scheme|tv:ftp://127.0.0.1:$closed_port/x.m3u|only http:// and https://"
)
rm -rf "$WORK"
before=$(find /tmp -maxdepth 1 -name 'zirko-lists.*' | sort)
for c in "${cases[@]}"; do
  IFS='|' read -r name spec message <<<"$c"
  start "$spec"
  status=0
  wait "$run_pid" || status=$?
  [ "$status" -ne 0 ] || fail "$name ($spec): the run command ended with status 0"
  grep -q -F -- "$message" "$LOG" || fail "$name ($spec): no message with \"$message\""
  grep -q -F "nothing was started" "$LOG" || fail "$name ($spec): no word that nothing was started"
  session_left "$name ($spec): the run command"
  [ ! -e "$WORK" ] || fail "$name ($spec): the working folder $WORK was made"
  [ "$(find /tmp -maxdepth 1 -name 'zirko-lists.*' | sort)" = "$before" ] ||
    fail "$name ($spec): a temporary list folder was left in /tmp"
  echo "refused as it should: $name (status $status): $(grep -m 1 -F -- "$message" "$LOG")"
done
sid=""

# 2. Two TV sources (a URL and a file, one channel in both) and a station list.
mkdir -p "$WORK"
rm -rf "$WORK/config" "$WORK/db" "$WORK/plug-ins"
start "tv:$lists/channels.m3u$query radio:$lists/stations.json tv:$serve/more-channels.m3u"
host=""
deadline=$((SECONDS + UP_WAIT))
while [ -z "$host" ]; do
  host=$(sed -n 's|^demo content server: http://\([^/]*\)/$|\1|p' "$LOG" | head -n 1)
  [ -n "$host" ] && break
  kill -0 "$run_pid" 2>/dev/null || fail "the run command ended before its demo server was up"
  [ $SECONDS -lt "$deadline" ] || fail "no demo server within ${UP_WAIT} s"
  sleep 1
done
[ "$host" = "127.0.0.1:$demo_port" ] || fail "the demo server is on $host, not on the port the lists name"
for line in "zirko-site: tv list db_tv_net.db: 3 channels from 2 source(s)" \
  "zirko-site: radio list db_radio_net.db: 2 channels from 1 source(s)" \
  "zirko-site:   $lists/channels.m3u$query: 2 playable (dropped: 2 without a network stream address)" \
  "zirko-site:   $serve/more-channels.m3u: 1 playable (dropped: 1 already given by an earlier source)"; do
  grep -q -x -F -- "$line" "$LOG" || fail "no progress line \"$line\""
done

# The served lists: the sources' channels in their order, the webcams the demo's.
dump_served() { # kind: the served list's station names, one a line
  curl -sf --max-time 5 -o "$env_dir/$1.db" "http://$host/db_$1_net.db" || fail "db_$1_net.db not served"
  "$BUILD/tools/zirko-db/zirko-db" dump "$env_dir/$1.db" -o "$env_dir/$1.csv" 2>/dev/null ||
    fail "db_$1_net.db is not a channel list"
  python3 -c 'import csv, sys; [print(r["station_name"]) for r in csv.DictReader(open(sys.argv[1]))]' "$env_dir/$1.csv"
}
tv=$(dump_served tv | tr '\n' ';')
[ "$tv" = "Harbour Live;Lighthouse Channel;Dockside TV;" ] || fail "served TV list: $tv"
radio=$(dump_served radio | tr '\n' ';')
[ "$radio" = "Meridian Waves;Quayside Radio;" ] || fail "served radio list: $radio"
[ "$(dump_served webcam | wc -l)" -gt 0 ] || fail "the demo webcam list is gone"
# A long stream address is a short link on the same server, leading to the stream.
link=$(python3 -c 'import csv, sys; print(next(csv.DictReader(open(sys.argv[1])))["url_stream"])' "$env_dir/tv.csv")
[[ $link == "http://$host/l/"* ]] || fail "the long stream address is not a short link: $link"
curl -sf --max-time 5 "$link" | grep -q -x -F "http://$host/streams/tv-2/index.m3u8?channel=harbour-live&source=iptv-playlist-fixture" ||
  fail "the short link $link does not lead to the stream"

# 3. The program up: its MPRIS name and its main window on the Xvfb display.
on_bus="" shown="" main=""
deadline=$((SECONDS + 60))
until program_up; do
  kill -0 "$run_pid" 2>/dev/null || fail "the run command ended before the program was up"
  [ $SECONDS -lt "$deadline" ] || fail "the program was not up within 60 s"
  sleep 1
done

# on_air <main button> <filter text> <station>: the button in the main
# window, "DOWNLOAD LIST ?" in the directory window, the name in its filter
# box, Enter; then the station on air in the IM status file and through
# MPRIS. The controls are clicked where the accessibility interface shows
# them (the directory window is the visible one that is not the main window).
on_air() {
  local button=$1 filter=$2 station=$3 status=""
  pick_channel "$main" "$button" "$filter" || fail "no directory window for $station"
  local deadline=$((SECONDS + AIR_WAIT))
  until [ "$(cat "$WORK/plug-ins/im_status.txt" 2>/dev/null)" = "ON-AIR: $station" ] &&
    status=$(mpris_player PlaybackStatus) && [ "$status" = "(<'Playing'>,)" ]; do
    [ $SECONDS -lt "$deadline" ] || {
      import -window root "$CHECK/$filter.png" 2>/dev/null || true
      fail "$station not on air within ${AIR_WAIT} s (status file: $(cat "$WORK/plug-ins/im_status.txt" 2>/dev/null), MPRIS: ${status:-none}; screen in $CHECK/$filter.png)"
    }
    sleep 0.5
  done
  local meta
  meta=$(mpris_player Metadata)
  [[ $meta == *"'xesam:album': <'$station'>"* ]] || fail "MPRIS Metadata for $station: $meta"
  echo "on air: $station ($(grep -o "'xesam:url': <'[^']*'>" <<<"$meta"))"
  # The directory window closes with the hand-off; Escape closes it otherwise.
  for _ in $(seq 1 20); do
    xdotool search --onlyvisible --name '^ZIRKO!$' 2>/dev/null | grep -q -v -x "$main" || return 0
    sleep 0.2
  done
  xdotool key Escape key Escape
}
on_air TV Lighthouse "Lighthouse Channel"

# The TV channel's ZEZ.ivaz page, loaded into the program's ZEZ.ivaz panel when
# it went on air, shows in its DOM the programme on now of the guide data its
# builder put into it (the site's demo guide, made at the build).
page_url=$(python3 -c 'import csv, sys
print(next(r["url_net_info"] for r in csv.DictReader(open(sys.argv[1])) if r["station_name"] == sys.argv[2]))' \
  "$env_dir/tv.csv" "Lighthouse Channel")
curl -sf --max-time 5 -o "$env_dir/guide-page.html" "$page_url" || fail "$page_url not served"
expected=$(python3 -c '
import json, re, sys, time
html = open(sys.argv[1], encoding="utf-8").read()
m = re.search(r"<script type=\"application/json\" id=\"zirko-guide-data\">(.*?)</script>", html, re.S)
if not m:
    sys.exit("no guide data")
print(next(p[2] for p in json.loads(m.group(1))["programmes"] if p[0] <= time.time() < p[1]))' \
  "$env_dir/guide-page.html") || fail "$page_url: no guide data with a programme on now"
on_page=""
for _ in $(seq 1 40); do
  # shellcheck disable=SC2016 # JavaScript, not shell
  on_page=$(python3 - "$devtools_port" "$page_url" 'document.getElementById("now-title").textContent' <<'PY' || true
# A minimal client of the developer protocol: the page's target from
# /json/list, then Runtime.evaluate over its WebSocket.
import base64, json, os, socket, struct, sys, urllib.request
port, url, expression = sys.argv[1], sys.argv[2], sys.argv[3]
targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5))
target = next(t for t in targets if t.get("url") == url)
path = "/" + target["webSocketDebuggerUrl"].split("/", 3)[3]
sock = socket.create_connection(("127.0.0.1", int(port)), timeout=5)
key = base64.b64encode(os.urandom(16)).decode()
sock.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
             f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n".encode())
reader = sock.makefile("rb")
if b" 101 " not in reader.readline():
    sys.exit("no WebSocket")
while reader.readline() not in (b"\r\n", b""):
    pass
message = json.dumps({"id": 1, "method": "Runtime.evaluate",
                      "params": {"expression": expression, "returnByValue": True}}).encode()
mask = os.urandom(4)
header = bytes([0x81]) + (bytes([0x80 | len(message)]) if len(message) < 126 else bytes([0x80 | 126]) + struct.pack(">H", len(message)))
sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(message)))
while True:
    first, second = reader.read(2)
    size = second & 0x7F
    if size == 126:
        size = struct.unpack(">H", reader.read(2))[0]
    elif size == 127:
        size = struct.unpack(">Q", reader.read(8))[0]
    answer = json.loads(reader.read(size))
    if answer.get("id") == 1:
        print(answer["result"]["result"].get("value", ""))
        break
PY
  )
  [ -n "$on_page" ] && [ "$on_page" = "$expected" ] && break
  sleep 0.25
done
[ "$on_page" = "$expected" ] ||
  fail "the ZEZ.ivaz panel's page $page_url shows \"$on_page\" as on now, not \"$expected\" (its guide data)"
echo "on now in the ZEZ.ivaz panel: $on_page"
on_air RADIO Meridian "Meridian Waves"

# 4. Quit through MPRIS; the run command ends with 0 and leaves nothing.
quit_run 60
[ "$(find /tmp -maxdepth 1 -name 'zirko-lists.*' | sort)" = "$before" ] || fail "the built lists' temporary folder was left in /tmp"
echo "run-lists check: ok ($((SECONDS - t0)) s)"
