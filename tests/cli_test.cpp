// Runs the built tool as a process, in a fresh folder for each case, and
// checks what it prints, its status and every regular file left behind.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>

#include "wide_names.h"
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "bytes_assert.h"
#include "case_list.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// A name held as UTF-8, as the cases write them, for the file system; and
// a path in the form that Windows opens past 260 characters, \\?\ and
// absolute, so that the case with a long path can be set up and checked
// like the others.
fs::path Path(const std::string &utf8)
{
    return fs::u8path(utf8);
}

fs::path Long(const fs::path &path)
{
#ifdef _WIN32
    const fs::path whole = fs::absolute(path);
    if (whole.native().rfind(L"\\\\?\\", 0) != 0) {
        return fs::path(L"\\\\?\\" + whole.native());
    }
    return whole;
#else
    return path;
#endif
}

std::string Slurp(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spill(const fs::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#ifdef _WIN32
// MinGW's std::filesystem neither lists nor removes what lies past 260
// characters, even in the \\?\ form, so the case folders are walked
// with the system's own calls.
template <typename Visit>
void Walk(const std::wstring &dir, const std::wstring &below, Visit visit)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const bool folder =
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (folder) {
            Walk(dir + L"\\" + name, below + name + L"/", visit);
        }
        visit(dir + L"\\" + name, below + name, folder);
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
}

Files Regular_files(const fs::path &dir)
{
    Files files;
    Walk(dir.native(), L"",
         [&files](const std::wstring &path, const std::wstring &name,
                  bool folder) {
             if (!folder) {
                 files[Utf8_of(name.c_str())] = Slurp(fs::path(path));
             }
         });
    return files;
}

void Remove_all(const fs::path &dir)
{
    Walk(dir.native(), L"",
         [](const std::wstring &path, const std::wstring &, bool folder) {
             if (folder) {
                 RemoveDirectoryW(path.c_str());
             } else {
                 DeleteFileW(path.c_str());
             }
         });
    RemoveDirectoryW(dir.native().c_str());
}
#else
Files Regular_files(const fs::path &dir)
{
    Files files;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files[fs::relative(entry.path(), dir).generic_string()] =
                Slurp(entry.path());
        }
    }
    return files;
}

void Remove_all(const fs::path &dir)
{
    fs::remove_all(dir);
}
#endif

struct Run_result {
    std::string out;
    std::string err;
    int status;
};

#ifdef _WIN32
std::FILE *Open_pipe(const std::string &line)
{
    // cmd /c drops the first and the last quote of a line, so the whole
    // line is quoted once more; text mode turns the console's CR LF back
    // into the line feeds the cases expect. The line goes to cmd as
    // UTF-16, since the ANSI code page cannot carry most scripts' names.
    return _wpopen(Wide_of(("\"" + line + "\"").c_str()).c_str(), L"rt");
}

int Close_pipe(std::FILE *pipe)
{
    return _pclose(pipe);
}

int Process_id()
{
    return _getpid();
}
#else
std::FILE *Open_pipe(const std::string &line)
{
    return popen(line.c_str(), "r");
}

int Close_pipe(std::FILE *pipe)
{
    const int raw = pclose(pipe);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

int Process_id()
{
    return static_cast<int>(::getpid());
}
#endif

// A case's command is a shell line in which the word qel2mid stands for
// the built tool, so that a case can feed it through a pipe. Arguments
// are quoted with double quotes, which sh and cmd both understand. The
// line's standard error goes to err_file, outside the case's folder, and
// comes back with what it printed on standard output.
Run_result Run_tool(std::string line, const fs::path &err_file)
{
    Run_result r{"", "", -1};
    const std::string word = "qel2mid";
    // QEL2MID_WRAPPER runs the tool under a checker such as valgrind;
    // QEL2MID_TOOL holds the table against another build of the tool, such
    // as the one linked with musl.
    const char *wrapper = std::getenv("QEL2MID_WRAPPER");
    const char *other_tool = std::getenv("QEL2MID_TOOL");
    // A build for another CPU starts the tool through its emulator.
    const std::string runner = QEL2MID_TOOL_RUNNER;
    const std::string tool =
        (runner.empty() ? "" : "\"" + runner + "\" ") +
        std::string(wrapper != nullptr ? wrapper : "") + " \"" +
        (other_tool != nullptr ? other_tool : QEL2MID_TOOL) + "\"";
    for (std::size_t at = line.find(word); at != std::string::npos;
         at = line.find(word, at + tool.size())) {
        line.replace(at, word.size(), tool);
    }
    // The word socket_stdio stands for the script that hands the tool a
    // socket as a standard stream.
    const std::string helper = "socket_stdio";
    const std::string script =
        std::string("python3 \"") + QEL2MID_SOCKET_STDIO + "\"";
    for (std::size_t at = line.find(helper); at != std::string::npos;
         at = line.find(helper, at + script.size())) {
        line.replace(at, helper.size(), script);
    }
    // A case's own redirection of standard error still wins: sh's group
    // has a redirection of its own, and cmd takes redirections from left
    // to right, the first right after the program.
#ifdef _WIN32
    const std::size_t program_end = line.find('"', line.find('"') + 1) + 1;
    line.insert(program_end, " 2>\"" + err_file.u8string() + "\"");
#else
    line = "(" + line + ") 2>\"" + err_file.u8string() + "\"";
#endif
    std::FILE *pipe = Open_pipe(line);
    if (pipe == nullptr) {
        return r;
    }
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        r.out.append(chunk, got);
    }
    r.status = Close_pipe(pipe);
    r.err = Slurp(err_file);
#ifdef _WIN32
    // As the pipe's text mode does for standard output.
    for (std::size_t at = r.err.find("\r\n"); at != std::string::npos;
         at = r.err.find("\r\n", at)) {
        r.err.erase(at, 1);
    }
#endif
    fs::remove(err_file);
    return r;
}

