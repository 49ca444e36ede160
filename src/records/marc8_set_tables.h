#pragma once
// The MARC-8 character sets other than ASCII and Extended Latin, as sorted
// tables: the East Asian set (EACC) and the single-byte sets Greek symbols,
// subscripts, superscripts, Basic and Extended Cyrillic, Basic Greek, Basic
// Hebrew, Basic and Extended Arabic.  marc8_set_tables.cpp is written by
// tools/gen_marc8_sets.pl from MARC::Charset's table; marc8_sets.h answers
// lookups from it.
#include <QtGlobal>

#include <span>

// A character of a single-byte set: the set's final byte ('N' for Basic
// Cyrillic), the character's 7-bit position (0x21-0x7E) and its code point.
struct Marc8SetEntry {
    char set;
    unsigned char byte;
    quint32 code;
    bool combining;  // a mark that MARC-8 writes before its base
};

// An EACC character: its three bytes (the first in bits 16-23) and its code
// point.
struct Marc8EaccEntry {
    quint32 marc8;
    quint32 code;
};

constexpr bool Marc8EntryBefore(const Marc8SetEntry& a, const Marc8SetEntry& b) {
    return a.set != b.set ? static_cast<unsigned char>(a.set) < static_cast<unsigned char>(b.set) : a.byte < b.byte;
}
constexpr bool Marc8EntryBefore(const Marc8EaccEntry& a, const Marc8EaccEntry& b) { return a.marc8 < b.marc8; }

// Whether every entry comes strictly before the next (sorted, no key twice).
template <typename Entry>
constexpr bool Marc8TableSorted(std::span<const Entry> table) {
    for (size_t i = 1; i < table.size(); ++i)
        if (!Marc8EntryBefore(table[i - 1], table[i])) return false;
    return true;
}

// Sorted by set, then position.
std::span<const Marc8SetEntry> Marc8SingleByteTable();
// Sorted by the three bytes.
std::span<const Marc8EaccEntry> Marc8EaccTable();
