#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test through ctest, then the cross-built tests for the device under qemu.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/deps.sh" test

cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=Debug -DKORBELIN_SANITIZE=ON
cmake --build "$root/build-test" -j"$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir "$root/build-test" -j"$jobs" --output-on-failure --no-tests=error

"$root/scripts/cross-mips.sh" -j "$jobs" test

if [ -x "$root/scripts/fuzz.sh" ]; then
	"$root/scripts/fuzz.sh"
fi
