#!/usr/bin/env bash
# Makes the demo site's streams, five of each kind, long enough to listen to:
#   make-demo-media.sh <outdir>
# radio-<n>.mp3        three minutes of a spoken station id over a tone
# tv-<n>/index.m3u8    one minute of a test pattern with sound, as HLS
# webcam-<n>.mjpg      twenty seconds of a moving test picture, as MJPEG
# Needs ffmpeg; espeak-ng for the station ids (a tone alone without it).
set -euo pipefail
out=${1:?usage: make-demo-media.sh <outdir>}
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

tones=(330 392 440 494 523)
patterns=(testsrc smptebars testsrc2 rgbtestsrc smptehdbars)
for n in 1 2 3 4 5; do
  f=${tones[$((n - 1))]}
  if command -v espeak-ng >/dev/null 2>&1; then
    espeak-ng -s 140 -w id.wav "You are listening to ZIRKO demo radio $n." 2>/dev/null
    ff -stream_loop 17 -i id.wav -f lavfi -i "sine=frequency=$f:sample_rate=44100:duration=180" \
       -filter_complex "[0:a]aresample=44100,apad[s];[1:a]volume=0.15[t];[s][t]amix=inputs=2:duration=longest,atrim=0:180" \
       -c:a libmp3lame -b:a 64k -ac 1 -metadata title="ZIRKO demo radio $n" "radio-$n.mp3"
    rm -f id.wav
  else
    ff -f lavfi -i "sine=frequency=$f:sample_rate=44100:duration=180" -c:a libmp3lame -b:a 64k -ac 1 "radio-$n.mp3"
  fi

  mkdir -p "tv-$n"
  ff -f lavfi -i "${patterns[$((n - 1))]}=size=320x240:rate=25" -f lavfi -i "sine=frequency=$f:sample_rate=44100" -t 60 \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 50 -c:a aac -b:a 64k -ac 1 \
     -f hls -hls_time 2 -hls_list_size 0 -hls_playlist_type vod \
     -hls_segment_filename "tv-$n/seg%03d.ts" "tv-$n/index.m3u8"

  ff -f lavfi -i "testsrc2=size=320x240:rate=10" -t 20 -vf "hue=h=$((n * 60))" \
     -c:v mjpeg -q:v 6 -pix_fmt yuvj420p -f mjpeg "webcam-$n.mjpg"
done