// A small Qel file, a header chunk and one track with a note; and one
// whose header length and event bytes hold line feeds and carriage
// returns, which a text-mode stream would translate.
const std::string qel = Copy_case_named("a note").source;
const std::string mid = Copy_case_named("a note").converted;
const std::string lf_qel = Copy_case_named("line ends").source;
const std::string lf_mid = Copy_case_named("line ends").converted;

// Larger than any file-size limit that a case sets.
const std::string big_qel = qel + std::string(8192, 'U');

const std::string complete = "\n Complete!!!";
const std::string usage = "\nUsage::Qel2Mid <Qel_Source> <Mid_Dest>"
                          "\n\t<Qel_Source : xxx.qel  with extention>"
                          "\n\t<Mid_Dest   : xxx.mid  with extention>"
                          "\n\t\t\t** Dovrane R&D Center **";

// Where a case can run: some need Linux's devices, pipes or links, some
// Windows' names and its case-insensitive file names.
enum Platform { Everywhere, Posix_only, Windows_only };

// Setups run in the case's folder, portably, before the command.
void Make_dir()
{
    fs::create_directory("dir");
}

void Make_hard_link()
{
    fs::create_hard_link("a.qel", "b.qel");
}

void Make_symlink()
{
    fs::create_symlink("a.qel", "b.qel");
}

void Make_fifo()
{
#ifndef _WIN32
    ASSERT_EQ(0, ::mkfifo("fifo", 0600));
#endif
}

struct Cli_case {
    std::string name;
    std::string guards; // the failure this case is there to catch
    Platform where;
    Files before;
    std::function<void()> setup; // run in the folder first, or empty
    std::string command;         // the shell line that runs the tool
    std::string expected_out;
    int expected_status;
    Files after; // every regular file the folder must then hold
    // What standard error must show: nothing, unless standard output is
    // one of the run's files.
    std::string expected_err = {};
};

const std::string same = "\nSource and destination are the same file!!";
const std::string not_qel = "\n This file is not QEL file.";

