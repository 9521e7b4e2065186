#!/usr/bin/env bash
# Starts the program in a real X window under Xvfb: a 400x240 window must open while the
# process keeps running, and the exit key (SELECT, Esc on a desktop) must end it with 0.
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/xvfb_program.sh"

start_xvfb
start_program
geometry=$(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$geometry" = "400x240" ] || { echo "window is $geometry, not 400x240"; exit 1; }
kill -0 "$pid" 2>/dev/null || { echo "the program did not keep running"; exit 1; }

xdotool key --window "$window" Escape
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for ended || { echo "the exit key did not end the program"; exit 1; }
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
[ -f "$work/.korbelin.cfg" ] || { echo "no fresh configuration file was written"; exit 1; }
echo "window 400x240, exit status 0"
