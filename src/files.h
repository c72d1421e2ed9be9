// Opening and closing the two files of a run, the names that reach them,
// and what the files and the standard streams are: everything that
// differs between the systems' files and names. Each system's half is a
// file of its own, files_posix.cpp or files_windows.cpp, chosen by the
// build.
#ifndef QEL2MID_FILES_H
#define QEL2MID_FILES_H

#include <cstdio>

#include "console.h"
#include "retried_io.h"

// The command line's arguments, as names that the calls below open and
// that messages print. Linux hands names over as bytes, which are kept as
// they are, valid UTF-8 or not. Windows holds them as UTF-16, which its
// ANSI argv cannot carry for most scripts; there they are taken from the
// system's own UTF-16 command line and held as UTF-8 for the run.
struct Arguments {
    int count;
    char **values;
};
Arguments Program_arguments(int argc, char *argv[]);

// What a file is, as far as telling two files apart needs it. Only files
// that hold the run's bytes count: a regular file, a pipe or a FIFO. A
// device such as /dev/null or a terminal is never taken for a file of the
// run, so it stays allowed at both ends and as standard output.
struct File_id {
    bool holds_bytes;
    bool pipe; // a pipe or a FIFO, whose opening to read waits for a writer
    unsigned long long device;
    unsigned long long inode;
    // A socket, as Node.js and Python hand a child its standard streams:
    // it carries the run's bytes, so the messages keep off it, but it is
    // no file to be emptied or read back, so both ends may name it.
    bool socket;
};

// True when both are one file that holds bytes, by any path or link.
bool Same_file(const File_id &a, const File_id &b);

// True when both are one file that holds bytes or one socket: a stream
// that the messages must keep off when it is one of the run's files.
bool Same_stream(const File_id &a, const File_id &b);

// Opens the source for binary reading and tells what it is; null when it
// cannot be opened or is a directory, which holds nothing to convert.
// A name that stands for a descriptor the tool was started with
// (/dev/stdin, /dev/fd/3) reads that descriptor itself, as a pipe, a
// socket, a terminal or a file; one that was closed at start names
// nothing. Opening a FIFO waits for a writer; an opening that a signal
// interrupts is tried again as the check allows (retried_io.h).
std::FILE *Open_source(const char *name, File_id &id,
                       const Signal_check &check = {});

// True when the name stands for a descriptor that the tool was started
// with, which belongs to whoever started it. Only Linux has such names.
bool Names_inherited_descriptor(const char *name);

// What the file that a name leads to is, taken before the destination is
// created, since creating it empties the file. A name that leads nowhere
// yet gives an id that matches nothing.
File_id Name_id(const char *name);

// What standard output or standard error is, taken when the run's
// messages are about to be written.
File_id Stream_id(Message_stream stream);

// How the destination is created: over whatever file its name leads to,
// as the command does, or only as a new file, as the drop helper does so
// that it never overwrites one.
enum Creation { Replace_existing, Only_new };

// Creates the destination, or empties it if it exists, for binary writing;
// with Only_new, null when the name is taken. created tells whether the
// file is new, made by this call, or one that was there and is now
// emptied. A name that stands for a descriptor the tool was started with
// writes to that descriptor itself; one that was closed at start names
// nothing. Opening a FIFO waits for a reader; an opening that a signal
// interrupts is tried again as the check allows.
std::FILE *Create_destination(const char *name, Creation creation,
                              bool &created, const Signal_check &check = {});

// What the open stream's file is.
File_id Stream_file(std::FILE *stream);

// True when a failed or interrupted run may remove the destination that
// it created: a regular file that it created by its name, and not the
// file of standard output or standard error, which belong to whoever
// started the tool. Devices, pipes, FIFOs and inherited descriptors stay.
bool Ours_to_remove(const char *name, const File_id &dest);

// True when a name leads to anything at all, a file, a folder or a
// link, so that a new file may not take it.
bool Name_taken(const char *name);

// Sends a stream that was just opened straight to the system: the copy
// moves large blocks itself, and a stream buffer would only add a second
// copy of every byte. Null stays null.
std::FILE *Unbuffered(std::FILE *stream);

// Flushes and closes the destination; false when any write to it, the
// flush or the close failed, since any of them can lose bytes that every
// earlier call reported as written.
bool Close_destination(std::FILE *Out_File);

#endif
