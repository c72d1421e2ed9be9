// The browser's entry into the conversion core: a few exported functions
// around Convert_memory and Compose_messages, so that the page converts
// with the very code the command-line tool runs and shows the very
// messages the tool composes. It holds no conversion logic and no text of
// its own.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chunk_tag.h"
#include "memory_convert.h"
#include "outcome.h"
#include "qel2mid.h"
#include "tag_copy.h"

#define QEL2MID_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

// The last messages composed, held in the module's memory until the next
// call, for the page to read. The page converts one file at a time.
std::string held;

// Hands the messages to the page: their address in result[0] and their
// size in bytes, UTF-8, in result[1].
void Hold(const Messages &messages, std::uint32_t *result)
{
    held.clear();
    for (std::size_t k = 0; k < messages.count; ++k) {
        held.append(messages.pieces[k].text, messages.pieces[k].size);
    }
    result[0] = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(held.data()));
    result[1] = static_cast<std::uint32_t>(held.size());
}

// Where the last conversion rewrote a track tag, for the page's inspector:
// the first Rewrites_kept offsets in the file, in order, and how many
// there were in all. A fixed room, so that a source made of tags can
// never make the conversion itself run out of memory.
constexpr std::size_t Rewrites_kept = std::size_t{1} << 16;
std::uint32_t rewrites[Rewrites_kept];
std::uint32_t rewrites_total = 0;

void Note_rewrite(void *, std::uint64_t offset)
{
    if (rewrites_total < Rewrites_kept) {
        rewrites[rewrites_total] = static_cast<std::uint32_t>(offset);
    }
    ++rewrites_total;
}

// A note that starts the count again for one conversion.
Rewrite_note Rewrites_note()
{
    rewrites_total = 0;
    return Rewrite_note{Note_rewrite, nullptr, 0};
}

} // namespace

// Room for a source of len bytes and its conversion, in the module's own
// memory, where the page writes the source; null when the memory cannot
// grow that far, which the page reports as a file too large for it.
QEL2MID_EXPORT("qel2mid_reserve") char *Reserve(std::uint32_t len)
{
    return static_cast<char *>(std::malloc(Converted_size(len)));
}

QEL2MID_EXPORT("qel2mid_release") void Release(char *data)
{
    std::free(data);
}

// Converts the source in place. The page reads the converted size from
// result[0], whether the header check failed from result[1], and the
// run's messages from result[2] and result[3].
QEL2MID_EXPORT("qel2mid_convert")
void Convert(char *data, std::uint32_t len, std::uint32_t *result)
{
    const Memory_conversion m = Convert_memory(data, len, Rewrites_note());
    const bool warned = m.result_cmp != Tag_match;
    result[0] = static_cast<std::uint32_t>(m.size);
    result[1] = warned ? 1 : 0;
    const Run_outcome outcome{Ended_complete, warned, nullptr, nullptr};
    Hold(Compose_messages(outcome), result + 2);
}

// Where the last qel2mid_convert rewrote a track tag: the address of the
// offsets kept in result[0], how many were kept in result[1] and how many
// there were in all in result[2].
QEL2MID_EXPORT("qel2mid_rewrites")
void Rewrites(std::uint32_t *result)
{
    result[0] =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(rewrites));
    result[1] = static_cast<std::uint32_t>(
        rewrites_total < Rewrites_kept ? rewrites_total : Rewrites_kept);
    result[2] = rewrites_total;
}

// The messages of a source that could not be read, named as the page
// names it (a string ended by a zero byte); in result[0] and result[1].
QEL2MID_EXPORT("qel2mid_read_failed")
void Read_failed(const char *name, std::uint32_t *result)
{
    const Run_outcome outcome{Ended_read_failed, false, name, nullptr};
    Hold(Compose_messages(outcome), result);
}

// The entries of a conversion that goes piece by piece, for the npm
// package, which converts streams and files of any size in a block of
// constant size: the header step, the rewrite of one block, and the
// messages and status of any ending of a run.

// The header step on the source's first min(len, 4) bytes at data, which
// has room for four; true when the header check failed.
QEL2MID_EXPORT("qel2mid_stream_header")
std::uint32_t Stream_header(char *data, std::uint32_t len)
{
    return Convert_header(data, len) != Tag_match ? 1 : 0;
}

// Rewrites the track tags in data[0, len) in place and returns how many
// leading bytes are settled; the rest, at most three, go in front of the
// next block, or out unchanged after the last.
QEL2MID_EXPORT("qel2mid_stream_rewrite")
std::uint32_t Stream_rewrite(char *data, std::uint32_t len)
{
    return static_cast<std::uint32_t>(Rewrite_tags(data, len));
}

// What a front end that streams must know of the core, so that it writes
// none of it again: result[0] is the block that the copy reads at a time,
// result[1] the size of a tag (the header step's read), result[2] the most
// that a block leaves unsettled, and result[3] to result[9] the numbers of
// the run's endings, in the order of outcome.h.
QEL2MID_EXPORT("qel2mid_stream_facts")
void Stream_facts(std::uint32_t *result)
{
    result[0] = static_cast<std::uint32_t>(Copy_block_size);
    result[1] = static_cast<std::uint32_t>(Tag_size);
    result[2] = static_cast<std::uint32_t>(Tag_size - 1);
    const Run_ending endings[] = {Ended_usage,       Ended_not_found,
                                  Ended_same_file,   Ended_no_destination,
                                  Ended_read_failed, Ended_write_failed,
                                  Ended_complete};
    for (std::size_t k = 0; k < sizeof endings / sizeof endings[0]; ++k) {
        result[3 + k] = static_cast<std::uint32_t>(endings[k]);
    }
}

// The messages of a run that ended so (a Run_ending, in the order of
// outcome.h), naming the source and the destination as given (strings
// ended by a zero byte, either null when the ending does not name it), in
// result[0] and result[1]; returns the status that ends its process. An
// ending that outcome.h does not list composes nothing and fails.
QEL2MID_EXPORT("qel2mid_stream_messages")
std::uint32_t Stream_messages(std::uint32_t ending, std::uint32_t warned,
                              const char *source, const char *dest,
                              std::uint32_t *result)
{
    if (ending > Ended_complete) {
        Hold(Messages{}, result);
        return Exit_failure;
    }
    const Run_outcome outcome{static_cast<Run_ending>(ending), warned != 0,
                              source, dest};
    Hold(Compose_messages(outcome), result);
    return static_cast<std::uint32_t>(Exit_status_of(outcome.ending));
}
