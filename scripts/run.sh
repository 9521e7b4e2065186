#!/usr/bin/env bash
# Installs what is missing, builds the emulator in Release and starts it in its own
# folder, where the build put its pictures, keyboard skin and help text and where the
# per-game folders are made.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run
cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DKORBELIN_TESTS=OFF -DKORBELIN_BENCH=OFF
cmake --build "$root/build-release" -j"$(nproc)" --target korbelin
cd "$root/build-release"
mkdir -p save set cht kbd joy txt scr roms
exec ./korbelin "$@"
