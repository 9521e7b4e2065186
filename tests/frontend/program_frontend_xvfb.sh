#!/usr/bin/env bash
# The whole program in a real X window under Xvfb with the free OS and BASIC: the splash
# picture shows first, then the main menu; SELECT closes it for the emulation; START opens
# the virtual keyboard; the hot key that a mapping file puts on A writes a front-end
# screenshot, a valid 400x240 PNG with the keyboard in it; SELECT opens the menu again,
# whose "Exit" ends the program with status 0.
# Usage: program_frontend_xvfb.sh PROGRAM ROMDIR
set -uo pipefail
program=$1 romdir=$2
work=$(mktemp -d)
trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/xvfb_program.sh"

# wait until the window's pixel x,y is near r,g,b (deadline in tenths of a second)
await_pixel() {
	local x=$1 y=$2 rgb=$3 tenths=$4 f
	for _ in $(seq "$tenths"); do
		f=$(shot) && near "$(pixel "$f" "$x" "$y")" "$rgb" 12 && return 0
		kill -0 "$pid" 2>/dev/null || return 1
		sleep 0.1
	done
	return 1
}

start_xvfb
ln -s "$romdir/atarixl.rom" "$work/atarixl.rom"
ln -s "$romdir/ataribas.rom" "$work/ataribas.rom"
printf 'Korbelin Emulator, Version 2.0.2\nDISABLE_BASIC=0\nDEFAULT_TV_MODE=NTSC\n' >"$work/.korbelin.cfg"
# the game "default" maps A to the screenshot hot key; screenshots go to scr/
mkdir -p "$work/kbd" "$work/scr"
printf 'A=136\n' >"$work/kbd/default.kbd"
start_program

# the splash picture's blue, the main menu, then the emulation's (BASIC's field)
await_pixel 5 5 16,32,96 300 || { echo "no splash picture"; cat "$work/program.log"; exit 1; }
leave_first_menu
for _ in $(seq 600); do
	f=$(shot) && c=$(pixel "$f" 200 150)
	IFS=, read -r r g b <<<"${c:-0,0,0}"
	((b > 120 && r < 100 && !(r == 16 && g == 32))) && break
	kill -0 "$pid" 2>/dev/null || { echo "the program stopped"; cat "$work/program.log"; exit 1; }
	sleep 0.1
done
((b > 120 && r < 100)) || { echo "no emulated picture, pixel $c"; exit 1; }

# START: the keyboard's orange frame at its place (the keyboard's corner at 240,25)
xdotool key --window "$window" Return
await_pixel 242 100 255,162,0 300 || { echo "START did not open the virtual keyboard"; exit 1; }

# A is held down until the picture is written, as a finger would: with the keyboard
# shown it reads the buttons too, and a press and release sent back to back can both be
# taken from the queue before the button mapping looks
xdotool keydown --window "$window" Control_L
png=$work/scr/screenshot_0.png
for _ in $(seq 300); do [ -s "$png" ] && break; sleep 0.1; done
xdotool keyup --window "$window" Control_L
[ -s "$png" ] || { echo "no screenshot was written"; exit 1; }
check=$(pngcheck "$png") || { echo "not a valid PNG: $check"; exit 1; }
[[ $check == *"400x240"* ]] || { echo "screenshot is not 400x240: $check"; exit 1; }
near "$(pixel "$png" 242 100)" 255,162,0 12 || { echo "the keyboard is not in the screenshot"; exit 1; }

# SELECT hides the keyboard and opens the menu, on the row it was left on
key_until Escape menu_row_lit 6 || { echo "SELECT did not open the menu"; exit 1; }
quit_through_menu 6
echo "splash, menu, emulation, keyboard, screenshot $check, exit status 0"
