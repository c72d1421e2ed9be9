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

std::FILE *Open_source(const char *name, File_id &id)
{
    // Windows refuses to open a directory as a stream, so the open alone
    // tells.
    std::FILE *stream = Unbuffered(std::fopen(name, "rb"));
    std::error_code ec;
    id = File_id{std::filesystem::is_regular_file(name, ec), 0, 0};
    return stream;
}

bool Same_file(const File_id &source, const char *source_name,
               const char *dest_name)
{
    // Windows gives no inode through stat; equivalent compares the volume
    // and the file index instead, which also sees through letter case and
    // the other spellings of one path.
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!source.regular) {
        return false;
    }
    return fs::equivalent(fs::path(source_name), fs::path(dest_name), ec);
}

#else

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
    id =
        File_id{S_ISREG(st.st_mode), static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino)};
    return Unbuffered(stream);
}

bool Same_file(const File_id &source, const char *source_name,
               const char *dest_name)
{
    (void)source_name;
    struct stat dest;
    if (!source.regular || stat(dest_name, &dest) != 0) {
        return false;
    }
    return source.device == static_cast<unsigned long long>(dest.st_dev) &&
           source.inode == static_cast<unsigned long long>(dest.st_ino);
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
