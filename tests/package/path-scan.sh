#!/usr/bin/env bash
# The package check's path scan: a build path planted as 8-bit text, as UTF-16
# text and inside a gzip file is found in each, a file without it is not
# named, and a folder without it passes.
#   bash tests/package/path-scan.sh scripts/package-check.sh
set -euo pipefail
check=$1
dir=$(mktemp -d /tmp/zirko-path-scan.XXXXXX)
trap 'rm -rf "$dir"' EXIT
path=/home/builder/zirko/build
printf 'lead\0%s/src/app/zirko_webengine.so\0tail' "$path" >"$dir/plain.bin"
printf '\1\2%s/src/app/zirko_webengine.so' "$path" | iconv -f UTF-8 -t UTF-16LE >"$dir/utf16.bin"
printf 'see %s/dist/zirko.1\n' "$path" | gzip -n >"$dir/page.1.gz"
printf 'another of the builder: /home/builder/zirko/src\n' >"$dir/clean.txt"

if out=$(bash "$check" --scan-paths "$dir" "$path" 2>&1); then
  echo "the scan passed a folder holding $path"
  exit 1
fi
for f in plain.bin utf16.bin page.1.gz; do
  grep -qF "$dir/$f holds $path" <<<"$out" || { echo "not found in $f: $out"; exit 1; }
done
if grep -q clean.txt <<<"$out"; then
  echo "a file without the path was named: $out"
  exit 1
fi

rm "$dir/plain.bin" "$dir/utf16.bin" "$dir/page.1.gz"
bash "$check" --scan-paths "$dir" "$path" || { echo "the scan failed a folder without $path"; exit 1; }
