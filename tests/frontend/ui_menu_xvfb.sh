#!/usr/bin/env bash
# Runs the program in a real X window under Xvfb with the free OS and BASIC and a button
# mapping that puts the built-in menus on X (Space on a desktop); leaves the main menu it
# opens in, waits for BASIC's READY screen, presses the key, waits for the menus' box to appear, takes a screenshot of the
# window; then START (Return) shows the virtual keyboard over the waiting menu and hides it
# again. Down to "Save State" and X: its file-name prompt; START shows the keyboard over it,
# taps on the keyboard's A (left Ctrl) type "n" until the name reaches the keyboard's side
# of the screen, and a second screenshot shows the prompt as the keyboard leaves it. START
# hides the keyboard, L (Tab) leaves the prompt and closes the menus. Prints the
# screenshots' paths on the last line.
# Usage: ui_menu_xvfb.sh PROGRAM ROMDIR OUTPUT.png PROMPT.png
set -uo pipefail
program=$1 romdir=$2 out=$3 prompt=$4
work=$(mktemp -d)
trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/xvfb_program.sh"

# the number of colours in a crop of the window ("WxH+X+Y")
colours() {
	import -window "$window" "$work/shot.png" 2>/dev/null || { echo 0; return; }
	convert "$work/shot.png" -crop "$1" -format '%k' info: 2>/dev/null || echo 0
}

# wait up to 60 s for a crop to hold text
await_text() {
	for _ in $(seq 600); do
		kill -0 "$pid" 2>/dev/null || { echo "the program stopped"; cat "$work/program.log"; exit 1; }
		[ "$(colours "$1")" -ge 2 ] && return 0
		sleep 0.1
	done
	echo "$2"
	exit 1
}

start_xvfb
ln -s "$romdir/atarixl.rom" "$work/atarixl.rom"
ln -s "$romdir/ataribas.rom" "$work/ataribas.rom"
printf 'Korbelin Emulator, Version 2.0.2\nDISABLE_BASIC=0\n' >"$work/.korbelin.cfg"
mkdir -p "$work/kbd"
printf 'X=114\n' >"$work/kbd/default.kbd"   # action 114 opens the built-in menus
start_program
leave_first_menu
await_text 40x8+56+32 "no READY screen"
xdotool key --window "$window" space
# the box under the menu's title runs across the whole text area
await_text 100x8+200+32 "the built-in menus did not open"
import -window "$window" "$out" || { echo "no screenshot"; exit 1; }

# the keyboard's orange frame, while the menu waits for a key
keyboard_shown() { pixel_is 242 100 255,162,0; }
keyboard_hidden() { shot >/dev/null && ! pixel_is 242 100 255,162,0; }
menus_closed() {
	kill -0 "$pid" 2>/dev/null || return 1
	[ "$(colours 100x8+200+32)" -lt 2 ]
}
key_until Return keyboard_shown || { echo "START did not show the keyboard over the menu"; exit 1; }
key_until Return keyboard_hidden || { echo "START did not hide the keyboard"; exit 1; }

# the window shows something else than the picture $1
differs() {
	shot >/dev/null || return 1
	! cmp -s <(convert "$1" rgb:-) <(convert "$work/shot.png" rgb:-)
}
# press a key and wait until the window changes
key_changes() {
	import -window "$window" "$work/before.png" 2>/dev/null || return 1
	xdotool key --window "$window" "$1"
	wait_for differs "$work/before.png" || return 1
	sleep 0.2
}
for _ in $(seq 10); do
	key_changes Down || { echo "Down did not move in the menu"; exit 1; }
done
key_changes space || { echo "X did not open the Save State prompt"; exit 1; }
key_until Return keyboard_shown || { echo "START did not show the keyboard over the prompt"; exit 1; }
# the prompt starts with the working directory and a "/"; its cursor goes past column 25
# (pixel 240 of the window, the keyboard's left edge)
for _ in $(seq $((24 - ${#work} > 2 ? 24 - ${#work} : 2))); do
	key_changes Control_L || { echo "a tap on the keyboard typed nothing"; exit 1; }
done
import -window "$window" "$prompt" || { echo "no screenshot of the prompt"; exit 1; }
key_until Return keyboard_hidden || { echo "START did not hide the keyboard over the prompt"; exit 1; }
key_changes Tab || { echo "L did not leave the prompt"; exit 1; }
key_until Tab menus_closed || { echo "L did not close the menus"; exit 1; }
echo "$out $prompt"
