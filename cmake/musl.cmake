# Builds a static qel2mid against musl with Debian's musl packages (the
# part "musl" of prerequisites.txt), for a faster start than static glibc
# allows:
#
#   cmake -S . -B build-musl --toolchain cmake/musl.cmake
#   cmake --build build-musl
#
# musl-gcc covers C only, so the C++ sources are compiled by the system's
# g++ with its C headers swapped for musl's: libstdc++'s own headers first,
# then musl's, then GCC's. The tool uses nothing from libstdc++'s library,
# only its headers, so the link is a C link (gcc with musl's specs file),
# and anything that would need libstdc++ fails to link instead of pulling
# in a glibc-built library. Every missing piece stops the configure step:
# this build never falls back to glibc. The tests themselves stay on the
# glibc build (GoogleTest needs libstdc++'s library); they run against this
# tool through QEL2MID_TOOL.
include(${CMAKE_CURRENT_LIST_DIR}/prerequisites.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(musl_triple x86_64-linux-musl)
set(musl_include /usr/include/${musl_triple})
set(musl_specs /usr/lib/${musl_triple}/musl-gcc.specs)

find_program(musl_cxx NAMES g++ REQUIRED)
find_program(musl_cc NAMES gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${musl_cxx})

execute_process(COMMAND ${musl_cxx} -dumpversion
                OUTPUT_VARIABLE gcc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${musl_cxx} -dumpmachine
                OUTPUT_VARIABLE gcc_machine OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${musl_cxx} -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
set(cxx_include /usr/include/c++/${gcc_version})
set(cxx_machine_include /usr/include/${gcc_machine}/c++/${gcc_version})

foreach(needed /usr/lib/${musl_triple}/libc.a ${musl_include}/stdio.h ${musl_specs}
        ${cxx_include}/cstdio
        ${cxx_machine_include}/bits/c++config.h ${gcc_include}/stddef.h)
  if(NOT EXISTS ${needed})
    qel2mid_missing("musl build" musl ${needed})
  endif()
endforeach()

# libstdc++'s configuration asks the C library which glibc it is; musl is
# none. The flags are one string that the shell splits, so the header's
# path, which is the clone's and may hold a space, is quoted for it.
set(not_glibc ${CMAKE_CURRENT_LIST_DIR}/musl-not-glibc.h)
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc -isystem ${cxx_include} -isystem ${cxx_machine_include} \
-isystem ${musl_include} -isystem ${gcc_include} -include \"${not_glibc}\"")
set(CMAKE_CXX_LINK_EXECUTABLE
    "${musl_cc} <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> \
-o <TARGET> <LINK_LIBRARIES> -specs ${musl_specs} -static")

set(QEL2MID_LIBC musl)
# The tests link GoogleTest, which needs libstdc++'s library.
set(QEL2MID_TESTS OFF CACHE BOOL "Build the tests (needs GoogleTest)")
