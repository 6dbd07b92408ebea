#!/usr/bin/env bash
# The engine's particle benchmark (BM_ParticleStream of bench_bench_particles)
# beside LÖVE's ParticleSystem doing the same (bench/particles: 100 particles
# streamed a step, 100 steps of life, 10,000 alive, 32 x 32 disks), alternating
# the two programs under one X server on the same software renderer. Prints
# each side's time per frame (one step of update, the drawing, the present)
# and its update's share, medians of the rounds, and the ratios.
#   bench/particles.sh [rounds]      (BUILD=build-dir)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
rounds=${1:-3}
bench="$build/bench/bench_bench_particles"
twin="$root/bench/particles"

if [ ! -x "$bench" ]; then
  echo "particles: $bench is missing (make build)" >&2
  exit 1
fi
if ! command -v love >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y -qq --no-install-recommends love
fi

# Both programs draw into a real window: start one X server for the whole run.
if [ -z "${DISPLAY:-}" ] || [ -z "${PARTICLES_UNDER_X:-}" ]; then
  export PARTICLES_UNDER_X=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
unset SDL_VIDEODRIVER

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for _ in $(seq "$rounds"); do
  love "$twin" 2>/dev/null | sed -n 's/.*frame_ms=\([0-9.]*\) update_ms=\([0-9.]*\).*/\1 \2/p' | tail -1 >> "$tmp/love"
  # The engine writes its start-up log to stdout: the figures go to a file.
  "$bench" --benchmark_filter='^BM_ParticleStream' --benchmark_min_time=3 --benchmark_out="$tmp/engine.json" \
    --benchmark_out_format=json > /dev/null 2>&1
  python3 -c 'import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
print(b["real_time"], b["update_ms"])' "$tmp/engine.json" >> "$tmp/engine"
done
lf=$(cut -d' ' -f1 < "$tmp/love" | median); lu=$(cut -d' ' -f2 < "$tmp/love" | median)
ef=$(cut -d' ' -f1 < "$tmp/engine" | median); eu=$(cut -d' ' -f2 < "$tmp/engine" | median)
printf '%-8s %12s %12s\n' "" frame_ms update_ms
printf '%-8s %12.3f %12.3f\n' love "$lf" "$lu" engine "$ef" "$eu"
awk -v lf="$lf" -v lu="$lu" -v ef="$ef" -v eu="$eu" \
  'BEGIN { printf "%-8s %11.2fx %11.2fx   (engine / love: below 1 is faster)\n", "ratio", (lf > 0 ? ef / lf : 0), (lu > 0 ? eu / lu : 0) }'
