// qel2mid-drop: converts the Qel files dropped on it in Explorer, each
// into a MIDI file beside it, and ends with a count of how they went.
//
// Explorer starts the program that files are dropped on with their full
// paths as its arguments, quoted only where a name holds a space, in a
// console window of its own that closes as soon as the program ends. This
// front end runs the tool's one run sequence for each file and prints the
// tool's own messages for it; it waits for Enter only in such a window.
#include <string>

#include "console.h"
#include "drop_console.h"
#include "files.h"
#include "qel2mid.h"
#include "run.h"

namespace {

constexpr char No_files_text[] =
    "\nDrop Qel files on qel2mid-drop.exe: each becomes a MIDI file beside "
    "it, with .mid in place of its extension.";
constexpr char Press_enter_text[] = "\n\nPress Enter to close this window.";

// The destination beside the source, whatever the working folder is
// (Explorer's is not the files' folder): the extension of the name's last
// part gives way to .mid, and a name with none gets .mid added.
std::string Destination_of(const std::string &source)
{
    const std::size_t separator = source.find_last_of("\\/:");
    const std::size_t base = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = source.rfind('.');
    const std::size_t end =
        dot != std::string::npos && dot > base ? dot : source.size();
    return source.substr(0, end) + ".mid";
}

void Say_text(const std::string &text, Message_stream stream)
{
    Say(Messages{{{text.data(), text.size()}}, 1}, stream);
}

} // namespace

int main(int argc, char *argv[])
{
    Open_console();
    const Arguments args = Program_arguments(argc, argv);
    int converted = 0;
    int warned = 0;
    int failed = 0;
    // The summary keeps off every stream that any run kept its messages
    // off, since that stream is one of the run's files; the streams are
    // listed from the safest to use to the least.
    Message_stream summary_stream = To_output;
    for (int k = 1; k < args.count; ++k) {
        const std::string source = args.values[k];
        const std::string dest = Destination_of(source);
        const Run_result result = Run(source.c_str(), dest.c_str());
        // Named after the run, once it is known where its messages may go.
        std::string heading = "\n";
        heading.append(source).append(" -> ").append(dest);
        Say_text(heading, result.stream);
        Say(result.messages, result.stream);
        if (result.stream > summary_stream) {
            summary_stream = result.stream;
        }
        if (result.status == Exit_success) {
            ++converted;
            warned += result.warned ? 1 : 0;
        } else {
            ++failed;
        }
    }
    if (args.count < 2) {
        Say_text(No_files_text, To_output);
    } else {
        std::string summary = "\n\n";
        summary.append(std::to_string(converted))
            .append(" converted, ")
            .append(std::to_string(warned))
            .append(" with warnings, ")
            .append(std::to_string(failed))
            .append(" failed");
        Say_text(summary, summary_stream);
    }
    // Explorer's window would close before anyone could read it.
    if (Console_is_ours()) {
        Say_text(Press_enter_text, summary_stream);
        Wait_for_enter();
    }
    return args.count < 2 || failed > 0 ? Exit_failure : Exit_success;
}
