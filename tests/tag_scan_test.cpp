// Every scan variant that this processor runs, held to one plain answer,
// and the copy with its alignment kept in small blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bytes_assert.h"
#include "case_list.h"
#include "tag_copy.h"
#include "tag_scan.h"
#include "test_support.h"

namespace {

std::size_t Plain_find(const std::string &data, std::size_t from)
{
    for (std::size_t i = from; i < data.size(); ++i) {
        if (data[i] == 'A' && (i + 1 == data.size() || data[i + 1] == 'B')) {
            return i;
        }
    }
    return data.size();
}

std::vector<Scan_variant> Usable_scans()
{
    std::size_t count = 0;
    const Scan_variant *scans = Built_scans(count);
    std::vector<Scan_variant> usable;
    for (std::size_t k = 0; k < count; ++k) {
        if (Scan_runs_here(scans[k])) {
            usable.push_back(scans[k]);
        }
    }
    return usable;
}

// Guards against a vector step that misses a pair split across two steps,
// reads past the end, or stops at an 'A' that no 'B' follows.
TEST(Scan, every_variant_finds_what_a_plain_loop_finds)
{
    const std::vector<Scan_variant> scans = Usable_scans();
    ASSERT_FALSE(scans.empty());
    std::vector<std::string> inputs;
    // One pair, or one lone 'A', at every position of lengths around the
    // vector widths; the bytes around it are near misses.
    for (std::size_t len = 0; len <= 70; ++len) {
        for (std::size_t at = 0; at < len; ++at) {
            std::string pair(len, 'B');
            std::string lone(len, 'x');
            pair[at] = 'A';
            if (at + 1 < len) {
                pair[at + 1] = 'B';
                lone[at + 1] = 'A';
            }
            lone[at] = 'A';
            inputs.push_back(pair);
            inputs.push_back(lone);
        }
    }
    std::mt19937 rng(20261230);
    const char alphabet[] = {'A', 'B', 'x', '\0', '\xff', '\x41'};
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(0, 300);
    for (int round = 0; round < 500; ++round) {
        std::string data;
        for (int n = length(rng); n > 0; --n) {
            data += alphabet[pick(rng)];
        }
        inputs.push_back(data);
    }
    for (const Scan_variant &scan : scans) {
        SCOPED_TRACE(scan.name);
        for (const std::string &data : inputs) {
            // Every starting point, since a scan starts wherever the last
            // cycle ended.
            for (std::size_t from = 0; from <= data.size(); ++from) {
                ASSERT_EQ(Plain_find(data, from),
                          scan.find(data.data(), from, data.size(), 'A', 'B'))
                    << "from " << from << " in\n"
                    << Hex_dump(data);
            }
        }
    }
}

TEST(Scan, every_variant_rewrites_as_the_byte_model_does)
{
    std::mt19937 rng(20261231);
    const char alphabet[] = {'A', 'B', 'r', 'k', 'A', 'B', '\0'};
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(0, 2000);
    for (const Scan_variant &scan : Usable_scans()) {
        SCOPED_TRACE(scan.name);
        for (int round = 0; round < 300; ++round) {
            std::string body;
            for (int n = length(rng); n > 0; --n) {
                body += alphabet[pick(rng)];
            }
            // A whole block's worth, ended where the model leaves nothing
            // unsettled, so that the block's rewrite is the whole answer.
            std::string data = body + "x";
            Rewrite_tags(scan.find, &data[0], data.size());
            const Model_result model = Model_convert("ABhd" + body + "x");
            ASSERT_PRED_FORMAT2(Same_bytes, model.out.substr(4), data);
        }
    }
}

// Each variant's rewrite of the case table, the cases placed at every
// offset from a vector step's start so that each meets the wide loops,
// their tails and the portable end.
TEST(Scan, every_variant_converts_the_cases)
{
    for (const Scan_variant &scan : Usable_scans()) {
        for (const Copy_case &c : Copy_cases()) {
            if (c.source.size() <= 4) {
                continue;
            }
            for (std::size_t pad = 0; pad <= 70; ++pad) {
                SCOPED_TRACE(std::string(scan.name) + ", " + c.name + ", pad " +
                             std::to_string(pad));
                std::string data = std::string(pad, 'x') + c.source.substr(4);
                const std::size_t settled =
                    Rewrite_tags(scan.find, &data[0], data.size());
                // What a block leaves unsettled is written as it stands.
                EXPECT_LE(data.size() - settled, std::size_t{3});
                EXPECT_BYTES(std::string(pad, 'x') + c.converted.substr(4),
                             data);
            }
        }
    }
}

// The copy with an alignment kept in a small block, against the model:
// the carried bytes and the block's ends meet at every offset.
TEST(Copy_tags, aligned_small_blocks_convert_as_the_model_does)
{
    std::mt19937 rng(16);
    const char alphabet[] = {'A', 'B', 'r', 'k', 'x'};
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(0, 600);
    for (int round = 0; round < 600; ++round) {
        std::string source = "ABhd";
        for (int n = length(rng); n > 0; --n) {
            source += alphabet[pick(rng)];
        }
        const std::size_t align = std::size_t{1} << (round % 5);
        const std::size_t lead = (Tag_size - 1 + align - 1) / align * align;
        const std::size_t block_size =
            lead + 2 * align - 1 + static_cast<std::size_t>(round % 7);
        std::FILE *in = Scratch_file();
        std::FILE *out = Scratch_file();
        ASSERT_NE(nullptr, in);
        ASSERT_NE(nullptr, out);
        std::fwrite(source.data(), 1, source.size(), in);
        std::rewind(in);
        char header[Buf_size];
        ASSERT_EQ(Step_ok, Read_header(in, header));
        std::string block(block_size, '\0');
        ASSERT_EQ(Step_ok, Copy_tags(in, out, &block[0], block_size, align));
        std::fflush(out);
        const std::string copied = Read_all(out);
        std::fclose(in);
        std::fclose(out);
        ASSERT_PRED_FORMAT2(Same_bytes, Model_convert(source).out.substr(4),
                            copied)
            << "align " << align << ", block " << block_size;
    }
}

} // namespace
