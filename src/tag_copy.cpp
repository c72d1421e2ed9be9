#include "tag_copy.h"

#include <cstdint>
#include <cstring>

#include "chunk_tag.h"

std::size_t Rewrite_tags(char *data, std::size_t len, Rewrite_note note)
{
    return Rewrite_tags(Scan_for(len).find, data, len, note);
}

std::size_t Rewrite_tags(Scan_function find, char *data, std::size_t len,
                         Rewrite_note note)
{
    const Chunk_tag &track = *Find_tag(Track_kind);
    const char *tag = track.source;
    std::size_t p = 0;
    while (p < len) {
        const std::size_t c = find(data, p, len, tag[0], tag[1]);
        if (c == len) {
            return len;
        }
        std::size_t depth = 1;
        while (depth < Tag_size && c + depth < len &&
               data[c + depth] == tag[depth]) {
            ++depth;
        }
        if (depth == Tag_size) {
            std::memcpy(data + c, track.dest, Tag_size);
            if (note.call != nullptr) {
                note.call(note.context, note.base + c);
            }
            p = c + Tag_size;
        } else if (c + depth == len) {
            return c;
        } else {
            // The matched bytes after the 'A' are "B" or "Br", neither of
            // which can start a tag; the byte that broke the match can.
            p = c + depth;
        }
    }
    return len;
}

Step_status Copy_tags(std::FILE *Input_File, std::FILE *Out_File, char *block,
                      std::size_t block_size, std::size_t align,
                      const Signal_check &check)
{
    // The byte at file offset o is always kept at an address congruent to o
    // modulo align, for reads and writes alike: the kernel copies between
    // the page cache and the block several times faster when the two agree
    // within a cache line. Source and destination offsets stay equal, since
    // the header step takes four bytes and writes four, and every rewrite
    // keeps the length; the copy starts at offset Tag_size. A carried
    // partial tag sits just in front of the next read, in the lead.
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    char *const first = block + (align - at % align) % align;
    const std::size_t lead = (Tag_size - 1 + align - 1) / align * align;
    const std::size_t room =
        block_size - static_cast<std::size_t>(first - block);
    char *const end = first + lead + (room - lead) / align * align;

    std::uint64_t offset = Tag_size; // of the next byte to read
    char *held_at = first + lead + offset % align;
    std::size_t held = 0;
    for (;;) {
        char *const read_at = held_at + held;
        const std::size_t want = static_cast<std::size_t>(end - read_at);
        bool failed = false;
        const std::size_t got =
            Read_retried(read_at, want, Input_File, check, failed);
        // A failed read may still have delivered bytes, but a later read
        // that succeeds would leave a hole in the copy, so stop at once.
        if (failed) {
            return Step_read_failed;
        }
        if (got == 0) {
            break;
        }
        offset += got;
        const std::size_t len = held + got;
        const std::size_t settled = Rewrite_tags(held_at, len);
        if (!Write_retried(held_at, settled, Out_File, check)) {
            return Step_write_failed;
        }
        // Between blocks the front end's signal handlers run, so that an
        // interruption stops a large copy at once, not at its end; the
        // bytes not yet read count as a read that did not happen.
        if (!Go_on(check)) {
            return Step_read_failed;
        }
        held = len - settled;
        char *const next = first + lead + offset % align;
        std::memmove(next - held, held_at + settled, held);
        held_at = next - held;
        // A short read that met the end needs no second read to say so.
        if (got < want && std::feof(Input_File) != 0) {
            break;
        }
    }
    // An unfinished tag at the very end is written as it stands.
    if (!Write_retried(held_at, held, Out_File, check)) {
        return Step_write_failed;
    }
    return Step_ok;
}

Step_status Copy_tags(std::FILE *Input_File, std::FILE *Out_File, char *block,
                      std::size_t block_size)
{
    return Copy_tags(Input_File, Out_File, block, block_size, 1);
}

Step_status Copy_tags(std::FILE *Input_File, std::FILE *Out_File,
                      const Signal_check &check)
{
    // Static rather than on the stack, so that its place within a page is
    // the same on every run; the run converts one file, so one block
    // serves.
    alignas(Copy_align) static char block[Copy_align + Copy_block_size];
    return Copy_tags(Input_File, Out_File, block, sizeof block, Copy_align,
                     check);
}
