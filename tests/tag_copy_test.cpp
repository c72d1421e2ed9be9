#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bytes_assert.h"
#include "case_list.h"
#include "tag_copy.h"
#include "test_support.h"

namespace {

Convert_result Convert_bytes(const std::string &source,
                             std::size_t block_size = 0)
{
    std::FILE *in = Scratch_file();
    std::FILE *out = Scratch_file();
    if (in == nullptr || out == nullptr) {
        ADD_FAILURE() << "no scratch file";
        if (in != nullptr) {
            std::fclose(in);
        }
        if (out != nullptr) {
            std::fclose(out);
        }
        return Convert_result{"", false, Step_read_failed};
    }
    std::fwrite(source.data(), 1, source.size(), in);
    std::rewind(in);
    Convert_result r = Convert_streams(in, out, block_size);
    std::fflush(out);
    r.out = Read_all(out);
    std::fclose(in);
    std::fclose(out);
    return r;
}

// Each case runs with the tool's own block and with tiny blocks, so every
// case also crosses block ends at every offset.
TEST(Copy_tags, converts_the_cases)
{
    ASSERT_FALSE(Copy_cases().empty());
    for (const Copy_case &c : Copy_cases()) {
        for (std::size_t block :
             {std::size_t{0}, std::size_t{4}, std::size_t{5}, std::size_t{7}}) {
            SCOPED_TRACE(c.name + ", block " + std::to_string(block));
            const Convert_result r = Convert_bytes(c.source, block);
            EXPECT_EQ(Step_ok, r.status);
            EXPECT_EQ(c.warned, r.warned);
            EXPECT_BYTES(c.converted, r.out);
        }
    }
}

// The in-memory entry that the browser's page calls, held to the same
// table: a front end without files must convert exactly as the tool does.
TEST(Convert_memory, converts_the_cases)
{
    ASSERT_FALSE(Copy_cases().empty());
    for (const Copy_case &c : Copy_cases()) {
        SCOPED_TRACE(c.name);
        const Convert_result r = Convert_in_memory(c.source);
        EXPECT_EQ(c.warned, r.warned);
        EXPECT_BYTES(c.converted, r.out);
    }
}

TEST(Convert_memory, matches_the_byte_model_on_random_input)
{
    std::mt19937 rng(20261229);
    const char alphabet[] = {'A', 'B', 'r', 'k', 'h', 'd', '\0', '\xff'};
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(0, 3000);
    for (int round = 0; round < 2000; ++round) {
        std::string source = round % 3 != 0 ? "ABhd" : "";
        for (int n = round % 2 != 0 ? round % 9 : length(rng); n > 0; --n) {
            source += alphabet[pick(rng)];
        }
        const Model_result model = Model_convert(source);
        const Convert_result r = Convert_in_memory(source);
        ASSERT_EQ(model.warned, r.warned) << Hex_dump(source);
        ASSERT_PRED_FORMAT2(Same_bytes, model.out, r.out) << Hex_dump(source);
    }
}

// The block-wise copy against the byte-at-a-time model, on inputs made
// mostly of the bytes of the track tag so that partial and broken tags
// fall on every offset from a block end.
TEST(Copy_tags, matches_the_byte_model_on_random_input)
{
    std::mt19937 rng(20261230);
    const char alphabet[] = {'A', 'B', 'r', 'k',  'A',
                             'B', 'h', 'd', '\0', '\xff'};
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> short_length(0, 80);
    std::uniform_int_distribution<int> long_length(0, 3000);
    for (int round = 0; round < 4000; ++round) {
        std::string source = round % 2 == 1 ? "ABhd" : "";
        for (int n = round % 4 != 0 ? short_length(rng) : long_length(rng);
             n > 0; --n) {
            source += alphabet[pick(rng)];
        }
        const Model_result model = Model_convert(source);
        // Blocks from the smallest the copy takes to a few hundred bytes,
        // so that reads end at every offset inside and around a tag.
        const std::size_t block =
            round % 3 != 0 ? 4 + static_cast<std::size_t>(round % 13)
                           : 4 + static_cast<std::size_t>(round % 397);
        const Convert_result r = Convert_bytes(source, block);
        ASSERT_EQ(Step_ok, r.status);
        ASSERT_EQ(model.warned, r.warned) << Hex_dump(source);
        ASSERT_PRED_FORMAT2(Same_bytes, model.out, r.out)
            << "source:\n"
            << Hex_dump(source) << "block " << block;
    }
}

// The settled count is what lets a tag straddle two blocks.
TEST(Rewrite_tags, holds_back_only_an_unfinished_tag)
{
    struct Case {
        std::string data;
        std::size_t settled;
        std::string after;
    };
    const Case cases[] = {
        {"xyz", 3, "xyz"},
        {"xyA", 2, "xyA"},
        {"xABr", 1, "xABr"},
        {"ABrk", 4, "MTrk"},
        // The byte that breaks a match may start the next tag, so it is
        // held back with what follows it.
        {"AA", 1, "AA"},
        {"ABAB", 2, "ABAB"},
        {"ABrAB", 3, "ABrAB"},
        {"AABrk", 5, "AMTrk"},
        {"ABx", 3, "ABx"},
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        std::string data = c.data;
        EXPECT_EQ(c.settled, Rewrite_tags(&data[0], data.size())) << c.data;
        EXPECT_BYTES(c.after, data);
    }
}

// The page shows where the conversion rewrote, from the core's own
// account rather than a second search.
TEST(Rewrite_tags, notes_the_offset_of_every_rewrite)
{
    std::string data = "ABhd\xff\x01\x04"
                       "ABrkAABrkABrABrkABr";
    std::vector<std::uint64_t> heard;
    const Rewrite_note note{
        [](void *context, std::uint64_t offset) {
            static_cast<std::vector<std::uint64_t> *>(context)->push_back(
                offset);
        },
        &heard, 0};
    Convert_memory(&data[0], data.size(), note);
    EXPECT_EQ((std::vector<std::uint64_t>{7, 12, 19}), heard);
    EXPECT_BYTES("MThd\xff\x01\x04"
                 "MTrkAMTrkABrMTrkABr",
                 data);
}

} // namespace
