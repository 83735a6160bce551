#!/usr/bin/env bash
# Builds the demo site's three channel lists for a demo server at host:port,
# into outdir as db_radio_net.db, db_tv_net.db and db_webcam_net.db, each from
# one import of a sample in a real public format: demo/sources/stations.json
# (station JSON, radio), tv.m3u (IPTV playlist) and webcam.pls (PLS). The
# samples write the server as {HOST}. Addresses too long for a record become
# short links http://host:port/l/<id>, whose files go to outdir/l.
#   scripts/build-demo-lists.sh <host:port> <outdir>
# The list tool is taken from $ZIRKO_DB, else from PATH, else from a build
# folder of this repository.
set -euo pipefail
host=${1:?host:port}
out=${2:?output folder}
cd "$(dirname "$0")/.."

if ! [[ $host =~ ^[A-Za-z0-9.-]+(:[0-9]{1,5})?$ ]]; then
  echo "build-demo-lists: not a host[:port]: $host" >&2
  exit 2
fi

tool=${ZIRKO_DB:-}
if [ -z "$tool" ]; then
  tool=$(command -v zirko-db || true)
fi
if [ -z "$tool" ]; then
  for candidate in build/tools/zirko-db/zirko-db build-*/tools/zirko-db/zirko-db; do
    if [ -x "$candidate" ]; then tool=$candidate; break; fi
  done
fi
if [ -z "$tool" ]; then
  echo "build-demo-lists: zirko-db not found (build it: ninja -C build zirko-db)" >&2
  exit 1
fi

mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build() { # kind source [zirko-db options...]
  local kind=$1 source=$2
  shift 2
  sed "s/{HOST}/$host/g" "demo/sources/$source" > "$tmp/$source"
  "$tool" build "$tmp/$source" --truncate --links "$out/l" --link-base "http://$host/l/" "$@" -o "$out/db_${kind}_net.db"
}
build radio stations.json
build tv tv.m3u
build webcam webcam.pls --set stream_format=MJPEG --set "url_net_info=http://$host/net_info/webcam.html" \
  --set "url_www=http://$host/www/webcam.html"
