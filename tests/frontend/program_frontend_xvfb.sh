#!/usr/bin/env bash
# The whole program in a real X window under Xvfb with the free OS and BASIC: the splash
# picture shows first, then the emulation; START opens the virtual keyboard; the hot key
# that a mapping file puts on A writes a front-end screenshot, a valid 400x240 PNG with
# the keyboard in it; SELECT ends the program with status 0.
# Usage: program_frontend_xvfb.sh PROGRAM ROMDIR
set -uo pipefail
program=$1 romdir=$2
work=$(mktemp -d)
trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/xvfb_program.sh"

# "r,g,b" of a pixel of a picture
pixel() {
	convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
shot() {
	import -window "$window" "$work/shot.png" 2>/dev/null && echo "$work/shot.png"
}
# within ±tolerance of r,g,b
near() {
	local IFS=, c want
	read -r -a c <<<"$1"
	read -r -a want <<<"$2"
	for i in 0 1 2; do
		local d=$((c[i] - want[i]))
		((d < 0)) && d=$((-d))
		((d <= $3)) || return 1
	done
}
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

# the splash picture's blue, then the emulation's (BASIC's field) where it was
await_pixel 5 5 16,32,96 300 || { echo "no splash picture"; cat "$work/program.log"; exit 1; }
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

xdotool key --window "$window" Control_L
png=$work/scr/screenshot_0.png
for _ in $(seq 300); do [ -s "$png" ] && break; sleep 0.1; done
[ -s "$png" ] || { echo "no screenshot was written"; exit 1; }
check=$(pngcheck "$png") || { echo "not a valid PNG: $check"; exit 1; }
[[ $check == *"400x240"* ]] || { echo "screenshot is not 400x240: $check"; exit 1; }
near "$(pixel "$png" 242 100)" 255,162,0 12 || { echo "the keyboard is not in the screenshot"; exit 1; }

xdotool key --window "$window" Escape
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "SELECT did not end the program"; exit 1; fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
echo "splash, emulation, keyboard, screenshot $check, exit status 0"
