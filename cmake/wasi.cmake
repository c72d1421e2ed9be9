# Builds the browser page: the conversion core in WebAssembly, with
# Debian's clang and its WASI sysroot (the part "web" of
# prerequisites.txt), and the page around it with npm and vite:
#
#   cmake -S . -B build-web --toolchain cmake/wasi.cmake
#   cmake --build build-web
#
# The module needs no JavaScript glue and imports nothing, so the page
# loads it with the browser's own WebAssembly API. Every missing piece
# stops the configure step with the package that provides it.
include(${CMAKE_CURRENT_LIST_DIR}/prerequisites.cmake)
set(CMAKE_SYSTEM_NAME WASI)
# The platform's description, which CMake 3.25 lacks, is in cmake/Platform.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(wasi_triple wasm32-wasi)

find_program(wasi_clang NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_CXX_COMPILER ${wasi_clang})
set(CMAKE_CXX_COMPILER_TARGET ${wasi_triple})
# A static library is enough for the compiler check: no program can run.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

execute_process(COMMAND ${wasi_clang} --target=${wasi_triple}
                        -print-libgcc-file-name
                OUTPUT_VARIABLE wasi_builtins
                OUTPUT_STRIP_TRAILING_WHITESPACE)
# Each package's file that prerequisites.txt names comes first, so that
# the message names that package.
set(wasi_needs
    "/usr/lib/${wasi_triple}/libc.a"
    "/usr/include/${wasi_triple}/stdio.h"
    "/usr/lib/${wasi_triple}/crt1-reactor.o"
    "/usr/lib/${wasi_triple}/libc++.a"
    "/usr/lib/${wasi_triple}/libc++abi.a"
    "${wasi_builtins}")
foreach(need ${wasi_needs})
  if(NOT EXISTS "${need}")
    qel2mid_missing("WebAssembly build" web "${need}")
  endif()
endforeach()

# C++17 (clang 14 defaults to gnu++14, which the project's settings raise),
# WebAssembly's vector instructions for the scan, and no exceptions, which
# the core never throws.
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -fno-exceptions")
