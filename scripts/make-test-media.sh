#!/usr/bin/env bash
# Makes the small media files that the player tests and the demo play:
#   make-test-media.sh <outdir>
# speech.mp3   a few seconds of speech over a quiet tone, with a title tag
# live.mp3     the same sound as a bare CBR MP3 (no tags), for endless looping
# hls/         an HLS test pattern with a tone (index.m3u8 and 1 s segments)
# webcam.mjpeg a short test pattern as concatenated JPEG frames
# text.txt     a text file (no media format at all)
# Needs ffmpeg; espeak-ng for the speech (a tone alone without it).
set -euo pipefail

out=${1:?usage: make-test-media.sh <outdir>}
mkdir -p "$out/hls"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

if command -v espeak-ng >/dev/null 2>&1; then
  espeak-ng -s 150 -w speech.wav "This is the ZIRKO test station. One, two, three, four, five." 2>/dev/null
  ff -i speech.wav -f lavfi -i "sine=frequency=330:sample_rate=22050:duration=4" \
     -filter_complex "[0:a]aresample=44100,apad[s];[1:a]aresample=44100,volume=0.2[t];[s][t]amix=inputs=2:duration=shortest,atrim=0:4" \
     -ac 1 sound.wav
  rm -f speech.wav
else
  ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=4" -ac 1 sound.wav
fi

ff -i sound.wav -c:a libmp3lame -b:a 64k -ar 44100 -ac 1 \
   -metadata title="Test Speech" -metadata artist="ZIRKO" speech.mp3
ff -i sound.wav -c:a libmp3lame -b:a 64k -ar 44100 -ac 1 \
   -write_xing 0 -id3v2_version 0 -map_metadata -1 -f mp3 live.mp3
rm -f sound.wav

ff -f lavfi -i "testsrc=size=320x240:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=44100" -t 4 \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a aac -b:a 64k -ac 1 \
   -f hls -hls_time 1 -hls_list_size 0 -hls_playlist_type vod \
   -hls_segment_filename "hls/seg%03d.ts" hls/index.m3u8

ff -f lavfi -i "testsrc=size=320x240:rate=10" -t 2 -c:v mjpeg -q:v 5 -pix_fmt yuvj420p -f mjpeg webcam.mjpeg

printf 'This is not a media file.\nJust some text.\n' > text.txt
