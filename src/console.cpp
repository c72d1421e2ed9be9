#include "console.h"

#include <cstdio>

void Open_console()
{
    // Unbuffered, each message goes out in one write of its own, and the
    // stream has no buffer to size, so it never asks what the output is.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void Say(const char *text)
{
    std::fputs(text, stdout);
}

void Say_about(const char *format, const char *name)
{
    std::printf(format, name);
}
