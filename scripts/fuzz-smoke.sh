#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one
# for a short while (30 s by default) from its seed corpus under fuzz/corpus/.
# New inputs go to a scratch folder, so the committed seeds stay as they are.
# Exits non-zero when a target finds a crash, a leak, undefined behaviour or a
# hang, or does not build; the input that shows it is kept in the scratch
# folder, whose path is printed.
#   bash scripts/fuzz-smoke.sh               every target, 30 s each
#   FUZZ_SECONDS=600 bash scripts/fuzz-smoke.sh fuzz_asx
#   FUZZ_RUNS=10000000 bash scripts/fuzz-smoke.sh fuzz_asx     a number of executions instead (long
#                                                              runs: start one per core, each with
#                                                              its own targets)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SECONDS_EACH=${FUZZ_SECONDS:-30}
RUNS=${FUZZ_RUNS:-}
JOBS=${JOBS:-$(nproc)}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_inifile fuzz_channellist fuzz_asx fuzz_zirkodb_csv fuzz_zirkodb_m3u fuzz_zirkodb_pls fuzz_zirkodb_json fuzz_guide)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-smoke: clang++ not found, nothing to do" >&2
  exit 0
fi

echo "== fuzz build (build-fuzz)"
CXX=clang++ cmake -G Ninja -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZIRKO_BUILD_TESTS=OFF -DZIRKO_BUILD_BENCH=OFF -DZIRKO_BUILD_FUZZ=ON >/dev/null
ninja -C build-fuzz -j "$JOBS" "${targets[@]}"

scratch=$(mktemp -d /tmp/zirko-fuzz.XXXXXX)
status=0
for t in "${targets[@]}"; do
  seeds="$ROOT/fuzz/corpus/${t#fuzz_}"
  mkdir -p "$scratch/$t/corpus"
  if [ -n "$RUNS" ]; then
    limit=(-runs="$RUNS")
    echo "== $t: $RUNS executions from $seeds"
  else
    limit=(-max_total_time="$SECONDS_EACH")
    echo "== $t: ${SECONDS_EACH} s from $seeds"
  fi
  if (cd "$scratch/$t" && "$ROOT/build-fuzz/fuzz/$t" "${limit[@]}" -max_len=4096 \
        -timeout=10 -print_final_stats=1 corpus "$seeds" >log 2>&1); then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$scratch/$t/log" || true
  else
    status=1
    tail -n 40 "$scratch/$t/log"
    echo "fuzz-smoke: $t found a problem; the input and log are in $scratch/$t" >&2
  fi
done
[ $status -eq 0 ] && rm -rf "$scratch"
exit $status
