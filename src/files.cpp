/*
 * Decides from the ids that each system's half fills in whether files match and a destination may
 * be removed, and handles stream buffering and closing.
 */
#include "files.h"

bool Same_file(const File_id &a, const File_id &b)
{
    // Two empty ids, as a failed fstat gives, agree on device and inode 0 but never match.
    return a.holds_bytes && b.holds_bytes && a.device == b.device &&
           a.inode == b.inode;
}

bool Same_stream(const File_id &a, const File_id &b)
{
    return Same_file(a, b) ||
           (a.socket && b.socket && a.device == b.device && a.inode == b.inode);
}

bool Ours_to_remove(const char *name, const File_id &dest)
{
    return dest.holds_bytes && !dest.pipe &&
           !Names_inherited_descriptor(name) &&
           !Same_file(dest, Stream_id(To_output)) &&
           !Same_file(dest, Stream_id(To_error));
}

std::FILE *Unbuffered(std::FILE *stream)
{
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    return stream;
}

bool Close_destination(std::FILE *Out_File)
{
    // Read before fclose ends the stream; separate statements, unlike one && chain, close it even
    // after a failed flush.
    const bool had_error = std::ferror(Out_File) != 0;
    const bool flushed = std::fflush(Out_File) == 0;
    const bool closed = std::fclose(Out_File) == 0;
    return !had_error && flushed && closed;
}
