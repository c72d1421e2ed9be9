// The words that users read about are the words the programs say: README's
// table of messages, the manual page and the Windows guide's words of the
// drop helper are held to the texts of src/qel2mid.h, as the core composes
// them, so that a text changed in one place alone fails here.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "outcome.h"
#include "qel2mid.h"

namespace {

std::string Read_doc(const std::string &path)
{
    std::ifstream in(std::string(QEL2MID_SOURCE_DIR) + "/" + path,
                     std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Every message of every ending, as the core composes it with the names
// that the documents write for the two files, and the status it ends
// with; the warning has none, since the run goes on. A message is one
// line; the usage's further lines, which begin with a tab, come apart.
struct Core_words {
    std::map<std::string, std::string> status_of; // message -> status
    std::vector<std::string> usage_rest;
};

Core_words Composed()
{
    Core_words words;
    for (int e = Ended_usage; e <= Ended_complete; ++e) {
        const auto ending = static_cast<Run_ending>(e);
        const Messages m = Compose_messages(
            Run_outcome{ending, false, "<source>", "<destination>"});
        std::string said;
        for (std::size_t k = 0; k < m.count; ++k) {
            said.append(m.pieces[k].text, m.pieces[k].size);
        }
        const std::vector<std::string> lines = Lines_of(said.substr(1));
        words.status_of[lines[0]] = std::to_string(Exit_status_of(ending));
        if (ending == Ended_usage) {
            words.usage_rest.assign(lines.begin() + 1, lines.end());
        }
    }
    words.status_of[std::string(Not_qel_text).substr(1)] = "—";
    return words;
}

// README's table: | when | message | status |, the message in the first
// code span of its cell.
std::map<std::string, std::string> Readme_table(const std::string &readme)
{
    std::map<std::string, std::string> table;
    bool inside = false;
    for (const std::string &line : Lines_of(readme)) {
        if (line.rfind("| when | message | status |", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside || line.rfind("|---", 0) == 0) {
            continue;
        }
        if (line.empty() || line[0] != '|') {
            break;
        }
        const std::size_t second = line.find(" | ", 1);
        const std::size_t third = line.rfind(" | ");
        const std::size_t open = line.find('`', second);
        const std::size_t close = line.find('`', open + 1);
        if (second == third || open > third || close > third) {
            ADD_FAILURE() << "a row of the table without a message: " << line;
            continue;
        }
        table[line.substr(open + 1, close - open - 1)] =
            line.substr(third + 3, line.size() - third - 5);
    }
    return table;
}

// A roff line's arguments: split at spaces, but not at an escaped one
// (a backslash and a space) nor inside double quotes.
std::vector<std::string> Roff_arguments(const std::string &rest)
{
    std::vector<std::string> args;
    std::string arg;
    bool quoted = false;
    bool any = false;
    for (std::size_t k = 0; k < rest.size(); ++k) {
        const char c = rest[k];
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) {
                args.push_back(arg);
            }
            arg.clear();
            any = false;
        } else if (c == '\\' && k + 1 < rest.size()) {
            // A space or a hyphen escaped is just that, to a reader.
            arg += rest[++k];
            any = true;
        } else {
            arg += c;
            any = true;
        }
    }
    if (any) {
        args.push_back(arg);
    }
    return args;
}

// A roff line as a reader sees its text: a font macro's arguments (the
// alternating ones, such as .IB, joined without spaces), an italic word
// written as <word>, as README writes the names.
std::string Roff_text(const std::string &line)
{
    if (line.empty() || line[0] != '.') {
        return Roff_arguments(line).empty() ? "" : line;
    }
    const std::size_t space = line.find(' ');
    const std::string macro = line.substr(1, space - 1);
    const std::vector<std::string> args = Roff_arguments(
        space == std::string::npos ? "" : line.substr(space + 1));
    const bool alternating = macro.size() == 2;
    std::string text;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (!alternating && k > 0) {
            text += ' ';
        }
        const char font = macro[alternating ? k % 2 : 0];
        text += font == 'I' ? "<" + args[k] + ">" : args[k];
    }
    return text;
}

// The manual page's messages: the heading of each .TP paragraph of its
// DESCRIPTION, the usage's further lines being the page's example lines.
struct Page_words {
    std::vector<std::string> headings;
    std::vector<std::string> examples;
};

Page_words Page_messages(const std::string &page)
{
    Page_words words;
    bool description = false;
    bool example = false;
    const std::vector<std::string> lines = Lines_of(page);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string &line = lines[k];
        if (line.rfind(".SH", 0) == 0 || line.rfind(".SS", 0) == 0) {
            description = line == ".SH DESCRIPTION";
        } else if (line == ".EX" || line == ".EE") {
            example = line == ".EX";
        } else if (description && example) {
            words.examples.push_back(line);
        } else if (description && line == ".TP" && k + 1 < lines.size()) {
            words.headings.push_back(Roff_text(lines[k + 1]));
        }
    }
    return words;
}

// Fails when a message of the core's is missing from README's table, is
// there with another status, or when the table holds one the core never
// says.
TEST(Docs, readme_table_says_the_cores_messages)
{
    const Core_words core = Composed();
    const std::map<std::string, std::string> table =
        Readme_table(Read_doc("README.md"));
    for (const auto &[message, status] : core.status_of) {
        const auto row = table.find(message);
        if (row == table.end()) {
            ADD_FAILURE() << "README's table lacks \"" << message << '"';
        } else {
            EXPECT_EQ(status, row->second) << "status of \"" << message << '"';
        }
    }
    for (const auto &[message, status] : table) {
        EXPECT_TRUE(core.status_of.count(message))
            << "README's table says \"" << message
            << "\", which the tool never says";
    }
}

// Fails when the manual page's list of messages, or the usage's lines that
// it shows, differ from the core's.
TEST(Docs, manual_page_says_the_cores_messages)
{
    const Core_words core = Composed();
    const Page_words page = Page_messages(Read_doc("doc/qel2mid.1.in"));
    std::map<std::string, std::string> headings;
    for (const std::string &heading : page.headings) {
        headings[heading] = heading;
        EXPECT_TRUE(core.status_of.count(heading))
            << "the manual page says \"" << heading
            << "\", which the tool never says";
    }
    for (const auto &[message, status] : core.status_of) {
        EXPECT_TRUE(headings.count(message))
            << "the manual page lacks \"" << message << '"';
    }
    EXPECT_EQ(core.usage_rest, page.examples)
        << "the usage's further lines differ";
}

// Fails when the Windows guide's words of the drop helper are not its
// texts: the heading of a file, the summary and the two lines of its own.
TEST(Docs, windows_guide_says_the_drop_helpers_words)
{
    // Markdown's lines are filled, so a line break counts as a space.
    std::string guide = Read_doc("doc/windows.md");
    for (char &c : guide) {
        c = c == '\n' ? ' ' : c;
    }
    constexpr std::size_t Count_room = 11; // an int's sign and ten digits
    char summary[sizeof Drop_summary_text + 3 * Count_room];
    std::snprintf(summary, sizeof summary, Drop_summary_text, 3, 1, 1);
    for (const std::string &words :
         {std::string("<source>") + Drop_wrote_text + "<destination>",
          std::string(summary).substr(2),
          std::string(Drop_no_files_text).substr(1),
          std::string(Drop_press_enter_text).substr(2)}) {
        EXPECT_NE(std::string::npos, guide.find(words))
            << "doc/windows.md lacks \"" << words << '"';
    }
}

} // namespace
