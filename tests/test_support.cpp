#include "test_support.h"

#include <cstdio>

std::string Hex_dump(const std::string &bytes)
{
    std::string dump;
    char line[32];
    for (std::size_t row = 0; row < bytes.size(); row += 16) {
        std::snprintf(line, sizeof line, "%08zx ", row);
        dump += line;
        for (std::size_t k = row; k < row + 16 && k < bytes.size(); ++k) {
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
