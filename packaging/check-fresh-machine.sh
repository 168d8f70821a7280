#!/usr/bin/env bash
# What a newcomer and a packager meet on a brand-new Debian 12 machine, run
# by hand as root inside one (../shared/tools/fresh-debian-ci
# 'bash packaging/check-fresh-machine.sh'):
#  1. the README's way without sudo: the install step as root, then
#     `make run` as an ordinary user, timed until the window is shown;
#  2. `make deb`, the package installed without its Recommends: a JPEG
#     converts with a handful of libraries, a GIF with QtGui's readers the
#     package carries, a video and a HEIC photo name the package they need.
set -uo pipefail
cd "$(dirname "$0")/.."
rom=../shared/roms/characters.901225-01.bin
seconds() { echo $(( $(date +%s) - $1 )); }

echo "== 1. the README's commands: 'make deps' as root, 'make run' as a user"
start=$(date +%s)
make deps >/tmp/deps.log 2>&1 || { tail -20 /tmp/deps.log; exit 1; }
echo "make deps (root): $(seconds "$start") s"
useradd -m newcomer
chown -R newcomer: .
cp "$rom" data/characters.901225-01.bin && chown newcomer: data/characters.901225-01.bin
start=$(date +%s)
su newcomer -c 'Xvfb :57 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  sleep 1; cd '"$PWD"' && DISPLAY=:57 make run >/tmp/run.log 2>&1 &
  for i in $(seq 1800); do
    DISPLAY=:57 xdotool search --name "^Glyphmill converter$" >/dev/null 2>&1 && exit 0
    sleep 1
  done; exit 1'
status=$?
echo "make run (user) until the window is shown: $(seconds "$start") s (status $status)"
tail -3 /tmp/run.log
pkill -u newcomer glyphmill || true
pkill -u newcomer Xvfb || true
[ $status -eq 0 ] || exit 1

echo "== 2. the package, installed without its Recommends"
make deb >/tmp/deb.log 2>&1 || { tail -30 /tmp/deb.log; exit 1; }
grep -E "^(W|E):" /tmp/deb.log || echo "lintian: no errors, no warnings"
# The build's own libraries must go, or the package would find them.
apt-get remove -y -q libavformat59 libheif1 >/tmp/remove.log 2>&1
apt-get install -y -q --no-install-recommends ./build/glyphmill_*.deb >/tmp/install.log 2>&1 ||
  { tail -20 /tmp/install.log; exit 1; }
dpkg -s glyphmill | grep -E "^(Depends|Recommends):"
mkdir -p ~/.local/share/glyphmill && cp "$rom" ~/.local/share/glyphmill/
glyphmill-cli tests/data/quadrants.jpg --prg /tmp/q.prg && ls -l /tmp/q.prg
echo "libraries a JPEG loads: $(LD_DEBUG=files glyphmill-cli tests/data/quadrants.jpg --prg /tmp/q.prg 2>&1 |
  grep -cE 'file=.*\[0\];  (needed|dynamically loaded) by')"
glyphmill-cli tests/data/quadrants.gif --prg /tmp/g.prg; echo "GIF: exit $?"
video=$(ls tests/fuzz/video-seeds/*.mp4 | head -1)
glyphmill-cli "$video" --gif /tmp/v.gif; echo "video: exit $?"
glyphmill-cli tests/data/quadrants.heic --prg /tmp/h.prg; echo "HEIC photo: exit $?"
