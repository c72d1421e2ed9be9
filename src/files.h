// Opening and closing the two files of a run, and the names that reach
// them: everything that differs between the systems' files and names.
#ifndef QEL2MID_FILES_H
#define QEL2MID_FILES_H

#include <cstdio>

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

// What the open source is, as far as the same-file check needs it; taken
// once, when the source is opened.
struct File_id {
    bool regular;
    unsigned long long device;
    unsigned long long inode;
};

// Opens the source for binary reading and tells what it is; null when it
// cannot be opened or is a directory, which holds nothing to convert.
std::FILE *Open_source(const char *name, File_id &id);

// True when the destination names the open source's own regular file, by
// any path or link. Creating the destination would then empty the source
// before it is read. Special files such as /dev/null are never refused.
bool Same_file(const File_id &source, const char *dest_name);

// Creates the destination, or empties it if it exists, for binary writing.
std::FILE *Create_destination(const char *name);

// Flushes and closes the destination; false when any write to it, the
// flush or the close failed, since any of them can lose bytes that every
// earlier call reported as written.
bool Close_destination(std::FILE *Out_File);

#endif
