#!/usr/bin/env bash
# Starts the program in a real X window under Xvfb and sends it SIGTERM, then SIGINT: each
# must reach the exit handler's clock restore within a second and end with status 0, through the exit handler that restores the
# processor clock (the host platform's record of register operations ends with it).
set -uo pipefail
program=$1
work=$(mktemp -d)
pid=""
trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/xvfb_program.sh"

start_xvfb
for signal in TERM INT; do
	export KORBELIN_HOST_RECORD=$work/record-$signal
	rm -f "$work/.korbelin.cfg"
	start_program
	# start-up has run once it wrote the fresh configuration file
	wait_for test -f "$work/.korbelin.cfg" || { echo "start-up did not finish"; exit 1; }
	start=${EPOCHREALTIME//[.,]/}
	kill -"$signal" "$pid"
	# a program that ignores the signal is stopped after a minute
	( sleep 60; kill -9 "$pid" ) >/dev/null 2>&1 &
	watchdog=$!
	# the time to the clock's restore is the program's own: the sync of the file systems
	# that follows it waits for whatever other builds and tests left unwritten
	took=""
	while kill -0 "$pid" 2>/dev/null; do
		if grep -q '^unmap 10000000' "$KORBELIN_HOST_RECORD" 2>/dev/null; then
			took=$(( ${EPOCHREALTIME//[.,]/} - start ))  # microseconds
			break
		fi
		sleep 0.01
	done
	wait "$pid"
	status=$?
	[ -n "$took" ] || took=$(( ${EPOCHREALTIME//[.,]/} - start ))  # it ended between two looks
	kill "$watchdog" 2>/dev/null
	[ "$status" -eq 0 ] || { echo "SIG$signal: exit status $status"; exit 1; }
	[ "$took" -lt 1000000 ] || { echo "SIG$signal: took $took microseconds"; exit 1; }
	restore=$(tail -3 "$KORBELIN_HOST_RECORD" | tr '\n' ' ')
	[ "$restore" = "unmap 10000000 unmap 13010000 close " ] ||
		{ echo "SIG$signal: the record ends with '$restore'"; exit 1; }
	echo "SIG$signal: status 0 after $took microseconds, clock restored"
done
