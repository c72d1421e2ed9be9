#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bytes_assert.h"
#include "wide_names.h"

namespace {

// Windows hands names over as UTF-16; the run holds them as UTF-8 and
// must give the system back the very same UTF-16, or the file it names
// is not found.
TEST(Wide_names, utf16_and_utf8_agree)
{
    struct Case {
        const char *what;
        std::u16string wide;
        std::string narrow;
    };
    const Case cases[] = {
        {"ASCII", u"song.qel", "song.qel"},
        {"Hangul", u"\uB178\uB798", "\xEB\x85\xB8\xEB\x9E\x98"},
        {"emoji, a surrogate pair", u"\U0001F3B5", "\xF0\x9F\x8E\xB5"},
        {"combining accent", u"e\u0301", "e\xCC\x81"},
        // Guards against a name with an unpaired surrogate, which Windows
        // allows, being changed on its way and then not found.
        {"lone high surrogate", std::u16string(1, char16_t{0xD83C}),
         "\xED\xA0\xBC"},
        {"lone low surrogate", std::u16string(1, char16_t{0xDFB5}),
         "\xED\xBE\xB5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BYTES(c.narrow, Utf8_of(c.wide));
        EXPECT_TRUE(Utf16_of(c.narrow) == c.wide);
    }
}

TEST(Wide_names, every_utf16_name_comes_back_unchanged)
{
    std::mt19937 rng(16);
    // Surrogates, paired or not, and characters of every length in UTF-8.
    const char16_t units[] = {u'a',   0x00E9, 0x0416, 0xB178, 0xD83C,
                              0xDFB5, 0xFFFD, 0x0000, 0xDBFF, 0xDC00};
    std::uniform_int_distribution<int> pick(0,
                                            sizeof units / sizeof units[0] - 1);
    for (int round = 0; round < 2000; ++round) {
        std::u16string name;
        for (int n = round % 12; n > 0; --n) {
            name += units[pick(rng)];
        }
        ASSERT_TRUE(Utf16_of(Utf8_of(name)) == name) << "round " << round;
    }
}

TEST(Wide_names, bytes_that_are_not_utf8_stand_for_themselves)
{
    EXPECT_TRUE(Utf16_of("caf\xE9") == u"caf\u00E9");
    EXPECT_TRUE(Utf16_of("\xF0\x9F") == u"\u00F0\u009F");
}

} // namespace
