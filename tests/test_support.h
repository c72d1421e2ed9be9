// Helpers shared by the tests and the fuzzer: a plain model of the
// conversion, a conversion through the real code over temporary streams,
// and a byte comparison that shows both sides as hex on a mismatch.
#ifndef QEL2MID_TEST_SUPPORT_H
#define QEL2MID_TEST_SUPPORT_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "chunk_tag.h"
#include "memory_convert.h"
#include "tag_copy.h"

// The conversion as a reader that takes one byte at a time would do it,
// written from the rules and sharing no code with the tool, so that the
// block-wise copy can be checked against it.
struct Model_result {
    std::string out;
    bool warned;
};

inline Model_result Model_convert(const std::string &in)
{
    Model_result r;
    const std::size_t header = in.size() < 4 ? in.size() : 4;
    r.warned = in.size() < 4 || in.compare(0, 4, "ABhd") != 0;
    r.out = "MThd";
    // Every occurrence of "ABrk" after the header, looked for at every
    // byte in turn.
    for (std::size_t p = header; p < in.size();) {
        if (in.compare(p, 4, "ABrk") == 0) {
            r.out += "MTrk";
            p += 4;
        } else {
            r.out += in[p];
            ++p;
        }
    }
    return r;
}

// What the real header step and copy make of some bytes.
struct Convert_result {
    std::string out;
    bool warned;
    Step_status status;
};

inline std::string Read_all(std::FILE *stream)
{
    std::string bytes;
    std::rewind(stream);
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
        bytes.append(chunk, got);
    }
    return bytes;
}

// block_size 0 runs the copy with its own block, as the tool does.
inline Convert_result Convert_streams(std::FILE *in, std::FILE *out,
                                      std::size_t block_size = 0)
{
    Convert_result r{"", false, Step_ok};
    char buf[Buf_size];
    r.status = Read_header(in, buf);
    if (r.status != Step_ok) {
        return r;
    }
    r.warned = Str_cmp(buf, Header_kind) != Tag_match;
    r.status = Write_header(out);
    if (r.status != Step_ok) {
        return r;
    }
    if (block_size == 0) {
        r.status = Copy_tags(in, out);
    } else {
        std::string block(block_size, '\0');
        r.status = Copy_tags(in, out, &block[0], block_size);
    }
    return r;
}

// What the in-memory entry, the browser's, makes of the same bytes.
inline Convert_result Convert_in_memory(const std::string &source)
{
    std::string data = source;
    data.resize(Converted_size(source.size()));
    const Memory_conversion m = Convert_memory(&data[0], source.size());
    data.resize(m.size);
    return Convert_result{data, m.result_cmp != Tag_match, Step_ok};
}

std::string Hex_dump(const std::string &bytes);

// A binary stream for reading and writing that vanishes when closed, or
// null. On Windows tmpfile() makes its files in the root of the drive under
// names that processes running side by side can collide on, so there it is
// a file of its own in the temporary folder.
std::FILE *Scratch_file();

#endif
