#!/usr/bin/env bash
# The Step event of N instances running a small TQL body
# (x += 1; if (x > 600) x = 0;) in the real runner, beside LÖVE updating N
# Lua tables the same way (bench/instance_step). Both time only the step work
# per frame, averaged over STEPS frames after 30 of warm-up; runs alternate.
#   bench/instance_step.sh [rounds]   (BUILD=build-dir, COUNTS="10000 50000", STEPS=300)
set -euo pipefail

. "$(dirname "$0")/lib.sh"
rounds=${1:-3}
counts=${COUNTS:-"10000 50000"}
steps=${STEPS:-300}
tessary="$build/src/programs/tessary"
pack="$build/tools/gamedata/gamedata-pack"
bench_require instance_step "$tessary" "$pack"
bench_need_love
export SDL_VIDEODRIVER=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One controller makes the instances; its Begin Step and End Step events
# bracket the normal Step pass, so only that pass is timed.
game() {  # game <n> <file>
  mkdir -p "$2.d"
  python3 - "$1" "$steps" "$2.d/game.json" <<'PY'
import json, sys
n, steps, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
ctrl = {"name": "obj_ctrl", "events": {
  "0": [{"number": 0, "source": "global.frames = 0; global.total = 0; global.t0 = 0;"
                                 "var i; for (i = 0; i < %d; i += 1) instance_create(i mod 640, 0, obj_thing);" % n}],
  "3": [{"number": 1, "source": "global.t0 = get_timer();"},
        {"number": 2, "source": "global.frames += 1; if (global.frames > 30) global.total += get_timer() - global.t0;"
                                "if (global.frames == %d) { show_debug_message(\"step_ms=\" + string_format(global.total / %d / 1000, 0, 4)); game_end(); }" % (30 + steps, steps)}]}}
thing = {"name": "obj_thing", "events": {"3": [{"number": 0, "source": "x += 1; if (x > 600) x = 0;"}]}}
room = {"name": "room_bench", "caption": "", "width": 640, "height": 480, "speed": 1000,
        "instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}]}
g = {"general": {"gameName": "instance_step", "width": 640, "height": 480, "lastInstanceId": 100001, "roomOrder": [0]},
     "objects": [ctrl, thing], "rooms": [room]}
json.dump(g, open(out, "w"))
PY
  "$pack" "$2.d" "$2" > /dev/null
}

engine_run() {  # engine_run <n> -> ms a step
  : > "$work/out.txt"
  "$tessary" -game "$work/game$1.win" -noaudio -output "$work/out.txt" > /dev/null 2>&1 || true
  sed -n 's/.*step_ms=\([0-9.]*\).*/\1/p' "$work/out.txt" | tail -1
}
love_run() {  # love_run <n> -> ms a step
  N=$1 STEPS=$steps love "$root/bench/instance_step" 2>/dev/null | sed -n 's/.*step_ms=\([0-9.]*\).*/\1/p' | tail -1
}

printf '%-8s %12s %12s %7s\n' instances love_ms engine_ms ratio
for n in $counts; do
  game "$n" "$work/game$n.win"
  : > "$work/l"; : > "$work/e"
  for _ in $(seq "$rounds"); do
    love_run "$n" >> "$work/l"
    engine_run "$n" >> "$work/e"
  done
  l=$(best < "$work/l"); e=$(best < "$work/e")
  awk -v n="$n" -v l="${l:-0}" -v e="${e:-0}" 'BEGIN { printf "%-8s %12.4f %12.4f %7.2f\n", n, l, e, (l > 0 ? e / l : 0) }'
done
