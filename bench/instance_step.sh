#!/usr/bin/env bash
# The Step event of N instances running a small TQL body in the real runner,
# beside LÖVE updating N Lua tables the same way (bench/instance_step). Both
# time only the step work per frame, averaged over STEPS frames after 30 of
# warm-up; runs alternate. The bodies:
#   step      x += 1; if (x > 600) x = 0;
#   angle     a built-in with a setter: image_angle += 2, wrapped at 360
#   bounce    the instance's own variables: speeds turned at the room's edges
#   distance  a local and a built-in function (point_distance)
#   own       the instance's own variables alone
#   wide      as own, the two variables made after ten others
#   local     var locals made, read and stored back to x
# LÖVE runs its Lua with LuaJIT's compiler on.
#   bench/instance_step.sh [rounds]   (BUILD=build-dir, COUNTS="10000 50000", STEPS=300,
#                                      BODIES="step angle bounce distance own wide local",
#                                      KEEP=dir: the games are written there and kept, for a profiler)
set -euo pipefail

. "$(dirname "$0")/lib.sh"
rounds=${1:-3}
counts=${COUNTS:-"10000 50000"}
bodies=${BODIES:-"step angle bounce distance own wide local"}
steps=${STEPS:-300}
tessary="$build/src/programs/tessary"
pack="$build/tools/gamedata/gamedata-pack"
bench_require instance_step "$tessary" "$pack"
bench_need_love
export SDL_VIDEODRIVER=offscreen
if [ -n "${KEEP:-}" ]; then
  mkdir -p "$KEEP"
  work=$(cd "$KEEP" && pwd)
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# Each body: the TQL of the Create event (may be empty) and of the Step event.
declare -A create step
create[step]='';        step[step]='x += 1; if (x > 600) x = 0;'
create[angle]='';       step[angle]='image_angle += 2; if (image_angle >= 360) image_angle -= 360;'
create[bounce]='hs = 1 + (x mod 3); vs = 1 + (y mod 2);'
step[bounce]='x += hs; y += vs; if (x < 0 || x > 640) hs = -hs; if (y < 0 || y > 480) vs = -vs;'
create[distance]='';    step[distance]='var d; d = point_distance(x, y, 320, 240); if (d < 100) y += 1; else y -= 1;'
create[own]='t = x; v = 1 + (y mod 3);'
step[own]='t += v; if (t > 600) t -= 600;'
create[wide]='a0 = 0; a1 = 1; a2 = 2; a3 = 3; a4 = 4; a5 = 5; a6 = 6; a7 = 7; a8 = 8; a9 = 9; t = x; v = 1 + (y mod 3);'
step[wide]="${step[own]}"
create[local]='';       step[local]='var a, b; a = x + 1; b = a * 2; if (b > 1200) a = 0; x = a;'

# One controller makes the instances; its Begin Step and End Step events
# bracket the normal Step pass, so only that pass is timed.
game() {  # game <n> <body> <file>
  mkdir -p "$3.d"
  python3 - "$1" "$steps" "$3.d/game.json" "${create[$2]}" "${step[$2]}" <<'PY'
import json, sys
n, steps, out, create, body = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
ctrl = {"name": "obj_ctrl", "events": {
  "0": [{"number": 0, "source": "global.frames = 0; global.total = 0; global.t0 = 0;"
                                 "var i; for (i = 0; i < %d; i += 1) instance_create(i mod 640, (i div 640) mod 480, obj_thing);" % n}],
  "3": [{"number": 1, "source": "global.t0 = get_timer();"},
        {"number": 2, "source": "global.frames += 1; if (global.frames > 30) global.total += get_timer() - global.t0;"
                                "if (global.frames == %d) { show_debug_message(\"step_ms=\" + string_format(global.total / %d / 1000, 0, 4)); game_end(); }" % (30 + steps, steps)}]}}
events = {"3": [{"number": 0, "source": body}]}
if create:
    events["0"] = [{"number": 0, "source": create}]
thing = {"name": "obj_thing", "events": events}
room = {"name": "room_bench", "caption": "", "width": 640, "height": 480, "speed": 1000,
        "instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}]}
g = {"general": {"gameName": "instance_step", "width": 640, "height": 480, "lastInstanceId": 100001, "roomOrder": [0]},
     "objects": [ctrl, thing], "rooms": [room]}
json.dump(g, open(out, "w"))
PY
  "$pack" "$3.d" "$3" > /dev/null
}

engine_run() {  # engine_run <file> -> ms a step
  : > "$work/out.txt"
  "$tessary" -game "$1" -noaudio -output "$work/out.txt" > /dev/null 2>&1 || true
  sed -n 's/.*step_ms=\([0-9.]*\).*/\1/p' "$work/out.txt" | tail -1
}
love_run() {  # love_run <n> <body> -> ms a step
  N=$1 BODY=$2 STEPS=$steps love "$root/bench/instance_step" 2>/dev/null | sed -n 's/.*step_ms=\([0-9.]*\).*/\1/p' | tail -1
}

printf '%-9s %-8s %12s %12s %7s\n' body instances love_ms engine_ms ratio
for body in $bodies; do
  [ -n "${step[$body]:-}" ] || { echo "instance_step: no body named $body" >&2; exit 1; }
  for n in $counts; do
    game "$n" "$body" "$work/$body$n.win"
    : > "$work/l"; : > "$work/e"
    for _ in $(seq "$rounds"); do
      love_run "$n" "$body" >> "$work/l"
      engine_run "$work/$body$n.win" >> "$work/e"
    done
    l=$(best < "$work/l"); e=$(best < "$work/e")
    awk -v b="$body" -v n="$n" -v l="${l:-0}" -v e="${e:-0}" \
      'BEGIN { printf "%-9s %-8s %12.4f %12.4f %7.2f\n", b, n, l, e, (l > 0 ? e / l : 0) }'
  done
done
