// The Linux and POSIX half of console.h: the messages go out in one
// write of their own, straight to the descriptor.
#include "console.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

void Open_console()
{
    // One call tells which of the three standard streams are closed. Each
    // one that is gets the null device, and since an open takes the lowest
    // free descriptor, going up from 0 fills exactly the closed ones. If
    // even that open fails, the message stream is still checked against
    // the run's files before anything is said. The null device is marked
    // close-on-exec, as nothing the tool was started with is, so that a
    // name such as /dev/stdout still names nothing (files_posix.cpp).
    struct pollfd standard[3] = {
        {STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    if (poll(standard, 3, 0) >= 0) {
        for (const struct pollfd &stream : standard) {
            if ((stream.revents & POLLNVAL) != 0) {
                const int null_device = open("/dev/null", O_RDWR | O_CLOEXEC);
                if (null_device > STDERR_FILENO) {
                    close(null_device);
                }
            }
        }
    }
    // A reader that has gone must not end the run before the destination
    // is closed: the write that finds it gone fails instead, and that
    // failure is the destination's own error when the destination is a
    // pipe, and nothing at all when it is a message.
    std::signal(SIGPIPE, SIG_IGN);
}

void Say(const Messages &messages, Message_stream stream)
{
    if (stream == To_nowhere) {
        return;
    }
    const int fd = stream == To_error ? STDERR_FILENO : STDOUT_FILENO;
    struct iovec pieces[Max_message_pieces];
    int count = 0;
    for (std::size_t k = 0; k < messages.count; ++k) {
        // writev takes the pieces as they are and never writes into them.
        pieces[count++] = iovec{const_cast<char *>(messages.pieces[k].text),
                                messages.pieces[k].size};
    }
    // One write for all, so that tools run side by side into one log do
    // not mix their messages; a short write goes on from where it
    // stopped, and a failed one is given up.
    struct iovec *next = pieces;
    while (count > 0) {
        const ssize_t wrote = writev(fd, next, count);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return;
        }
        auto left = static_cast<std::size_t>(wrote);
        while (count > 0 && left >= next->iov_len) {
            left -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char *>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
}