const Cli_case fixed_cases[] = {
    {"converts",
     "a plain conversion",
     Everywhere,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel a.mid",
     complete,
     0,
     {{"a.qel", qel}, {"a.mid", mid}}},
    {"no arguments",
     "usage not shown",
     Everywhere,
     {},
     nullptr,
     "qel2mid",
     usage,
     1,
     {}},
    {"one argument",
     "a file created without a destination",
     Everywhere,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel",
     usage,
     1,
     {{"a.qel", qel}}},
    {"three arguments",
     "extra arguments ignored",
     Everywhere,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel a.mid extra",
     usage,
     1,
     {{"a.qel", qel}}},
    {"missing source",
     "a destination created for a missing source",
     Everywhere,
     {},
     nullptr,
     "qel2mid none.qel a.mid",
     "\nnone.qel File not found!!",
     1,
     {}},
    {"percent in name",
     "a name used as a printf format",
     Everywhere,
     {},
     nullptr,
     "qel2mid \"%s%n%d.qel\" a.mid",
     "\n%s%n%d.qel File not found!!",
     1,
     {}},
    {"directory as source",
     "a directory read as an empty source",
     Everywhere,
     {},
     Make_dir,
     "qel2mid dir a.mid",
     "\ndir File not found!!",
     1,
     {}},
    {"destination folder missing",
     "a failed create reported as success",
     Everywhere,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel nowhere/a.mid",
     "\nOut of memory!!",
     1,
     {{"a.qel", qel}}},
    {"longer destination",
     "old bytes left after the new end",
     Everywhere,
     {{"a.qel", qel}, {"a.mid", std::string(100, 'x')}},
     nullptr,
     "qel2mid a.qel a.mid",
     complete,
     0,
     {{"a.qel", qel}, {"a.mid", mid}}},
    {"not a Qel file",
     "a wrong header stopping the run",
     Everywhere,
     {{"a.mid", mid}},
     nullptr,
     "qel2mid a.mid b.mid",
     not_qel + complete,
     0,
     {{"a.mid", mid}, {"b.mid", mid}}},
    {"line feeds kept",
     "line ends translated in either file",
     Everywhere,
     {{"a.qel", lf_qel}},
     nullptr,
     "qel2mid a.qel a.mid",
     complete,
     0,
     {{"a.qel", lf_qel}, {"a.mid", lf_mid}}},
    {"full device",
     "bytes dropped by a full disk reported as complete",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel /dev/full",
     "\n/dev/full Write error!!",
     1,
     {{"a.qel", qel}}},
    {"warning, then a full device",
     "the warning or the name lost when a run says both",
     Posix_only,
     {{"a.mid", mid}},
     nullptr,
     "qel2mid a.mid /dev/full",
     not_qel + "\n/dev/full Write error!!",
     1,
     {{"a.mid", mid}}},
    // A file that was there before is the user's: a failed run empties
    // it, so that no partial song stays, and never removes it.
    {"unreadable source",
     "a read error taken for the end of the source, or its partial "
     "destination left behind",
     Posix_only,
     {{"a.mid", "an older song"}},
     nullptr,
     "qel2mid /proc/self/mem a.mid",
     "\n/proc/self/mem Read error!!",
     1,
     {{"a.mid", ""}}},
    // SIGXFSZ would end the run unseen, with status 153 and a partial
    // file; ignored, the limit is a write error like a full disk.
    {"file-size limit",
     "the run killed by SIGXFSZ, or its partial destination left behind",
     Posix_only,
     {{"big.qel", big_qel}, {"a.mid", "an older song"}},
     nullptr,
     "ulimit -f 1; qel2mid big.qel a.mid",
     "\na.mid Write error!!",
     1,
     {{"big.qel", big_qel}, {"a.mid", ""}}},
    {"file-size limit, no destination before",
     "the run killed by SIGXFSZ, or its partial destination left behind",
     Posix_only,
     {{"big.qel", big_qel}},
     nullptr,
     "ulimit -f 1; qel2mid big.qel a.mid",
     "\na.mid Write error!!",
     1,
     {{"big.qel", big_qel}}},
    {"same path",
     "the source emptied before it is read",
     Everywhere,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel a.qel",
     same,
     1,
     {{"a.qel", qel}}},
    {"same file, other spelling",
     "names compared instead of files",
     Everywhere,
     {{"a.qel", qel}},
     Make_dir,
     "qel2mid ./a.qel dir/../a.qel",
     same,
     1,
     {{"a.qel", qel}}},
    {"same file, other letter case",
     "names compared instead of files",
     Windows_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel A.QEL",
     same,
     1,
     {{"a.qel", qel}}},
    {"hard link",
     "names compared instead of files",
     Everywhere,
     {{"a.qel", qel}},
     Make_hard_link,
     "qel2mid a.qel b.qel",
     same,
     1,
     {{"a.qel", qel}, {"b.qel", qel}}},
    {"symbolic link",
     "names compared instead of files",
     Posix_only,
     {{"a.qel", qel}},
     Make_symlink,
     "qel2mid b.qel a.qel",
     same,
     1,
     {{"a.qel", qel}}},
    {"null device twice",
     "special files refused as the same file",
     Posix_only,
     {},
     nullptr,
     "qel2mid /dev/null /dev/null",
     not_qel + complete,
     0,
     {}},
    {"NUL device twice",
     "special files refused as the same file",
     Windows_only,
     {},
     nullptr,
     "qel2mid NUL NUL",
     not_qel + complete,
     0,
     {}},
    {"source through a pipe",
     "a seek on an unseekable source",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "cat a.qel | qel2mid /dev/stdin a.mid",
     complete,
     0,
     {{"a.qel", qel}, {"a.mid", mid}}},
    {"named pipe",
     "a seek on an unseekable source",
     Posix_only,
     {{"a.qel", qel}},
     Make_fifo,
     "cat a.qel > fifo & qel2mid fifo a.mid; wait",
     complete,
     0,
     {{"a.qel", qel}, {"a.mid", mid}}},
};

