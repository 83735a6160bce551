#!/usr/bin/env bash
# Builds the demo site's three channel lists from demo/lists/*.csv for a demo
# server at host:port, into outdir as db_radio_net.db, db_tv_net.db and
# db_webcam_net.db. The CSV sources write the server as {HOST}.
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
for kind in radio tv webcam; do
  sed "s/{HOST}/$host/g" "demo/lists/$kind.csv" > "$tmp/$kind.csv"
  "$tool" build "$tmp/$kind.csv" -o "$out/db_${kind}_net.db"
  echo "build-demo-lists: $out/db_${kind}_net.db ($(( $(stat -c %s "$out/db_${kind}_net.db") / 663 )) channels)"
done
