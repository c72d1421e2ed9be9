# Cross-builds qel2mid for 64-bit ARM Linux with Debian's clang and the
# arm64 cross C library, and runs its tests under qemu-aarch64:
#
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64.cmake
#   cmake --build build-arm64 && ctest --test-dir build-arm64
#
# Debian's packages for it are the part "arm64" of prerequisites.txt: clang,
# the arm64 cross binutils, C library, libstdc++ and libgcc, and
# qemu-user. clang rather than g++-aarch64-linux-gnu, because Debian's arm64 cross g++ cannot be
# installed beside g++-multilib, which the 32-bit build needs; clang finds
# the cross C library, libstdc++ and GCC's start files on its own.
include(${CMAKE_CURRENT_LIST_DIR}/prerequisites.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(arm64_triple aarch64-linux-gnu)
find_program(arm64_cc NAMES clang REQUIRED)
find_program(arm64_cxx NAMES clang++ REQUIRED)
set(CMAKE_C_COMPILER ${arm64_cc})
set(CMAKE_CXX_COMPILER ${arm64_cxx})
set(CMAKE_C_COMPILER_TARGET ${arm64_triple})
set(CMAKE_CXX_COMPILER_TARGET ${arm64_triple})

foreach(needed /usr/${arm64_triple}/lib/libc.a /usr/${arm64_triple}/include/stdio.h
        /usr/bin/${arm64_triple}-ld)
  if(NOT EXISTS ${needed})
    qel2mid_missing("arm64 build" arm64 ${needed})
  endif()
endforeach()

# The host's strip reads no arm64 program; CPack strips with this one.
find_program(CMAKE_STRIP ${arm64_triple}-strip REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${arm64_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest takes the emulator as one program, and the command-line tests
# start the tool through it too, since a build machine may have no
# binfmt_misc to run an arm64 program by itself.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-run)
