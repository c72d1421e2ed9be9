/*
 * Parses the shared list files into vectors that are built on first use and then kept for the
 * whole run. Read_list splits each line into a name and a rest, and a parser for that list walks
 * the rest with Quoted and Word, which share one position and move it forward. A line counts as
 * read when the parser accepts it and the position has reached its end; otherwise the program
 * aborts with the path and the line.
 */
#include "case_list.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Being noreturn, this also lets Copy_case_named end without a return value.
[[noreturn]] void Unreadable(const std::string &path, const std::string &line)
{
    std::fprintf(stderr, "%s: cannot read the line: %s\n", path.c_str(),
                 line.c_str());
    std::abort();
}

std::string List_path(const char *file)
{
    return std::string(QEL2MID_CASE_DIR) + "/" + file;
}

int Hex_digit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Negative, so that a caller can tell a bad character from the digit 0.
    return -1;
}

// Reads one quoted string from line at at, which is left just after its
// closing quote; false when there is none there.
bool Quoted(const std::string &line, std::size_t &at, std::string &bytes)
{
    // On failure, here or further down, at and bytes may be left half-way; the callers then give
    // up the whole line.
    if (at >= line.size() || line[at] != '"') {
        return false;
    }
    bytes.clear();
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (++at >= line.size()) {
            return false;
        }
        switch (line[at]) {
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case '\\':
        case '"':
            bytes += line[at];
            break;
        case 'x': {
            // Exactly two digits are taken, unlike in a C++ literal, so \x41B is the byte 0x41 and
            // then the letter B. A line that ends too early counts as a bad digit.
            const int high =
                at + 1 < line.size() ? Hex_digit(line[at + 1]) : -1;
            const int low = at + 2 < line.size() ? Hex_digit(line[at + 2]) : -1;
            if (high < 0 || low < 0) {
                return false;
            }
            bytes += static_cast<char>(high * 16 + low);
            // Stops on the second digit, since the loop's own step moves past it.
            at += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

bool Word(const std::string &line, std::size_t &at, const std::string &word)
{
    // A mismatch leaves at where it was, so a caller can try an optional word. At the very end of
    // the line the comparison simply fails, but at must not lie beyond it.
    if (line.compare(at, word.size(), word) != 0) {
        return false;
    }
    at += word.size();
    return true;
}

// Calls parse with each line that is not a comment, after the name and
// its colon; parse reads the rest from the position it is given.
template <typename Parse> void Read_list(const char *file, Parse parse)
{
    const std::string path = List_path(file);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Unreadable(path, "(the file cannot be opened)");
    }
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened as binary, so a list with CR LF line ends keeps the CR, which would
        // otherwise fail the end-of-line test below.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The first colon and space end the name, so a name cannot hold that pair itself.
        const std::size_t colon = line.find(": ");
        std::size_t at = colon + 2;
        // The missing colon is tested first, since at means nothing without one. The last test
        // catches text left over after a line that parsed.
        if (colon == std::string::npos ||
            !parse(line.substr(0, colon), line, at) || at != line.size()) {
            Unreadable(path, line);
        }
    }
}

} // namespace

const std::vector<Copy_case> &Copy_cases()
{
    // Built by the first call, so other files may use the cases while their own globals are being
    // set up. The vector does not change afterwards, and references into it stay valid.
    static const std::vector<Copy_case> cases = [] {
        std::vector<Copy_case> read;
        Read_list("copy_cases.txt", [&read](const std::string &name,
                                            const std::string &line,
                                            std::size_t &at) {
            Copy_case c{name, "", "", false};
            if (!Quoted(line, at, c.source) || !Word(line, at, " -> ") ||
                !Quoted(line, at, c.converted)) {
                return false;
            }
            // The mark is optional, and a misspelt one leaves at short of the end, which Read_list
            // refuses.
            c.warned = Word(line, at, " warns");
            read.push_back(c);
            return true;
        });
        return read;
    }();
    return cases;
}

const Copy_case &Copy_case_named(const std::string &name)
{
    for (const Copy_case &c : Copy_cases()) {
        if (c.name == name) {
            return c;
        }
    }
    Unreadable(List_path("copy_cases.txt"), "(no case named " + name + ")");
}

const std::vector<Song_title> &Song_titles()
{
    static const std::vector<Song_title> titles = [] {
        std::vector<Song_title> read;
        Read_list("song_titles.txt", [&read](const std::string &script,
                                             const std::string &line,
                                             std::size_t &at) {
            Song_title t{script, "", ""};
            if (!Quoted(line, at, t.title)) {
                return false;
            }
            // A space promises a second title: without the space other_case stays empty, but a
            // space with no quoted string after it fails the line.
            if (Word(line, at, " ") && !Quoted(line, at, t.other_case)) {
                return false;
            }
            read.push_back(t);
            return true;
        });
        return read;
    }();
    return titles;
}
