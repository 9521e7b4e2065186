#!/usr/bin/env bash
# Runs a test program ("$@": the program, after its emulator where there is one) with
# GoogleTest's premature-exit file, which the program makes as its run starts and removes
# once its last test ran: a file left behind means it ended early, whatever its status.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/korbelin-run.XXXXXX") || exit 1
TEST_PREMATURE_EXIT_FILE=$dir/running "$@"
status=$?
if [ -e "$dir/running" ]; then
	echo "$*: ended before its last test ran (status $status)" >&2
	[ "$status" -ne 0 ] || status=1
fi
rm -rf "$dir"
exit "$status"
