// The Windows half of partial.h: a console control handler that undoes
// the destination and then ends the process, as an interrupted console
// program ends.
#include "partial.h"

#include <string>

#include <io.h>
#include <windows.h>

#include "files.h"
#include "wide_names.h"

namespace {

// Windows runs a control handler on a thread of its own, while the run
// goes on writing. Whichever decides first what becomes of the destination
// holds this lock: the handler never lets it go, so that the run cannot
// report as written a file that the handler has undone before the
// process ends. The handler cannot be handed arguments, so this is the
// one state the process keeps between calls.
CRITICAL_SECTION deciding;
struct Watched {
    bool watching;
    bool created;      // the run made the file (Create_destination)
    std::wstring path; // the name as the wide calls take it, made ready
    File_id id;
    HANDLE run_handle; // the run's own, to write, closed with its stream
    HANDLE kept;       // a copy of it, open until Release_destination
    HANDLE run_thread; // the thread that writes through run_handle
};
Watched watched{
    false, false, {}, {}, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, nullptr};

// True when the name is, by itself and not through a link, the very file
// that the run wrote: only then may the name go.
bool Name_is_file()
{
    const HANDLE file = CreateFileW(
        watched.path.c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool same =
        GetFileInformationByHandle(file, &info) != 0 &&
        (info.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        info.dwVolumeSerialNumber == watched.id.device &&
        ((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
         info.nFileIndexLow) == watched.id.inode;
    CloseHandle(file);
    return same;
}

// Cut to no bytes through the run's own copy of its handle, which reaches
// the file however it was named. System calls alone, so that it is safe
// while the run's thread is held wherever it was.
void Empty_kept()
{
    LARGE_INTEGER start{};
    if (SetFilePointerEx(watched.kept, start, nullptr, FILE_BEGIN) != 0) {
        SetEndOfFile(watched.kept);
    }
}

// The file that the run made goes with its name, at once: the run's own
// handle shares deletion, so a write of the run's that is still under way
// does no harm. Any other is emptied, with the run's thread held first
// when the handler does it, so that no write of the run's lands after.
// True when the name was removed.
bool Undo_watched(bool from_handler)
{
    if (watched.created && Name_is_file() &&
        DeleteFileW(watched.path.c_str()) != 0) {
        return true;
    }
    if (from_handler && watched.run_thread != nullptr &&
        SuspendThread(watched.run_thread) != static_cast<DWORD>(-1)) {
        // SuspendThread only asks; asking for the thread's registers waits
        // until it has stopped.
        CONTEXT registers{};
        registers.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(watched.run_thread, &registers);
    }
    Empty_kept();
    return false;
}

BOOL WINAPI On_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT &&
        event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    EnterCriticalSection(&deciding);
    if (watched.watching && Undo_watched(true)) {
        // A removed file goes once its last handle closes. Closed here,
        // before the process ends, it is gone when the caller sees the
        // ending, not whenever the system gets round to a dead process's
        // handles (Wine's server does that after the process is reported
        // ended). A write of the run's that meets the closed handle fails,
        // which no longer matters.
        CloseHandle(watched.kept);
        CloseHandle(watched.run_handle);
    }
    // Ended as the system ends a console program interrupted so, with the
    // status that says so, and at once: the run's thread may be inside
    // the C library, holding a stream's lock that an orderly exit would
    // wait for. The handles close with the process, and the removed file
    // goes with them.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

HANDLE Copy_of(HANDLE handle, DWORD access)
{
    HANDLE copy = nullptr;
    const HANDLE self = GetCurrentProcess();
    if (DuplicateHandle(self, handle, self, &copy, access, FALSE,
                        access == 0 ? DUPLICATE_SAME_ACCESS : 0) == 0) {
        return nullptr;
    }
    return copy;
}

} // namespace

void Guard_interruptions()
{
    // Ctrl+C that was ignored at start stays ignored: Windows then calls
    // no handler for it at all.
    InitializeCriticalSection(&deciding);
    SetConsoleCtrlHandler(On_console_event, TRUE);
}

void Watch_destination(const char *name, std::FILE *stream, bool created)
{
    const File_id id = Stream_file(stream);
    if (!Ours_to_remove(name, id)) {
        return;
    }
    // Everything the handler needs is made here, since the handler may
    // hold the run's thread, which could be holding the heap's lock.
    const HANDLE run_handle =
        reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    const HANDLE kept = Copy_of(run_handle, 0);
    if (kept == nullptr) {
        return;
    }
    EnterCriticalSection(&deciding);
    watched = Watched{true,
                      created,
                      System_path(name),
                      id,
                      run_handle,
                      kept,
                      Copy_of(GetCurrentThread(),
                              THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT)};
    LeaveCriticalSection(&deciding);
}

void Release_destination(bool failed)
{
    EnterCriticalSection(&deciding);
    if (watched.watching) {
        if (failed) {
            Undo_watched(false);
        }
        CloseHandle(watched.kept);
        if (watched.run_thread != nullptr) {
            CloseHandle(watched.run_thread);
        }
        watched.watching = false;
    }
    LeaveCriticalSection(&deciding);
}
