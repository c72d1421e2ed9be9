# On Linux with glibc, the module asks for nothing newer than glibc 2.17,
# which the wheel's manylinux_2_17 tag promises: the core's calls of
# stat64, fstat64, lstat64 and fcntl64, which later glibcs versioned anew,
# are linked to the older entries (stat_glibc_linux.cpp), on the
# processors whose numbering of those entries it knows. The module is
# stripped, so that no path or name of the builder's reaches it.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <features.h>
#ifndef __GLIBC__
#error not glibc
#endif
int main() { return 0; }" QEL2MID_GLIBC)

# The version of struct stat that each processor's kernel and glibc share.
set(stat_versions x86_64 1 aarch64 0)
list(FIND stat_versions "${CMAKE_SYSTEM_PROCESSOR}" at)
if(QEL2MID_GLIBC AND at GREATER_EQUAL 0)
  math(EXPR at "${at} + 1")
  list(GET stat_versions ${at} stat_version)
  target_sources(qel2mid_python PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/stat_glibc_linux.cpp)
  target_compile_definitions(qel2mid_python PRIVATE
    QEL2MID_STAT_VERSION=${stat_version})
  target_link_options(qel2mid_python PRIVATE
    -Wl,--wrap=stat64,--wrap=fstat64,--wrap=lstat64,--wrap=fcntl64)
endif()
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  target_link_options(qel2mid_python PRIVATE -s)
endif()
