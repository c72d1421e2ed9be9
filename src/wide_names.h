// Names between Windows' UTF-16 and the UTF-8 that the run holds them in.
#ifndef QEL2MID_WIDE_NAMES_H
#define QEL2MID_WIDE_NAMES_H

#include <string>

// UTF-16 to UTF-8. A name on Windows may hold a surrogate with no partner,
// which no UTF-8 can say; it is written as the three bytes that its code
// point would take (the form known as WTF-8), so that every name that the
// system gives comes back to the very same UTF-16 and opens its file.
std::string Utf8_of(const std::u16string &wide);

// The reverse, which also takes those three-byte surrogates back. A byte
// that begins no sequence stands for itself, as U+0080 to U+00FF would.
std::u16string Utf16_of(const std::string &narrow);

#ifdef _WIN32
std::string Utf8_of(const wchar_t *wide);

// The name as the wide calls take it. Past Windows' old limit of 260
// characters a path opens only in its \\?\ form, which asks for an
// absolute path; that form works on every Windows and needs no setting.
std::wstring System_path(const char *name);

// The name for the wide calls, unchanged otherwise.
std::wstring Wide_of(const char *name);
#endif

#endif
