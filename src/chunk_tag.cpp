#include "chunk_tag.h"

const Chunk_tag *Find_tag(std::int16_t kind)
{
    for (const Chunk_tag &tag : Tag_table) {
        if (tag.kind == kind) {
            return &tag;
        }
    }
    return nullptr;
}

std::int16_t Str_cmp(const char *buf, std::int16_t i)
{
    const Chunk_tag *tag = Find_tag(i);
    if (tag == nullptr) {
        return Tag_unknown_kind;
    }
    // A short header leaves its zero terminator inside the four bytes, and
    // no tag holds a zero byte, so stopping at the first difference also
    // keeps the comparison from reading past what the header step stored.
    for (std::size_t k = 0; k < Tag_size; ++k) {
        if (buf[k] != tag->source[k]) {
            return Tag_differs;
        }
    }
    return Tag_match;
}

Step_status Read_header(std::FILE *Input_File, char (&buf)[Buf_size],
                        const Signal_check &check)
{
    // fread, unlike a line read, takes a line-feed byte as any other byte,
    // so a source of four bytes or more always gives up exactly four and
    // the destination keeps the source's length.
    bool failed = false;
    const std::size_t got =
        Read_retried(buf, Tag_size, Input_File, check, failed);
    for (std::size_t k = got; k < Buf_size; ++k) {
        buf[k] = '\0';
    }
    return failed ? Step_read_failed : Step_ok;
}

Step_status Write_header(std::FILE *Out_File, const Signal_check &check)
{
    const Chunk_tag *header = Find_tag(Header_kind);
    if (!Write_retried(header->dest, Tag_size, Out_File, check)) {
        return Step_write_failed;
    }
    return Step_ok;
}
