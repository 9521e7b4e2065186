# Cross build for the handheld: 32-bit little-endian MIPS Linux, Debian's
# mipsel-linux-gnu toolchain, fully static binaries run on the host under qemu-mipsel.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux.cmake \
#         -DKORBELIN_MIPS_SYSROOT=<dir with usr/include/zlib.h> ...
#
# The sysroot holds only the target's third-party libraries (zlib, unpacked from
# Debian's mipsel packages by scripts/cross-mips.sh); libc and libstdc++ come
# from the cross compiler's own tree under /usr/mipsel-linux-gnu.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)

set(KORBELIN_MIPS_TRIPLE mipsel-linux-gnu)
set(CMAKE_C_COMPILER ${KORBELIN_MIPS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KORBELIN_MIPS_TRIPLE}-g++)

# try_compile projects get a fresh CMAKE_BINARY_DIR, so the sysroot travels as a variable.
if(NOT KORBELIN_MIPS_SYSROOT)
  set(KORBELIN_MIPS_SYSROOT "${CMAKE_BINARY_DIR}/sysroot")
endif()
set(KORBELIN_MIPS_SYSROOT "${KORBELIN_MIPS_SYSROOT}" CACHE PATH "Target libraries (zlib) for the MIPS build")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORBELIN_MIPS_SYSROOT)

# Not CMAKE_SYSROOT: that would also hide the cross compiler's libc headers.
set(CMAKE_FIND_ROOT_PATH "${KORBELIN_MIPS_SYSROOT}" /usr/${KORBELIN_MIPS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static binaries: the device has no matching shared libraries, and qemu needs no -L.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

find_program(KORBELIN_QEMU_MIPSEL qemu-mipsel)
if(KORBELIN_QEMU_MIPSEL)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KORBELIN_QEMU_MIPSEL}")
endif()
