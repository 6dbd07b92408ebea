#!/usr/bin/env bash
# The engine's bunnymark (bench_bench_bunnymark) beside LÖVE's, alternating
# the two programs under one X server on the same software renderer, and the
# ratio of their quads per second.
#   bench/bunnymark.sh [rounds]      (BUILD=build-dir, BUNNYMARK_DIR=the LÖVE game folder,
#                                     COUNTS="1000 10000 50000")
set -euo pipefail

. "$(dirname "$0")/lib.sh"
rounds=${1:-3}
counts=${COUNTS:-"1000 10000 50000"}
bench="$build/bench/bench_bench_bunnymark"

BUNNYMARK_DIR=$(bench_love_folder bunnymark BUNNYMARK_DIR bunnymark)
bench_require bunnymark "$bench"
bench_need_love
bench_under_x BUNNYMARK_UNDER_X "$@"
unset SDL_VIDEODRIVER

engine() {  # engine <filter> -> quads per second
  # The engine writes its start-up log to stdout: the figures go to a file.
  "$bench" --benchmark_filter="$1" --benchmark_min_time=2 --benchmark_out=/tmp/bunnymark.$$.json \
    --benchmark_out_format=json > /dev/null 2>&1
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["benchmarks"][0]["quads_per_s"])' /tmp/bunnymark.$$.json
}

love_run() {  # love_run <n> -> quads per second
  N=$1 love "$BUNNYMARK_DIR" 2>/dev/null | sed -n 's/.*quads\/s=\([0-9.]*\).*/\1/p' | tail -1
}

printf '%-7s %14s %14s %14s %14s %7s %7s\n' quads love engine translucent handwritten ratio transl
for n in $counts; do
  : > /tmp/bunnymark.$$.love; : > /tmp/bunnymark.$$.engine; : > /tmp/bunnymark.$$.transl; : > /tmp/bunnymark.$$.gl
  for _ in $(seq "$rounds"); do
    love_run "$n" >> /tmp/bunnymark.$$.love
    engine "^BM_Bunnymark/$n/" >> /tmp/bunnymark.$$.engine
    engine "^BM_BunnymarkTranslucent/$n/" >> /tmp/bunnymark.$$.transl
    engine "^BM_BunnymarkHandWrittenGL/$n/" >> /tmp/bunnymark.$$.gl
  done
  l=$(median < /tmp/bunnymark.$$.love); e=$(median < /tmp/bunnymark.$$.engine)
  t=$(median < /tmp/bunnymark.$$.transl); g=$(median < /tmp/bunnymark.$$.gl)
  awk -v n="$n" -v l="$l" -v e="$e" -v t="$t" -v g="$g" \
    'BEGIN { printf "%-7d %14.0f %14.0f %14.0f %14.0f %6.2fx %6.2fx\n", n, l, e, t, g, (l > 0 ? e / l : 0), (l > 0 ? t / l : 0) }'
done
rm -f /tmp/bunnymark.$$.*
