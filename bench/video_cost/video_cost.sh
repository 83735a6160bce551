#!/usr/bin/env bash
# What playing video and sitting idle cost, side by side with a reference:
#  - CPU seconds over a fixed window of steady playing of the demo HLS TV
#    stream (320x240, 25 fps), the media player (zirko-demo-player, picture
#    335x281) against `mpv --no-config` on the same URL and window size, the
#    picture drawn as the player chooses for this machine and then forced to
#    OpenGL (ZIRKO_VIDEO_RENDERER=opengl); the same full screen (the demo
#    player going full screen half a second after start, against
#    `mpv --no-config --fs`, and against mpv's software output filling the
#    screen, `--vo=x11`), each with the share of the screen its picture
#    covers at the end of the window (not black in a screenshot: the test
#    pattern's own black aside, a picture filling the screen covers about
#    four fifths of it, one left at 320 x 240 a twentieth; mpv's own choice
#    of output on a machine without a GPU, SDL, does not fill the screen
#    without a window manager); then the same without a picture
#    (ZIRKO_VIDEO_OUTPUT=null against --vo=null);
#  - memory at idle (proportional set size from /proc/PID/smaps_rollup) of
#    the program started offline, against mpv idling with a window.
# Run it in the test environment (a display and a sound server):
#   scripts/with-test-env.sh bench/video_cost/video_cost.sh [build-dir]
# VIDEO_COST_FROM / VIDEO_COST_TO (seconds after start, default 5 and 25)
# set the window; VIDEO_COST_RUNS (default 3) how many runs each CPU row takes
# the median of; VIDEO_COST_IDLE (default 8) when idle memory is read.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
FROM=${VIDEO_COST_FROM:-5}
TO=${VIDEO_COST_TO:-25}
IDLE=${VIDEO_COST_IDLE:-8}
RUNS=${VIDEO_COST_RUNS:-3}
player=$BUILD/tools/zirko-demo-player/zirko-demo-player
program=$BUILD/src/app/zirko
for f in "$player" "$program"; do
  [ -x "$f" ] || { echo "missing $f: ninja -C $BUILD zirko zirko-demo-player" >&2; exit 1; }
done
command -v mpv >/dev/null || { echo "mpv is not installed" >&2; exit 1; }

media=$BUILD/bench/video_cost/media
[ -f "$media/tv-1/index.m3u8" ] || "$ROOT/scripts/make-demo-media.sh" "$media" >&2

tmp=$(mktemp -d /tmp/zirko-video-cost.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$media" "$port" >/dev/null 2>&1 &
pids+=($!)
url=http://127.0.0.1:$port/tv-1/index.m3u8
for _ in $(seq 50); do curl -sf -o /dev/null "$url" && break; sleep 0.1; done

hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# CPU seconds a process spends between FROM and TO seconds after it started.
cpu_window() {
  local pid=$1 a b
  sleep "$FROM"; a=$(cpu_ticks "$pid")
  sleep $((TO - FROM)); b=$(cpu_ticks "$pid")
  awk -v a="$a" -v b="$b" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz }'
}
# The share of the screen that is not black, in per cent.
covered() {
  import -window root png:- 2>/dev/null | convert - -colorspace gray -threshold 4% -format '%[fx:mean*100]' info: 2>/dev/null |
    awk '{ printf "%.0f", $1 }'
}
# CPU seconds of the command over the window; with COVER=<file>, the share of
# the screen its picture covers when the window ends goes into that file too.
run_cpu() { # command...
  "$@" >"$tmp/out.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  cpu_window "$pid"
  [ -z "${COVER:-}" ] || { covered; echo; } >>"$COVER"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
# PSS in MiB: the whole process, and the part in mappings whose path matches $2.
pss() { awk '/^Pss:/ { s += $2 } END { printf "%.1f", s / 1024 }' "/proc/$1/smaps_rollup"; }
pss_of() {
  awk -v re="$2" '/^[0-9a-f]+-[0-9a-f]+ / { m = ($6 ~ re) } m && /^Pss:/ { s += $2 }
                  END { printf "%.1f", s / 1024 }' "/proc/$1/smaps"
}
descendants() { echo "$1"; local c; for c in $(pgrep -P "$1"); do descendants "$c"; done; }
tree_pss() { # the process and its descendants (the web engine's helpers)
  local total=0 p
  for p in $(descendants "$1"); do
    [ -r "/proc/$p/smaps_rollup" ] && total=$(awk -v t="$total" -v x="$(pss "$p")" 'BEGIN { print t + x }')
  done
  printf "%.1f" "$total"
}

# The processor time of one run varies by a third from run to run on a
# virtual machine: each row is the median of RUNS runs, the two programs of a
# row taking turns.
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); if (NR % 2) print v[m]; else printf "%.2f", (v[m] + v[m + 1]) / 2 }'; }
geometry=335x281
quit=$(((TO + 5) * 1000))
z_video="" z_gl="" m_video="" z_fs="" m_fs="" m_fsx="" z_null="" m_null=""
for _ in $(seq "$RUNS"); do
  z_video+=" $(run_cpu "$player" --quit-after $quit "$url")"
  z_gl+=" $(ZIRKO_VIDEO_RENDERER=opengl run_cpu "$player" --quit-after $quit "$url")"
  m_video+=" $(run_cpu mpv --no-config --geometry=$geometry --force-window=yes "$url")"
  z_fs+=" $(COVER=$tmp/z_fs.cover run_cpu "$player" --fullscreen-after 500 --quit-after $quit "$url")"
  m_fs+=" $(COVER=$tmp/m_fs.cover run_cpu mpv --no-config --fs "$url")"
  m_fsx+=" $(COVER=$tmp/m_fsx.cover run_cpu mpv --no-config --fs --vo=x11 "$url")"
  z_null+=" $(ZIRKO_VIDEO_OUTPUT=null run_cpu "$player" --quit-after $quit "$url")"
  m_null+=" $(run_cpu mpv --no-config --vo=null "$url")"
