// The Linux and POSIX half of files.h: names are bytes, and files are
// told apart by device and inode.
#include "files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

File_id Id_of(const struct stat &st)
{
    return File_id{S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode),
                   S_ISFIFO(st.st_mode),
                   static_cast<unsigned long long>(st.st_dev),
                   static_cast<unsigned long long>(st.st_ino)};
}

} // namespace

Arguments Program_arguments(int argc, char *argv[])
{
    return Arguments{argc, argv};
}

std::FILE *Open_source(const char *name, File_id &id)
{
    std::FILE *stream = std::fopen(name, "rb");
    if (stream == nullptr) {
        return nullptr;
    }
    // The open source is asked, not its name, so the answer holds for the
    // very file that will be read.
    struct stat st;
    if (fstat(fileno(stream), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(stream);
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

std::FILE *Create_destination(const char *name)
{
    return Unbuffered(std::fopen(name, "wb"));
}
