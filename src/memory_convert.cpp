#include "memory_convert.h"

#include <cstring>

#include "tag_copy.h"

std::int16_t Convert_header(char *data, std::size_t len)
{
    // The header step, as on a stream: up to four bytes into buf, a short
    // source zero-filled, then "MThd" in their place.
    char buf[Buf_size] = {};
    const std::size_t header = len < Tag_size ? len : Tag_size;
    std::memcpy(buf, data, header);
    const std::int16_t para = Header_kind;
    const std::int16_t result_cmp = Str_cmp(buf, para);
    std::memcpy(data, Find_tag(Header_kind)->dest, Tag_size);
    return result_cmp;
}

Memory_conversion Convert_memory(char *data, std::size_t len, Rewrite_note note)
{
    const std::int16_t result_cmp = Convert_header(data, len);
    // The copy. An unfinished tag that ends the source stays as it is,
    // which in place means that it is simply left alone.
    if (len > Tag_size) {
        note.base += Tag_size;
        Rewrite_tags(data + Tag_size, len - Tag_size, note);
    }
    return Memory_conversion{Converted_size(len), result_cmp};
}
