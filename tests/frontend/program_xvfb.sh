#!/usr/bin/env bash
# Starts the program in a real X window under Xvfb: a 400x240 window must open, the
# process must keep running, and the exit key (SELECT, Esc on a desktop) must end it with 0.
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# Xvfb picks a free display itself and writes its number to fd 3
Xvfb -displayfd 3 -screen 0 640x480x16 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
# a real X window, whatever the test environment chose for the other tests
unset SDL_VIDEODRIVER

here=$(cd "$(dirname "$0")/.." && pwd)
export LSAN_OPTIONS="suppressions=$here/sanitizer/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cd "$work"
HOME=$work SDL_AUDIODRIVER=dummy "$program" &
pid=$!

window=""
for _ in $(seq 100); do
	window=$(xdotool search --name '^Korbelin$' 2>/dev/null | head -1)
	[ -n "$window" ] && break
	sleep 0.1
done
[ -n "$window" ] || { echo "no window appeared"; exit 1; }
geometry=$(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$geometry" = "400x240" ] || { echo "window is $geometry, not 400x240"; exit 1; }

sleep 1
kill -0 "$pid" 2>/dev/null || { echo "the program did not keep running"; exit 1; }

xdotool key --window "$window" Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "the exit key did not end the program"; exit 1; fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
[ -f "$work/.korbelin.cfg" ] || { echo "no fresh configuration file was written"; exit 1; }
echo "window 400x240, exit status 0"
