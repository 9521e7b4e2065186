#!/usr/bin/env bash
# Runs the program in a real X window under Xvfb with the free OS and BASIC in its ROM
# search path (the current directory) and the given TV mode, takes screenshots of the
# window until BASIC's READY shows (at most a minute) and prints the last one's path on
# the last line.
# Usage: program_ready_xvfb.sh PROGRAM ROMDIR NTSC|PAL OUTPUT.png
set -uo pipefail
program=$1 romdir=$2 tv=$3 out=$4
work=$(mktemp -d)
trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/xvfb_program.sh"

start_xvfb
ln -s "$romdir/atarixl.rom" "$work/atarixl.rom"
ln -s "$romdir/ataribas.rom" "$work/ataribas.rom"
printf 'Korbelin Emulator, Version 2.0.2\nDISABLE_BASIC=0\nDEFAULT_TV_MODE=%s\n' "$tv" >"$work/.korbelin.cfg"
start_program
# "READY" is on the second text row: more than one colour shows there once it is printed
ready_shown() {
	kill -0 "$pid" 2>/dev/null || { echo "the program stopped"; exit 1; }
	import -window "$window" "$out" 2>/dev/null || return 1
	[ "$(convert "$out" -crop 60x8+56+40 -format '%k' info:)" -ge 2 ]
}
wait_for ready_shown || { echo "no READY screen within a minute"; [ -f "$out" ] && echo "$out"; exit 1; }
echo "$out"
