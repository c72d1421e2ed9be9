// qel2mid: turns a Qel file into a Standard MIDI File.
//
// This file holds only the run sequence; the helpers it calls report a
// status, and every message and every ending of the run is decided here.
#include <cstdint>
#include <cstdio>

#include "chunk_tag.h"
#include "console.h"
#include "files.h"
#include "qel2mid.h"
#include "tag_copy.h"

namespace {

// Both files are closed before anything is reported, so that a failure of
// the final flush or close still counts against the run.
int Finish(std::FILE *Input_File, std::FILE *Out_File, Step_status status,
           const char *source_name, const char *dest_name)
{
    std::fclose(Input_File);
    if (!Close_destination(Out_File) && status == Step_ok) {
        status = Step_write_failed;
    }
    switch (status) {
    case Step_ok:
        Say(Complete_text);
        return Exit_success;
    case Step_read_failed:
        Say_about(Read_error_text, source_name);
        return Exit_failure;
    case Step_write_failed:
        Say_about(Write_error_text, dest_name);
        return Exit_failure;
    }
    return Exit_failure;
}

} // namespace

int main(int argc, char *argv[])
{
    Open_console();
    const Arguments args = Program_arguments(argc, argv);
    if (args.count != 3) {
        Say(Usage_text);
        return Exit_failure;
    }
    const char *source_name = args.values[1];
    const char *dest_name = args.values[2];

    File_id source_id{};
    std::FILE *Input_File = Open_source(source_name, source_id);
    if (Input_File == nullptr) {
        Say_about(Not_found_text, source_name);
        return Exit_failure;
    }
    // Creating the destination empties it, so a destination that is the
    // source itself must be refused before it is opened.
    if (Same_file(source_id, dest_name)) {
        std::fclose(Input_File);
        Say(Same_file_text);
        return Exit_failure;
    }
    std::FILE *Out_File = Create_destination(dest_name);
    if (Out_File == nullptr) {
        std::fclose(Input_File);
        Say(Out_of_memory_text);
        return Exit_failure;
    }

    char buf[Buf_size];
    Step_status status = Read_header(Input_File, buf);
    if (status == Step_ok) {
        const std::int16_t para = Header_kind;
        const std::int16_t result_cmp = Str_cmp(buf, para);
        // A wrong header is only a warning: the user still gets a file.
        if (result_cmp != Tag_match) {
            Say(Not_qel_text);
        }
        status = Write_header(Out_File);
    }
    if (status == Step_ok) {
        status = Copy_tags(Input_File, Out_File);
    }
    return Finish(Input_File, Out_File, status, source_name, dest_name);
}
