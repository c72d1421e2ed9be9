// The Linux and POSIX half of partial.h: a signal handler that undoes the
// destination and ends the process by the signal that came.
#include "partial.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"

namespace {

// What the handler needs, worked out before it can run: a handler may call
// only async-signal-safe functions, so it finds the descriptors and the
// name ready and only compares, truncates and unlinks. The handler cannot
// be handed arguments, so this is the one state the process keeps between
// calls.
struct Watched {
    int file;          // the run's own copy of the destination's descriptor
    int folder;        // the folder that holds the file's own name, or -1
    const char *entry; // that name: the end of the name the run was given
    dev_t device;
    ino_t inode;
};
constexpr Watched Nothing_watched{-1, -1, nullptr, 0, 0};
Watched watched = Nothing_watched;
volatile std::sig_atomic_t watching = 0;

constexpr int Ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The folder and the entry are opened only to be named and asked about:
// Linux's O_PATH needs no right to read them, only to pass through, as
// creating the file did. Elsewhere they are opened to read, and a folder
// that cannot be read keeps its entry.
#ifdef O_PATH
constexpr int Name_only = O_PATH;
#else
constexpr int Name_only = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#endif

// True when the folder's entry is, by itself and not through a link, the
// very file that the run wrote. openat and fstat alone, both
// async-signal-safe.
bool Entry_is_file(const Watched &note)
{
    const int entry =
        openat(note.folder, note.entry, Name_only | O_NOFOLLOW | O_CLOEXEC);
    if (entry < 0) {
        return false;
    }
    struct stat st;
    const bool same = fstat(entry, &st) == 0 && S_ISREG(st.st_mode) &&
                      st.st_dev == note.device && st.st_ino == note.inode;
    close(entry);
    return same;
}

// Emptied through the run's own descriptor, which reaches the file however
// it was named and whatever names it has; then the run's own file loses
// its name too, by its folder's descriptor, which no length of the
// folder's path can fail.
void Remove_watched()
{
    (void)ftruncate(watched.file, 0);
    if (watched.folder >= 0 && Entry_is_file(watched)) {
        unlinkat(watched.folder, watched.entry, 0);
    }
}

// Notes the folder of the name, opened, and the name's last part. Only a
// file that the run made is noted so, and the run makes a file only where
// its name was free (Create_destination), so the last part was no link
// then; the removal still makes sure that it is the file at that time.
void Note_folder(const char *name, Watched &note)
{
    const char *slash = std::strrchr(name, '/');
    if (slash == nullptr) {
        note.folder = open(".", Name_only | O_DIRECTORY | O_CLOEXEC);
        note.entry = name;
        return;
    }
    // The folder's name is the name up to its last slash, kept. The name
    // opened, so it is shorter than PATH_MAX.
    char folder[PATH_MAX];
    const std::size_t length = static_cast<std::size_t>(slash - name) + 1;
    if (length >= sizeof folder) {
        return;
    }
    std::memcpy(folder, name, length);
    folder[length] = '\0';
    note.folder = open(folder, Name_only | O_DIRECTORY | O_CLOEXEC);
    note.entry = slash + 1;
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
    // it fails instead, and the run reports it and undoes the file.
    std::signal(SIGXFSZ, SIG_IGN);
}

void Watch_destination(const char *name, std::FILE *stream, bool created)
{
    const File_id id = Stream_file(stream);
    if (!Ours_to_remove(name, id)) {
        return;
    }
    // A copy of its own, since the run closes its stream before it knows
    // whether the run failed. With no descriptor left to copy into, the
    // file stays as the run left it, which only a limit set below the
    // run's own few descriptors causes.
    Watched note{fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0), -1, nullptr,
                 static_cast<dev_t>(id.device), static_cast<ino_t>(id.inode)};
    if (note.file < 0) {
        return;
    }
    if (created) {
        Note_folder(name, note);
    }
    watched = note;
    // The handler must find the whole note before it finds the flag.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    watching = 1;
}

void Release_destination(bool failed)
{
    if (watching == 0) {
        return;
    }
    // Undone before the flag drops, so that a signal in between still
    // finds it to undo; undoing it twice does no harm.
    if (failed) {
        Remove_watched();
    }
    watching = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    close(watched.file);
    if (watched.folder >= 0) {
        close(watched.folder);
    }
    watched = Nothing_watched;
}
