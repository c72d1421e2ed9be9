// The drop helper's console: whether it was made for this process alone,
// as it is when Explorer starts a console program for the files dropped on
// it, and a wait for Enter before such a console closes. Only Windows has
// a half of this, drop_console_windows.cpp, since only Explorer starts the
// helper so.
#ifndef QEL2MID_DROP_CONSOLE_H
#define QEL2MID_DROP_CONSOLE_H

// True when no other process shares the console: nobody started the
// helper from a prompt or a script, and its window closes when it ends.
bool Console_is_ours();

// Returns once Enter is pressed on the console, or at once when its input
// cannot be read.
void Wait_for_enter();

#endif
