#!/usr/bin/env bash
# Runs the program in a real X window under Xvfb with the free OS and BASIC in its ROM
# search path (the current directory) and the given TV mode, waits for BASIC's READY
# screen, takes a screenshot of the window and prints it as a PNG path on the last line.
# Usage: program_ready_xvfb.sh PROGRAM ROMDIR NTSC|PAL OUTPUT.png [SECONDS]
set -uo pipefail
program=$1 romdir=$2 tv=$3 out=$4 wait=${5:-4}
work=$(mktemp -d)
trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 640x480x16 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
# a real X window, whatever the test environment chose for the other tests
unset SDL_VIDEODRIVER

here=$(cd "$(dirname "$0")/.." && pwd)
export LSAN_OPTIONS="suppressions=$here/sanitizer/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ln -s "$romdir/atarixl.rom" "$work/atarixl.rom"
ln -s "$romdir/ataribas.rom" "$work/ataribas.rom"
printf 'Korbelin Emulator, Version 2.0.2\nDISABLE_BASIC=0\nDEFAULT_TV_MODE=%s\n' "$tv" >"$work/.korbelin.cfg"
cd "$work"
# SDL turns SIGTERM into a quit event the device never sends, so the trap uses SIGKILL
HOME=$work SDL_AUDIODRIVER=dummy "$program" >"$work/program.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 100); do
	window=$(xdotool search --name '^Korbelin$' 2>/dev/null | head -1)
	[ -n "$window" ] && break
	sleep 0.1
done
[ -n "$window" ] || { echo "no window appeared"; exit 1; }
# BASIC is at READY after about 2 seconds of emulated time (longer on a busy machine)
sleep "$wait"
kill -0 "$pid" 2>/dev/null || { echo "the program stopped"; exit 1; }
import -window "$window" "$out" || { echo "no screenshot"; exit 1; }
echo "$out"
