#include "files.h"

#ifdef _WIN32
#include <string>
#include <vector>

#include <io.h>
#include <windows.h>

#include "wide_names.h"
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

namespace {

// The volume and the file's index are Windows' device and inode: equal
// for every path, letter case and hard link of one file.
bool Identify(HANDLE handle, File_id &id)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info) == 0) {
        return false;
    }
    id = File_id{GetFileType(handle) == FILE_TYPE_DISK &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0,
                 info.dwVolumeSerialNumber,
                 (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                     info.nFileIndexLow};
    return true;
}

} // namespace

Arguments Program_arguments(int argc, char *argv[])
{
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return Arguments{argc, argv};
    }
    // Held for the whole run, as argv is.
    static std::vector<std::string> names;
    static std::vector<char *> values;
    names.clear();
    for (int k = 0; k < count; ++k) {
        names.push_back(Utf8_of(wide[k]));
    }
    LocalFree(wide);
    values.clear();
    for (std::string &name : names) {
        values.push_back(&name[0]);
    }
    values.push_back(nullptr);
    return Arguments{count, values.data()};
}

std::FILE *Open_source(const char *name, File_id &id)
{
    // Windows refuses to open a directory as a stream, so the open alone
    // tells.
    std::FILE *stream = _wfopen(System_path(name).c_str(), L"rb");
    if (stream == nullptr) {
        return nullptr;
    }
    const auto handle =
        reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (!Identify(handle, id)) {
        id = File_id{false, 0, 0};
    }
    return Unbuffered(stream);
}

bool Same_file(const File_id &source, const char *dest_name)
{
    if (!source.regular) {
        return false;
    }
    // Opened for no access at all, only to be asked what it is; the
    // sharing flags let it open whoever else has the file.
    const HANDLE dest = CreateFileW(
        System_path(dest_name).c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dest == INVALID_HANDLE_VALUE) {
        return false;
    }
    File_id id{};
    const bool known = Identify(dest, id);
    CloseHandle(dest);
    return known && id.device == source.device && id.inode == source.inode;
}

std::FILE *Create_destination(const char *name)
{
    return Unbuffered(_wfopen(System_path(name).c_str(), L"wb"));
}

#else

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
    id =
        File_id{S_ISREG(st.st_mode), static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino)};
    return Unbuffered(stream);
}

bool Same_file(const File_id &source, const char *dest_name)
{
    struct stat dest;
    if (!source.regular || stat(dest_name, &dest) != 0) {
        return false;
    }
    return source.device == static_cast<unsigned long long>(dest.st_dev) &&
           source.inode == static_cast<unsigned long long>(dest.st_ino);
}

std::FILE *Create_destination(const char *name)
{
    return Unbuffered(std::fopen(name, "wb"));
}

#endif

bool Close_destination(std::FILE *Out_File)
{
    const bool had_error = std::ferror(Out_File) != 0;
    const bool flushed = std::fflush(Out_File) == 0;
    const bool closed = std::fclose(Out_File) == 0;
    return !had_error && flushed && closed;
}
