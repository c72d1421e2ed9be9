// Opening and closing the two files of a run.
#ifndef QEL2MID_FILES_H
#define QEL2MID_FILES_H

#include <cstdio>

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
bool Same_file(const File_id &source, const char *source_name,
               const char *dest_name);

// Creates the destination, or empties it if it exists, for binary writing.
std::FILE *Create_destination(const char *name);

// Flushes and closes the destination; false when any write to it, the
// flush or the close failed, since any of them can lose bytes that every
// earlier call reported as written.
bool Close_destination(std::FILE *Out_File);

#endif
