#!/usr/bin/env bash
# The cost of one frame on the handheld's processor: builds the frame benchmark for
# 32-bit MIPS, runs each workload and part under qemu-mipsel with the instruction
# counting plugin at two frame counts, and prints instructions per frame, split into
# emulation, conversion to the 16-bit picture and sound.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/device-cost.sh [-B DIR] [-j N] [FRAMES FRAMES]

Prints the instructions per frame of the frame benchmark's workloads (READY, game)
from the difference between runs of FRAMES frames (default 300 and 900).

Options:
  -B DIR   MIPS build directory (default: <repo>/build-mips, as scripts/cross-mips.sh)
  -j N     parallel build jobs (default 4)
  -h       this help
EOF
}

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build-mips"
JOBS=4
TOOLS="$ROOT/../shared/tools"

log() { printf '[device-cost] %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

while getopts ':B:j:h' opt; do
  case $opt in
    B) BUILD=$(realpath -m "$OPTARG") ;;
    j) JOBS=$OPTARG ;;
    h) usage; exit 0 ;;
    :) die "option -$OPTARG needs a value" ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
FEW=${1:-300}
MANY=${2:-900}
for n in "$FEW" "$MANY"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || die "frame counts are positive numbers, not '$n'"
done
((MANY > FEW)) || die "the second frame count must be the larger"

log "building bench_frame for MIPS in $BUILD"
BUILD_LOG=$(mktemp)
trap 'rm -f "$BUILD_LOG"' EXIT
"$ROOT/scripts/cross-mips.sh" -B "$BUILD" -j "$JOBS" build bench_frame >"$BUILD_LOG" 2>&1 \
  || { cat "$BUILD_LOG" >&2; die "the MIPS build failed"; }
EXE="$BUILD/bench_frame"
[[ -x $EXE ]] || die "no $EXE after the build"

PLUGIN="$BUILD/insncount.so"
[[ -f $TOOLS/insncount.c ]] || die "no counting plugin source at $TOOLS/insncount.c"
if [[ ! -f $PLUGIN || $TOOLS/insncount.c -nt $PLUGIN ]]; then
  log "building the counting plugin"
  gcc -O2 -shared -fPIC -o "$PLUGIN" "$TOOLS/insncount.c" -Wl,--unresolved-symbols=ignore-all
fi

# guest instructions of one run: frames, workload, part
count() {
  local out
  out=$(qemu-mipsel -plugin "$PLUGIN" -d plugin "$EXE" "$@" 2>&1) || die "bench_frame $* failed: $out"
  sed -n 's/^guest instructions: //p' <<<"$out"
}

# instructions per frame of a workload's part, in millions
per_frame() {
  local few many
  few=$(count "$FEW" "$1" "$2")
  many=$(count "$MANY" "$1" "$2")
  [[ -n $few && -n $many ]] || die "the plugin printed no count for $1 $2"
  awk -v a="$few" -v b="$many" -v n=$((MANY - FEW)) 'BEGIN { printf "%.3f", (b - a) / n / 1e6 }'
}

printf 'million instructions per frame (runs of %d and %d frames)\n' "$FEW" "$MANY"
printf '%-8s %10s %11s %8s %8s\n' workload emulation conversion sound total
for workload in ready game; do
  log "counting $workload"
  bare=$(per_frame $workload bare)
  converted=$(per_frame $workload converted)
  sound=$(per_frame $workload sound)
  both=$(per_frame $workload both)
  awk -v w=$workload -v e="$bare" -v c="$converted" -v s="$sound" -v t="$both" \
    'BEGIN { printf "%-8s %10.3f %11.3f %8.3f %8.3f\n", (w == "ready" ? "READY" : w), e, c - e, s - e, t }'
done
