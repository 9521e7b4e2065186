#!/usr/bin/env bash
# A whole session with the program in a real X window under Xvfb, driven by key events:
# the main menu; "Load Rom 800" and the browser load the disk image given; its program
# runs (field red) and takes the trigger (field green); a save slot is written; the
# built-in menus make the machine a 130XE, which boots the disk again (field red, border
# yellow); the slot loaded back restores the 800XL and the marker (field green, border
# blue); the editor writes a comment typed on the virtual keyboard; "Exit" ends the
# program with status 0. A screenshot of each step goes to KEEPDIR.
# The colours come from the environment as r,g,b: FIELD_RED, FIELD_GREEN, BORDER_BLUE,
# BORDER_YELLOW (the disk program's), UI_FG (the built-in menus' text colour).
# Usage: program_menus_xvfb.sh PROGRAM ROMDIR DISK.atr KEEPDIR
set -uo pipefail
program=$1 romdir=$2 disk=$3 keep=$4
work=$(mktemp -d)
pid=""
trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/xvfb_program.sh"

step=0
# a screenshot of the step that just ended
keep_step() {
	step=$((step + 1))
	import -window "$window" "$keep/$(printf '%02d' "$step")-$1.png" 2>/dev/null
}
fail() {
	echo "$1"
	keep_step failed
	cat "$work/program.log"
	exit 1
}

field_is() { pixel_is 200 150 "$1"; }
border_is() { pixel_is 36 120 "$1"; }
# a row of the built-in menus' list is the selected one: its cells are in the text colour
ui_row_selected() {
	local f m
	f=$(shot) || return 1
	m=$(convert "$f" -crop "200x8+$((40 + 8))+$((24 + 8 * $1))" +repage -fuzz 6% -fill white -opaque "rgb($UI_FG)" \
		-fill black +opaque white -format '%[fx:mean]' info:) || return 1
	awk -v m="$m" 'BEGIN { exit !(m > 0.5) }'
}
keyboard_shown() { pixel_is 252 165 255,162,0; }
keyboard_hidden() { shot >/dev/null && ! pixel_is 252 165 255,162,0; }

start_xvfb
ln -s "$romdir/atarixl.rom" "$work/atarixl.rom"
ln -s "$romdir/ataribas.rom" "$work/ataribas.rom"
printf 'Korbelin Emulator, Version 2.0.2\nDISABLE_BASIC=1\nDEFAULT_TV_MODE=NTSC\n' >"$work/.korbelin.cfg"
mkdir -p "$work/roms" "$work/save" "$work/txt"
cp "$disk" "$work/roms/marker.atr"
start_program

wait_for menu_row_lit 6 || fail "no main menu on \"Load Rom 800\""
keep_step menu
# A: the browser on ./roms/, ".." then the disk
key_until Control_L crop_has 12x10+0+15 0,255,255 || fail "no browser"
key_until Down crop_has 60x10+0+25 0,255,255 || fail "the browser's cursor did not move"
keep_step browser
xdotool key --window "$window" Control_L
wait_for field_is "$FIELD_RED" || fail "the disk's program does not run"
border_is "$BORDER_BLUE" || fail "an 800XL with extended memory?"
keep_step running
# B: the trigger
key_until Alt_L field_is "$FIELD_GREEN" || fail "the program did not see the trigger"
keep_step marker

# a save slot of the game "marker"
key_until Escape menu_row_lit 6 || fail "SELECT did not open the menu"
menu_walk 6 3 || fail "no \"Save Slot\""
key_until Control_L test -s "$work/save/sav_marker_0.sta" || fail "no slot was written"
keep_step saved

# the built-in menus: "Select System", "Atari 130XE (128 KB)"; Escape (L) back
menu_walk 3 8 || fail "no \"Atari menu\""
key_until Control_L ui_row_selected 2 || fail "the built-in menus did not open"
keep_step atari-menu
for row in 3 4 5 6; do
	key_until Down ui_row_selected "$row" || fail "the built-in menus did not move to row $row"
done
key_until space ui_row_selected 9 || fail "no system list on the 800XL"
key_until Down ui_row_selected 10 || fail "no 130XE in the list"
key_until space ui_row_selected 6 || fail "the system list did not close"
xdotool key --window "$window" Tab
wait_for border_is "$BORDER_YELLOW" || fail "the machine did not become a 130XE"
field_is "$FIELD_RED" || fail "the 130XE did not boot the disk again"
keep_step changed

# the slot again: the 800XL and the marker
key_until Escape menu_row_lit 8 || fail "SELECT did not open the menu"
menu_walk 8 2 || fail "no \"Load Slot\""
xdotool key --window "$window" Control_L
wait_for field_is "$FIELD_GREEN" || fail "the slot did not bring the marker back"
border_is "$BORDER_BLUE" || fail "the slot did not bring the 800XL back"
keep_step restored

# a comment: START shows the keyboard, Y and A type m and n, START hides it, SELECT saves
key_until Escape menu_row_lit 2 || fail "SELECT did not open the menu"
menu_walk 2 9 || fail "no \"New comment\""
key_until Control_L menu_row_unlit 9 || fail "no editor"
key_until Return keyboard_shown || fail "no keyboard in the editor"
key_until Shift_L crop_has 5x10+3+0 0,255,255 || fail "no m typed"
key_until Control_L crop_has 5x10+9+0 0,255,255 || fail "no n typed"
key_until Return keyboard_hidden || fail "the keyboard did not hide"
keep_step comment
key_until Escape menu_row_lit 9 || fail "the editor did not go back to the menu"
[ "$(od -An -c "$work/txt/marker.txt" | tr -s ' ')" = " m n \r \n" ] ||
	fail "the comment file holds: $(od -An -c "$work/txt/marker.txt")"

quit_through_menu 9
echo "session done"
