// The whole conversion of a source held in memory, for front ends that
// have no files: the header step and the copy in one call.
#ifndef QEL2MID_MEMORY_CONVERT_H
#define QEL2MID_MEMORY_CONVERT_H

#include <cstddef>
#include <cstdint>

#include "chunk_tag.h"
#include "tag_copy.h"

// The size of the converted file: the header step always writes four
// bytes, in place of at most four.
inline constexpr std::size_t Converted_size(std::size_t len)
{
    return len < Tag_size ? Tag_size : len;
}

struct Memory_conversion {
    std::size_t size;        // bytes of data that hold the converted file
    std::int16_t result_cmp; // Str_cmp's verdict on the header
};

// The header step alone, for front ends that convert a stream piece by
// piece: data holds the source's first min(len, 4) bytes, a shorter
// source only when it ends there, and gets "MThd" in their place, so it
// must have room for four bytes. Returns Str_cmp's verdict on them.
std::int16_t Convert_header(char *data, std::size_t len);

// Converts the source in data[0, len) in place, as the tool converts a
// file: data must have room for Converted_size(len) bytes. The header is
// checked through Str_cmp, exactly as the tool checks it, and a verdict
// other than Tag_match is the tool's warning. The note, if it has a call,
// hears the offset in the file of each track tag rewritten, plus its base.
Memory_conversion Convert_memory(char *data, std::size_t len,
                                 Rewrite_note note = {});

#endif
