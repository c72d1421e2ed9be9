// The copy of everything after the header, with every track tag rewritten.
#ifndef QEL2MID_TAG_COPY_H
#define QEL2MID_TAG_COPY_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qel2mid.h"
#include "retried_io.h"
#include "tag_scan.h"

// Where a caller wants to hear of each rewrite: call(context, base + i)
// for a tag rewritten at data[i], in order. An empty note (no call) costs
// nothing beyond one test per rewrite.
struct Rewrite_note {
    void (*call)(void *context, std::uint64_t offset);
    void *context;
    std::uint64_t base;
};

// Rewrites every complete track tag in data[0, len) in place and returns
// how many leading bytes are settled. The bytes after them, at most three,
// begin a track tag that the data ends too soon to confirm or refute: the
// caller carries them in front of the next block, or writes them unchanged
// once the source is exhausted.
//
// Every occurrence of the tag is a tag, wherever it starts: after a
// broken partial match (AABrk, ABABrk, ABrABrk) as anywhere else. The tag
// cannot overlap itself, so no occurrence hides another, and a block
// decides each one without knowing what came before it.
std::size_t Rewrite_tags(char *data, std::size_t len, Rewrite_note note = {});

// The same with a given scan variant, so that the tests can hold every
// variant to the same cases.
std::size_t Rewrite_tags(Scan_function find, char *data, std::size_t len,
                         Rewrite_note note = {});

// Read size of the copy. Large enough that the per-call cost of the reads
// and writes vanishes next to the cost of moving the bytes, small enough to
// stay well inside the caches and the memory budget.
inline constexpr std::size_t Copy_block_size = std::size_t{256} * 1024;

// The alignment of file offsets that the copy keeps in memory: a page.
inline constexpr std::size_t Copy_align = 4096;

// Copies the rest of the source through block and stops at the first
// failed read or write, or after a block when the check says to stop. The
// source is read strictly forward, so pipes and other unseekable sources work.
// Every read and every write starts at an address congruent to its file offset
// modulo align, a power of two; the block must hold at least 2 * align - 1
// bytes beyond the three that a carried partial tag needs, rounded up to align.
Step_status Copy_tags(std::FILE *Input_File, std::FILE *Out_File, char *block,
                      std::size_t block_size, std::size_t align,
                      const Signal_check &check = {});

// The same with no alignment kept; block_size is at least four.
Step_status Copy_tags(std::FILE *Input_File, std::FILE *Out_File, char *block,
                      std::size_t block_size);

// The same with the tool's own page-aligned block of Copy_block_size.
Step_status Copy_tags(std::FILE *Input_File, std::FILE *Out_File,
                      const Signal_check &check = {});

#endif
