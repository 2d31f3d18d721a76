#!/usr/bin/env bash
# Makes the browser controller's keep-awake videos (src/web/page/awake.mp4 and awake.webm):
# four seconds of the page's background colour, 16×16 pixels at 2 frames a second, with a
# silent mono track (some browsers keep the screen on only for media that has sound).
# The files are committed; run this only to change them. Needs Debian's ffmpeg.
set -euo pipefail
out=$(cd "$(dirname "$0")/../src/web/page" && pwd)
picture="color=c=0x0a0f1c:s=16x16:r=2:d=4"
exact=(-map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact)
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$picture" -f lavfi -i "anullsrc=r=8000:cl=mono" -t 4 \
  -map 0:v -map 1:a -c:v libx264 -profile:v baseline -level 3.0 -pix_fmt yuv420p -tune stillimage -g 8 \
  -x264-params bframes=0 -c:a aac -b:a 8k -movflags +faststart "${exact[@]}" "$out/awake.mp4"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$picture" -f lavfi -i "anullsrc=r=48000:cl=mono" -t 4 \
  -map 0:v -map 1:a -c:v libvpx -b:v 10k -g 8 -c:a libopus -b:a 6k "${exact[@]}" "$out/awake.webm"
ls -l "$out/awake.mp4" "$out/awake.webm"
