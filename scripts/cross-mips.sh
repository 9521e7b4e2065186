#!/usr/bin/env bash
# Cross build for the handheld's processor (32-bit little-endian MIPS Linux) and run
# the results on this host under qemu-mipsel. Installs what is missing, so it works on
# a fresh Debian 12 machine; running it again only rebuilds what changed.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/cross-mips.sh [OPTIONS] [COMMAND [ARGS...]]

Commands:
  test [CTEST_ARGS...]    set up, build korbelin_emu and the tests, run ctest (default)
  build [TARGET...]       set up and build the given targets (default: everything)
  bench NAME [ARGS...]    build benchmark target NAME and run it under qemu-mipsel
  setup                   install missing packages, prepare the sysroot, configure
  clean                   remove the build directory

Options:
  -B DIR        build directory (default: <repo>/build-mips)
  -j N          parallel build and test jobs (default: number of cores)
  -t SECONDS    ctest timeout for tests that set none themselves (default: 900)
  -h            this help

Environment: CROSS_MIPS_BUILD_TYPE (default Release).
EOF
}

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build-mips"
JOBS=$(nproc)
TEST_TIMEOUT=900
BUILD_TYPE=${CROSS_MIPS_BUILD_TYPE:-Release}
TRIPLE=mipsel-linux-gnu
# Debian packages the cross build needs: compiler, emulator, build tools, GoogleTest
# sources, and cc65 for the 6502 programs the tests assemble.
HOST_PACKAGES=(g++-mipsel-linux-gnu qemu-user cmake make libgtest-dev googletest cc65)

log() { printf '[cross-mips] %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

while getopts ':B:j:t:h' opt; do
  case $opt in
    B) BUILD=$(realpath -m "$OPTARG") ;;
    j) JOBS=$OPTARG ;;
    t) TEST_TIMEOUT=$OPTARG ;;
    h) usage; exit 0 ;;
    :) die "option -$OPTARG needs a value" ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ $JOBS =~ ^[1-9][0-9]*$ ]] || die "-j wants a positive number, not '$JOBS'"
[[ $TEST_TIMEOUT =~ ^[1-9][0-9]*$ ]] || die "-t wants a positive number of seconds, not '$TEST_TIMEOUT'"

SYSROOT="$BUILD/sysroot"
APT_DIR="$BUILD/apt"

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else die "need root to run: $*"
  fi
}

install_host_packages() {
  local missing=() p
  for p in "${HOST_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]} == 0)); then return; fi
  log "installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" \
    || { as_root apt-get update -q && as_root env DEBIAN_FRONTEND=noninteractive \
           apt-get install -y -q --no-install-recommends "${missing[@]}"; }
}

# zlib and libpng for the target come from Debian's own mipsel packages, unpacked into the sysroot.
# apt runs with a private package index and state for the mipsel architecture only, so
# the host's dpkg needs no foreign architecture and the system's apt lists stay as they are.
prepare_sysroot() {
  if [[ -f $SYSROOT/usr/include/zlib.h && -f $SYSROOT/usr/lib/$TRIPLE/libz.a &&
        -f $SYSROOT/usr/lib/$TRIPLE/libpng16.a ]]; then
    return
  fi
  log "fetching zlib and libpng for mipsel into $SYSROOT"
  local apt_opts=(-q
    -o APT::Architecture=mipsel -o APT::Architectures::=mipsel
    -o Dir::State::Lists="$APT_DIR/lists" -o Dir::Cache="$APT_DIR/cache"
    -o Dir::State::status=/dev/null)
  # as root apt drops to _apt for downloads, which cannot write into our build tree
  if [[ $(id -u) -eq 0 ]]; then apt_opts+=(-o APT::Sandbox::User=root); fi
  rm -rf "$APT_DIR"
  mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial" "$APT_DIR/debs"
  apt-get "${apt_opts[@]}" update >"$APT_DIR/update.log" 2>&1 \
    || { cat "$APT_DIR/update.log" >&2; die "apt-get update for mipsel failed"; }
  # the dev packages alone carry the static libraries and the headers: a static build
  # needs nothing more
  (cd "$APT_DIR/debs" && apt-get "${apt_opts[@]}" download zlib1g-dev:mipsel libpng-dev:mipsel) \
    || die "could not download zlib1g-dev:mipsel and libpng-dev:mipsel"
  rm -rf "$SYSROOT"
  mkdir -p "$SYSROOT"
  local deb
  for deb in "$APT_DIR"/debs/*.deb; do dpkg-deb -x "$deb" "$SYSROOT"; done
  # the dev package's libz.so points at the runtime package we do not unpack
  rm -f "$SYSROOT/usr/lib/$TRIPLE/libz.so" "$SYSROOT/usr/lib/$TRIPLE"/libpng*.so
  rm -rf "$APT_DIR/lists" "$APT_DIR/cache"
  [[ -f $SYSROOT/usr/lib/$TRIPLE/libz.a ]] || die "libz.a missing from the unpacked package"
}

configure() {
  [[ -f $ROOT/CMakeLists.txt ]] || die "no CMakeLists.txt in $ROOT"
  cmake -S "$ROOT" -B "$BUILD" \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mipsel-linux.cmake" \
    -DKORBELIN_MIPS_SYSROOT="$SYSROOT" \
    -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    -DKORBELIN_FRONTEND=OFF \
    -DKORBELIN_SANITIZE=OFF \
    -DKORBELIN_TESTS=ON \
    -DKORBELIN_BENCH=ON
}

setup() {
  install_host_packages
  prepare_sysroot
  configure
}

build() {
  local targets=() t
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$BUILD" -j "$JOBS" "${targets[@]}"
}

cmd=${1:-test}
if (($# > 0)); then shift; fi
case $cmd in
  test)
    setup
    build
    ctest --test-dir "$BUILD" -j "$JOBS" --timeout "$TEST_TIMEOUT" \
      --output-on-failure --no-tests=error "$@"
    ;;
  build)
    setup
    build "$@"
    ;;
  bench)
    (($# >= 1)) || die "bench needs a target name, e.g. 'bench bench_cpu'"
    name=$1; shift
    setup
    build "$name"
    exe=$(find "$BUILD" -path "$BUILD/CMakeFiles" -prune -o -type f -name "$name" -perm -u+x -print -quit)
    [[ -n $exe ]] || die "built '$name' but found no executable of that name in $BUILD"
    log "running $exe under qemu-mipsel"
    qemu-mipsel "$exe" "$@"
    ;;
  setup)
    setup
    ;;
  clean)
    rm -rf "$BUILD"
    ;;
  help|-h|--help)
    usage
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac
