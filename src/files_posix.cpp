// The Linux and POSIX half of files.h: names are bytes, and files are
// told apart by device and inode.
#include "files.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

File_id Id_of(const struct stat &st)
{
    return File_id{
        S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode), S_ISFIFO(st.st_mode),
        static_cast<unsigned long long>(st.st_dev),
        static_cast<unsigned long long>(st.st_ino), S_ISSOCK(st.st_mode)};
}

// The descriptor that a name stands for, or -1. Linux reopens such a name
// through /proc, which fails for a socket and empties a file opened to be
// appended to; the descriptor itself is what the caller meant. The number
// is read as the kernel reads it: decimal, with no sign or leading zero.
int Descriptor_named(const char *name)
{
    static const char *const streams[] = {"/dev/stdin", "/dev/stdout",
                                          "/dev/stderr"};
    for (int fd = 0; fd < 3; ++fd) {
        if (std::strcmp(name, streams[fd]) == 0) {
            return fd;
        }
    }
    for (const char *folder : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t length = std::strlen(folder);
        if (std::strncmp(name, folder, length) != 0) {
            continue;
        }
        const char *digits = name + length;
        if (*digits == '\0' || (digits[0] == '0' && digits[1] != '\0')) {
            return -1;
        }
        long fd = 0;
        for (const char *d = digits; *d != '\0'; ++d) {
            if (*d < '0' || *d > '9' || fd > (INT_MAX - 9) / 10) {
                return -1;
            }
            fd = fd * 10 + (*d - '0');
        }
        return static_cast<int>(fd);
    }
    return -1;
}

// A descriptor the tool was started with is open and not marked close-on-
// exec, since exec closed every one that was. Everything the tool opens
// itself is marked, the null device put in place of a standard stream
// that was closed at start among them, so that such a stream names
// nothing, as it did when the tool started.
bool Inherited(int fd)
{
    const int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

// A stream of its own over a copy of the descriptor, so that closing it
// leaves the descriptor to whoever started the tool.
std::FILE *Open_descriptor(int fd, const char *mode)
{
    if (!Inherited(fd)) {
        return nullptr;
    }
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return nullptr;
    }
    std::FILE *stream = fdopen(copy, mode);
    if (stream == nullptr) {
        close(copy);
    }
    return stream;
}

// True when the call that just failed was interrupted by a signal and may
// be made again: opening a FIFO waits for its other end.
bool Again(const Signal_check &check)
{
    return errno == EINTR && Go_on(check);
}

} // namespace

Arguments Program_arguments(int argc, char *argv[])
{
    return Arguments{argc, argv};
}

bool Names_inherited_descriptor(const char *name)
{
    const int fd = Descriptor_named(name);
    return fd >= 0 && Inherited(fd);
}

std::FILE *Open_source(const char *name, File_id &id, const Signal_check &check)
{
    const int fd = Descriptor_named(name);
    std::FILE *stream = nullptr;
    do {
        stream = fd >= 0 ? Open_descriptor(fd, "rb") : std::fopen(name, "rbe");
    } while (stream == nullptr && fd < 0 && Again(check));
    if (stream == nullptr) {
        return nullptr;
    }
    // The open source is asked, not its name, so the answer holds for the
    // very file that will be read.
    struct stat st;
    const bool known = fstat(fileno(stream), &st) == 0;
    if (!known || S_ISDIR(st.st_mode)) {
        // A folder opens for reading, but holds nothing to convert.
        const int error_number = known ? EISDIR : errno;
        std::fclose(stream);
        errno = error_number;
        return nullptr;
    }
    id = Id_of(st);
    return Unbuffered(stream);
}

File_id Name_id(const char *name)
{
    struct stat st;
    return stat(name, &st) == 0 ? Id_of(st) : File_id{};
}

File_id Stream_id(Message_stream stream)
{
    const int fd = stream == To_error ? STDERR_FILENO : STDOUT_FILENO;
    struct stat st;
    return stream != To_nowhere && fstat(fd, &st) == 0 ? Id_of(st) : File_id{};
}

std::FILE *Create_destination(const char *name, Creation creation,
                              bool &created, const Signal_check &check)
{
    created = false;
    const int fd = Descriptor_named(name);
    if (fd >= 0) {
        return Unbuffered(Open_descriptor(fd, "wb"));
    }
    // Made as a new file first, so that the run knows whether the file is
    // one it made, which a failed run may remove, or one that was there,
    // which it only empties (partial.h). A name taken by a link that leads
    // nowhere yet is taken: the file made through it is never called new.
    constexpr int New_file = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    constexpr mode_t Anyone = 0666; // as fopen makes files, less the umask
    int file = open(name, New_file, Anyone);
    created = file >= 0;
    if (file < 0 && errno == EEXIST && creation == Replace_existing) {
        do {
            file = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Anyone);
        } while (file < 0 && Again(check));
    }
    if (file < 0) {
        return nullptr;
    }
    std::FILE *stream = fdopen(file, "wb");
    if (stream == nullptr) {
        close(file);
    }
    return Unbuffered(stream);
}

File_id Stream_file(std::FILE *stream)
{
    struct stat st;
    return fstat(fileno(stream), &st) == 0 ? Id_of(st) : File_id{};
}

bool Name_taken(const char *name)
{
    struct stat st;
    return lstat(name, &st) == 0;
}
