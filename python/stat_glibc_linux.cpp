// The wheel runs on any Linux with glibc 2.17 or later. glibc 2.33 made
// stat64 and fstat64 functions of their own, versioned GLIBC_2.33; before,
// they were inline calls of __xstat64 and __fxstat64, which every glibc
// since 2.2.5 still exports. The build links the core's calls to these
// (ld --wrap), so that the module asks for nothing newer than 2.17.
#include <sys/stat.h>

extern "C" {

int __xstat64(int version, const char *name, struct stat64 *st);
int __fxstat64(int version, int fd, struct stat64 *st);

// The version of struct stat that x86-64's kernel and glibc share.
constexpr int Stat_version = 1;

int __wrap_stat64(const char *name, struct stat64 *st)
{
    return __xstat64(Stat_version, name, st);
}

int __wrap_fstat64(int fd, struct stat64 *st)
{
    return __fxstat64(Stat_version, fd, st);
}
}
