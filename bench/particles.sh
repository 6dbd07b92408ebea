#!/usr/bin/env bash
# The engine's particle benchmark (BM_ParticleStream of bench_bench_particles)
# beside LÖVE's ParticleSystem doing the same (bench/particles: 100 particles
# streamed a step, 100 steps of life, 10,000 alive, 32 x 32 disks), alternating
# the two programs under one X server on the same software renderer. Prints
# each side's time per frame (one step of update, the drawing, the present)
# and its update's share, medians of the rounds, and the ratios.
#   bench/particles.sh [rounds]      (BUILD=build-dir)
set -euo pipefail

. "$(dirname "$0")/lib.sh"
rounds=${1:-3}
bench="$build/bench/bench_bench_particles"
twin="$root/bench/particles"

bench_require particles "$bench"
bench_need_love
bench_under_x PARTICLES_UNDER_X "$@"
unset SDL_VIDEODRIVER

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
