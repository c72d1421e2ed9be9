# Cross-builds a 64-bit Windows qel2mid.exe with Debian's mingw-w64
# (package g++-mingw-w64-x86-64-posix) and runs its tests under Wine
# (package wine64):
#
#   cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake
#   cmake --build build-win && ctest --test-dir build-win
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
# The posix flavour, because GoogleTest needs std::mutex, which the win32
# flavour's libstdc++ lacks.
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

# Every program, the tests too, carries its own libstdc++, libgcc and
# winpthread, so that it runs on a plain Windows machine with no MinGW DLLs.
# A PE header holds the time of the link unless told not to, which would
# make every build of the same source differ.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Through a wrapper rather than Wine itself, because CTest takes the
# emulator as one program with no arguments of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