// The standard streams and the run's own files. The messages never land
// in the source or the destination: they move to standard error when
// standard output is one of them, and a stream closed at start, a reader
// that has gone or a failed message write changes neither the files nor
// the status.
const Cli_case stream_cases[] = {
    {"destination is the pipe on standard output",
     "the messages written into the MIDI stream",
     Posix_only,
     {{"a.mid", mid}},
     nullptr,
     "qel2mid a.mid /dev/stdout",
     mid,
     0,
     {{"a.mid", mid}},
     not_qel + complete},
    {"destination is standard output, a file",
     "the completion written over the destination's header",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel /dev/stdout > out.mid",
     "",
     0,
     {{"a.qel", qel}, {"out.mid", mid}},
     complete},
    {"standard output onto the destination",
     "the completion written over the destination's header",
     Posix_only,
     {{"a.mid", mid}},
     nullptr,
     "qel2mid a.mid b.mid > b.mid",
     "",
     0,
     {{"a.mid", mid}, {"b.mid", mid}},
     not_qel + complete},
    // cmd opens its redirection without letting others write to the file
    // (Wine's cmd, which the tests run under, does), so the destination
    // cannot be created; the message that says so still stays out of it.
    {"standard output onto the destination, held by cmd",
     "the failure written into the destination",
     Windows_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel b.mid > b.mid",
     "",
     1,
     {{"a.qel", qel}, {"b.mid", ""}},
     "\nOut of memory!!"},
    {"standard output and error both on the destination, held by cmd",
     "the failure written into the destination through standard error",
     Windows_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel b.mid > b.mid 2>&1",
     "",
     1,
     {{"a.qel", qel}, {"b.mid", ""}}},
    {"standard output appended to the source, other letter case",
     "standard output's file told apart from the source by its name",
     Windows_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel b.mid >> A.QEL",
     "",
     0,
     {{"a.qel", qel}, {"b.mid", mid}},
     complete},
    {"standard output appended to the source",
     "the messages appended to the source",
     Everywhere,
     {{"a.mid", mid}},
     nullptr,
     "qel2mid a.mid b.mid >> a.mid",
     "",
     0,
     {{"a.mid", mid}, {"b.mid", mid}},
     not_qel + complete},
    {"refusal with standard output on the source",
     "the refusal appended to the source",
     Everywhere,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel a.qel >> a.qel",
     "",
     1,
     {{"a.qel", qel}},
     same},
    {"destination /dev/stdout appended to the source",
     "the source emptied through standard output, or the refusal "
     "appended to it",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel /dev/stdout >> a.qel",
     "",
     1,
     {{"a.qel", qel}},
     same},
    {"destination /dev/stdout open on the source to read and write",
     "the refusal written over the source's first bytes",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel /dev/stdout 1<>a.qel",
     "",
     1,
     {{"a.qel", qel}},
     same},
    // No descriptor is left for the source, so that it is there and
    // still cannot be opened, as a file that its user may write but not
    // read cannot (which root, who runs CI, could read all the same).
    {"source that cannot be opened, standard output appended to it",
     "the not-found message appended to the source",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "( ulimit -n 3; exec qel2mid a.qel out.mid ) >> a.qel",
     "",
     1,
     {{"a.qel", qel}},
     "\na.qel File not found!!"},
    {"source missing, standard output on the destination",
     "the not-found message written into the named destination",
     Everywhere,
     {},
     nullptr,
     "qel2mid none.qel out.mid > out.mid",
     "",
     1,
     {{"out.mid", ""}},
     "\nnone.qel File not found!!"},
    {"standard output and error both on the destination",
     "the messages written into the destination through standard error",
     Posix_only,
     {{"a.mid", mid}},
     nullptr,
     "qel2mid a.mid b.mid > b.mid 2>&1",
     "",
     0,
     {{"a.mid", mid}, {"b.mid", mid}}},
    {"standard output and the destination both the null device",
     "a device taken for a file of the run",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel /dev/null > /dev/null",
     "",
     0,
     {{"a.qel", qel}}},
    {"standard input and output closed",
     "the destination given descriptor 1, and the warning written into it",
     Posix_only,
     {{"a.mid", mid}},
     nullptr,
     "qel2mid a.mid out.mid <&- >&-",
     "",
     0,
     {{"a.mid", mid}, {"out.mid", mid}}},
    {"all three standard streams closed",
     "the files given descriptors 0 to 2, and the messages written into "
     "them",
     Posix_only,
     {{"a.mid", mid}},
     nullptr,
     "qel2mid a.mid out.mid <&- >&- 2>&-",
     "",
     0,
     {{"a.mid", mid}, {"out.mid", mid}}},
    // Node.js's spawn and Python's socketpairs hand a child sockets, which
    // Linux cannot reopen by name.
    {"socket as standard input",
     "a socket reopened through /proc and not found",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "socket_stdio in qel2mid /dev/stdin a.mid < a.qel",
     complete,
     0,
     {{"a.qel", qel}, {"a.mid", mid}}},
    {"socket as standard output, the destination",
     "a socket reopened through /proc and refused, or the messages "
     "written into the MIDI stream",
     Posix_only,
     {{"a.mid", mid}},
     nullptr,
     "socket_stdio out qel2mid a.mid /dev/stdout",
     mid,
     0,
     {{"a.mid", mid}},
     not_qel + complete},
    // A closed standard stream gets the null device at start, which its
    // name must not lead to.
    {"source /dev/stdin, closed",
     "the null device converted as an empty source, with status 0",
     Posix_only,
     {},
     nullptr,
     "qel2mid /dev/stdin a.mid <&-",
     "\n/dev/stdin File not found!!",
     1,
     {}},
    {"destination /dev/stdout, closed",
     "the MIDI bytes written to the null device, with status 0",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel /dev/stdout >&-",
     "",
     1,
     {{"a.qel", qel}}},
    {"destination /dev/fd/5, closed",
     "a descriptor that names nothing taken for a file",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel /dev/fd/5 5>&-",
     "\nOut of memory!!",
     1,
     {{"a.qel", qel}}},
    // The source takes descriptor 3, the lowest free one, so the name
    // leads to the tool's own source; reopened, it emptied the source.
    {"destination /dev/fd/3, the tool's own source",
     "the source emptied through the descriptor the tool opened for it",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "qel2mid a.qel /proc/self/fd/3 3>&-",
     "\nOut of memory!!",
     1,
     {{"a.qel", qel}}},
    {"destination /dev/fd/4, a file opened to append to",
     "the file emptied by a reopen instead of written through its "
     "descriptor",
     Posix_only,
     {{"a.qel", qel}, {"out.mid", "old "}},
     nullptr,
     "qel2mid a.qel /dev/fd/4 4>>out.mid",
     complete,
     0,
     {{"a.qel", qel}, {"out.mid", "old " + mid}}},
    // The reader closes its end and says so before the tool starts, so
    // that the messages surely meet a pipe with no reader.
    {"reader of standard output gone",
     "the run ended by SIGPIPE with status 141",
     Posix_only,
     {{"a.mid", mid}},
     nullptr,
     "{ until [ -e closed ]; do sleep 0.01; done; "
     "qel2mid a.mid out.mid; echo $? > status; } | "
     "{ exec <&-; : > closed; }",
     "",
     0,
     {{"a.mid", mid}, {"out.mid", mid}, {"closed", ""}, {"status", "0\n"}}},
    {"reader of the destination pipe gone",
     "the run ended by SIGPIPE, with no message and status 141",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "{ until [ -e closed ]; do sleep 0.01; done; "
     "qel2mid a.qel /dev/stdout; echo $? > status; } | "
     "{ exec <&-; : > closed; }",
     "",
     0,
     {{"a.qel", qel}, {"closed", ""}, {"status", "1\n"}},
     "\n/dev/stdout Write error!!"},
    {"messages cannot be written",
     "a failed message write taken for a failed conversion",
     Posix_only,
     {{"a.mid", mid}},
     nullptr,
     "qel2mid a.mid out.mid > /dev/full",
     "",
     0,
     {{"a.mid", mid}, {"out.mid", mid}}},
    {"one pipe named twice",
     "a pipe read back into itself",
     Posix_only,
     {{"a.qel", qel}},
     nullptr,
     "cat a.qel | qel2mid /dev/stdin /dev/stdin",
     same,
     1,
     {{"a.qel", qel}}},
    {"FIFO named twice, no writer",
     "a run that waits forever for a writer that only it would be",
     Posix_only,
     {{"a.qel", qel}},
     Make_fifo,
     "qel2mid fifo fifo",
     same,
     1,
     {{"a.qel", qel}}},
    // The shell holds the FIFO open to read and write, so that a writer is
    // there and its bytes wait in it when the run starts.
    {"FIFO named twice",
     "a FIFO read back into itself forever",
     Posix_only,
     {{"a.qel", qel}},
     Make_fifo,
     "exec 3<>fifo; cat a.qel >&3; qel2mid fifo fifo",
     same,
     1,
     {{"a.qel", qel}}},
};

