#!/usr/bin/env bash
# Makes the three test clips of the README's frames-that-fit table (and for
# build/bench/clip_coherence), 25 frames a second, from the photographs
# bench/measure-quality.sh downloads: the coffee photograph with fresh noise
# every frame, a pan across a photograph, a slow zoom into the rocket.
#
#   bench/make-clips.sh [FRAMES] [FOLDER]     (400 frames into /var/tmp/glyphmill-clips)
set -euo pipefail
frames=${1:-400}
out=${2:-/var/tmp/glyphmill-clips}
cache=${GLYPHMILL_PHOTOS:-/var/tmp/glyphmill-photos}
if [ ! -d "$cache/extracted" ]; then
  mkdir -p "$cache" && (cd "$cache" && apt-get download python3-skimage plasma-workspace-wallpapers >/dev/null &&
    for deb in *.deb; do dpkg-deb -x "$deb" extracted; done)
fi
sk="$cache/extracted/usr/lib/python3/dist-packages/skimage/data"
wall="$cache/extracted/usr/share/wallpapers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
convert "$sk/coffee.png" -resize 320x200^ -gravity center -extent 320x200 "$work/coffee.png"
convert "$wall/BytheWater/contents/images/2560x1600.jpg" -resize 1600x1000 "$work/pan.png"
for i in $(seq 0 $((frames - 1))); do
  n=$(printf %04d "$i")
  convert "$work/coffee.png" -seed $((i + 1)) -attenuate 0.6 +noise Gaussian "$work/c-$n.png"
  convert "$work/pan.png" -crop 320x200+$((i * 3))+400 +repage "$work/p-$n.png"
  crop=$(echo "(1 - $i * 0.0012) * 100" | bc -l)
  convert "$sk/rocket.jpg" -gravity center -crop "$crop%" +repage -resize 320x200^ -extent 320x200 \
    "$work/r-$n.png"
done
convert -delay 4 -loop 0 "$work"/c-*.png "$out/coffee-noise.gif"
convert -delay 4 -loop 0 "$work"/p-*.png "$out/pan.gif"
convert -delay 4 -loop 0 "$work"/r-*.png "$out/rocket-zoom.gif"
echo "$out/coffee-noise.gif $out/pan.gif $out/rocket-zoom.gif"
