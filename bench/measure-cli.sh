#!/usr/bin/env bash
# Whole-process figures of glyphmill-cli, side by side with hyperfine:
#  - a batch of 100 pictures of mixed size and format, --jobs 2 against --jobs 1,
#    and, alternating with them, one busy loop against two side by side: what
#    the machine gives a second worker at that moment;
#  - a batch of 10,000 tiny PNGs into five formats, on disk and on tmpfs;
#  - the peak memory of best mode on the phone-sized JPEG;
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

echo "== the start: --version against chafa --version"
hyperfine -N --warmup 3 --runs 30 "$cli --version" "chafa --version" 2>/dev/null | grep -E "^Bench|Time|faster"

echo "== libraries loaded (LD_DEBUG=files: linked and opened later)"
for picture in "$work/small.png" "$work/hd.jpg"; do
  for mode in classic best; do
    count=$(LD_DEBUG=files "$cli" "$picture" --mode $mode --prg "$work/one.prg" 2>&1 >/dev/null |
      grep -cE 'file=.*\[0\];  (needed|dynamically loaded) by')
    echo "$(basename "$picture") $mode: $count"
  done
done

echo "== a batch of 100 pictures, one process"
hyperfine --warmup 1 --runs 5 \
  -n "jobs 1" "$cli $batch --out-dir $work/out1 --formats prg -j 1 -q" \
  -n "jobs 2" "$cli $batch --out-dir $work/out2 --formats prg -j 2 -q"
cmp -s <(cd "$work/out1" && cat ./*.prg) <(cd "$work/out2" && cat ./*.prg) && echo "same files"

echo "== the second worker's gain, --jobs 2 and two busy loops, alternating"
# A loop of about the batch's length; its gain is what two workers can get.
loop() { local i=0; while [ $i -lt 300000 ]; do i=$((i + 1)); done; }
seconds() { local s e; s=$(date +%s%N); "$@"; e=$(date +%s%N); echo $(((e - s) / 1000000)); }
rounds=$(for round in 1 2 3 4 5 6 7; do
  one=$(seconds "$cli" "$batch" --out-dir "$work/out1" --formats prg -j 1 -q)
  two=$(seconds "$cli" "$batch" --out-dir "$work/out2" --formats prg -j 2 -q)
  alone=$(seconds loop)
  pair=$(seconds bash -c "$(declare -f loop); loop & loop; wait")
  echo "$one $two $alone $pair"
done)
echo "$rounds" | awk '{ printf "-j1 %d ms, -j2 %d ms (gain %.2f); a loop %d ms, two side by side %d ms (gain %.2f)\n",
                           $1, $2, $1 / $2, $3, $4, 2 * $3 / $4 }'
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }'; }
echo "median gain: batch $(echo "$rounds" | awk '{ print $1 / $2 }' | median)," \
  "busy loops $(echo "$rounds" | awk '{ print 2 * $3 / $4 }' | median)"

echo "== 10,000 tiny PNGs into five formats, --jobs 2, on disk and on tmpfs"
tiny=$work/tiny
if [ ! -d "$tiny" ]; then
  mkdir -p "$tiny"
  convert "${photos[0]}" -resize '16x10!' "$work/tiny.png"
  for i in $(seq -w 0 9999); do cp "$work/tiny.png" "$tiny/p$i.png"; done
fi
shm=$(mktemp -d /dev/shm/glyphmill-tiny.XXXXXX)
cp -r "$tiny" "$shm/in"
for where in "$work" "$shm"; do
  rm -rf "$where/tiny-out"
  sync
  echo "$where: $(seconds "$cli" "$([ "$where" = "$work" ] && echo "$tiny" || echo "$shm/in")" \
    --out-dir "$where/tiny-out" --formats prg,png,bmp,seq,petmate -j 2 -q) ms"
done
rm -rf "$shm" "$work/tiny-out"

echo "== peak memory of best mode on the phone-sized JPEG"
/usr/bin/time -f "%M kB" "$cli" "$work/phone.jpg" --mode best --prg "$work/one.prg"

echo "== one picture per process: classic, best and chafa in turn, 21 rounds"
# Paired: the three run one after the other in every round, so a moment of
# a slower machine touches all three; medians of the times and of each
# round's ratio to classic. Timed with the shell's own clock: a `date`
# process at each end would add a millisecond to every run and draw the
# ratios towards 1.
paired() {
  local picture=$1 rounds=21 r i s e
  local -a names=(classic best chafa) cmds=(
    "$cli $picture --prg $work/one.prg"
    "$cli $picture --mode best --prg $work/one.prg"
    "chafa --size 40x25 $picture")
  local -A took
  for r in $(seq $rounds); do
    for i in 0 1 2; do
      s=${EPOCHREALTIME/[.,]/}
      ${cmds[$i]} >/dev/null
      e=${EPOCHREALTIME/[.,]/}
      took[$i,$r]=$(((e - s) / 10))
    done
  done
  for i in 0 1 2; do
    local median ratio
    median=$(for r in $(seq $rounds); do echo "${took[$i,$r]}"; done | sort -n |
      awk '{v[NR] = $1} END {printf "%.1f", v[int((NR + 1) / 2)] / 100}')
    ratio=$(for r in $(seq $rounds); do echo "${took[$i,$r]} ${took[0,$r]}"; done |
      awk '{print $1 / $2}' | sort -n | awk '{v[NR] = $1} END {printf "%.2f", v[int((NR + 1) / 2)]}')
    echo "$(basename "$picture") ${names[$i]}: $median ms, $ratio of classic"
  done
}
for picture in "$work/small.png" "$work/hd.jpg" "$work/phone.jpg" "$work/4k.png"; do
  paired "$picture"
done
