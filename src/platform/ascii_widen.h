#pragma once
// Runs of ASCII between bytes and UTF-16 units, sixteen bytes (eight units)
// a step where SSE2 is there.  Decoders call these for the plain part of
// their input, which is most of it, and take the rest one character at a
// time.
#include <QtGlobal>

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Widens the ASCII bytes (below 0x80) at the start of `from`, at most `n` of
// them, to UTF-16 units at `to` and returns how many there were.  `to` must
// have room for `n` units: those after the returned count may have been
// written over too.
inline qsizetype WidenAsciiPrefix(const unsigned char* from, qsizetype n, char16_t* to) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(chunk, zero));
        if (const unsigned high = unsigned(_mm_movemask_epi8(chunk))) return i + std::countr_zero(high);
    }
    if (i + 8 <= n) {
        const __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(chunk, zero));
        if (const unsigned high = unsigned(_mm_movemask_epi8(chunk))) return i + std::countr_zero(high);
        i += 8;
    }
#endif
    for (; i < n && from[i] < 0x80; ++i) to[i] = char16_t(from[i]);
    return i;
}

// The other way: narrows the ASCII units (below 0x80) at the start of
// `from`, at most `n`, to bytes at `to` and returns how many there were.
// `to` must have room for `n` bytes: those after the returned count may have
// been written over too.
inline qsizetype NarrowAsciiPrefix(const char16_t* from, qsizetype n, char* to) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(units, units));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, high), zero);
        if (const unsigned other = ~unsigned(_mm_movemask_epi8(ascii)) & 0xFFFF)
            return i + std::countr_zero(other) / 2;
    }
#endif
    for (; i < n && from[i] < 0x80; ++i) to[i] = char(from[i]);
    return i;
}
