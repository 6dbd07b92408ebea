# What the bench scripts share; sourced after `set -euo pipefail`.
# Sets root (the checkout) and build (BUILD, else root/build).

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}

bench_require() {  # bench_require <name> <program>...: each must be built
  local name=$1 p
  shift
  for p in "$@"; do
    [ -x "$p" ] || { echo "$name: $p is missing (make build)" >&2; exit 1; }
  done
}

# The LÖVE folder: <var> if set, else ../shared/anchors/<name> beside the
# checkout; the script stops when there is none.
bench_love_folder() {  # bench_love_folder <script> <var> <name>
  local d=${!2:-}
  if [ -z "$d" ]; then
    for d in "$root/../shared/anchors/$3" "$root/../../shared/anchors/$3" ""; do
      if [ -f "$d/main.lua" ]; then break; fi
    done
  fi
  if [ -z "$d" ] || [ ! -f "$d/main.lua" ]; then
    echo "$1: no LÖVE $3 folder (set $2)" >&2
    exit 1
  fi
  (cd "$d" && pwd)
}

# LÖVE runs the twin of each benchmark; it comes from Debian.
bench_need_love() {
  if ! command -v love >/dev/null; then
    local SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get install -y -qq --no-install-recommends love
  fi
}

# Both programs draw into a real window: the script runs again under one X
# server for the whole run; <flag> marks that second run.
bench_under_x() {  # bench_under_x <flag> "$@"
  local flag=$1
  shift
  if [ -z "${DISPLAY:-}" ] || [ -z "${!flag:-}" ]; then
    export "$flag=1"
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
  fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
best() { sort -g | head -1; }