// The tool's command line with each argument in double quotes.
std::string Tool_line(std::initializer_list<std::string> args)
{
    std::string line = "qel2mid";
    for (const std::string &arg : args) {
        line += " \"";
        line += arg;
        line += '"';
    }
    return line;
}

// Song titles in every script, each converted, reported missing and
// refused as the same file under two spellings and through a hard link,
// with the name in the message exactly as typed.
std::vector<Cli_case> Name_cases()
{
    std::vector<Cli_case> cases;
    for (const Song_title &t : Song_titles()) {
        const std::string qel_name = t.title + ".qel";
        const std::string mid_name = t.title + ".mid";
        const std::string script = t.script;
        const std::string guards =
            "a name in " + script + " mangled by the ANSI code page";
        cases.push_back({script + " name converts",
                         guards,
                         Everywhere,
                         {{qel_name, qel}},
                         nullptr,
                         Tool_line({qel_name, mid_name}),
                         complete,
                         0,
                         {{qel_name, qel}, {mid_name, mid}}});
        cases.push_back({script + " name missing",
                         guards,
                         Everywhere,
                         {},
                         nullptr,
                         Tool_line({qel_name, mid_name}),
                         "\n" + qel_name + " File not found!!",
                         1,
                         {}});
        cases.push_back({script + " name, same file",
                         "a Unicode name's spellings taken for two files",
                         Everywhere,
                         {{qel_name, qel}},
                         Make_dir,
                         Tool_line({"./" + qel_name, "dir/../" + qel_name}),
                         same,
                         1,
                         {{qel_name, qel}}});
        const std::string link_name = t.title + " link.qel";
        cases.push_back(
            {script + " name, hard link",
             "a hard link under a Unicode name taken for another file",
             Everywhere,
             {{qel_name, qel}},
             [qel_name, link_name] {
                 fs::create_hard_link(Path(qel_name), Path(link_name));
             },
             Tool_line({qel_name, link_name}),
             same,
             1,
             {{qel_name, qel}, {link_name, qel}}});
    }
    // Where the file system folds the letters' case, as Windows' does.
    for (const Song_title &t : Song_titles()) {
        if (t.other_case.empty()) {
            continue;
        }
        cases.push_back({t.script + " name in other letter case",
                         "names compared instead of files",
                         Windows_only,
                         {{t.title + ".qel", qel}},
                         nullptr,
                         Tool_line({t.title + ".qel", t.other_case + ".qel"}),
                         same,
                         1,
                         {{t.title + ".qel", qel}}});
    }
    // Linux names are bytes: a Latin-1 é is no UTF-8, and still a name.
    const std::string latin1 = "caf\xe9.qel";
    cases.push_back({"Latin-1 name converts",
                     "a name that is not UTF-8 refused",
                     Posix_only,
                     {{latin1, qel}},
                     nullptr,
                     Tool_line({latin1, "out.mid"}),
                     complete,
                     0,
                     {{latin1, qel}, {"out.mid", mid}}});
    cases.push_back({"Latin-1 name missing",
                     "a name's bytes changed in the message",
                     Posix_only,
                     {},
                     nullptr,
                     Tool_line({latin1, "out.mid"}),
                     "\n" + latin1 + " File not found!!",
                     1,
                     {}});
    // Past Windows' old limit of 260 characters for a whole path.
    std::string deep;
    for (int k = 0; k < 5; ++k) {
        deep += std::string(60, static_cast<char>('a' + k)) + "/";
    }
    cases.push_back({"path past 260 characters",
                     "a long path refused by the ANSI calls",
                     Everywhere,
                     {},
                     [deep] {
                         fs::create_directories(Long(Path(deep)));
                         Spill(Long(Path(deep + "a.qel")), qel);
                     },
                     Tool_line({deep + "a.qel", deep + "a.mid"}),
                     complete,
                     0,
                     {{deep + "a.qel", qel}, {deep + "a.mid", mid}}});
    return cases;
}

