#!/usr/bin/env bash
# Load on the server package's nginx site, on the loopback: the server
# component installed into a folder of this run (what the package holds:
# the builder, the site description, the nginx site, the streams), its paths
# moved there, the site built from the packaged description, and nginx run
# with the packaged site under a main configuration like Debian's. wrk
# replays the program's start sequence (configuration file, welcome page,
# radio list), one connection per request ("Connection: close"):
#  - requests per second and the 99th percentile of latency at 1, 64 and 512
#    connections, SERVER_LOAD_SECONDS each (default 10);
#  - then at 64 connections while the site is rebuilt 10 times: every answer
#    that is not 2xx, and every connection that fails, counted; there must
#    be none (exit status 1 otherwise).
#   bash bench/server_load/server_load.sh [build folder]     (default: build)
# Needs nginx and wrk (scripts/install-deps.sh); builds zirko-site and the
# demo streams when missing. Nothing leaves the loopback; every run ends
# within about 4 x SERVER_LOAD_SECONDS + 2 minutes.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(realpath -m "${1:-$ROOT/build}")
SECONDS_EACH=${SERVER_LOAD_SECONDS:-10}
REBUILDS=10
HERE="$ROOT/bench/server_load"
for tool in nginx wrk; do
  command -v "$tool" >/dev/null || { echo "server_load: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done
ninja -C "$BUILD" zirko-site zirko_server_streams >/dev/null

tmp=$(mktemp -d /tmp/zirko-server-load.XXXXXX)
# nginx's workers, another user when root starts it, read the site here.
chmod 755 "$tmp"
nginx_pid=""
wrk_pid=""
cleanup() {
  [ -z "$wrk_pid" ] || kill "$wrk_pid" 2>/dev/null || true
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# The package's files, as installed, with their paths moved into this run.
pkg="$tmp/root"
DESTDIR=$pkg cmake --install "$BUILD" --component server --prefix /usr >/dev/null
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
address=127.0.0.1:$port
site="$tmp/site"
mkdir -p "$site"
move() { # file: the package's absolute paths made this run's
  sed -i -e "s#/usr/share/zirko-server#$pkg/usr/share/zirko-server#g" -e "s#/var/lib/zirko-server#$site#g" \
    -e "s#/etc/zirko-server/nginx-listen.conf#$tmp/nginx-listen.conf#g" "$1"
}
description="$pkg/etc/zirko-server/site.ini"
move "$description"
sed -i "s#^\( *address *= *\).*#\1$address#" "$description"
move "$pkg/etc/nginx/sites-available/zirko-server"
ZIRKO_SITE=$pkg/usr/bin/zirko-site ZIRKO_SERVER_LISTEN_FILE=$tmp/nginx-listen.conf \
  ZIRKO_SERVER_CLIENT_FILE=$tmp/client.conf "$pkg/usr/libexec/zirko-server/setup" --no-reload "$description"
rebuild() {
  ZIRKO_SITE=$pkg/usr/bin/zirko-site ZIRKO_SERVER_SITE_FOLDER=$site \
    "$pkg/usr/libexec/zirko-server/build" "$description" >>"$tmp/build.log" 2>&1
}
rebuild || { cat "$tmp/build.log" >&2; exit 1; }

mkdir -p "$tmp/nginx"
cat >"$tmp/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/error.log warn;
events { worker_connections 768; }
http {
  sendfile on;
  tcp_nopush on;
  types_hash_max_size 2048;
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log off;
  gzip on;
  client_body_temp_path $tmp/nginx/body;
  include $pkg/etc/nginx/sites-available/zirko-server;
}
CONF
nginx -e "$tmp/nginx/error.log" -c "$tmp/nginx/nginx.conf" -p "$tmp/nginx" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 1 100); do
  curl -sf -o /dev/null --max-time 1 "http://$address/cfg_net.ini" && break
  kill -0 "$nginx_pid" 2>/dev/null || { cat "$tmp/nginx/error.log" >&2; exit 1; }
  sleep 0.1
done

echo "server_load: nginx $(nginx -v 2>&1 | sed 's/.*\///'), $(nproc) cores, wrk replaying /cfg_net.ini, /ad_exe_welcome.html, /db_radio_net.db with Connection: close"
printf '%-12s %12s %10s %8s %14s\n' connections "requests/s" "p99 ms" non-2xx "socket errors"
wrk_run() { # connections seconds: wrk's output
  wrk -t "$(($1 < 4 ? $1 : 4))" -c "$1" -d "$2" --timeout 5s -s "$HERE/start.lua" "http://$address"
}
row() { # label summary
  local -a f
  read -ra f <<<"$2"
  printf '%-12s %12s %10s %8s %14s\n' "$1" "${f[3]}" "${f[5]}" "${f[7]}" "${f[9]}"
}
for c in 1 64 512; do
  row "$c" "$(wrk_run "$c" "${SECONDS_EACH}s" | tail -n 1)"
done

# Rebuilds under load: wrk runs until the tenth new version is served.
# (wrk ends early on SIGINT, with its summary.)
wrk -t 4 -c 64 -d 120s --timeout 5s -s "$HERE/start.lua" "http://$address" >"$tmp/rebuild.txt" &
wrk_pid=$!
sleep 1
versions=()
for _ in $(seq 1 "$REBUILDS"); do
  rebuild || { cat "$tmp/build.log" >&2; exit 1; }
  versions+=("$(readlink "$site/current")")
  sleep 0.5
done
sleep 1
kill -INT "$wrk_pid"
wait "$wrk_pid" || true
wrk_pid=""
summary=$(tail -n 1 "$tmp/rebuild.txt")
row "64+rebuilds" "$summary"
distinct=$(printf '%s\n' "${versions[@]}" | sort -u | wc -l)
read -ra f <<<"$summary"
if [ "$distinct" -ne "$REBUILDS" ]; then
  echo "server_load: $REBUILDS rebuilds published $distinct versions" >&2
  exit 1
fi
if [ "${f[7]}" != 0 ] || [ "${f[9]}" != 0 ]; then
  echo "server_load: answers that were not 2xx or failed connections while the site was rebuilt $REBUILDS times" >&2
  exit 1
fi
echo "server_load: $REBUILDS rebuilds under load, every answer 2xx"
