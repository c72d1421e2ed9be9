// What the tool prints, and how it reaches standard output.
#ifndef QEL2MID_CONSOLE_H
#define QEL2MID_CONSOLE_H

// Readies standard output before the first message. Every message is
// written whole as soon as it is said, and the C library is spared its
// query of whether the output is a terminal.
void Open_console();

// Writes one of the tool's texts as it stands.
void Say(const char *text);

// Writes a text holding one %s, with a file name exactly as typed in its
// place; the name is never read as a format itself.
void Say_about(const char *format, const char *name);

#endif
