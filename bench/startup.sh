#!/usr/bin/env bash
# Start-up cost: the CPU time (user + sys of the whole process, all its
# threads) of a one-room game that ends in its first step, beside LÖVE
# opening its window and quitting in love.load (bench/startup). Both run
# under one X server with the same window size and without sound; best of
# the rounds, runs alternated. Then the shared libraries each process
# started (one more run each, untimed, with the loader's file log).
#   bench/startup.sh [rounds]   (BUILD=build-dir)
set -euo pipefail

. "$(dirname "$0")/lib.sh"
rounds=${1:-7}
tessary="$build/src/programs/tessary"
pack="$build/tools/gamedata/gamedata-pack"
bench_require startup "$tessary" "$pack"
bench_need_love
bench_under_x STARTUP_UNDER_X "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One object whose Step event ends the game; one instance of it in the room.
mkdir -p "$work/game.d"
python3 - "$work/game.d/game.json" <<'PY'
import json, sys
ctrl = {"name": "obj_quit", "events": {"3": [{"number": 0, "source": "game_end();"}]}}
room = {"name": "room_first", "caption": "", "width": 640, "height": 480, "speed": 60,
        "instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}]}
g = {"general": {"gameName": "startup", "width": 640, "height": 480, "lastInstanceId": 100001, "roomOrder": [0]},
     "objects": [ctrl], "rooms": [room]}
json.dump(g, open(sys.argv[1], "w"))
PY
"$pack" "$work/game.d" "$work/game.win" > /dev/null

cpu() {  # cpu <command...> -> seconds of user + sys
  /usr/bin/time -f "%U %S" -o "$work/t" "$@" > /dev/null 2>&1 || true
  awk '{ printf "%.3f\n", $1 + $2 }' "$work/t"
}
: > "$work/l"; : > "$work/e"
for _ in $(seq "$rounds"); do
  cpu love "$root/bench/startup" >> "$work/l"
  cpu "$tessary" -game "$work/game.win" -noaudio >> "$work/e"
done
l=$(best < "$work/l"); e=$(best < "$work/e")
printf '%-10s %10s %10s %7s\n' "" love_s engine_s ratio
awk -v l="$l" -v e="$e" 'BEGIN { printf "%-10s %10.3f %10.3f %7.2f\n", "start+quit", l, e, (l > 0 ? e / l : 0) }'
libraries() {  # libraries <command...> -> shared objects the process initialised
  rm -f "$work"/ld.*
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$@" > /dev/null 2>&1 || true
  cat "$work"/ld.* 2>/dev/null | grep -c "calling init:" || true
}
printf '%-10s %10s %10s\n' "libraries" "$(libraries love "$root/bench/startup")" \
  "$(libraries "$tessary" -game "$work/game.win" -noaudio)"
