# Sourced by the window tests: start_xvfb starts a private X server and points DISPLAY at
# it; start_program runs the program there (with HOME=$work) and sets $window to its window
# once it is shown; the rest reads the window's pixels and works the front end's menus.
# Callers set $work and $program; the trap they install kills $pid and $xvfb.
# Every wait is on an event with a deadline, so a loaded machine only makes the tests slower.

# wait_for COMMAND...: until the command succeeds, for at most a minute
wait_for() {
	local deadline=$((SECONDS + 60))
	until "$@"; do
		[ "$SECONDS" -lt "$deadline" ] || return 1
		sleep 0.1
	done
}

start_xvfb() {
	# Xvfb picks a free display itself and writes its number to fd 3. Without -noreset it
	# starts afresh each time its last client leaves, and a client that comes meanwhile is
	# refused: SDL opens the display twice in a row, and the test's own tools come and go.
	Xvfb -displayfd 3 -screen 0 640x480x16 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
	xvfb=$!
	wait_for test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
	export DISPLAY=:$(head -1 "$work/display")
	# a real X window, whatever the test environment chose for the other tests
	unset SDL_VIDEODRIVER
	local here
	here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
	export LSAN_OPTIONS="suppressions=$here/sanitizer/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# the program's window, once it exists; fails at once when the program has ended
window_found() {
	kill -0 "$pid" 2>/dev/null || { echo "the program ended"; cat "$work/program.log"; exit 1; }
	window=$(xdotool search --name '^Korbelin$' 2>/dev/null | head -1)
	[ -n "$window" ]
}

window_shown() {
	xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# The program's pictures, keyboard skin and help text lie beside it; it reads them from
# the current directory.
link_program_data() {
	local dir f
	dir=$(cd "$(dirname "$program")" && pwd)
	for f in graphics menu.png help.png splash.png thumb.png help.txt; do
		ln -s "$dir/$f" "$work/$f"
	done
}

start_program() {
	[ -e "$work/graphics" ] || link_program_data
	# the trap uses SIGKILL: a test that failed half-way leaves nothing running
	(cd "$work" && HOME=$work SDL_AUDIODRIVER=dummy exec "$program" >"$work/program.log" 2>&1) &
	pid=$!
	window=""
	wait_for window_found || { echo "no window appeared"; cat "$work/program.log"; exit 1; }
	wait_for window_shown || { echo "the window was never shown"; exit 1; }
}

# A screenshot of the window; its path
shot() {
	import -window "$window" "$work/shot.png" 2>/dev/null && echo "$work/shot.png"
}

# "r,g,b" of a pixel of a picture
pixel() {
	convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# r,g,b within a tolerance of r,g,b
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

# the window's pixel x,y shows r,g,b (as a 16-bit screen rounds it)
pixel_is() {
	local f
	f=$(shot) && near "$(pixel "$f" "$1" "$2")" "$3" 12
}

# some pixel of the window's crop WxH+X+Y shows the (bright) colour r,g,b
crop_has() {
	local f m
	f=$(shot) || return 1
	m=$(convert "$f" -crop "$1" +repage -fuzz 6% -fill black +opaque "rgb($2)" -format '%[fx:maxima]' info:) || return 1
	awk -v m="$m" 'BEGIN { exit !(m > 0.2) }'
}

# The front end's main menu: the label rows' places, and the selected row in cyan.
MENU_Y=(15 25 45 55 65 85 105 115 125 145 155 165 175 185 205 215 225)
menu_row_lit() {
	crop_has "60x10+50+${MENU_Y[$1]}" 0,255,255
}
menu_row_unlit() {
	kill -0 "$pid" 2>/dev/null || return 1
	shot >/dev/null && ! crop_has "60x10+50+${MENU_Y[$1]}" 0,255,255
}

# Press a key and wait until the check holds. Then keep the menus' repeat gap: the same
# key again within 150 ms of its acceptance would not count.
key_until() {
	local key=$1
	shift
	xdotool key --window "$window" "$key"
	wait_for "$@" || return 1
	sleep 0.2
}

# From one row of the main menu to another, a row at a time.
menu_walk() {
	local row=$1 to=$2 key
	while [ "$row" -ne "$to" ]; do
		if [ "$to" -lt "$row" ]; then key=Up; row=$((row - 1)); else key=Down; row=$((row + 1)); fi
		key_until "$key" menu_row_lit "$row" || { echo "the menu did not move to row $row"; return 1; }
	done
}

# The program opens in its main menu on "Load Rom 800"; SELECT (Esc) closes it.
leave_first_menu() {
	wait_for menu_row_lit 6 || { echo "no main menu"; cat "$work/program.log"; exit 1; }
	key_until Escape menu_row_unlit 6 || { echo "the main menu did not close"; exit 1; }
}

# From the main menu's row, "Exit" confirmed with B (left Alt); the exit status must be 0.
quit_through_menu() {
	menu_walk "$1" 16 || exit 1
	key_until Control_L crop_has 120x10+180+100 255,0,0 || { echo "no exit question"; exit 1; }
	xdotool key --window "$window" Alt_L
	ended() { ! kill -0 "$pid" 2>/dev/null; }
	wait_for ended || { echo "B did not end the program"; exit 1; }
	wait "$pid"
	local status=$?
	[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
}
