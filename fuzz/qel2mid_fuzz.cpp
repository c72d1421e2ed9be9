// Drives the header step and the copy over in-memory streams and checks
// each result against the byte-at-a-time model of the conversion.
//
// The first input byte picks the copy's block size, so that the fuzzer
// also explores where block ends fall; the rest is the source. The seeds
// are the copy's edge cases from tests/copy_cases.txt, which the build
// makes into the folder seeds beside this target.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "test_support.h"

namespace {

[[noreturn]] void Mismatch(const char *what, const std::string &source)
{
    std::fprintf(stderr, "mismatch: %s\nsource:\n%s", what,
                 Hex_dump(source).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t block = 4 + data[0];
    const std::string source(reinterpret_cast<const char *>(data) + 1,
                             size - 1);

    // fmemopen refuses an empty buffer, so an empty source reads from a
    // one-byte buffer opened with nothing in it.
    char empty = 0;
    std::FILE *in = source.empty() ? fmemopen(&empty, 1, "r")
                                   : fmemopen(const_cast<char *>(source.data()),
                                              source.size(), "r");
    char *out_bytes = nullptr;
    std::size_t out_size = 0;
    std::FILE *out = open_memstream(&out_bytes, &out_size);
    if (in == nullptr || out == nullptr) {
        std::abort();
    }
    if (source.empty()) {
        std::fgetc(in); // leaves the one byte behind, so nothing is read
    }
    const Convert_result r = Convert_streams(in, out, block);
    std::fclose(in);
    std::fclose(out);
    const std::string converted(out_bytes, out_size);
    std::free(out_bytes);

    const Model_result model = Model_convert(source);
    if (r.status != Step_ok) {
        Mismatch("a step failed on memory streams", source);
    }
    if (r.warned != model.warned) {
        Mismatch("the warning", source);
    }
    if (converted != model.out) {
        Mismatch("the bytes written", source);
    }
    const std::size_t want_size = source.size() < 4 ? 4 : source.size();
    if (converted.size() != want_size) {
        Mismatch("the length", source);
    }

    // The in-memory entry of the browser's page must agree as well.
    const Convert_result in_place = Convert_in_memory(source);
    if (in_place.warned != model.warned) {
        Mismatch("the in-memory warning", source);
    }
    if (in_place.out != model.out) {
        Mismatch("the in-memory bytes", source);
    }
    return 0;
}
