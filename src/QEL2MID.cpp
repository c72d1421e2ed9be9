// qel2mid: turns a Qel file into a Standard MIDI File.
//
// This file is the command line's front end and nothing more: it readies
// the console and the signals, takes the two names, runs the conversion,
// prints what the run says and ends with the run's status.
#include "console.h"
#include "files.h"
#include "partial.h"
#include "run.h"

int main(int argc, char *argv[])
{
    Open_console();
    Guard_interruptions();
    const Arguments args = Program_arguments(argc, argv);
    const Run_result result = args.count == 3
                                  ? Run(args.values[1], args.values[2])
                                  : Wrong_arguments();
    Say(result.messages, result.stream);
    return result.status;
}
