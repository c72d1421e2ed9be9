#include "run.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "chunk_tag.h"
#include "files.h"
#include "partial.h"
#include "qel2mid.h"
#include "tag_copy.h"

namespace {

// Standard output takes the messages unless it is the source or the
// destination, as it is after "> out.mid", ">> song.qel" or with
// /dev/stdout as the destination; standard error then, unless it is one of
// them too. Asked at the end, after the source was opened, so that the
// answer holds for the run that is reported.
Message_stream Safe_stream(const File_id &source, const File_id &dest)
{
    for (const Message_stream stream : {To_output, To_error}) {
        const File_id id = Stream_id(stream);
        if (!Same_stream(id, source) && !Same_stream(id, dest)) {
            return stream;
        }
    }
    return To_nowhere;
}

Run_result Result(const Run_outcome &outcome, const File_id &source,
                  const File_id &dest, int error_number = 0)
{
    return Run_result{Exit_status_of(outcome.ending),
                      Compose_messages(outcome),
                      Safe_stream(source, dest),
                      outcome.warned,
                      outcome.ending,
                      error_number};
}

Run_ending Ending_of(Step_status status)
{
    switch (status) {
    case Step_ok:
        return Ended_complete;
    case Step_read_failed:
        return Ended_read_failed;
    case Step_write_failed:
        return Ended_write_failed;
    }
    return Ended_write_failed;
}

} // namespace

Run_result Wrong_arguments()
{
    const Run_outcome outcome{Ended_usage, false, nullptr, nullptr};
    return Result(outcome, File_id{}, File_id{});
}

Run_result Run(const char *source_name, const char *dest_name,
               Creation creation, const Signal_check &check)
{
    Run_outcome outcome{Ended_complete, false, source_name, dest_name};
    // Taken by name before the destination is created, since creating it
    // empties whatever file the name leads to.
    const File_id dest_id = Name_id(dest_name);
    // Opening a FIFO to read waits for a writer, and when the FIFO is also
    // the destination the only writer would be this run: it is refused by
    // name before it is opened, or the run would wait forever.
    if (dest_id.pipe && Same_file(Name_id(source_name), dest_id)) {
        outcome.ending = Ended_same_file;
        return Result(outcome, dest_id, dest_id);
    }
    File_id source_id{};
    // Each failure's errno is taken right after its call, before a close
    // or a removal can change it.
    errno = 0;
    std::FILE *Input_File = Open_source(source_name, source_id, check);
    if (Input_File == nullptr) {
        const int error_number = errno;
        // A source that is there but cannot be opened (no permission to
        // read it, no descriptor left) can still be standard output's
        // file, as after ">> song.qel", so the message keeps off the file
        // that its name leads to.
        outcome.ending = Ended_not_found;
        return Result(outcome, Name_id(source_name), dest_id, error_number);
    }
    // Creating the destination would empty the source before it is read,
    // and one pipe named twice would read back its own output forever.
    if (Same_file(source_id, dest_id)) {
        std::fclose(Input_File);
        outcome.ending = Ended_same_file;
        return Result(outcome, source_id, dest_id);
    }
    bool created = false;
    std::FILE *Out_File =
        Create_destination(dest_name, creation, created, check);
    if (Out_File == nullptr) {
        const int error_number = errno;
        std::fclose(Input_File);
        outcome.ending = Ended_no_destination;
        return Result(outcome, source_id, dest_id, error_number);
    }
    Watch_destination(dest_name, Out_File, created);

    char buf[Buf_size];
    Step_status status = Read_header(Input_File, buf, check);
    if (status == Step_ok) {
        const std::int16_t para = Header_kind;
        const std::int16_t result_cmp = Str_cmp(buf, para);
        // A wrong header is only a warning: the user still gets a file.
        outcome.warned = result_cmp != Tag_match;
        status = Write_header(Out_File, check);
    }
    if (status == Step_ok) {
        status = Copy_tags(Input_File, Out_File, check);
    }
    int error_number = status != Step_ok ? errno : 0;
    // Both files are closed before anything is reported, so that a failure
    // of the final flush or close still counts against the run.
    std::fclose(Input_File);
    if (!Close_destination(Out_File) && status == Step_ok) {
        status = Step_write_failed;
        error_number = errno;
    }
    // A partial destination would pass for a finished song.
    Release_destination(status != Step_ok);
    outcome.ending = Ending_of(status);
    return Result(outcome, source_id, dest_id, error_number);
}