// SIGINT, SIGTERM and SIGHUP while the tool waits on a slow source, a
// FIFO that the shell holds open, once it has written the header over an
// older file: the older file is emptied, not removed, and
// the tool ends by that signal, which the shell reports as 128 plus its
// number. A background job of a script starts with SIGINT ignored, so env
// gives the tool the default actions, as a terminal's job has them.
std::vector<Cli_case> Interrupt_cases()
{
    const std::string wait_then =
        "qel2mid fifo out.mid & exec 3>fifo; "
        "cat a.qel >&3; "
        "until [ \"$(head -c 4 out.mid 2>/dev/null)\" = MThd ]; "
        "do sleep 0.01; done; "
        "kill -";
    std::vector<Cli_case> cases;
    for (const auto &[signal, status] :
         {std::pair{"INT", "130"}, {"TERM", "143"}, {"HUP", "129"}}) {
        cases.push_back({std::string("SIG") + signal + " during the run",
                         "a partial destination left behind, or the "
                         "signal's ending lost",
                         Posix_only,
                         {{"a.qel", qel}, {"out.mid", "an older song"}},
                         Make_fifo,
                         "env --default-signal=INT,TERM,HUP " + wait_then +
                             signal +
                             " $!; wait $! 2>/dev/null; echo $? > status",
                         "",
                         0,
                         {{"a.qel", qel},
                          {"out.mid", ""},
                          {"status", std::string(status) + "\n"}}});
    }
    // Ignored at start, a signal stays ignored: the run goes on once the
    // source ends, and completes. A script's background job starts with
    // SIGINT ignored, nohup ignores SIGHUP, and a shell's trap '' the
    // signal it names.
    for (const auto &[signal, how, ignoring] :
         {std::tuple{"INT", "by a background job", ""},
          {"HUP", "by nohup", "nohup "},
          {"TERM", "by a trap", "trap '' TERM; "}}) {
        cases.push_back(
            {std::string("SIG") + signal + " ignored at start, " + how,
             "a signal that the caller ignores ending the run",
             Posix_only,
             {{"a.qel", qel}},
             Make_fifo,
             ignoring + wait_then + signal +
                 " $!; exec 3>&-; wait $!; echo $? > status",
             complete,
             0,
             {{"a.qel", qel}, {"out.mid", mid}, {"status", "0\n"}}});
    }
    // SIGTERM while the tool waits in a call: to open a FIFO that has no
    // writer, and to write to a FIFO that is full, which a reader holds
    // open and never reads. Linux names the wait in each thread's wchan;
    // the shell waits until one of the tool's threads is in it, for 30 s
    // at most, and then leaves a stray file that fails the case.
    const std::string until_waiting =
        " & n=0; until grep -qs -e wait_for_partner -e pipe_write "
        "/proc/$!/task/*/wchan; do n=$((n + 1)); "
        "if [ $n -gt 3000 ]; then : > no_wait_seen; break; fi; sleep 0.01; "
        "done; kill -TERM $!; wait $! 2>/dev/null; echo $? > status";
    cases.push_back(
        {"SIGTERM while the source FIFO has no writer",
         "a signal that waits, unhandled, for the open to return",
         Posix_only,
         {{"a.qel", qel}, {"out.mid", "an older song"}},
         Make_fifo,
         "env --default-signal=TERM qel2mid fifo out.mid" + until_waiting,
         "",
         0,
         {{"a.qel", qel}, {"out.mid", "an older song"}, {"status", "143\n"}}});
    const std::string large_qel = qel + std::string(std::size_t{1} << 20, 'U');
    cases.push_back({"SIGTERM while the destination FIFO is full",
                     "a signal that waits, unhandled, for the write to return",
                     Posix_only,
                     {{"a.qel", large_qel}},
                     Make_fifo,
                     "exec 3<>fifo; env --default-signal=TERM qel2mid a.qel "
                     "fifo" +
                         until_waiting,
                     "",
                     0,
                     {{"a.qel", large_qel}, {"status", "143\n"}}});
    return cases;
}

