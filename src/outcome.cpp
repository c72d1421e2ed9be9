#include "outcome.h"

#include <cstring>

#include "qel2mid.h"

namespace {

void Add(Messages &m, const char *text, std::size_t size)
{
    if (size > 0 && m.count < Max_message_pieces) {
        m.pieces[m.count++] = Message_piece{text, size};
    }
}

void Add(Messages &m, const char *text)
{
    Add(m, text, std::strlen(text));
}

// A text holding one %s gets the name exactly as typed in its place; the
// name is never read as a format, so a name holding % is printed as is.
void Add_about(Messages &m, const char *format, const char *name)
{
    const char *hole = std::strstr(format, "%s");
    if (hole == nullptr) {
        Add(m, format);
        return;
    }
    Add(m, format, static_cast<std::size_t>(hole - format));
    Add(m, name);
    Add(m, hole + 2);
}

} // namespace

Messages Compose_messages(const Run_outcome &outcome)
{
    Messages m{};
    if (outcome.warned) {
        Add(m, Not_qel_text);
    }
    switch (outcome.ending) {
    case Ended_usage:
        Add(m, Usage_text);
        break;
    case Ended_not_found:
        Add_about(m, Not_found_text, outcome.source_name);
        break;
    case Ended_same_file:
        Add(m, Same_file_text);
        break;
    case Ended_no_destination:
        Add(m, Out_of_memory_text);
        break;
    case Ended_read_failed:
        Add_about(m, Read_error_text, outcome.source_name);
        break;
    case Ended_write_failed:
        Add_about(m, Write_error_text, outcome.dest_name);
        break;
    case Ended_complete:
        Add(m, Complete_text);
        break;
    }
    return m;
}

int Exit_status_of(Run_ending ending)
{
    return ending == Ended_complete ? Exit_success : Exit_failure;
}
