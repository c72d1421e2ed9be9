#include "tag_scan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 is built into x86-64 programs for GCC and clang and used only where
// the processor has it. Not on Windows, where GCC does not align the stack
// for the 32-byte values that the AVX2 code may spill.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define QEL2MID_HAVE_AVX2 1
#include <cpuid.h>
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

// Looking for the first byte alone would stop every 256 bytes of random
// data; looking for the pair passes over nearly all of it.
std::size_t Find_portable(const char *data, std::size_t from, std::size_t len,
                          char first, char second)
{
    std::size_t i = from;
    while (i < len) {
        const void *hit = std::memchr(data + i, first, len - i);
        if (hit == nullptr) {
            return len;
        }
        i = static_cast<std::size_t>(static_cast<const char *>(hit) - data);
        if (i + 1 == len || data[i + 1] == second) {
            return i;
        }
        ++i;
    }
    return len;
}

[[maybe_unused]] std::size_t First_bit(unsigned bits)
{
    return static_cast<std::size_t>(__builtin_ctz(bits));
}

#if defined(__SSE2__)
unsigned Pairs_sse2(const char *at, __m128i want_first, __m128i want_second)
{
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i next =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpeq_epi8(here, want_first), _mm_cmpeq_epi8(next, want_second))));
}

std::size_t Find_sse2(const char *data, std::size_t from, std::size_t len,
                      char first, char second)
{
    std::size_t i = from;
    const __m128i want_first = _mm_set1_epi8(first);
    const __m128i want_second = _mm_set1_epi8(second);
    // Each step reads the bytes it looks at and the same shifted by one,
    // so it needs one byte more than it covers. Two steps share a branch,
    // since almost every step finds nothing.
    while (i + 33 <= len) {
        const unsigned low = Pairs_sse2(data + i, want_first, want_second);
        const unsigned high =
            Pairs_sse2(data + i + 16, want_first, want_second);
        if ((low | high) != 0) {
            return i + (low != 0 ? First_bit(low) : 16 + First_bit(high));
        }
        i += 32;
    }
    while (i + 17 <= len) {
        const unsigned pairs = Pairs_sse2(data + i, want_first, want_second);
        if (pairs != 0) {
            return i + First_bit(pairs);
        }
        i += 16;
    }
    return Find_portable(data, i, len, first, second);
}
#endif

#if defined(QEL2MID_HAVE_AVX2)
__attribute__((target("avx2"))) unsigned
Pairs_avx2(const char *at, __m256i want_first, __m256i want_second)
{
    const __m256i here =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    const __m256i next =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 1));
    return static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(here, want_first),
                         _mm256_cmpeq_epi8(next, want_second))));
}

__attribute__((target("avx2"))) std::size_t Find_avx2(const char *data,
                                                      std::size_t from,
                                                      std::size_t len,
                                                      char first, char second)
{
    std::size_t i = from;
    const __m256i want_first = _mm256_set1_epi8(first);
    const __m256i want_second = _mm256_set1_epi8(second);
    // Sixty-four bytes a step, with one branch for both halves, since
    // almost every step finds nothing.
    while (i + 65 <= len) {
        const unsigned low = Pairs_avx2(data + i, want_first, want_second);
        const unsigned high =
            Pairs_avx2(data + i + 32, want_first, want_second);
        if ((low | high) != 0) {
            return i + (low != 0 ? First_bit(low) : 32 + First_bit(high));
        }
        i += 64;
    }
    while (i + 33 <= len) {
        const unsigned pairs = Pairs_avx2(data + i, want_first, want_second);
        if (pairs != 0) {
            return i + First_bit(pairs);
        }
        i += 32;
    }
    return Find_sse2(data, i, len, first, second);
}
#endif

#if defined(__wasm_simd128__)
std::size_t Find_simd128(const char *data, std::size_t from, std::size_t len,
                         char first, char second)
{
    std::size_t i = from;
    const v128_t want_first = wasm_i8x16_splat(first);
    const v128_t want_second = wasm_i8x16_splat(second);
    while (i + 17 <= len) {
        const v128_t here = wasm_v128_load(data + i);
        const v128_t next = wasm_v128_load(data + i + 1);
        const unsigned pairs = wasm_i8x16_bitmask(wasm_v128_and(
            wasm_i8x16_eq(here, want_first), wasm_i8x16_eq(next, want_second)));
        if (pairs != 0) {
            return i + First_bit(pairs);
        }
        i += 16;
    }
    return Find_portable(data, i, len, first, second);
}
#endif

const Scan_variant built_scans[] = {
    {Scan_kind::Portable, "portable", Find_portable},
#if defined(__SSE2__)
    {Scan_kind::Sse2, "sse2", Find_sse2},
#endif
#if defined(QEL2MID_HAVE_AVX2)
    {Scan_kind::Avx2, "avx2", Find_avx2},
#endif
#if defined(__wasm_simd128__)
    {Scan_kind::Simd128, "simd128", Find_simd128},
#endif
};

} // namespace

const Scan_variant *Built_scans(std::size_t &count)
{
    count = sizeof built_scans / sizeof built_scans[0];
    return built_scans;
}

namespace {

#if defined(QEL2MID_HAVE_AVX2)
bool Ask_for_avx2()
{
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 ||
        (c & bit_AVX) == 0) {
        return false;
    }
    // The processor's AVX2 is of use only if the system saves the upper
    // halves of the vector registers when it switches tasks.
    unsigned saved_low = 0;
    unsigned saved_high = 0;
    __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
    if ((saved_low & 6U) != 6U) {
        return false;
    }
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
}

// Asked once, when a large block first needs it: each cpuid is a trap to
// the hypervisor on a virtual machine, and the compiler's own feature
// check would run at every start, where most runs convert a small file.
// A property of the processor, not a result of the run.
signed char avx2_answer = -1;
#endif

} // namespace

bool Scan_runs_here(const Scan_variant &variant)
{
#if defined(QEL2MID_HAVE_AVX2)
    if (variant.kind == Scan_kind::Avx2) {
        if (avx2_answer < 0) {
            avx2_answer = Ask_for_avx2() ? 1 : 0;
        }
        return avx2_answer == 1;
    }
#endif
    // The others need nothing beyond what the build already assumes.
    (void)variant;
    return true;
}

const Scan_variant &Scan_for(std::size_t len)
{
    std::size_t count = 0;
    const Scan_variant *scans = Built_scans(count);
    for (std::size_t k = count; k-- > 1;) {
        const bool wide = scans[k].kind == Scan_kind::Avx2;
        if ((!wide || len >= Wide_scan_from) && Scan_runs_here(scans[k])) {
            return scans[k];
        }
    }
    return scans[0];
}
