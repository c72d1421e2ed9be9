// The Windows half of partial.h: a console control handler that removes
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
// report as written a file that the handler has removed before the
// process ends. The handler
// cannot be handed arguments, so this is the one state the process keeps
// between calls.
CRITICAL_SECTION deciding;
bool watching = false;
const char *watched_name = nullptr;
File_id watched_id{};
HANDLE watched_handle = INVALID_HANDLE_VALUE; // the run's own, to write

void Remove_watched()
{
    // The run's own handle shares deletion, so the file goes as soon as
    // that handle closes too, at the latest when the process ends.
    if (Same_file(Name_id(watched_name), watched_id)) {
        DeleteFileW(System_path(watched_name).c_str());
    }
}

BOOL WINAPI On_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT &&
        event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    EnterCriticalSection(&deciding);
    if (watching) {
        Remove_watched();
        // The file goes once its last handle closes. Closed here, before
        // the process ends, it is gone when the caller sees the ending,
        // not whenever the system gets round to a dead process's handles
        // (Wine's server does that after the process is reported ended).
        // A write of the run's that meets the closed handle fails, which
        // no longer matters.
        CloseHandle(watched_handle);
    }
    // Ended as the system ends a console program interrupted so, with the
    // status that says so, and at once: the run's thread may be inside
    // the C library, holding a stream's lock that an orderly exit would
    // wait for. The handles close with the process, and the removed file
    // goes with them.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

} // namespace

void Guard_interruptions()
{
    // Ctrl+C that was ignored at start stays ignored: Windows then calls
    // no handler for it at all.
    InitializeCriticalSection(&deciding);
    SetConsoleCtrlHandler(On_console_event, TRUE);
}

void Watch_destination(const char *name, std::FILE *stream)
{
    const File_id id = Stream_file(stream);
    if (!Ours_to_remove(name, id)) {
        return;
    }
    EnterCriticalSection(&deciding);
    watched_name = name;
    watched_id = id;
    watched_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    watching = true;
    LeaveCriticalSection(&deciding);
}

void Release_destination(bool failed)
{
    EnterCriticalSection(&deciding);
    if (watching && failed) {
        Remove_watched();
    }
    watching = false;
    LeaveCriticalSection(&deciding);
}
