#!/usr/bin/env bash
# The guide benchmark: the guide step (zirko-guide build: read a gzip XMLTV
# guide, match it to a TV list of 200 channels and make their pages) against
# `zcat FILE > /dev/null` on the same file, side by side, on a guide of
# 10,000 channels over 7 days (about 1 GiB uncompressed) and one of 1,000
# channels with the same 200 in the list. Targets: the guide step takes at
# most 1.5 times zcat's time, its peak resident memory stays under 64 MiB,
# and the small guide's peak is within 10 % of the large one's.
#   bash bench/guide/run.sh [BUILD_DIR]       (default build/)
# The guides are generated once into $ZIRKO_BENCH_CACHE (default
# ~/.cache/zirko-bench/guide). Each figure is the best of ROUNDS runs (3).
# Exits non-zero when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
ROUNDS=${ROUNDS:-3}
CACHE=${ZIRKO_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zirko-bench/guide}
NOW=1800000000
GEN=$BUILD/bench/guide/bench_guide_gen
GUIDE=$BUILD/tools/zirko-guide/zirko-guide
[ -x "$GEN" ] && [ -x "$GUIDE" ] || { echo "build bench_guide_gen and zirko-guide first (ninja -C $BUILD bench_guide_gen zirko-guide)" >&2; exit 2; }
mkdir -p "$CACHE"
for n in 10000 1000; do
  if [ ! -s "$CACHE/guide-$n.xml.gz" ]; then
    echo "generating $CACHE/guide-$n.xml.gz"
    "$GEN" "$n" 7 "$NOW" "$CACHE/guide-$n.xml.gz.part" "$CACHE/list.m3u"
    mv "$CACHE/guide-$n.xml.gz.part" "$CACHE/guide-$n.xml.gz"
  fi
done

# Prints "seconds peak_KiB" of one command.
times=$(mktemp)
trap 'rm -f "$times"' EXIT
measure() {
  /usr/bin/time -o "$times" -f '%e %M' "$@" >/dev/null 2>&1
  tail -n 1 "$times"
}

status=0
declare -A peak
for n in 10000 1000; do
  file=$CACHE/guide-$n.xml.gz
  best_z=999999 best_g=999999 best_m=0
  for ((r = 0; r < ROUNDS; r++)); do
    read -r tz _ < <(measure sh -c 'zcat "$1" > /dev/null' sh "$file")
    read -r tg mg < <(measure "$GUIDE" build --now "$NOW" "$CACHE/list.m3u" "$file")
    best_z=$(awk -v a="$best_z" -v b="$tz" 'BEGIN{print (b<a)?b:a}')
    best_g=$(awk -v a="$best_g" -v b="$tg" 'BEGIN{print (b<a)?b:a}')
    [ "$mg" -gt "$best_m" ] && best_m=$mg
  done
  peak[$n]=$best_m
  ratio=$(awk -v g="$best_g" -v z="$best_z" 'BEGIN{printf "%.2f", g/z}')
  size=$(stat -c %s "$file")
  printf 'guide of %5d channels (%d MiB gzip): zcat %.2f s, guide step %.2f s (%.2fx), peak %.1f MiB\n' \
    "$n" $((size >> 20)) "$best_z" "$best_g" "$ratio" "$(awk -v m="$best_m" 'BEGIN{print m/1024}')"
  awk -v r="$ratio" 'BEGIN{exit !(r > 1.5)}' && { echo "  over 1.5 times zcat" >&2; status=1; }
  [ "$best_m" -ge $((64 * 1024)) ] && { echo "  peak over 64 MiB" >&2; status=1; }
done
diff=$(awk -v a="${peak[10000]}" -v b="${peak[1000]}" 'BEGIN{d=(a-b)/a*100; if(d<0)d=-d; printf "%.1f", d}')
echo "peak of the small guide within ${diff} % of the large one's"
awk -v d="$diff" 'BEGIN{exit !(d > 10)}' && { echo "  more than 10 %" >&2; status=1; }
exit $status
