#!/usr/bin/env bash
# Installs what is missing, builds the emulator in Release and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run
cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DKORBELIN_TESTS=OFF -DKORBELIN_BENCH=OFF
cmake --build "$root/build-release" -j"$(nproc)" --target korbelin
exec "$root/build-release/korbelin" "$@"
