#!/usr/bin/env bash
# The idle Ohmling editor beside LÖVE drawing the same kind of frame
# (../shared/anchors/grid: 774 outlined cells and ten panels at 30 frames a
# second), alternating the two programs under one X server on the same
# software renderer. Each side's CPU share (process CPU time over 10 s of
# wall time, in CPUs) and the ratio, medians of the rounds.
#   bench/idle_editor.sh [rounds]    (BUILD=build-dir, GRID_DIR=the LÖVE grid folder,
#                                     OHMLING=the program, SECONDS_MEASURED=10)
set -euo pipefail

. "$(dirname "$0")/lib.sh"
rounds=${1:-3}
span=${SECONDS_MEASURED:-10}
ohmling=${OHMLING:-$build/src/programs/ohmling}

GRID_DIR=$(bench_love_folder idle_editor GRID_DIR grid)
bench_require idle_editor "$ohmling"
bench_need_love
bench_under_x IDLE_EDITOR_UNDER_X "$@"
unset SDL_VIDEODRIVER

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tick=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The game's dialogs are the windows called Ohmling that are not 640 x 480.
dialog() {
  for w in $(xdotool search --onlyvisible --name '^Ohmling$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" != 640 ] || [ "$HEIGHT" != 480 ]; then echo "$w"; return; fi
  done
}

# Starts the editor with a home of its own, answers the about box, the new
# project question and the name prompt with Return, lets it settle, then
# prints its CPU share over the span.
editor_run() {
  local home="$tmp/home" pid quiet=0 n=0 d t0 t1
  rm -rf "$home"
  mkdir -p "$home"
  HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config ALSOFT_DRIVERS=null \
    SDL_VIDEODRIVER=x11 "$ohmling" -noaudio > "$tmp/ohmling.log" 2>&1 &
  pid=$!
  while [ $quiet -lt 6 ] && [ $n -lt 120 ]; do
    sleep 0.5
    n=$((n + 1))
    d=$(dialog)
    if [ -n "$d" ]; then
      quiet=0
      xdotool windowfocus --sync "$d" key Return 2>/dev/null || true
    else
      quiet=$((quiet + 1))
    fi
  done
  sleep 2
  t0=$(cpu $pid)
  sleep "$span"
  t1=$(cpu $pid)
  kill -TERM $pid 2>/dev/null || true
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -KILL $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  awk -v a="$t0" -v b="$t1" -v hz="$tick" -v s="$span" 'BEGIN { printf "%.3f\n", (b - a) / hz / s }'
}

love_run() {
  SECONDS=$span love "$GRID_DIR" 2>/dev/null | sed -n 's/.*cpu_share=\([0-9.]*\).*/\1/p' | tail -1
}

for _ in $(seq "$rounds"); do
  editor_run >> "$tmp/editor"
  love_run >> "$tmp/love"
done
e=$(median < "$tmp/editor")
l=$(median < "$tmp/love")
printf '%-12s %s\n' "editor" "$(tr '\n' ' ' < "$tmp/editor")" "love grid" "$(tr '\n' ' ' < "$tmp/love")"
awk -v e="$e" -v l="$l" \
  'BEGIN { printf "median CPU share: editor %.3f, love grid %.3f, ratio %.2fx (editor / love)\n", e, l, (l > 0 ? e / l : 0) }'
