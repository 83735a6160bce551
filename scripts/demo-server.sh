#!/usr/bin/env bash
# Starts the local demo content server: nginx on 127.0.0.1 and a free port,
# serving a site folder assembled from the repository's demo site and the
# generated demo media. Prints "host:port" on standard output and keeps
# running until killed (or stops with the given parent process).
#   scripts/demo-server.sh <state-dir> [site-variant]
# site-variant "newer" serves the configuration file that announces a newer
# release (demo/site-newer/ over demo/site/).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
STATE=${1:?state dir}
VARIANT=${2:-}
mkdir -p "$STATE"
STATE=$(cd "$STATE" && pwd)

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
host="127.0.0.1:$port"

# The site: demo/site, then the variant's files over it, then generated media,
# the lists and their short links (under /l/, files made by build-demo-lists.sh).
SITE="$STATE/site"
rm -rf "$SITE"; mkdir -p "$SITE"
cp -r demo/site/. "$SITE/"
rm -f "$SITE/streams"
[ -n "$VARIANT" ] && [ -d "demo/site-$VARIANT" ] && cp -r "demo/site-$VARIANT/." "$SITE/"
# The demo streams are made once and kept with the server's state.
[ -f "$STATE/media/.done" ] || { bash scripts/make-demo-media.sh "$STATE/media" >&2 && touch "$STATE/media/.done"; }
ln -sfn "$STATE/media" "$SITE/streams"
if [ -x scripts/build-demo-lists.sh ]; then
  bash scripts/build-demo-lists.sh "$host" "$SITE" >&2
fi

mkdir -p "$STATE/nginx/logs" "$STATE/nginx/tmp"
cat > "$STATE/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $STATE/nginx/nginx.pid;
error_log $STATE/nginx/logs/error.log warn;
events { worker_connections 256; }
http {
  access_log $STATE/nginx/logs/access.log;
  client_body_temp_path $STATE/nginx/tmp/body;
  proxy_temp_path $STATE/nginx/tmp/proxy;
  fastcgi_temp_path $STATE/nginx/tmp/fastcgi;
  uwsgi_temp_path $STATE/nginx/tmp/uwsgi;
  scgi_temp_path $STATE/nginx/tmp/scgi;
  include /etc/nginx/mime.types;
  types { video/x-motion-jpeg mjpg; audio/x-scpls pls; audio/x-mpegurl m3u; }
  server {
    listen 127.0.0.1:$port;
    server_name localhost;
    root $SITE;
    etag off;
    add_header Cache-Control no-cache;
    # One page stands for every channel's information page and web site.
    location /net_info/ { try_files \$uri /net_info/index.html; }
    location /www/ { try_files \$uri /www/index.html; }
  }
}
CONF
echo "$host"
exec nginx -c "$STATE/nginx/nginx.conf" -p "$STATE/nginx"
