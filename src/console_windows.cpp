// The Windows half of console.h: a console gets the messages as UTF-16,
// pipes and files get them as UTF-8 through the C library's text mode.
#include "console.h"

#include <cstdio>
#include <string>

#include <windows.h>

#include "wide_names.h"

namespace {

// A console shows text in its own code page, which holds few scripts, so
// a message for a console goes to it as UTF-16, and shows the same
// whatever the code page.
bool Written_to_console(HANDLE out, const std::string &message)
{
    DWORD mode = 0;
    if (out == INVALID_HANDLE_VALUE || out == nullptr ||
        GetConsoleMode(out, &mode) == 0) {
        return false;
    }
    // Line ends as the C library's text mode writes them into a file.
    std::wstring wide;
    for (const wchar_t c : Wide_of(message.c_str())) {
        if (c == L'\n') {
            wide += L'\r';
        }
        wide += c;
    }
    DWORD written = 0;
    return WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()),
                         &written, nullptr) != 0;
}

} // namespace

void Open_console()
{
    // Unbuffered, each message goes out in one write of its own. Windows
    // reserves the standard streams' descriptors whether or not a handle
    // stands behind them, so a file of the run never takes their place,
    // and it has no signal for a reader that has gone.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void Say(const Messages &messages, Message_stream stream)
{
    if (stream == To_nowhere) {
        return;
    }
    std::string message;
    for (std::size_t k = 0; k < messages.count; ++k) {
        message.append(messages.pieces[k].text, messages.pieces[k].size);
    }
    const bool to_error = stream == To_error;
    if (!Written_to_console(
            GetStdHandle(to_error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE),
            message)) {
        std::fputs(message.c_str(), to_error ? stderr : stdout);
    }
}