// What a failed run undoes when its destination is reached through a link,
// or lies in a folder whose absolute path is longer than PATH_MAX, which
// realpath() and every call given the whole path refuse. The file that the
// run wrote is emptied; its name is removed only when the run made the
// file and the name is the file itself. The deep folder is made, and
// removed again, by relative steps, since no whole path reaches into it;
// the folder's entries are then listed into a file beside the case's.
std::vector<Cli_case> Undo_cases()
{
    const std::string failing = "ulimit -f 1; qel2mid big.qel a.mid; s=$?; "
                                "[ -L a.mid ] && : > link_kept; exit $s";
    const std::string write_error = "\na.mid Write error!!";
    const std::string step(200, 'd');
    const std::string deep = "top=$PWD; for k in $(seq 24); do mkdir " + step +
                             " && cd -P " + step + " || exit 9; done; ";
    const std::string list_and_leave =
        "ls -A > \"$top/left\"; cd \"$top\" && rm -rf " + step + "; ";
    const std::string signal_ending =
        "env --default-signal=TERM qel2mid fifo a.mid & exec 3>fifo; "
        "cat \"$top/a.qel\" >&3; "
        "until [ \"$(head -c 4 a.mid 2>/dev/null)\" = MThd ]; "
        "do sleep 0.01; done; "
        "kill -TERM $!; wait $! 2>/dev/null; echo $? > \"$top/status\"; "
        "rm fifo; ";
    return {
        {"write error through a symbolic link to an older file",
         "the link's file removed, or the link itself",
         Posix_only,
         {{"big.qel", big_qel}, {"song.mid", "an older song"}},
         [] { fs::create_symlink("song.mid", "a.mid"); },
         failing,
         write_error,
         1,
         {{"big.qel", big_qel}, {"song.mid", ""}, {"link_kept", ""}}},
        {"write error through a symbolic link that led nowhere",
         "the link removed, or the partial file made through it left",
         Posix_only,
         {{"big.qel", big_qel}},
         [] { fs::create_symlink("song.mid", "a.mid"); },
         failing,
         write_error,
         1,
         {{"big.qel", big_qel}, {"song.mid", ""}, {"link_kept", ""}}},
        {"write error on an older file with a second name",
         "one name removed while the other keeps the partial song",
         Posix_only,
         {{"big.qel", big_qel}, {"song.mid", "an older song"}},
         [] { fs::create_hard_link("song.mid", "a.mid"); },
         failing,
         write_error,
         1,
         {{"big.qel", big_qel}, {"song.mid", ""}, {"a.mid", ""}}},
        {"write error in a folder past PATH_MAX",
         "the removal skipped when the folder's whole path is too long",
         Posix_only,
         {{"big.qel", big_qel}},
         nullptr,
         deep + "ulimit -f 1; qel2mid \"$top/big.qel\" a.mid; s=$?; " +
             list_and_leave + "exit $s",
         write_error,
         1,
         {{"big.qel", big_qel}, {"left", ""}}},
        {"SIGTERM in a folder past PATH_MAX",
         "the removal skipped when the folder's whole path is too long",
         Posix_only,
         {{"a.qel", qel}},
         nullptr,
         deep + "mkfifo fifo; " + signal_ending + list_and_leave,
         "",
         0,
         {{"a.qel", qel}, {"status", "143\n"}, {"left", ""}}},
    };
}

