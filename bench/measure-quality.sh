#!/usr/bin/env bash
# Measures how close each conversion comes to the pictures it converts: luma
# PSNR and SSIM against an area-averaged 320 x 200 downscale (build/bench/
# quality). With no arguments it takes the photographs and paintings used for
# the README's table from Debian's wallpaper and scikit-image packages
# (downloaded with apt-get download into a cache folder, not installed).
#
#   bench/measure-quality.sh [--ways a,b,...] [--grey] [PICTURE...]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${QUALITY:-build/bench/quality}
[ -x "$tool" ] || { echo "build the project first (make build): $tool is missing" >&2; exit 2; }
options=()
while [ $# -gt 0 ] && [[ "$1" == --* ]]; do
  options+=("$1")
  [ "$1" = --ways ] && { options+=("$2"); shift; }
  shift
done
if [ $# -eq 0 ]; then
  cache=${GLYPHMILL_PHOTOS:-/var/tmp/glyphmill-photos}
  mkdir -p "$cache" && cd "$cache"
  if [ ! -d extracted ]; then
    apt-get download python3-skimage plasma-workspace-wallpapers lomiri-wallpapers-20.04 >/dev/null
    for deb in *.deb; do dpkg-deb -x "$deb" extracted; done
  fi
  cd - >/dev/null
  wall="$cache/extracted/usr/share/wallpapers"
  sk="$cache/extracted/usr/lib/python3/dist-packages/skimage/data"
  set -- "$wall"/BytheWater/contents/images/2560x1600.jpg \
         "$wall"/ColorfulCups/contents/images/2560x1600.jpg \
         "$wall"/Kite/contents/images/2560x1600.jpg \
         "$(find "$cache/extracted" -name 'Kleiber_by_Lukas_Baubkus.jpg' | head -1)" \
         "$wall"/OneStandsOut/contents/images/2560x1600.jpg \
         "$wall"/Path/contents/images/2560x1600.jpg \
         "$sk"/astronaut.png "$sk"/coffee.png "$sk"/motorcycle_left.png "$sk"/rocket.jpg \
         "$wall"/Autumn/contents/images/2560x1600.jpg
fi
QT_QPA_PLATFORM=offscreen "$tool" "${options[@]}" "$@" 2>/dev/null
