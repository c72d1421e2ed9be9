// qel2mid-drop: converts the Qel files dropped on it in Explorer, each
// into a MIDI file beside it, and ends with a count of how they went.
//
// Explorer starts the program that files are dropped on with their full
// paths as its arguments, quoted only where a name holds a space, in a
// console window of its own that closes as soon as the program ends. This
// front end runs the tool's one run sequence for each file and prints the
// tool's own messages for it; it waits for Enter only in such a window.
#include <cstdio>
#include <string>

#include "console.h"
#include "drop_console.h"
#include "files.h"
#include "partial.h"
#include "qel2mid.h"
#include "run.h"

namespace {

// Far past any folder's count of one song's results; a name still taken
// then is given up, not looped over for ever.
constexpr int Most_numbers = 10000;

// The destination's name, by the one rule that the page follows too: a
// name ending in .qel, in any letter case, gets .mid in its place, and any
// other name gets .mid added (song.txt gives song.txt.mid). Beside the
// source, whatever the working folder is (Explorer's is not the files').
std::string Destination_of(const std::string &source)
{
    const std::size_t size = source.size();
    const bool qel = size >= 4 && source[size - 4] == '.' &&
                     (source[size - 3] == 'q' || source[size - 3] == 'Q') &&
                     (source[size - 2] == 'e' || source[size - 2] == 'E') &&
                     (source[size - 1] == 'l' || source[size - 1] == 'L');
    return (qel ? source.substr(0, size - 4) : source) + ".mid";
}

// The number'th choice for a name, as browsers number their downloads:
// song.mid, then song (2).mid, song (3).mid and so on.
std::string Numbered(const std::string &dest, int number)
{
    if (number == 1) {
        return dest;
    }
    return dest.substr(0, dest.size() - 4) + " (" + std::to_string(number) +
           ").mid";
}

// Converts the source into the first free name, whether a file that was
// there before the drop or an earlier result of it took the others. Each
// is created only as a new file, so that a file that takes the name
// between the look and the creation is never overwritten: the next
// number is tried instead.
Run_result Convert_beside(const std::string &source, std::string &dest)
{
    const std::string first = Destination_of(source);
    // The messages of the run returned hold dest, which the caller keeps.
    for (int number = 1; number <= Most_numbers; ++number) {
        dest = Numbered(first, number);
        if (Name_taken(dest.c_str())) {
            continue;
        }
        const Run_result result = Run(source.c_str(), dest.c_str(), Only_new);
        if (result.ending != Ended_no_destination ||
            !Name_taken(dest.c_str())) {
            return result;
        }
    }
    // Every name taken: said as the tool says a destination it cannot
    // create. The messages may hold the name, so it is the caller's.
    dest = first;
    return Run(source.c_str(), dest.c_str(), Only_new);
}

void Say_text(const std::string &text, Message_stream stream)
{
    Say(Messages{{{text.data(), text.size()}}, 1}, stream);
}

} // namespace

int main(int argc, char *argv[])
{
    Open_console();
    Guard_interruptions();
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
        std::string dest;
        const Run_result result = Convert_beside(source, dest);
        // Named after the run, once it is known where its messages may go;
        // the file it wrote, when it wrote one.
        std::string heading = "\n";
        heading.append(source);
        if (result.status == Exit_success) {
            heading.append(Drop_wrote_text).append(dest);
        }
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
        Say_text(Drop_no_files_text, To_output);
    } else {
        // Room for the text and three counts of any size: an int takes at
        // most eleven characters, its sign and ten digits.
        constexpr std::size_t Count_room = 11;
        char summary[sizeof Drop_summary_text + 3 * Count_room];
        std::snprintf(summary, sizeof summary, Drop_summary_text, converted,
                      warned, failed);
        Say_text(summary, summary_stream);
    }
    // Explorer's window would close before anyone could read it.
    if (Console_is_ours()) {
        Say_text(Drop_press_enter_text, summary_stream);
        Wait_for_enter();
    }
    return args.count < 2 || failed > 0 ? Exit_failure : Exit_success;
}
