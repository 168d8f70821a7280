#!/usr/bin/env bash
# Whole-process figures of glyphmill-cli, side by side with hyperfine:
#  - a batch of 100 pictures of mixed size and format, --jobs 2 against --jobs 1;
#  - one picture per process, classic and best mode, against chafa --size 40x25
#    (a 320 x 200 PNG, a 1920 x 1080 JPEG, a 3120 x 4208 phone-sized JPEG and
#    a 3840 x 2160 PNG).
# The pictures are made with ImageMagick from the photographs that
# bench/measure-quality.sh downloads. Needs hyperfine, chafa and imagemagick.
#
#   bench/measure-cli.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${CLI:-build/src/cli/glyphmill-cli}")
[ -x "$cli" ] || { echo "build the project first (make build): $cli is missing" >&2; exit 2; }
cache=${GLYPHMILL_PHOTOS:-/var/tmp/glyphmill-photos}
[ -d "$cache/extracted" ] || bench/measure-quality.sh >/dev/null
mapfile -t photos < <(find "$cache/extracted" \( -name '2560x1600.jpg' -o -name 'astronaut.png' \
  -o -name 'coffee.png' -o -name 'rocket.jpg' -o -name 'motorcycle_left.png' \) | sort | head -11)

work=${WORK:-/var/tmp/glyphmill-cli-bench}
batch=$work/batch100
if [ ! -d "$batch" ]; then
  mkdir -p "$batch"
  sizes=(320x200 640x480 1024x768 1280x720 1920x1080 2560x1600 3000x2000 800x600 1600x1200 400x300)
  for i in $(seq 0 99); do
    photo=${photos[$((i % ${#photos[@]}))]}
    size=${sizes[$((i % ${#sizes[@]}))]}
    ext=$([ $((i % 3)) -eq 0 ] && echo png || echo jpg)
    convert "$photo" -resize "$size!" "$batch/$(printf 'p%03d' "$i").$ext"
  done
fi
convert "${photos[0]}" -resize '320x200!' "$work/small.png"
convert "${photos[0]}" -resize '1920x1080!' -quality 90 "$work/hd.jpg"
[ -f "$work/phone.jpg" ] || convert "${photos[0]}" -resize '3120x4208!' -quality 92 "$work/phone.jpg"
[ -f "$work/4k.png" ] || convert "${photos[0]}" -resize '3840x2160!' "$work/4k.png"

echo "== a batch of 100 pictures, one process"
hyperfine --warmup 1 --runs 5 \
  -n "jobs 1" "$cli $batch --out-dir $work/out1 --formats prg -j 1 -q" \
  -n "jobs 2" "$cli $batch --out-dir $work/out2 --formats prg -j 2 -q"
cmp -s <(cd "$work/out1" && cat ./*.prg) <(cd "$work/out2" && cat ./*.prg) && echo "same files"

echo "== one picture per process"
for picture in "$work/small.png" "$work/hd.jpg" "$work/phone.jpg" "$work/4k.png"; do
  hyperfine --warmup 3 --runs 30 -N \
    -n "glyphmill-cli $(basename "$picture")" "$cli $picture --prg $work/one.prg" \
    -n "glyphmill-cli --mode best $(basename "$picture")" "$cli $picture --mode best --prg $work/one.prg" \
    -n "chafa --size 40x25 $(basename "$picture")" "chafa --size 40x25 $picture"
done
