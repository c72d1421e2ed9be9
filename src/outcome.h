// How a run ended, and the messages and the status that follow from it.
// Every front end, the command line and the page alike, has its messages
// composed here, so that each shows exactly the same text for the same
// ending.
#ifndef QEL2MID_OUTCOME_H
#define QEL2MID_OUTCOME_H

#include <cstddef>

// Each way a run can end, in the order in which the run meets them.
enum Run_ending {
    Ended_usage,          // not exactly two names were given
    Ended_not_found,      // the source cannot be opened, or is a folder
    Ended_same_file,      // both names lead to one file
    Ended_no_destination, // the destination cannot be created
    Ended_read_failed,    // reading the source failed
    Ended_write_failed,   // writing, flushing or closing the destination
    Ended_complete        // every byte written and the destination closed
};

struct Run_outcome {
    Run_ending ending;
    bool warned;             // the header check failed
    const char *source_name; // as typed; only the endings that name it
    const char *dest_name;   // need either name
};

// One piece of a message: one of the tool's texts, or a name as typed.
// The pieces point into those texts and names and copy nothing, so that
// composing needs no memory of its own.
struct Message_piece {
    const char *text;
    std::size_t size;
};

// Every message of a run, in the order the run says them: the header
// warning, then the ending's own message, which is at most three pieces
// (the text before the name, the name and the rest).
inline constexpr std::size_t Max_message_pieces = 4;
struct Messages {
    Message_piece pieces[Max_message_pieces];
    std::size_t count;
};

// The messages of a run that ended so. They hold the outcome's names, so
// they are valid as long as those names are.
Messages Compose_messages(const Run_outcome &outcome);

// The status with which a run that ended so ends its process.
int Exit_status_of(Run_ending ending);

#endif
