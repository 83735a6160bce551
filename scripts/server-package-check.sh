#!/usr/bin/env bash
# Checks the two Debian packages together: builds them with one CPack run,
# checks the server package's files and that no file of either holds a path
# of this checkout or its build folder, makes nginx's listen line from good
# and bad addresses, installs both with dpkg -i, runs the service's command
# once as the service's user with a source from a file and one from a
# loopback HTTP server in the site description, starts nginx with the
# packaged site (and checks its answers: a Content-Length, nothing compressed
# on the fly, cache lifetimes), starts the installed launcher under Xvfb with no host setting in its
# environment and plays a station through the program, then purges the server
# package and checks that nothing of it is left and that nginx's other sites
# are as they were. The program's package is removed at the end.
#   bash scripts/server-package-check.sh [build folder]    (default: build)
# Uses sudo for dpkg when not run as root. Port 47090 of the loopback must be
# free (the packaged site's default).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=build
[ "${1-}" = --play-installed ] || BUILD=$(realpath -m "${1:-build}")
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
ADDRESS=127.0.0.1:47090
AIR_WAIT=40
t0=$SECONDS

# shellcheck source=check-lib.sh
. scripts/check-lib.sh
fail() {
  echo "server package check: $*" >&2
  exit 1
}

# The installed program, started by its launcher inside the test environment
# with a fresh HOME and no host setting: the radio list from the server, a
# station on air, MPRIS Quit.
play_installed() {
  local station=$1 filter=$2 work="$HOME/.local/share/zirko"
  bus=$DBUS_SESSION_BUS_ADDRESS
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 zirko >"$HOME/zirko.log" 2>&1 &
  local pid=$! main="" status=""
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    main=$(xdotool search --onlyvisible --name '^ZIRKO!$' 2>/dev/null | head -n 1 || true)
    [ -n "$main" ] && mpris_owned && break
    main=""
    sleep 0.2
  done
  [ -n "$main" ] || { cat "$HOME/zirko.log" >&2; fail "the installed program did not come up"; }
  # The configuration file from the server enables RADIO; its list comes
  # with "DOWNLOAD LIST ?", the filter box finds the station, Enter plays it.
  # The controls are clicked where the accessibility interface shows them.
  sleep 2
  pick_channel "$main" RADIO "$filter" ||
    { cat "$HOME/zirko.log" >&2; fail "RADIO opened no directory window (is it enabled?)"; }
  local deadline=$((SECONDS + AIR_WAIT))
  until [ "$(cat "$work/plug-ins/im_status.txt" 2>/dev/null)" = "ON-AIR: $station" ] &&
    status=$(mpris_player PlaybackStatus) && [ "$status" = "(<'Playing'>,)" ]; do
    if [ $SECONDS -ge "$deadline" ]; then
      import -window root "$BUILD/server-check-screen.png" 2>/dev/null || true
      cat "$HOME/zirko.log" >&2
      fail "$station not on air within ${AIR_WAIT} s (status file: $(cat "$work/plug-ins/im_status.txt" 2>/dev/null), MPRIS: ${status:-none}; screen in $BUILD/server-check-screen.png)"
    fi
    sleep 0.5
  done
  echo "on air: $station, from the list of $ADDRESS"
  quit_program "$pid" 60
  [ "$run_status" -eq 0 ] || fail "the program ended with status $run_status"
  # The server names no web site and no IM status text: the program's own stay.
  local text
  text=$(cat "$work/plug-ins/im_status.txt")
  [ "$text" = "Internet radio, TV and webcams / www.zirko.example" ] || fail "IM status file at the end: $text"
}
if [ "${1-}" = --play-installed ]; then
  BUILD=$4
  play_installed "$2" "$3"
  exit 0
fi

echo "== packages"
[ -f "$BUILD/build.ninja" ] ||
  cmake -G Ninja -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRKO_BUILD_FUZZ=OFF >/dev/null
