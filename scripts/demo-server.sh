#!/usr/bin/env bash
# Starts the local demo content server: nginx on 127.0.0.1:<port>, serving
# the site that zirko-site published in <site-folder> (its "current" version,
# so a rebuild switches the served site in one step) and the generated demo
# streams under /streams/ (made once into <state-dir>/media). Prints
# "host:port" on standard output once nginx answers there, then keeps running
# until killed, or until the process that started it is gone; nginx stops
# with it. When nginx does not come up it says why on standard error, prints
# nothing on standard output and exits 1.
#   scripts/demo-server.sh <state-dir> <site-folder> <port>
#   scripts/demo-server.sh --pick-port   prints the port a start would take:
#       47080 (or $ZIRKO_DEMO_PORT) when it is free, else a free one
# The site names its port in its addresses, so the server takes that port or
# fails; it never moves elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "demo-server: $*" >&2
  exit 1
}

if [ "${1:-}" = "--pick-port" ]; then
  # The probe sets SO_REUSEADDR as nginx does, so a port whose last
  # connections still linger in TIME_WAIT after a restart counts as free.
  wanted=${ZIRKO_DEMO_PORT:-47080}
  if ! [[ $wanted =~ ^[0-9]{1,5}$ ]] || [ "$wanted" -lt 1 ] || [ "$wanted" -gt 65535 ]; then
    fail "ZIRKO_DEMO_PORT is not a port number: $wanted"
  fi
  port=$(python3 -c '
import socket, sys
def bind(port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    return s
try:
    s = bind(int(sys.argv[1]))
except OSError:
    s = bind(0)
print(s.getsockname()[1])
' "$wanted")
  [ "$port" = "$wanted" ] || echo "demo-server: port $wanted is taken, serving on $port" >&2
  echo "$port"
  exit 0
fi

STATE=${1:?state dir}
SITE=${2:?site folder}
port=${3:?port}
[[ $port =~ ^[0-9]{1,5}$ ]] || fail "not a port number: $port"
mkdir -p "$STATE"
STATE=$(cd "$STATE" && pwd)
SITE=$(cd "$SITE" && pwd)
[ -L "$SITE/current" ] || fail "no site published in $SITE (no link $SITE/current)"
parent=$PPID
host="127.0.0.1:$port"

# The demo streams are made once and kept with the server's state.
[ -f "$STATE/media/.done" ] || { bash scripts/make-demo-media.sh "$STATE/media" >&2 && touch "$STATE/media/.done"; }

# nginx runs in $N with the prefix "." (-p), and every path in its
# configuration is relative to that prefix: the site and the streams are links
# there. So no folder name, whatever characters it holds ($, quotes, blanks,
# \), ever goes into the configuration, where nginx has no way to escape some
# of them (it reads a "$" in a full path, the prefix included, as a variable).
N="$STATE/nginx"
mkdir -p "$N/logs" "$N/tmp"
ln -sfn "$SITE/current" "$N/site"
ln -sfn "$STATE/media" "$N/streams"
: >"$N/logs/error.log"
# A text only this start serves: the answer that tells our nginx from
# anything else that took the port meanwhile.
token="$$-$RANDOM-$RANDOM"
cat >"$N/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid nginx.pid;
error_log logs/error.log warn;
events { worker_connections 256; }
http {
  access_log logs/access.log;
  client_body_temp_path tmp/body;
  proxy_temp_path tmp/proxy;
  fastcgi_temp_path tmp/fastcgi;
  uwsgi_temp_path tmp/uwsgi;
  scgi_temp_path tmp/scgi;
  include /etc/nginx/mime.types;
  types { video/x-motion-jpeg mjpg; audio/x-scpls pls; audio/x-mpegurl m3u; }
  map \$arg_option \$account_page {
    default /account/none.html;
    com_content /account/com_content.html;
    logout /account/logout.html;
    com_user /account/com_user.html;
  }
  server {
    listen $host;
    server_name localhost;
    root site;
    etag off;
    add_header Cache-Control no-cache;
    location = /.demo-server { return 200 "$token\n"; }
    location /streams/ { alias streams/; }
    # One page stands for every channel's web site.
    location /www/ { try_files \$uri /www/index.html; }
    location = /ZIRKO.exe { limit_rate 1m; }
    # The portal's account pages, chosen by "option"; signing in sets a cookie.
    location = /index.php { rewrite ^ \$account_page last; }
    location = /account/com_content.html {
      add_header Cache-Control no-cache;
      add_header Set-Cookie "zirko_demo_user=demo; Max-Age=31536000; Path=/";
    }
  }
}
CONF

# nginx runs beside this script, which stops it when killed or when its
# starter is gone. Its standard output is not ours: that carries the host.
nginx_pid=""
nap_pid=""
stop_nginx() {
  [ -z "$nap_pid" ] || kill "$nap_pid" 2>/dev/null || true
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  fi
}
trap stop_nginx EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
(cd "$N" && exec nginx -e logs/error.log -c nginx.conf -p . </dev/null >&2) &
nginx_pid=$!

up=""
deadline=$((SECONDS + 10))
while [ $SECONDS -lt $deadline ]; do
  kill -0 "$nginx_pid" 2>/dev/null || break
  if [ "$(curl -s --max-time 1 "http://$host/.demo-server" 2>/dev/null)" = "$token" ]; then
    up=1
    break
  fi
  sleep 0.1
done
if [ -z "$up" ]; then
  tail -n 5 "$N/logs/error.log" >&2 2>/dev/null || true
  fail "nginx did not answer on $host (log: $N/logs/error.log)"
fi

echo "$host"
while kill -0 "$nginx_pid" 2>/dev/null && kill -0 "$parent" 2>/dev/null; do
  sleep 1 &
  nap_pid=$!
  wait "$nap_pid" || true
  nap_pid=""
done
# nginx ended by itself: that is a failure; the starter gone is not.
if ! kill -0 "$nginx_pid" 2>/dev/null; then
  status=0
  wait "$nginx_pid" || status=$?
  nginx_pid=""
  fail "nginx ended (status $status, log: $N/logs/error.log)"
fi
