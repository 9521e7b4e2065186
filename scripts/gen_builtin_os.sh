#!/bin/sh
# Assemble core/builtin_os.s and regenerate core/builtin_os.cpp from the image.
# Needs ca65 and ld65 (Debian package cc65). Run from anywhere.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
src="$root/core/builtin_os.s"
cfg="$root/core/builtin_os.cfg"
out="$root/core/builtin_os.cpp"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

ca65 -t none -o "$work/builtin_os.o" "$src"
ld65 -C "$cfg" -o "$work/builtin_os.bin" "$work/builtin_os.o"

size=$(wc -c < "$work/builtin_os.bin" | tr -d ' ')
if [ "$size" -ne 8192 ]; then
	echo "gen_builtin_os.sh: image is $size bytes, expected 8192" >&2
	exit 1
fi

{
	echo "// Generated from core/builtin_os.s by scripts/gen_builtin_os.sh; do not edit by hand."
	echo "// The 8 KB stand-in OS for 0xE000-0xFFFF, used when no OS ROM image can be loaded."
	echo "#include \"core/machine.h\""
	echo
	echo "extern const unsigned char machine_builtin_os[8192] = {"
	od -An -v -tx1 -w16 "$work/builtin_os.bin" |
		sed -e 's/^ *//' -e 's/ *$//' -e 's/\([0-9a-f][0-9a-f]\)/0x\1,/g' -e 's/^/\t/'
	echo "};"
} > "$work/builtin_os.cpp"

lines=$(grep -c '^	0x' "$work/builtin_os.cpp")
if [ "$lines" -ne 512 ]; then
	echo "gen_builtin_os.sh: wrote $lines data lines, expected 512" >&2
	exit 1
fi
mv "$work/builtin_os.cpp" "$out"
echo "wrote $out"
