#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test through ctest, runs the tests that share the sound between the
# emulation and an audio thread under ThreadSanitizer, then the cross-built tests for
# the device under qemu.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/deps.sh" test

cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=Debug -DKORBELIN_SANITIZE=ON
cmake --build "$root/build-test" -j"$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir "$root/build-test" -j"$jobs" --output-on-failure --no-tests=error

# ThreadSanitizer cannot share a build with AddressSanitizer: a build of the tests
# alone, run on the tests with two threads (their names say "Thread")
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORBELIN_TSAN=ON \
	-DKORBELIN_FRONTEND=OFF -DKORBELIN_BENCH=OFF
cmake --build "$root/build-tsan" -j"$jobs" --target korbelin_tests
TSAN_OPTIONS=halt_on_error=1 \
	ctest --test-dir "$root/build-tsan" -R Thread -j"$jobs" --output-on-failure --no-tests=error

"$root/scripts/cross-mips.sh" -j "$jobs" test

if [ -x "$root/scripts/fuzz.sh" ]; then
	"$root/scripts/fuzz.sh"
fi