ninja -C "$BUILD" zirko zirko_dist zirko-db
rm -f "$BUILD"/zirko_*.deb "$BUILD"/zirko-server_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
client_deb=$(ls "$BUILD"/zirko_*.deb)
server_deb=$(ls "$BUILD"/zirko-server_*.deb) || fail "CPack made no server package (is ffmpeg installed?)"
stat -c '%s bytes: %n' "$client_deb" "$server_deb"

scratch=$(mktemp -d /tmp/zirko-server-check.XXXXXX)
chmod 755 "$scratch"
nginx_pid=""
http_pid=""
installed=""
cleanup() {
  [ -z "$nginx_pid" ] || { $SUDO kill "$nginx_pid" 2>/dev/null || true; }
  [ -z "$http_pid" ] || { kill "$http_pid" 2>/dev/null || true; wait "$http_pid" 2>/dev/null || true; }
  if [ -n "$installed" ]; then
    $SUDO dpkg --purge zirko-server >/dev/null 2>&1 || true
    $SUDO dpkg -r zirko >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# No file of either package, install scripts included, holds a path of the
# build folder or of this checkout (the scan of scripts/package-check.sh).
for deb in "$client_deb" "$server_deb"; do
  rm -rf "$scratch/tree"
  dpkg-deb -x "$deb" "$scratch/tree"
  dpkg-deb -e "$deb" "$scratch/tree/DEBIAN"
  bash scripts/package-check.sh --scan-paths "$scratch/tree" "$BUILD" "$ROOT" ||
    fail "files of $(basename "$deb") hold a path of the build folder ($BUILD) or the source folder ($ROOT)"
done
rm -rf "$scratch/tree"

# The server package's files; the streams are counted, not listed.
files=$(dpkg-deb --fsys-tarfile "$server_deb" | tar -t | grep -v '/$' | sed 's#^\./#/#')
expected="/etc/nginx/sites-available/zirko-server
/etc/zirko-server/site.ini
/usr/bin/zirko-site
/usr/lib/systemd/system/zirko-server.service
/usr/lib/systemd/system/zirko-server.timer
/usr/libexec/zirko-server/address
/usr/libexec/zirko-server/build
/usr/libexec/zirko-server/setup
/usr/share/doc/zirko-server/copyright"
diff <(sort <<<"$expected") <(grep -v '^/usr/share/zirko-server/' <<<"$files" | sort) ||
  fail "the server package's files differ from the list (< expected, > in the package)"
for stream in radio-1.mp3 radio-5.mp3 tv-1/index.m3u8 tv-5/seg000.ts webcam-1.mjpg webcam-5.mjpg; do
  grep -q -x "/usr/share/zirko-server/streams/$stream" <<<"$files" || fail "no demo stream $stream in the package"
done
[ "$(dpkg-deb --ctrl-tarfile "$server_deb" | tar -xO ./conffiles | sort)" = \
  "$(printf '/etc/nginx/sites-available/zirko-server\n/etc/zirko-server/site.ini')" ] || fail "conffiles are not the two /etc files"
depends=$(dpkg-deb -f "$server_deb" Depends)
for dep in nginx adduser libcurl4 libqt6core6; do
  grep -q "\b$dep\b" <<<"$depends" || fail "the server package's Depends lacks $dep: $depends"
done

echo "== the listen line and the client settings from the address"
# address | listen line ("refused": no file written, a message)
for c in "127.0.0.1:47090|127.0.0.1:47090" "192.168.1.20|80" "127.1.2.3:8080|127.1.2.3:8080" "300.1.1.1:80|refused" "localhost:8080|127.0.0.1:8080" \
  "zirko.lan:47090|47090" "127.0.0.1:0|refused" "127.0.0.1:65536|refused" "host:80; include /etc/shadow|refused" \
  "-x:80|refused" "a b:80|refused" "[::1]:80|refused" "|refused"; do
  IFS='|' read -r address listen <<<"$c"
  rm -rf "$scratch/setup"
  mkdir -p "$scratch/setup"
  printf '[Site]\n; address = 10.0.0.1\nAddress = %s\n' "$address" >"$scratch/setup/site.ini"
  status=0
  ZIRKO_SITE=$BUILD/tools/zirko-site/zirko-site ZIRKO_SERVER_LISTEN_FILE=$scratch/setup/listen.conf \
    ZIRKO_SERVER_CLIENT_FILE=$scratch/setup/client.conf dist/server/setup --no-reload "$scratch/setup/site.ini" 2>"$scratch/setup/err" || status=$?
  if [ "$listen" = refused ]; then
    [ "$status" -ne 0 ] && [ -s "$scratch/setup/err" ] || fail "address \"$address\" was not refused"
    [ ! -e "$scratch/setup/listen.conf" ] && [ ! -e "$scratch/setup/client.conf" ] ||
      fail "address \"$address\" was refused, but files were written"
  else
    [ "$status" -eq 0 ] || fail "address \"$address\": $(cat "$scratch/setup/err")"
    grep -q -x "listen $listen;" "$scratch/setup/listen.conf" || fail "address \"$address\": $(cat "$scratch/setup/listen.conf")"
    grep -q -x "zirko_list_host = $address" "$scratch/setup/client.conf" || fail "address \"$address\": $(cat "$scratch/setup/client.conf")"
  fi
done
echo "listen lines made from good addresses, bad ones refused with nothing written"

echo "== install"
# What nginx's configuration and the users are before: both come back so.
nginx_state() { (cd /etc/nginx && find . -printf '%p %y %l %m\n' | sort && find . -type f -exec sha256sum {} + | sort); }
nginx_before=$(nginx_state)
grep -q zirko-server /etc/passwd /etc/group && fail "a user or group zirko-server exists before the install"
[ ! -e /var/lib/zirko-server ] || fail "/var/lib/zirko-server exists before the install"
installed=1
$SUDO dpkg -i "$client_deb" "$server_deb" >/dev/null

entry=$(getent passwd zirko-server) || fail "no user zirko-server"
IFS=: read -r _ _ uid _ _ home shell <<<"$entry"
if [ "$uid" -ge 1000 ] || [ "$home" != /var/lib/zirko-server ] || [ "$shell" != /usr/sbin/nologin ]; then
  fail "zirko-server is not a system user without a login: $entry"
fi
[ "$(stat -c '%U:%G %a' /var/lib/zirko-server)" = "zirko-server:zirko-server 755" ] ||
  fail "the site folder is $(stat -c '%U:%G %a' /var/lib/zirko-server)"
# The user may write the site folder and nothing of the package.
for path in /etc/zirko-server /etc/xdg/zirko/zirko.conf.d /etc/nginx/sites-available /usr/share/zirko-server; do
  if $SUDO setpriv --reuid=zirko-server --regid=zirko-server --init-groups -- test -w "$path"; then
    fail "the service's user may write $path"
  fi
done
[ -L /etc/nginx/sites-enabled/zirko-server ] || fail "the nginx site is not enabled"
grep -q -x "listen $ADDRESS;" /etc/zirko-server/nginx-listen.conf ||
  fail "nginx-listen.conf: $(cat /etc/zirko-server/nginx-listen.conf)"
client=/etc/xdg/zirko/zirko.conf.d/zirko-server.conf
[ "$(grep -v '^#' "$client" | sort)" = "$(for r in ad config download list portal; do echo "zirko_${r}_host = $ADDRESS"; done)" ] ||
  fail "the client settings $client: $(cat "$client")"
$SUDO nginx -t -q -c /etc/nginx/nginx.conf || fail "nginx's own configuration does not pass its test with the site"
systemd-analyze verify --man=no /usr/lib/systemd/system/zirko-server.service /usr/lib/systemd/system/zirko-server.timer ||
  fail "systemd-analyze verify found fault with the units"
[ -f /var/lib/zirko-server/current/cfg_net.ini ] || fail "the install script built no site"
echo "user, site folder, listen line, client settings, units: as they should be; the install built the site"

echo "== the service's command, as its user, with a file and a loopback URL"
mkdir -p "$scratch/http"
cat >"$scratch/http/extra.json" <<'JSON'
[{"name": "Loopback Lighthouse FM", "url": "http://{HOST}/streams/radio-3.mp3?station=loopback",
  "url_resolved": "", "homepage": "", "tags": "check", "country": "Nowhere", "state": "", "language": "english",
  "codec": "MP3", "bitrate": 64, "hls": 0, "lastcheckok": 1}]
JSON
http_port=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$scratch/http" "$http_port" >"$scratch/http.log" 2>&1 &
http_pid=$!
for _ in $(seq 1 100); do
  curl -sf -o /dev/null --max-time 1 "http://127.0.0.1:$http_port/extra.json" && break
  sleep 0.1
done
# The URL after the description's own radio source (a file).
$SUDO python3 - "http://127.0.0.1:$http_port/extra.json" <<'PY'
import re, sys
path = "/etc/zirko-server/site.ini"
text = open(path).read()
text, n = re.subn(r"(?m)^(\[radio\]\n(?:.*\n)*?source *=.*\n)", lambda m: m.group(1) + "source = " + sys.argv[1] + "\n", text, count=1)
assert n == 1, "no [radio] source line in " + path
open(path, "w").write(text)
PY
unit=/usr/lib/systemd/system/zirko-server.service
command=$(sed -n 's/^ExecStart=//p' "$unit")
setup=$(sed -n 's/^ExecStartPre=+//p' "$unit")
mapfile -t environment < <(sed -n 's/^Environment=//p' "$unit")
[ -n "$command" ] || fail "no ExecStart in $unit"
[ -n "$setup" ] || fail "no ExecStartPre=+ in $unit"
before=$(readlink /var/lib/zirko-server/current)
$SUDO "$setup"
# shellcheck disable=SC2086 # the unit's command line, split as systemd splits a simple one
$SUDO setpriv --reuid=zirko-server --regid=zirko-server --init-groups --no-new-privs --reset-env \
  env "${environment[@]}" $command ||
  fail "the service's command failed"
after=$(readlink /var/lib/zirko-server/current)
[ "$after" != "$before" ] || fail "the service's command published no new version (current: $after)"
[ -z "$(find /var/lib/zirko-server ! -user zirko-server)" ] || fail "files in the site folder not of zirko-server"
"$BUILD/tools/zirko-db/zirko-db" dump /var/lib/zirko-server/current/db_radio_net.db -o "$scratch/radio.csv" 2>/dev/null
grep -q "Loopback Lighthouse FM" "$scratch/radio.csv" || fail "the station from the loopback URL is not in the radio list"
grep -q "Nordlicht FM" "$scratch/radio.csv" || fail "the stations from the file are not in the radio list"
echo "built as zirko-server: $before -> $after, the URL's station and the file's in the radio list"

echo "== nginx with the site"
cat >"$scratch/nginx.conf" <<CONF
user www-data;
worker_processes 2;
pid $scratch/nginx.pid;
error_log $scratch/error.log warn;
events { worker_connections 1024; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log $scratch/access.log;
  client_body_temp_path $scratch/body;
  # As Debian's nginx.conf: the site itself must keep its files uncompressed.
  gzip on;
  gzip_types *;
  include /etc/nginx/sites-enabled/zirko-server;
}
CONF
# The port lies in the kernel's range for outgoing connections, so one of
# them may hold it for a moment: nginx is started again for up to 15 s.
up=""
for _ in $(seq 1 30); do
  $SUDO nginx -c "$scratch/nginx.conf" -g 'daemon off;' 2>>"$scratch/error.log" &
  nginx_pid=$!
  for _ in $(seq 1 50); do
    curl -s -o /dev/null --max-time 1 "http://$ADDRESS/cfg_net.ini" && up=1 && break
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -z "$up" ] || break
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
  sleep 0.5
