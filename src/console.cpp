#include "console.h"

#include <cstdio>

#ifdef _WIN32
#include <string>

#include <windows.h>

#include "wide_names.h"
#endif

void Open_console()
{
    // Unbuffered, each message goes out in one write of its own, and the
    // stream has no buffer to size, so it never asks what the output is.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

// The texts without a name are ASCII, which every console shows as it is.
void Say(const char *text)
{
    std::fputs(text, stdout);
}

#ifdef _WIN32

namespace {

// A console shows text in its own code page, which holds few scripts, so
// a message for a console goes to it as UTF-16, and shows the same
// whatever the code page. Pipes and files get the UTF-8 bytes.
bool Written_to_console(const std::string &message)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out == INVALID_HANDLE_VALUE || GetConsoleMode(out, &mode) == 0) {
        return false;
    }
    // Line ends as the C library's text mode writes them for the other
    // messages.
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

void Say_about(const char *format, const char *name)
{
    const int length = std::snprintf(nullptr, 0, format, name);
    if (length < 0) {
        return;
    }
    std::string message(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(&message[0], message.size(), format, name);
    message.pop_back();
    if (!Written_to_console(message)) {
        std::fputs(message.c_str(), stdout);
    }
}

#else

void Say_about(const char *format, const char *name)
{
    std::printf(format, name);
}

#endif
