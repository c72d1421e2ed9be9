// Everything the tool says and every way a run can end, named once.
#ifndef QEL2MID_QEL2MID_H
#define QEL2MID_QEL2MID_H

// Console texts. Each begins with a line feed and none ends with one, so
// that successive messages line up the way users of the tool know them.
inline constexpr char Usage_text[] =
    "\nUsage::Qel2Mid <Qel_Source> <Mid_Dest>"
    "\n\t<Qel_Source : xxx.qel  with extention>"
    "\n\t<Mid_Dest   : xxx.mid  with extention>"
    "\n\t\t\t** Dovrane R&D Center **";
// The texts holding %s get a file name exactly as typed in its place
// (see outcome.h); a name is never used as a format itself.
inline constexpr char Not_found_text[] = "\n%s File not found!!";
inline constexpr char Out_of_memory_text[] = "\nOut of memory!!";
inline constexpr char Same_file_text[] =
    "\nSource and destination are the same file!!";
inline constexpr char Not_qel_text[] = "\n This file is not QEL file.";
inline constexpr char Read_error_text[] = "\n%s Read error!!";
inline constexpr char Write_error_text[] = "\n%s Write error!!";
inline constexpr char Complete_text[] = "\n Complete!!!";

// The drop helper's own texts (qel2mid-drop.exe), around the tool's
// messages for each file. A file's heading is a line feed, the source's
// name and, when the run wrote the destination, Drop_wrote_text and its
// name. The summary's %d are the counts of files converted, of those with
// the header warning, and of the failed ones. The prompt comes only in a
// console window of the helper's own.
inline constexpr char Drop_no_files_text[] =
    "\nDrop Qel files on qel2mid-drop.exe: each becomes a MIDI file beside "
    "it, with .mid in place of .qel (or added to any other name), and never "
    "over a file that is there.";
inline constexpr char Drop_wrote_text[] = " -> ";
inline constexpr char Drop_summary_text[] =
    "\n\n%d converted, %d with warnings, %d failed";
inline constexpr char Drop_press_enter_text[] =
    "\n\nPress Enter to close this window.";

// Exit statuses. Every early ending shares one status, as scripts that
// already call the tool expect.
inline constexpr int Exit_success = 0;
inline constexpr int Exit_failure = 1;

// What a step of the conversion reports back to main, which alone decides
// how the run ends.
enum Step_status { Step_ok, Step_read_failed, Step_write_failed };

#endif
