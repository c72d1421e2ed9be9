// The run sequence: one conversion from a source name to a destination
// name, the one sequence that every command-line front end calls. It
// prints nothing and ends nothing; the caller prints the result's
// messages with Say and ends as its status says.
#ifndef QEL2MID_RUN_H
#define QEL2MID_RUN_H

#include "console.h"
#include "files.h"
#include "outcome.h"
#include "retried_io.h"

struct Run_result {
    int status;            // the status that ends the process
    Messages messages;     // what the run says, composed from its ending
    Message_stream stream; // where that can go without reaching its files
    bool warned;           // the header check failed; the run went on
    Run_ending ending;     // how the run ended, for front ends that raise
                           // an error of their own kind for each ending
    int error_number;      // errno of the call that failed, 0 when the
                           // run ended by a check of its own
};

// Converts the source into the destination: opens the source, refuses a
// destination that is the source itself, creates the destination (over
// an existing file, or only as a new one), runs the header step and the
// copy, and closes both files. A run that fails once it has created the
// destination empties it again, and removes it when the run made it (see
// partial.h). The messages hold the two
// names, so they are valid as long as the names are. It can be called
// again and again in one process, once for each pair of names. The check
// is called as retried_io.h says.
Run_result Run(const char *source_name, const char *dest_name,
               Creation creation = Replace_existing,
               const Signal_check &check = {});

// The result of a command line without exactly two names.
Run_result Wrong_arguments();

#endif
