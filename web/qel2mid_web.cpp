// The browser's entry into the conversion core: a few exported functions
// around Convert_memory, so that the page converts with the very code the
// command-line tool runs. It holds no conversion logic of its own.
#include <cstdint>
#include <cstdlib>

#include "chunk_tag.h"
#include "memory_convert.h"
#include "qel2mid.h"

#define QEL2MID_EXPORT(name) extern "C" __attribute__((export_name(name)))

// Room for a source of len bytes and its conversion, in the module's own
// memory, where the page writes the source; null when the memory cannot
// grow that far, which the page reports as a file too large for it.
QEL2MID_EXPORT("qel2mid_reserve") char *Reserve(std::uint32_t len)
{
    return static_cast<char *>(std::malloc(Converted_size(len)));
}

QEL2MID_EXPORT("qel2mid_release") void Release(char *data)
{
    std::free(data);
}

// Converts the source in place. The page reads the converted size and
// whether the header check failed from result[0] and result[1].
QEL2MID_EXPORT("qel2mid_convert")
void Convert(char *data, std::uint32_t len, std::uint32_t *result)
{
    const Memory_conversion m = Convert_memory(data, len);
    result[0] = static_cast<std::uint32_t>(m.size);
    result[1] = m.result_cmp != Tag_match ? 1 : 0;
}

// The tool's own texts, so that the page prints exactly what the tool
// prints: 0 the header warning, 1 completion, 2 a failed read (a printf
// format for the file's name).
QEL2MID_EXPORT("qel2mid_text") const char *Text(std::uint32_t which)
{
    switch (which) {
    case 0:
        return Not_qel_text;
    case 1:
        return Complete_text;
    case 2:
        return Read_error_text;
    default:
        return "";
    }
}
