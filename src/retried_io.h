// The reads and writes of a run, with the calls that a signal interrupts
// tried again. The tool's own handlers end the process, so only a front
// end that runs handlers of its own meets such a call: Python's handlers
// (Ctrl+C's KeyboardInterrupt among them) run between the calls, in the
// front end's check, which may also stop the run.
#ifndef QEL2MID_RETRIED_IO_H
#define QEL2MID_RETRIED_IO_H

#include <cstddef>
#include <cstdio>

// What a run calls when a signal interrupted a read or a write, and after
// each block that it copied: false stops the run, which then ends as a
// failed read or write and removes its destination as any failed run
// does, and the front end, which knows why it stopped, says so. An empty
// check (no call) lets every run go on.
struct Signal_check {
    bool (*go_on)(void *context);
    void *context;
};

inline bool Go_on(const Signal_check &check)
{
    return check.go_on == nullptr || check.go_on(check.context);
}

// fread of up to want bytes, each interrupted call tried again once the
// check lets the run go on. failed is true after a read error, or when
// the check stopped the run; the bytes read before are counted all the
// same.
std::size_t Read_retried(char *to, std::size_t want, std::FILE *stream,
                         const Signal_check &check, bool &failed);

// fwrite of all size bytes, likewise; false after a write error, or when
// the check stopped the run.
bool Write_retried(const char *from, std::size_t size, std::FILE *stream,
                   const Signal_check &check);

#endif
