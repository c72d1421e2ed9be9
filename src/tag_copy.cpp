#include "tag_copy.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chunk_tag.h"

namespace {

// The first position at or after from that could start a tag: an 'A'
// followed by a 'B', or an 'A' in the last byte. Most of the data has
// neither, and testing pairs of bytes sixteen at a time passes over it
// with hardly a branch; looking for 'A' alone would stop every 256 bytes
// of random data.
std::size_t Find_candidate(const char *data, std::size_t from, std::size_t len,
                           const char *tag)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(tag[0]);
    const __m128i second = _mm_set1_epi8(tag[1]);
    // Each step reads sixteen bytes and the sixteen after them shifted by
    // one, so it needs seventeen.
    while (i + 17 <= len) {
        const __m128i here =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i next =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 1));
        const int pairs = _mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second)));
        if (pairs != 0) {
            return i + static_cast<std::size_t>(
                           __builtin_ctz(static_cast<unsigned>(pairs)));
        }
        i += 16;
    }
#endif
    while (i < len) {
        const void *hit = std::memchr(data + i, tag[0], len - i);
        if (hit == nullptr) {
            return len;
        }
        i = static_cast<std::size_t>(static_cast<const char *>(hit) - data);
        if (i + 1 == len || data[i + 1] == tag[1]) {
            return i;
        }
        ++i;
    }
    return len;
}

} // namespace

std::size_t Rewrite_tags(char *data, std::size_t len)
{
    const Chunk_tag &track = *Find_tag(Track_kind);
    const char *tag = track.source;
    std::size_t p = 0; // always where a cycle starts
    while (p < len) {
        const std::size_t c = Find_candidate(data, p, len, tag);
        if (c == len) {
            return len;
        }
        // The candidate starts a cycle unless a cycle that began on an 'A'
        // just before it swallows it as the byte that broke the match (the
        // second A of AABrk). Every 'A' between p and the candidate is
        // followed by something other than 'B', so the run of 'A's in front
        // of it starts a cycle and is spent two bytes to a cycle: an odd run
        // spends the candidate too.
        std::size_t run = 0;
        while (c - run > p && data[c - run - 1] == tag[0]) {
            ++run;
        }
        if (run % 2 != 0) {
            p = c + 1;
            continue;
        }
        std::size_t depth = 1;
        while (depth < Tag_size && c + depth < len &&
               data[c + depth] == tag[depth]) {
            ++depth;
        }
        if (depth == Tag_size) {
            std::memcpy(data + c, track.dest, Tag_size);
            p = c + Tag_size;
        } else if (c + depth == len) {
            return c;
        } else {
            p = c + depth + 1;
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
