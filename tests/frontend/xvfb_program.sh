# Sourced by the window tests: start_xvfb starts a private X server and points DISPLAY at
# it; start_program runs the program there (with HOME=$work) and sets $window to its window.
# Callers set $work and $program; the trap they install kills $pid and $xvfb.

start_xvfb() {
	# Xvfb picks a free display itself and writes its number to fd 3
	Xvfb -displayfd 3 -screen 0 640x480x16 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
	xvfb=$!
	for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
	[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
	export DISPLAY=:$(head -1 "$work/display")
	# a real X window, whatever the test environment chose for the other tests
	unset SDL_VIDEODRIVER
	local here
	here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
	export LSAN_OPTIONS="suppressions=$here/sanitizer/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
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
	# SDL turns SIGTERM into a quit event the device never sends: the trap uses SIGKILL
	(cd "$work" && HOME=$work SDL_AUDIODRIVER=dummy exec "$program" >"$work/program.log" 2>&1) &
	pid=$!
	window=""
	for _ in $(seq 300); do
		window=$(xdotool search --name '^Korbelin$' 2>/dev/null | head -1)
		[ -n "$window" ] && break
		sleep 0.1
	done
	[ -n "$window" ] || { echo "no window appeared"; cat "$work/program.log"; exit 1; }
}