done
[ -n "$up" ] || { tail -n 5 "$scratch/error.log" >&2; fail "nginx did not start on $ADDRESS"; }
link=$(grep -o "http://$ADDRESS/l/[^\",]*" "$scratch/radio.csv" | head -n 1)
[ -n "$link" ] || fail "no short link in the radio list"
# path | Cache-Control
for c in "/cfg_net.ini|max-age=300" "/db_radio_net.db|max-age=300" "/db_tv_net.db|max-age=300" \
  "/db_webcam_net.db|max-age=300" "/ad_exe_welcome.html|max-age=300" "${link#"http://$ADDRESS"}|max-age=2592000" \
  "/streams/radio-3.mp3|max-age=86400"; do
  IFS='|' read -r path cache <<<"$c"
  headers=$(curl -s -D - -o /dev/null -H 'Accept-Encoding: gzip, deflate' --max-time 5 "http://$ADDRESS$path" | tr -d '\r')
  grep -q '^HTTP/1.1 200' <<<"$headers" || fail "$path: $(head -n 1 <<<"$headers")"
  grep -qi '^Content-Length: [0-9]' <<<"$headers" || fail "$path without a Content-Length"
  ! grep -qi '^Content-Encoding' <<<"$headers" || fail "$path compressed on the fly"
  grep -qi "^Cache-Control: $cache\$" <<<"$headers" || fail "$path: not \"Cache-Control: $cache\": $headers"
