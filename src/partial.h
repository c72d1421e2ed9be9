// The destination while a run writes it. A destination left partly
// written looks like a finished song, since it starts with a valid
// header, so a run that fails or is interrupted undoes what it wrote,
// as gzip, xz and zstd do, and yet removes nothing that it did not make:
// - the file it wrote is emptied (cut to no bytes) through the run's own
//   descriptor or handle, so that no partial song stays under any of its
//   names, links or open descriptors;
// - then, if the run made the file and the destination's name is still
//   that very file (not a link to it), the name is removed too.
// A file that was there before the run, one reached through a symbolic
// link, and one that another name or link shares are emptied and kept,
// with their names, links, owner and permissions. Each system's half is
// a file of its own, partial_posix.cpp or partial_windows.cpp, chosen by
// the build.
#ifndef QEL2MID_PARTIAL_H
#define QEL2MID_PARTIAL_H

#include <cstdio>

// Readies, once at start, the ways a run can be interrupted. Linux: SIGINT,
// SIGTERM and SIGHUP undo the watched destination and then end the
// process by that same signal, except that a signal ignored at start
// stays ignored; SIGXFSZ is ignored, so that a file-size limit is a write
// error like a full disk. Windows: Ctrl+C, Ctrl+Break and a closed console
// window undo it, and the process ends with STATUS_CONTROL_C_EXIT, as
// an interrupted console program does.
void Guard_interruptions();

// Takes note of the destination that the run has just opened, by its
// name and its stream, when the run may undo it (Ours_to_remove in
// files.h); created says whether the run made the file (Create_destination
// in files.h). The note holds whatever the removal needs, worked out now:
// the file itself, and its folder and its own name there, so that the
// removal works however long the folder's path is. The name must stay
// valid until Release_destination.
void Watch_destination(const char *name, std::FILE *stream, bool created);

// The run is over, its stream closed. When it failed, the watched
// destination is undone first, as above.
void Release_destination(bool failed);

#endif