std::vector<Cli_case> All_cases()
{
    std::vector<Cli_case> cases(std::begin(fixed_cases), std::end(fixed_cases));
    cases.insert(cases.end(), std::begin(stream_cases), std::end(stream_cases));
    for (std::vector<Cli_case> group :
         {Interrupt_cases(), Undo_cases(), Name_cases()}) {
        for (Cli_case &c : group) {
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

// True when the file starts with "#!", as a script that the system hands
// to its interpreter does.
bool Is_script(const char *path)
{
    std::ifstream in(Path(path), std::ios::binary);
    char start[2] = {};
    in.read(start, sizeof start);
    return start[0] == '#' && start[1] == '!';
}

// Names the case, not its bytes, when GoogleTest lists a parameter.
void PrintTo(const Cli_case &c, std::ostream *os)
{
    *os << c.name;
}

class Cli : public ::testing::TestWithParam<Cli_case> {};

TEST_P(Cli, runs_as_the_table_says)
{
    const Cli_case &c = GetParam();
#ifdef _WIN32
    if (c.where == Posix_only) {
        GTEST_SKIP() << "needs Linux's devices, pipes or links";
    }
#else
    if (c.where == Windows_only) {
        GTEST_SKIP() << "needs Windows' file names";
    }
#endif
    // valgrind and its kind will not start without a standard error of
    // their own, and whatever they say would be taken for the tool's.
    if (std::getenv("QEL2MID_WRAPPER") != nullptr &&
        c.command.find("2>&-") != std::string::npos) {
        GTEST_SKIP() << "a wrapper needs standard error for itself";
    }
    // Nor with no descriptor to spare beyond the three standard streams,
    // and neither does a tool that loads libraries (the sanitizers' build
    // even spins for ever); another build given by QEL2MID_TOOL is taken to
    // be static, as the musl build is, unless it is a script, whose
    // interpreter must open the script itself (the npm and Python
    // commands). An emulator, which starts the tool of another CPU's
    // build, needs descriptors as a wrapper does.
    const char *other_tool = std::getenv("QEL2MID_TOOL");
    if (c.command.find("ulimit -n") != std::string::npos &&
        (std::getenv("QEL2MID_WRAPPER") != nullptr ||
         std::string(QEL2MID_TOOL_RUNNER).size() != 0 ||
         (other_tool == nullptr && !QEL2MID_TOOL_STATIC) ||
         (other_tool != nullptr && Is_script(other_tool)))) {
        GTEST_SKIP() << "a wrapper, a dynamic loader or a script's "
                        "interpreter needs descriptors of its own";
    }
    SCOPED_TRACE(std::string("guards against: ") + c.guards);
    const fs::path home = fs::current_path();
    // One folder per process, named without the slash that GoogleTest
    // puts in a parameterized test's name, so that it goes away whole.
    const fs::path dir = fs::temp_directory_path() /
                         ("qel2mid_cli_" + std::to_string(Process_id()));
    Remove_all(Long(dir));
    fs::create_directories(dir);
    fs::current_path(dir);
    for (const auto &[name, bytes] : c.before) {
        Spill(Long(dir) / Path(name), bytes);
    }
    if (c.setup) {
        c.setup();
    }
    const Run_result r = Run_tool(c.command, fs::path(dir).concat(".err"));
    fs::current_path(home);

    {
        SCOPED_TRACE("standard output");
        EXPECT_BYTES(c.expected_out, r.out);
    }
    {
        SCOPED_TRACE("standard error");
        EXPECT_BYTES(c.expected_err, r.err);
    }
    EXPECT_EQ(c.expected_status, r.status);
    const Files after = Regular_files(Long(dir));
    for (const auto &[name, bytes] : c.after) {
        const auto found = after.find(name);
        if (found == after.end()) {
            ADD_FAILURE() << name << " is missing";
        } else {
            SCOPED_TRACE(name);
            EXPECT_BYTES(bytes, found->second);
        }
    }
    for (const auto &[name, bytes] : after) {
        EXPECT_TRUE(c.after.count(name)) << "stray file " << name;
    }
    Remove_all(Long(dir));
}

std::string Case_name(const ::testing::TestParamInfo<Cli_case> &info)
{
    std::string name;
    for (const char p : info.param.name) {
        name += std::isalnum(static_cast<unsigned char>(p)) != 0 ? p : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, Cli, ::testing::ValuesIn(All_cases()),
                         Case_name);

} // namespace