done
echo "nginx on $ADDRESS: every answer with a Content-Length, none compressed, cache lifetimes by kind"

echo "== the installed program, no host in its environment"
home=$(mktemp -d /tmp/zirko-server-home.XXXXXX)
trap 'cleanup; rm -rf "$home"' EXIT
mapfile -t zirko_vars < <(compgen -e | grep '^ZIRKO_' || true)
unset_args=()
for v in "${zirko_vars[@]}"; do unset_args+=(-u "$v"); done
HOME=$home scripts/with-test-env.sh env -u XDG_DATA_HOME -u XDG_CONFIG_HOME "${unset_args[@]}" ZIRKO_VIDEO_OUTPUT=null \
  bash scripts/server-package-check.sh --play-installed "Loopback Lighthouse FM" Loopback "$BUILD"

echo "== purge"
$SUDO kill "$nginx_pid"
wait "$nginx_pid" 2>/dev/null || true
nginx_pid=""
owned=$(dpkg -L zirko-server | grep -v -x -e /etc -e /usr -e /usr/bin -e /usr/lib -e /usr/lib/systemd \
  -e /usr/lib/systemd/system -e /usr/libexec -e /usr/share -e /usr/share/doc -e /etc/nginx -e /etc/nginx/sites-available)
$SUDO dpkg --purge zirko-server >/dev/null
left=""
while read -r path; do
  [ ! -e "$path" ] && [ ! -L "$path" ] || left+=" $path"
done <<<"$owned
/var/lib/zirko-server
/etc/zirko-server
/etc/nginx/sites-enabled/zirko-server
/etc/xdg/zirko/zirko.conf.d/zirko-server.conf"
[ -z "$left" ] || fail "left after the purge:$left"
leftover=$(find /etc/systemd /var/lib/systemd -name '*zirko-server*' 2>/dev/null || true)
[ -z "$leftover" ] || fail "the timer's state is left after the purge: $leftover"
! $SUDO grep -q zirko-server /etc/passwd /etc/group /etc/shadow /etc/gshadow || fail "the user or group zirko-server is left"
[ "$(nginx_state)" = "$nginx_before" ] || fail "nginx's configuration is not as it was before the install"
$SUDO nginx -t -q -c /etc/nginx/nginx.conf || fail "nginx's configuration does not pass its test after the purge"
echo "purged: no file, user, setting or nginx site of the server left; nginx's other sites as they were"
echo "server package check passed ($((SECONDS - t0)) s)"
