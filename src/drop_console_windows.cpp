// The Windows half of drop_console.h.
#include "drop_console.h"

#include <windows.h>

bool Console_is_ours()
{
    // A console opened from a prompt or a script also lists the process
    // that opened it; one that Explorer made for the helper lists the
    // helper alone. No console at all gives 0.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void Wait_for_enter()
{
    // A console reads its input a line at a time, so one read returns
    // when Enter is pressed, whatever was typed before it.
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    wchar_t line[256];
    DWORD read = 0;
    if (in != INVALID_HANDLE_VALUE && in != nullptr) {
        ReadConsoleW(in, line, sizeof line / sizeof line[0], &read, nullptr);
    }
}
