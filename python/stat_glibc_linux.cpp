// The wheel runs on any Linux with glibc 2.17 or later. glibc 2.33 made
// stat64, fstat64 and lstat64 functions of their own, versioned
// GLIBC_2.33; before, they were inline calls of __xstat64, __fxstat64 and
// __lxstat64, which every glibc since 2.2.5 still exports. glibc 2.28 gave
// fcntl a second name, fcntl64, which large-file builds call; both are
// one function, exported as __fcntl since 2.2.5 on x86-64 and since 2.17,
// arm64's first glibc, on arm64. The build links the core's calls to
// these (ld --wrap), so that the module asks for nothing newer than 2.17,
// and gives the version of struct stat that the processor's glibc
// numbers (python/glibc.cmake).
#include <cstdarg>

#include <sys/stat.h>

extern "C" {

int __xstat64(int version, const char *name, struct stat64 *st);
int __fxstat64(int version, int fd, struct stat64 *st);
int __lxstat64(int version, const char *name, struct stat64 *st);
int __fcntl(int fd, int command, ...);

// The version of struct stat that the processor's kernel and glibc
// share, which the build gives.
constexpr int Stat_version = QEL2MID_STAT_VERSION;

int __wrap_stat64(const char *name, struct stat64 *st)
{
    return __xstat64(Stat_version, name, st);
}

int __wrap_fstat64(int fd, struct stat64 *st)
{
    return __fxstat64(Stat_version, fd, st);
}

int __wrap_lstat64(const char *name, struct stat64 *st)
{
    return __lxstat64(Stat_version, name, st);
}

// The core's commands take an int or nothing; one argument read as a long
// carries either, as glibc's own fcntl reads it.
int __wrap_fcntl64(int fd, int command, ...)
{
    std::va_list rest;
    va_start(rest, command);
    const long argument = va_arg(rest, long);
    va_end(rest);
    return __fcntl(fd, command, argument);
}
}
