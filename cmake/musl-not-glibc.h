/* Forced into every source of the musl build: libstdc++'s configuration
   tests __GLIBC_PREREQ, which only glibc defines. */
#ifndef __GLIBC_PREREQ
#define __GLIBC_PREREQ(major, minor) 0
#endif
