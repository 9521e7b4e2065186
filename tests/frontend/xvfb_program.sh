# Sourced by the window tests: start_xvfb starts a private X server and points DISPLAY at
# it; start_program runs the program there (with HOME=$work) and sets $window to its window
# once it is shown. Callers set $work and $program; the trap they install kills $pid and $xvfb.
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
	# Xvfb picks a free display itself and writes its number to fd 3
	Xvfb -displayfd 3 -screen 0 640x480x16 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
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
