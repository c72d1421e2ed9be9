#include "files.h"

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <sys/stat.h>
#endif

namespace {

// The copy moves large blocks itself; a stream buffer would only add a
// second copy of every byte, so both streams go straight to the system.
std::FILE *Unbuffered(std::FILE *stream)
{
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    return stream;
}

} // namespace

#ifdef _WIN32

std::FILE *Open_source(const char *name)
{
    // Windows refuses to open a directory as a stream, so the open alone
    // tells.
    return Unbuffered(std::fopen(name, "rb"));
}

bool Same_file(std::FILE *Input_File, const char *source_name,
               const char *dest_name)
{
    (void)Input_File;
    // Windows gives no inode through stat; equivalent compares the volume
    // and the file index instead, which also sees through letter case and
    // the other spellings of one path.
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(source_name), ec)) {
        return false;
    }
    return fs::equivalent(fs::path(source_name), fs::path(dest_name), ec);
}

#else

std::FILE *Open_source(const char *name)
{
    std::FILE *stream = std::fopen(name, "rb");
    if (stream == nullptr) {
        return nullptr;
    }
    struct stat st;
    if (fstat(fileno(stream), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    return Unbuffered(stream);
}

bool Same_file(std::FILE *Input_File, const char *source_name,
               const char *dest_name)
{
    (void)source_name;
    // The open source is asked, not its name, so the answer holds for the
    // very file that will be read.
    struct stat source;
    struct stat dest;
    if (fstat(fileno(Input_File), &source) != 0 || !S_ISREG(source.st_mode)) {
        return false;
    }
    if (stat(dest_name, &dest) != 0) {
        return false;
    }
    return source.st_dev == dest.st_dev && source.st_ino == dest.st_ino;
}

#endif

std::FILE *Create_destination(const char *name)
{
    return Unbuffered(std::fopen(name, "wb"));
}

bool Close_destination(std::FILE *Out_File)
{
    const bool had_error = std::ferror(Out_File) != 0;
    const bool flushed = std::fflush(Out_File) == 0;
    const bool closed = std::fclose(Out_File) == 0;
    return !had_error && flushed && closed;
}
