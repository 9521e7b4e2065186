#!/usr/bin/env bash
# Runs the program in a real X window under Xvfb with the free OS and BASIC in its ROM
# search path (the current directory) and the given TV mode, waits for BASIC's READY
# screen, takes a screenshot of the window and prints its path on the last line.
# Usage: program_ready_xvfb.sh PROGRAM ROMDIR NTSC|PAL OUTPUT.png [SECONDS]
set -uo pipefail
program=$1 romdir=$2 tv=$3 out=$4 wait=${5:-4}
work=$(mktemp -d)
trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/xvfb_program.sh"

start_xvfb
ln -s "$romdir/atarixl.rom" "$work/atarixl.rom"
ln -s "$romdir/ataribas.rom" "$work/ataribas.rom"
printf 'Korbelin Emulator, Version 2.0.2\nDISABLE_BASIC=0\nDEFAULT_TV_MODE=%s\n' "$tv" >"$work/.korbelin.cfg"
start_program
# BASIC is at READY after about 2 seconds of emulated time (longer on a busy machine)
sleep "$wait"
kill -0 "$pid" 2>/dev/null || { echo "the program stopped"; exit 1; }
import -window "$window" "$out" || { echo "no screenshot"; exit 1; }
echo "$out"
