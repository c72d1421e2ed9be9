// The Linux and POSIX half of partial.h: a signal handler that removes the
// destination and ends the process by the signal that came.
#include "partial.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "files.h"

namespace {

// What the handler needs, worked out before it can run: a handler may call
// only async-signal-safe functions, so it finds the path and the file
// ready and only compares and unlinks. The handler cannot be handed
// arguments, so this is the one state the process keeps between calls.
struct Watched {
    char *path; // the destination's own path, its links resolved
    dev_t device;
    ino_t inode;
};
Watched watched{};
volatile std::sig_atomic_t watching = 0;

constexpr int Ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// lstat and unlink alone, both async-signal-safe. The path is the file's
// own, so a link that led to it is never what is removed, and lstat finds
// it only while it is still the file that the run created.
void Remove_watched()
{
    struct stat st;
    if (lstat(watched.path, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_dev == watched.device && st.st_ino == watched.inode) {
        unlink(watched.path);
    }
}

extern "C" void On_ending_signal(int signal_number)
{
    if (watching != 0) {
        Remove_watched();
    }
    // The process ends by the very signal, as it would have with no
    // handler, so that a shell or a loop sees an interrupted command.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    sigset_t self;
    sigemptyset(&self);
    sigaddset(&self, signal_number);
    sigprocmask(SIG_UNBLOCK, &self, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

} // namespace

void Guard_interruptions()
{
    struct sigaction handler {};
    handler.sa_handler = On_ending_signal;
    // One handler at a time: the first signal decides how the run ends.
    sigemptyset(&handler.sa_mask);
    for (const int signal_number : Ending_signals) {
        sigaddset(&handler.sa_mask, signal_number);
    }
    for (const int signal_number : Ending_signals) {
        // A signal ignored at start stays ignored, as gzip leaves it: a
        // shell script's background job ignores SIGINT, for instance.
        struct sigaction before {};
        if (sigaction(signal_number, nullptr, &before) == 0 &&
            before.sa_handler != SIG_IGN) {
            sigaction(signal_number, &handler, nullptr);
        }
    }
    // A file-size limit must not end the run unseen: the write that meets
    // it fails instead, and the run reports it and removes the file.
    std::signal(SIGXFSZ, SIG_IGN);
}

void Watch_destination(const char *name, std::FILE *stream)
{
    const File_id id = Stream_file(stream);
    if (!Ours_to_remove(name, id)) {
        return;
    }
    char *path = realpath(name, nullptr);
    if (path == nullptr) {
        return;
    }
    watched = Watched{path, static_cast<dev_t>(id.device),
                      static_cast<ino_t>(id.inode)};
    // The handler must find the whole note before it finds the flag.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    watching = 1;
}

void Release_destination(bool failed)
{
    if (watching == 0) {
        return;
    }
    // Removed before the flag drops, so that a signal in between still
    // finds it to remove; removing it twice does no harm.
    if (failed) {
        Remove_watched();
    }
    watching = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::free(watched.path);
    watched = Watched{};
}
