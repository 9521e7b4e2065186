#!/usr/bin/env bash
# Installs what is missing; runs the cross-built tests for the device under qemu, the
# tests that share the sound between the emulation and an audio thread under
# ThreadSanitizer, the fuzz targets for a bounded time; then builds with AddressSanitizer
# and UndefinedBehaviorSanitizer, runs every test through ctest, and runs each test
# program whole in one process, once in its own order and once shuffled.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/deps.sh" test

"$root/scripts/cross-mips.sh" -j "$jobs" test

# ThreadSanitizer cannot share a build with AddressSanitizer: a build of the tests
# alone, run on the tests with two threads (their names say "Thread")
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORBELIN_TSAN=ON \
	-DKORBELIN_FRONTEND=OFF -DKORBELIN_BENCH=OFF
cmake --build "$root/build-tsan" -j"$jobs" --target korbelin_tests
TSAN_OPTIONS=halt_on_error=1 \
	ctest --test-dir "$root/build-tsan" -R Thread -j"$jobs" --output-on-failure --no-tests=error

"$root/scripts/fuzz.sh"

cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=Debug -DKORBELIN_SANITIZE=ON
cmake --build "$root/build-test" -j"$jobs"
# leaks inside the X11 and SDL libraries are theirs; everything else is reported
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp
ctest --test-dir "$root/build-test" -j"$jobs" --output-on-failure --no-tests=error

# ctest gives every test a process of its own; these runs find the tests that lean on
# what another test left behind. The seed is printed so that a failing order can be run
# again with --gtest_shuffle --gtest_random_seed=<seed>. Like ctest's, each run fails
# when the program ends before its last test.
seed=$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))
cd "$root/build-test"  # where ctest runs them too
whole() { SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy bash "$root/tests/support/run_to_the_end.sh" "$@"; }
for program in korbelin_tests korbelin_fe_tests; do
	echo "$program whole in one process"
	whole "./$program" --gtest_brief=1
	echo "$program whole in one process, shuffled with --gtest_random_seed=$seed"
	whole "./$program" --gtest_brief=1 --gtest_shuffle --gtest_random_seed="$seed"
done
