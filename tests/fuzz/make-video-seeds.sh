#!/usr/bin/env bash
# Writes the video fuzz target's seeds: one tiny clip (16 x 16, three
# frames) in each container and codec family the program reads, each a few
# kilobytes, made by ffmpeg.
set -euo pipefail
cd "$(dirname "$0")/video-seeds"
make() { ffmpeg -v error -y -f lavfi -i testsrc=size=16x16:rate=10 -frames:v 3 "$@"; }
make -c:v libx264 -pix_fmt yuv420p -metadata:s:v rotate=90 h264.mp4
make -c:v qtrle animation.mov
make -c:v libvpx -b:v 50k vp8.webm
make -c:v mjpeg mjpeg.avi
make -c:v ffv1 ffv1.mkv
