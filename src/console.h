// How the tool's messages reach the console. Each system's half is a file
// of its own, console_posix.cpp or console_windows.cpp, chosen by the
// build.
#ifndef QEL2MID_CONSOLE_H
#define QEL2MID_CONSOLE_H

#include "outcome.h"

// Where a run's messages go: standard output, unless it is one of the
// run's files; then standard error, unless that is one too; else nowhere,
// since every stream left would put the text inside a file of the run.
enum Message_stream { To_output, To_error, To_nowhere };

// Readies the standard streams once, before anything else: a standard
// stream that is closed is opened on the null device, so that no file of
// the run can take its place and receive the messages (while its name,
// such as /dev/stdout, still names nothing), and a message that
// cannot be written (a pipe whose reader has gone) only fails that write
// instead of ending the process.
void Open_console();

// Writes the messages, whole, to the stream. A failed write changes
// nothing: the run's status says what happened to the files.
void Say(const Messages &messages, Message_stream stream);

#endif
