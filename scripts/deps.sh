#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Usage: scripts/deps.sh run|test
set -euo pipefail

run_packages=(cmake make g++ pkg-config libsdl1.2-dev libsdl-image1.2-dev libpng-dev zlib1g-dev
              libminizip-dev)
test_packages=(cc65 libgtest-dev googletest xvfb x11-utils xdotool imagemagick pngcheck sox
               qemu-user g++-mipsel-linux-gnu clang libclang-rt-14-dev)

wanted=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then
	wanted+=("${test_packages[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
	echo "Installing: ${missing[*]}"
	apt-get update -q
	DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
