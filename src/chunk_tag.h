// The chunk tags that tell a Qel file from a Standard MIDI File, and the
// header step of a conversion.
#ifndef QEL2MID_CHUNK_TAG_H
#define QEL2MID_CHUNK_TAG_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qel2mid.h"
#include "retried_io.h"

inline constexpr std::size_t Tag_size = 4;

inline constexpr std::int16_t Header_kind = 1;
inline constexpr std::int16_t Track_kind = 2;

struct Chunk_tag {
    std::int16_t kind;
    char source[Tag_size]; // as a Qel file holds it
    char dest[Tag_size];   // as a Standard MIDI File holds it
};

inline constexpr Chunk_tag Tag_table[] = {
    {Header_kind, {'A', 'B', 'h', 'd'}, {'M', 'T', 'h', 'd'}},
    {Track_kind, {'A', 'B', 'r', 'k'}, {'M', 'T', 'r', 'k'}},
};

// Looks a kind up in the table; null for a kind the table lacks.
const Chunk_tag *Find_tag(std::int16_t kind);

// Results of Str_cmp. They follow string comparison, where 0 is a match.
inline constexpr std::int16_t Tag_match = 0;
inline constexpr std::int16_t Tag_differs = 1;
inline constexpr std::int16_t Tag_unknown_kind = 3;

// Compares four bytes with the source tag of kind i, from the first byte
// on, stopping at the first difference.
std::int16_t Str_cmp(const char *buf, std::int16_t i);

// The header bytes plus room for a terminating zero byte.
inline constexpr std::size_t Buf_size = Tag_size + 1;

// Reads up to four bytes from the start of the source into buf, as
// binary, and ends them with a zero byte. A short source is no error: its
// bytes are all that is read, and the check then reports a mismatch. A
// read that a signal interrupts is tried again as the check allows.
Step_status Read_header(std::FILE *Input_File, char (&buf)[Buf_size],
                        const Signal_check &check = {});

// Writes the Standard MIDI File's header tag, whatever the source held.
Step_status Write_header(std::FILE *Out_File, const Signal_check &check = {});

#endif
