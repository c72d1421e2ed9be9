// A byte comparison for GoogleTest that shows both sides as hex.
#ifndef QEL2MID_BYTES_ASSERT_H
#define QEL2MID_BYTES_ASSERT_H

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

// The unnamed parameters take the source texts of the two compared expressions, which
// EXPECT_PRED_FORMAT2 passes ahead of the values.
inline ::testing::AssertionResult Same_bytes(const char *, const char *,
                                             const std::string &expected,
                                             const std::string &actual)
{
    if (expected == actual) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "bytes differ\nexpected (" << expected.size() << " bytes):\n"
           << Hex_dump(expected) << "actual (" << actual.size() << " bytes):\n"
           << Hex_dump(actual);
}

// A mismatch is recorded and the test goes on. Bytes that hold a zero must be given as a
// std::string, since a plain literal ends at its first zero when converted.
#define EXPECT_BYTES(expected, actual)                                         \
    EXPECT_PRED_FORMAT2(Same_bytes, expected, actual)

#endif
