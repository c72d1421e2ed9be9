// The destination while a run writes it. A destination left partly
// written looks like a finished song, since it starts with a valid
// header, so a run that fails or is interrupted removes the destination
// it was writing, as gzip, xz and zstd do. Each system's half is a file of
// its own, partial_posix.cpp or partial_windows.cpp, chosen by the build.
#ifndef QEL2MID_PARTIAL_H
#define QEL2MID_PARTIAL_H

#include <cstdio>

// Readies, once at start, the ways a run can be interrupted. Linux: SIGINT,
// SIGTERM and SIGHUP remove the watched destination and then end the
// process by that same signal, except that a signal ignored at start
// stays ignored; SIGXFSZ is ignored, so that a file-size limit is a write
// error like a full disk. Windows: Ctrl+C, Ctrl+Break and a closed console
// window remove it, and the process ends with STATUS_CONTROL_C_EXIT, as
// an interrupted console program does.
void Guard_interruptions();

// Takes note of the destination that the run has just created, by its
// name and its stream, when the run may remove it (Ours_to_remove in
// files.h); the name must stay valid until Release_destination.
void Watch_destination(const char *name, std::FILE *stream);

// The run is over. When it failed, the watched destination is removed
// first, if its name still leads to the very file that the run created.
void Release_destination(bool failed);

#endif
