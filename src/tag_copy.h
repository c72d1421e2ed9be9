// The copy of everything after the header, with every track tag rewritten.
#ifndef QEL2MID_TAG_COPY_H
#define QEL2MID_TAG_COPY_H

#include <cstddef>
#include <cstdio>

#include "qel2mid.h"
#include "tag_scan.h"

// Rewrites every complete track tag in data[0, len) in place and returns
// how many leading bytes are settled. The bytes after them, at most three,
// begin a track tag that the data ends too soon to confirm or refute: the
// caller carries them in front of the next block, or writes them unchanged
// once the source is exhausted.
//
// A cycle that fails part-way consumes the byte that broke it, and that
// byte is never taken as the start of another tag: AABrk, ABABrk and
// ABrABrk all come out unchanged. Each cycle decided here is decided
// exactly as a byte-at-a-time reader would decide it, which is what lets
// the copy work on large blocks.
std::size_t Rewrite_tags(char *data, std::size_t len);

// The same with a given scan variant, so that the tests can hold every
// variant to the same cases.
std::size_t Rewrite_tags(Scan_function find, char *data, std::size_t len);

// Read size of the copy. Large enough that the per-call cost of the reads
// and writes vanishes next to the cost of moving the bytes, small enough to
// stay well inside the caches and the memory budget.
inline constexpr std::size_t Copy_block_size = std::size_t{256} * 1024;

// The alignment of file offsets that the copy keeps in memory: a page.
inline constexpr std::size_t Copy_align = 4096;

// Copies the rest of the source through block and stops at the first
// failed read or write. The source is read strictly forward, so pipes and
// other unseekable sources work. Every read and every write starts at an
// address congruent to its file offset modulo align, a power of two; the
// block must hold at least 2 * align - 1 bytes beyond the three that a
// carried partial tag needs, rounded up to align.
Step_status Copy_tags(std::FILE *Input_File, std::FILE *Out_File, char *block,
                      std::size_t block_size, std::size_t align);

// The same with no alignment kept; block_size is at least four.
Step_status Copy_tags(std::FILE *Input_File, std::FILE *Out_File, char *block,
                      std::size_t block_size);

// The same with the tool's own page-aligned block of Copy_block_size.
Step_status Copy_tags(std::FILE *Input_File, std::FILE *Out_File);

#endif