done
echo "runs (CPU s): picture$z_video / opengl$z_gl / mpv$m_video; full screen$z_fs / mpv$m_fs / mpv x11$m_fsx;" \
  "no picture$z_null / mpv$m_null"
for v in z_fs m_fs m_fsx; do
  printf -v "${v}_cover" '%s' "$(median <"$tmp/$v.cover")"
done
echo "screen covered (%): full screen $(tr '\n' ' ' <"$tmp/z_fs.cover")/ mpv $(tr '\n' ' ' <"$tmp/m_fs.cover")/" \
  "mpv x11 $(tr '\n' ' ' <"$tmp/m_fsx.cover")"
for v in z_video z_gl m_video z_fs m_fs m_fsx z_null m_null; do
  printf -v "$v" '%s' "$(median <<<"${!v}")"
done

# Idle: the program offline (no server answers) in an empty working folder.
mkdir -p "$tmp/work/config" "$tmp/work/db" "$tmp/work/plug-ins"
(cd "$tmp/work" && ZIRKO_HOSTS=127.0.0.1:9 exec "$program") >"$tmp/zirko.log" 2>&1 &
zpid=$!
pids+=("$zpid")
mpv --no-config --idle=yes --force-window=yes --geometry=$geometry >/dev/null 2>&1 &
mpid=$!
pids+=("$mpid")
sleep "$IDLE"
z_pss=$(pss "$zpid") z_tree=$(tree_pss "$zpid")
z_anon=$(awk '/^Pss_Anon:/ { printf "%.1f", $2 / 1024 }' "/proc/$zpid/smaps_rollup")
z_llvm=$(pss_of "$zpid" 'libLLVM') z_dri=$(pss_of "$zpid" '_dri\\.so')
m_pss=$(pss "$mpid")

# Read to the end: awk leaving early would end xdpyinfo with SIGPIPE, which
# pipefail and set -e turn into the end of this script.
screen=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ && !d { d = $2 } END { print d }')
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }
printf '\n%-52s %12s %12s %7s\n' "What" "ZIRKO!" "mpv" "Ratio"
printf '%-52s %12s %12s %7s\n' "CPU s, ${FROM}-${TO} s of the HLS TV stream, picture $geometry" \
  "$z_video" "$m_video" "$(ratio "$z_video" "$m_video")"
printf '%-52s %12s %12s %7s\n' "  the same with the picture forced to OpenGL" \
  "$z_gl" "$m_video" "$(ratio "$z_gl" "$m_video")"
printf '%-52s %12s %12s %7s\n' "CPU s, ${FROM}-${TO} s of the same, full screen ($screen)" \
  "$z_fs" "$m_fs" "$(ratio "$z_fs" "$m_fs")"
printf '%-52s %12s %12s\n' "  share of the screen covered (%), mpv's own output" "$z_fs_cover" "$m_fs_cover"
printf '%-52s %12s %12s %7s\n' "  against mpv's software output (--vo=x11)" \
  "$z_fs" "$m_fsx" "$(ratio "$z_fs" "$m_fsx")"
printf '%-52s %12s %12s\n' "  share of the screen covered (%), --vo=x11" "$z_fs_cover" "$m_fsx_cover"
printf '%-52s %12s %12s %7s\n' "CPU s, ${FROM}-${TO} s of the same, no picture" \
  "$z_null" "$m_null" "$(ratio "$z_null" "$m_null")"
printf '%-52s %12s %12s %7s\n' "PSS MiB at idle (${IDLE} s after start)" "$z_pss" "$m_pss" "$(ratio "$z_pss" "$m_pss")"
printf '%-52s %12s\n' "  of which anonymous (heap, driver buffers)" "$z_anon"
printf '%-52s %12s\n' "  of which libLLVM (shared with other users of it)" "$z_llvm"
printf '%-52s %12s\n' "  of which the DRI (OpenGL) driver" "$z_dri"
printf '%-52s %12s\n' "  with the web engine's helper processes" "$z_tree"
