#include <gtest/gtest.h>

#include <string>

#include "bytes_assert.h"
#include "outcome.h"

namespace {

std::string Text_of(const Messages &m)
{
    std::string text;
    for (std::size_t k = 0; k < m.count; ++k) {
        text.append(m.pieces[k].text, m.pieces[k].size);
    }
    return text;
}

// Every ending, with and without the warning before it, against the texts
// written out here byte for byte, so that a change to any of them shows.
// The names hold a printf directive, which must come out as typed.
TEST(Compose_messages, says_every_ending_as_the_tool_always_has)
{
    const std::string warning = "\n This file is not QEL file.";
    const std::string usage = "\nUsage::Qel2Mid <Qel_Source> <Mid_Dest>"
                              "\n\t<Qel_Source : xxx.qel  with extention>"
                              "\n\t<Mid_Dest   : xxx.mid  with extention>"
                              "\n\t\t\t** Dovrane R&D Center **";
    struct Case {
        Run_ending ending;
        std::string text;
        int status;
    };
    const Case cases[] = {
        {Ended_usage, usage, 1},
        {Ended_not_found, "\nin%s.qel File not found!!", 1},
        {Ended_same_file, "\nSource and destination are the same file!!", 1},
        {Ended_no_destination, "\nOut of memory!!", 1},
        {Ended_read_failed, "\nin%s.qel Read error!!", 1},
        {Ended_write_failed, "\nout%n.mid Write error!!", 1},
        {Ended_complete, "\n Complete!!!", 0},
    };
    for (const Case &c : cases) {
        for (const bool warned : {false, true}) {
            SCOPED_TRACE(c.text + (warned ? ", warned" : ""));
            const Run_outcome outcome{c.ending, warned, "in%s.qel",
                                      "out%n.mid"};
            EXPECT_BYTES((warned ? warning : "") + c.text,
                         Text_of(Compose_messages(outcome)));
            EXPECT_EQ(c.status, Exit_status_of(c.ending));
        }
    }
}

} // namespace
