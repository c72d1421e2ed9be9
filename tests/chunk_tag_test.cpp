#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bytes_assert.h"
#include "chunk_tag.h"

namespace {

TEST(Str_cmp, answers_by_kind_and_bytes)
{
    struct Case {
        const char *bytes;
        std::int16_t kind;
        std::int16_t expected;
    };
    const Case cases[] = {
        {"ABhd", Header_kind, Tag_match},
        {"ABrk", Header_kind, Tag_differs},
        {"MThd", Header_kind, Tag_differs},
        {"ABh", Header_kind, Tag_differs},  // a short header, zero-ended
        {"abhd", Header_kind, Tag_differs}, // case matters
        {"ABrk", Track_kind, Tag_match},
        {"ABhd", Track_kind, Tag_differs},
        {"ABrk", 0, Tag_unknown_kind},
        {"ABhd", 5, Tag_unknown_kind},
        {"ABhd", -1, Tag_unknown_kind},
    };
    for (const Case &c : cases) {
        char buf[Buf_size] = {};
        std::string(c.bytes).copy(buf, Tag_size);
        EXPECT_EQ(c.expected, Str_cmp(buf, c.kind))
            << c.bytes << " as kind " << c.kind;
    }
}

// Guards against reading past a difference: the bytes after the first
// mismatch may not exist, so Str_cmp must not touch them.
TEST(Str_cmp, stops_at_the_first_difference)
{
    const char one_byte = 'X';
    EXPECT_EQ(Tag_differs, Str_cmp(&one_byte, Header_kind));
    // An unknown kind looks at no byte at all.
    EXPECT_EQ(Tag_unknown_kind, Str_cmp(nullptr, 7));
}

// Guards against a header read as a text line, which stops at a line feed
// and so shifts the rest of the file.
TEST(Read_header, takes_four_bytes_as_binary)
{
    struct Case {
        std::string source;
        std::string header; // the bytes stored in buf before its zero
        std::string rest;   // what the source still holds afterwards
    };
    const Case cases[] = {
        {"ABhd\x01\x02", "ABhd", "\x01\x02"},
        {std::string("A\nhd\n", 5), "A\nhd", "\n"},
        {std::string("\r\n\x1a\xff", 4), std::string("\r\n\x1a\xff", 4), ""},
        {"AB", "AB", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        std::FILE *in = Scratch_file();
        ASSERT_NE(nullptr, in);
        std::fwrite(c.source.data(), 1, c.source.size(), in);
        std::rewind(in);
        char buf[Buf_size];
        std::fill(buf, buf + Buf_size, '?');
        EXPECT_EQ(Step_ok, Read_header(in, buf));
        EXPECT_BYTES(c.header, std::string(buf, c.header.size()));
        for (std::size_t k = c.header.size(); k < Buf_size; ++k) {
            EXPECT_EQ('\0', buf[k]) << "byte " << k << " after a short header";
        }
        std::string rest;
        int ch;
        while ((ch = std::fgetc(in)) != EOF) {
            rest += static_cast<char>(ch);
        }
        EXPECT_BYTES(c.rest, rest);
        std::fclose(in);
    }
}

} // namespace
