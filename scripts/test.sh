#!/usr/bin/env bash
# The test command: installs what is missing, checks the formatting, builds,
# and runs every test in a
# private environment (Xvfb, a session bus, PulseAudio with a null sink); then
# checks the run command from a fresh clone (scripts/run-smoke.sh) and with
# lists built from a local playlist and station list (scripts/run-lists-check.sh); then
# builds the widget-free tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them too.
#   bash scripts/test.sh            everything
#   ZIRKO_SKIP_ASAN=1 bash scripts/test.sh   without the sanitizer pass
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}
# Paths relative to a base folder in ccache's hashes, so the run command's
# smoke check below, building a clone inside this checkout, reuses its objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

bash scripts/install-deps.sh

echo "== format (.clang-format)"
status=0
bash scripts/format-check.sh || status=$?

echo "== build"
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRKO_BUILD_FUZZ=OFF >/dev/null
ninja -C build -j "$JOBS"

echo "== tests"
scripts/with-test-env.sh ctest --test-dir build --output-on-failure -j 2 || status=$?

echo "== run command, from a fresh clone under a path with a blank (scripts/run-smoke.sh)"
bash scripts/run-smoke.sh || status=$?

echo "== run command with real lists from a local server (scripts/run-lists-check.sh)"
bash scripts/run-lists-check.sh build || status=$?

if [ "${ZIRKO_SKIP_ASAN:-0}" != "1" ]; then
  echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer (label: unit)"
  cmake -G Ninja -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZIRKO_SANITIZE=ON \
    -DZIRKO_BUILD_FUZZ=OFF -DZIRKO_BUILD_BENCH=OFF >/dev/null
  mapfile -t unit_tests < <(ctest --test-dir build -N -L unit | sed -n 's/^ *Test *#[0-9]*: //p')
  ninja -C build-asan -j "$JOBS" "${unit_tests[@]}"
  # Allocations are traced back through the system libraries built without
  # frame pointers (libdbus under Qt D-Bus), so that tests/lsan.supp finds
  # them by their own module rather than the one that called into them.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0
  export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  scripts/with-test-env.sh ctest --test-dir build-asan -L unit --output-on-failure -j 2 || status=$?
fi

echo "== package: validators, Debian package built, installed and started"
bash scripts/package-check.sh build || status=$?
bash scripts/server-package-check.sh build || status=$?

if command -v clang++ >/dev/null 2>&1; then
  echo "== fuzzers, a short run of each (scripts/fuzz-smoke.sh)"
  bash scripts/fuzz-smoke.sh || status=$?
fi
exit $status
