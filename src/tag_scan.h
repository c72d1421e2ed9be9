// The search for places where a track tag could start: the part of the
// copy that looks at every byte, in as many widths as the processor has.
#ifndef QEL2MID_TAG_SCAN_H
#define QEL2MID_TAG_SCAN_H

#include <cstddef>

// The first position at or after from where first is followed by second,
// or where first is the last byte; len when there is none. Every variant
// gives the same answer for the same bytes.
using Scan_function = std::size_t (*)(const char *data, std::size_t from,
                                      std::size_t len, char first, char second);

enum class Scan_kind { Portable, Sse2, Avx2, Simd128 };

struct Scan_variant {
    Scan_kind kind;
    const char *name;
    Scan_function find;
};

// The variants built into this program, widest last; the portable one is
// always there.
const Scan_variant *Built_scans(std::size_t &count);

// Whether this processor runs the variant. A static program runs on any
// x86-64, so the widest scans are chosen when the program runs, not when
// it is built.
bool Scan_runs_here(const Scan_variant &variant);

// Below this many bytes the widest scan saves less than asking the
// processor for it costs.
inline constexpr std::size_t Wide_scan_from = std::size_t{64} * 1024;

// The widest variant that this processor runs and that is worth asking
// for on len bytes.
const Scan_variant &Scan_for(std::size_t len);

#endif
