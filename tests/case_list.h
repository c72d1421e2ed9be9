// The lists of cases that the tests share with the browser tests, the
// fuzzer's seeds and the scripts: the copy's edge cases and the song
// titles, each written once under tests/.
#ifndef QEL2MID_CASE_LIST_H
#define QEL2MID_CASE_LIST_H

#include <string>
#include <vector>

struct Copy_case {
    std::string name;
    std::string source;
    std::string converted;
    bool warned; // the header check fails
};

// Every case of copy_cases.txt, in its order. A list that cannot be read
// or a line that does not parse ends the test program, so that no test
// passes over an empty list.
const std::vector<Copy_case> &Copy_cases();

// The case of that name; ends the test program if there is none.
const Copy_case &Copy_case_named(const std::string &name);

struct Song_title {
    std::string script;
    std::string title;
    std::string other_case; // empty unless the list gives one
};

// Every title of song_titles.txt, in its order.
const std::vector<Song_title> &Song_titles();

#endif
