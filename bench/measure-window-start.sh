#!/usr/bin/env bash
# Time from starting the window until the window manager maps the main
# window (the first MapNotify on the root window after the start, as xev
# sees it), on a fresh Xvfb with openbox,
# alternating between the programs given (default: this build's), 15 rounds;
# the median of each.
#
#   bench/measure-window-start.sh [PROGRAM...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- build/src/app/glyphmill
if [ -z "${DISPLAY:-}" ] || [ "${1:-}" != --inside ]; then
  exec tests/app/with-xvfb "$0" --inside "$@"
fi
shift
rounds=15
declare -A took
for r in $(seq $rounds); do
  for i in $(seq $#); do
    program=${!i}
    events=$(mktemp -u)
    mkfifo "$events"
    stdbuf -oL xev -root -event substructure >"$events" &
    watcher=$!
    exec 4<"$events"
    sleep 0.2  # xev listens
    start=$(date +%s%N)
    "$program" >/dev/null 2>&1 &
    pid=$!
    grep -m1 -q MapNotify <&4
    end=$(date +%s%N)
    kill "$watcher"
    exec 4<&-
    rm -f "$events"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    took[$i,$r]=$(((end - start) / 100000))
  done
done
for i in $(seq $#); do
  median=$(for r in $(seq $rounds); do echo "${took[$i,$r]}"; done | sort -n |
    awk '{v[NR] = $1} END {printf "%.1f", v[int((NR + 1) / 2)] / 10}')
  echo "${!i}: main window shown after $median ms (median of $rounds)"
done
