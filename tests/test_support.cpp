/*
 * Renders bytes as hex rows of sixteen for failure messages, and opens self-deleting binary
 * streams for tests.
 */
#include "test_support.h"

#include <cstdio>

#ifdef _WIN32
#include <atomic>
#include <filesystem>
#include <process.h>
#endif

std::string Hex_dump(const std::string &bytes)
{
    std::string dump;
    // Wide enough for the offset, which takes up to 16 digits in 64 bits, plus a space and the
    // terminator.
    char line[32];
    for (std::size_t row = 0; row < bytes.size(); row += 16) {
        std::snprintf(line, sizeof line, "%08zx ", row);
        dump += line;
        for (std::size_t k = row; k < row + 16 && k < bytes.size(); ++k) {
            // Without the cast, a signed char such as 0xff would print as ffffffff.
            std::snprintf(line, sizeof line, " %02x",
                          static_cast<unsigned char>(bytes[k]));
            dump += line;
        }
        dump += '\n';
    }
    if (bytes.empty()) {
        dump = "(no bytes)\n";
    }
    return dump;
}

std::FILE *Scratch_file()
{
#ifdef _WIN32
    // Separates names within one process, as the process id does between processes running
    // together.
    static std::atomic<unsigned> count{0};
    const std::filesystem::path name =
        std::filesystem::temp_directory_path() /
        ("qel2mid_scratch_" + std::to_string(_getpid()) + "_" +
         std::to_string(count++));
    // D: delete the file once the stream is closed.
    return _wfopen(name.c_str(), L"w+bD");
#else
    return std::tmpfile();
#endif
}
