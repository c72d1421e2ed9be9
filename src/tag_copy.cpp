#include "tag_copy.h"

#include <cstring>

#include "chunk_tag.h"

std::size_t Rewrite_tags(char *data, std::size_t len)
{
    const Chunk_tag &track = *Find_tag(Track_kind);
    const char *tag = track.source;
    std::size_t p = 0;
    while (p < len) {
        // Most bytes cannot start a tag, and memchr skips them many at a
        // time; this scan is what keeps the copy near the speed of cat.
        const void *hit = std::memchr(data + p, tag[0], len - p);
        if (hit == nullptr) {
            return len;
        }
        const std::size_t q =
            static_cast<std::size_t>(static_cast<const char *>(hit) - data);
        std::size_t depth = 1;
        while (depth < Tag_size && q + depth < len &&
               data[q + depth] == tag[depth]) {
            ++depth;
        }
        if (depth == Tag_size) {
            std::memcpy(data + q, track.dest, Tag_size);
            p = q + Tag_size;
        } else if (q + depth == len) {
            return q;
        } else {
            p = q + depth + 1;
        }
    }
    return len;
}

Step_status Copy_tags(std::FILE *Input_File, std::FILE *Out_File, char *block,
                      std::size_t block_size)
{
    std::size_t held = 0;
    for (;;) {
        const std::size_t got =
            std::fread(block + held, 1, block_size - held, Input_File);
        // A failed read may still have delivered bytes, but a later read
        // that succeeds would leave a hole in the copy, so stop at once.
        if (std::ferror(Input_File) != 0) {
            return Step_read_failed;
        }
        if (got == 0) {
            break;
        }
        const std::size_t len = held + got;
        const std::size_t settled = Rewrite_tags(block, len);
        if (std::fwrite(block, 1, settled, Out_File) != settled) {
            return Step_write_failed;
        }
        held = len - settled;
        std::memmove(block, block + settled, held);
    }
    // An unfinished tag at the very end is written as it stands.
    if (std::fwrite(block, 1, held, Out_File) != held) {
        return Step_write_failed;
    }
    return Step_ok;
}

Step_status Copy_tags(std::FILE *Input_File, std::FILE *Out_File)
{
    char block[Copy_block_size];
    return Copy_tags(Input_File, Out_File, block, sizeof block);
}
