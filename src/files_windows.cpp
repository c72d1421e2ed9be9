// The Windows half of files.h: names come as UTF-16 and are opened
// through the wide calls, and files are told apart by volume and file
// index.
#include "files.h"

#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "wide_names.h"

namespace {

// The volume and the file's index are Windows' device and inode: equal
// for every path, letter case and hard link of one file.
File_id Id_of(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
        GetFileType(handle) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(handle, &info) == 0) {
        return File_id{};
    }
    return File_id{
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0, false,
        info.dwVolumeSerialNumber,
        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
            info.nFileIndexLow,
        false};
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

// No signal interrupts Windows' calls, so the check is never needed.
std::FILE *Open_source(const char *name, File_id &id, const Signal_check &)
{
    // Windows refuses to open a directory as a stream, so the open alone
    // tells.
    std::FILE *stream = _wfopen(System_path(name).c_str(), L"rb");
    if (stream == nullptr) {
        return nullptr;
    }
    id = Stream_file(stream);
    return Unbuffered(stream);
}

File_id Name_id(const char *name)
{
    // Opened for no access at all, only to be asked what it is; the
    // sharing flags let it open whoever else has the file.
    const HANDLE file = CreateFileW(
        System_path(name).c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return File_id{};
    }
    const File_id id = Id_of(file);
    CloseHandle(file);
    return id;
}

File_id Stream_id(Message_stream stream)
{
    if (stream == To_nowhere) {
        return File_id{};
    }
    return Id_of(GetStdHandle(stream == To_error ? STD_ERROR_HANDLE
                                                 : STD_OUTPUT_HANDLE));
}

bool Names_inherited_descriptor(const char *)
{
    return false;
}

std::FILE *Create_destination(const char *name, Creation creation,
                              bool &created, const Signal_check &)
{
    // Shared for reading and writing, as the C library's own open shares
    // it, and for deleting too, so that a run interrupted from the console
    // can remove it while this handle is still open (partial_windows.cpp).
    const HANDLE file =
        CreateFileW(System_path(name).c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, creation == Only_new ? CREATE_NEW : CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        created = false;
        return nullptr;
    }
    // CREATE_ALWAYS says so when it emptied a file that was there, which
    // a failed run must not remove (partial.h).
    created = GetLastError() != ERROR_ALREADY_EXISTS;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file),
                                   _O_WRONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE *stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);
    }
    return Unbuffered(stream);
}

File_id Stream_file(std::FILE *stream)
{
    return Id_of(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

bool Name_taken(const char *name)
{
    // Anything but a plain "not there" counts as taken: a name that cannot
    // even be asked about is no name to create a file under.
    if (GetFileAttributesW(System_path(name).c_str()) !=
        INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}
