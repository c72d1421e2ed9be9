/*
 * Both directions gather one code point at a time and hand it to the append helper for the other
 * encoding. A surrogate without its partner goes through as a code point of its own, which is what
 * lets odd names survive the round trip. The Windows functions build on these two, and the
 * long-path form is made from the converted name.
 */
#include "wide_names.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool High_surrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool Low_surrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

void Append_utf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void Append_utf16(std::u16string &out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Taking off 0x10000 first leaves at most 20 bits, ten for each half: U+1F600 leaves
        // 0xF600, which splits into 0x3D and 0x200 and gives D83D DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

std::string Utf8_of(const std::u16string &wide)
{
    std::string out;
    for (std::size_t k = 0; k < wide.size(); ++k) {
        char32_t c = wide[k];
        // The length test comes first, so a high surrogate at the end is kept alone. D83D DE00
        // joins as 0x10000 + 0xF400 + 0x200 = U+1F600, and the extra step keeps the low half from
        // being written again.
        if (High_surrogate(c) && k + 1 < wide.size() &&
            Low_surrogate(wide[k + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[k + 1] - 0xDC00);
            ++k;
        }
        Append_utf8(out, c);
    }
    return out;
}

std::u16string Utf16_of(const std::string &narrow)
{
    std::u16string out;
    std::size_t k = 0;
    while (k < narrow.size()) {
        const auto lead = static_cast<unsigned char>(narrow[k]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        char32_t c = length == 2   ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        // Checked before the loop below, so that a sequence cut short by the end of the name is
        // not read past it.
        bool whole = length != 0 && k + length <= narrow.size();
        for (std::size_t n = 1; whole && n < length; ++n) {
            const auto next = static_cast<unsigned char>(narrow[k + n]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (length == 1) {
            c = lead;
        }
        // Just the lead byte is used up here, and the bytes after it are tried afresh as leads. In
        // "caf" followed by E9, the E9 asks for three bytes, finds one and becomes U+00E9.
        if (!whole || c > 0x10FFFF) {
            Append_utf16(out, lead);
            ++k;
            continue;
        }
        Append_utf16(out, c);
        k += length;
    }
    return out;
}

#ifdef _WIN32

std::string Utf8_of(const wchar_t *wide)
{
    return Utf8_of(std::u16string(reinterpret_cast<const char16_t *>(wide)));
}

std::wstring Wide_of(const char *name)
{
    const std::u16string wide = Utf16_of(name);
    return std::wstring(wide.begin(), wide.end());
}

std::wstring System_path(const char *name)
{
    const std::wstring wide = Wide_of(name);
    if (wide.rfind(L"\\\\?\\", 0) == 0) {
        return wide;
    }
    // Without a buffer the call returns the size with the closing zero; the second call returns
    // the length without it, so a length of room or more means that the path did not fit.
    const DWORD room = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (room == 0) {
        return wide;
    }
    std::wstring full(room, L'\0');
    const DWORD length =
        GetFullPathNameW(wide.c_str(), room, &full[0], nullptr);
    // Directories stop at 248 characters, files at 260, counted on the
    // whole path; below both, a name goes as it was typed, devices such as
    // NUL included.
    if (length == 0 || length >= room || length < 248) {
        return wide;
    }
    full.resize(length);
    // This test must come before the next one: a device path also starts with two backslashes and
    // would be turned into a network path.
    if (full.rfind(L"\\\\.\\", 0) == 0) {
        return full; // a device
    }
    // \\server\share\a becomes \\?\UNC\server\share\a, with the two leading backslashes dropped.
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

#endif
