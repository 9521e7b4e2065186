#!/usr/bin/env bash
# Build the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and run each for a
# bounded time: the state loader on a corpus of valid and refused state files, then the
# disk image, tape, cartridge and program loaders on seeds of every kind they take, then
# the front end's PNG reader and zip member search.
# Usage: scripts/fuzz.sh [SECONDS]   (default 60; build in $FUZZ_BUILD or <repo>/build-fuzz)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}
TIME=${1:-60}
[[ $TIME =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: SECONDS must be a positive number" >&2; exit 2; }

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORBELIN_FUZZ=ON -DKORBELIN_SANITIZE=ON \
  -DKORBELIN_FRONTEND=OFF -DKORBELIN_TESTS=OFF -DKORBELIN_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target fuzz_state fuzz_state_seeds \
  fuzz_disk_image fuzz_cassette fuzz_cart fuzz_media_seeds fuzz_binload fuzz_png fuzz_zip

CORPUS=$BUILD/fuzz-corpus
mkdir -p "$CORPUS"
"$BUILD/fuzz_state_seeds" "$CORPUS"
# crashes go to the build directory; a crash makes the fuzzer (and so this script) fail
"$BUILD/fuzz_state" -max_total_time="$TIME" -timeout=20 -rss_limit_mb=4096 -max_len=1500000 \
  -artifact_prefix="$BUILD/" "$CORPUS"

# the disk image, tape and cartridge loaders (with file type detection), for the same time each
mkdir -p "$BUILD/fuzz-disk-corpus" "$BUILD/fuzz-tape-corpus" "$BUILD/fuzz-cart-corpus"
"$BUILD/fuzz_media_seeds" "$BUILD/fuzz-disk-corpus" "$BUILD/fuzz-tape-corpus" "$BUILD/fuzz-cart-corpus"
"$BUILD/fuzz_disk_image" -max_total_time="$TIME" -timeout=20 -rss_limit_mb=4096 -max_len=200000 \
  -artifact_prefix="$BUILD/disk-" "$BUILD/fuzz-disk-corpus"
"$BUILD/fuzz_cassette" -max_total_time="$TIME" -timeout=20 -rss_limit_mb=4096 -max_len=200000 \
  -artifact_prefix="$BUILD/tape-" "$BUILD/fuzz-tape-corpus"
"$BUILD/fuzz_cart" -max_total_time="$TIME" -timeout=20 -rss_limit_mb=4096 -max_len=140000 \
  -artifact_prefix="$BUILD/cart-" "$BUILD/fuzz-cart-corpus"

# the program loader, seeded with the C test programs and a BASIC listing
mkdir -p "$BUILD/fuzz-program-corpus"
cp "$BUILD"/c/*.xex "$BUILD/fuzz-program-corpus/"
printf '10 PRINT "HI"\r\n20 GOTO 10\r\n' >"$BUILD/fuzz-program-corpus/listing.lst"
"$BUILD/fuzz_binload" -max_total_time="$TIME" -timeout=20 -rss_limit_mb=4096 -max_len=100000 \
  -artifact_prefix="$BUILD/program-" "$BUILD/fuzz-program-corpus"

# the front end's PNG reader and zip member search, seeded with pictures of every colour
# type and archives of stored and deflated members
PNG_CORPUS=$BUILD/fuzz-png-corpus ZIP_CORPUS=$BUILD/fuzz-zip-corpus
mkdir -p "$PNG_CORPUS" "$ZIP_CORPUS"
convert -size 16x8 gradient:red-blue -depth 8 "PNG24:$PNG_CORPUS/rgb.png"
convert -size 16x8 gradient:white-black -depth 16 "PNG48:$PNG_CORPUS/rgb16.png"
convert -size 8x8 gradient: -colors 4 "PNG8:$PNG_CORPUS/palette.png"
convert -size 8x8 gradient: -colorspace Gray "PNG8:$PNG_CORPUS/grey.png"
convert -size 8x8 xc:'rgba(10,20,30,0.5)' "PNG32:$PNG_CORPUS/alpha.png"
convert -size 12x12 gradient:green-yellow -interlace PNG "PNG24:$PNG_CORPUS/interlaced.png"
members=$(mktemp -d)
trap 'rm -rf "$members"' EXIT
printf 'readme' >"$members/readme.txt"
head -c 3000 /dev/zero | tr '\0' 'A' >"$members/GAME.ATR"
printf 'cart' >"$members/game.a52"
(cd "$members" && zip -q -0 "$ZIP_CORPUS/stored.zip" readme.txt GAME.ATR &&
  zip -q -9 "$ZIP_CORPUS/deflated.zip" readme.txt game.a52 GAME.ATR)
"$BUILD/fuzz_png" -max_total_time="$TIME" -timeout=20 -rss_limit_mb=4096 -max_len=20000 \
  -artifact_prefix="$BUILD/png-" "$PNG_CORPUS"
"$BUILD/fuzz_zip" -max_total_time="$TIME" -timeout=20 -rss_limit_mb=4096 -max_len=20000 \
  -artifact_prefix="$BUILD/zip-" "$ZIP_CORPUS"
