#include "retried_io.h"

#include <cerrno>

namespace {

// A call that a signal interrupted moved nothing and may be made again;
// errno says so only right after the failed call, before anything else
// can change it.
bool Interrupted(std::FILE *stream, const Signal_check &check)
{
    if (errno != EINTR || !Go_on(check)) {
        return false;
    }
    std::clearerr(stream);
    return true;
}

} // namespace

std::size_t Read_retried(char *to, std::size_t want, std::FILE *stream,
                         const Signal_check &check, bool &failed)
{
    std::size_t got = 0;
    for (;;) {
        got += std::fread(to + got, 1, want - got, stream);
        if (std::ferror(stream) == 0) {
            failed = false;
            return got;
        }
        if (!Interrupted(stream, check)) {
            failed = true;
            return got;
        }
    }
}

bool Write_retried(const char *from, std::size_t size, std::FILE *stream,
                   const Signal_check &check)
{
    std::size_t done = 0;
    for (;;) {
        done += std::fwrite(from + done, 1, size - done, stream);
        if (done == size) {
            return true;
        }
        if (std::ferror(stream) == 0 || !Interrupted(stream, check)) {
            return false;
        }
    }
}
