#pragma once
// The MARC-8 character sets other than ASCII and Extended Latin: Greek
// symbols, subscripts, superscripts, Basic and Extended Cyrillic, Basic
// Greek, Basic Hebrew, Basic and Extended Arabic, and the East Asian set
// (EACC, three bytes a character).  Lookups in the tables of
// marc8_set_tables.h.
#include <QtGlobal>

struct Marc8SetChar {
    char32_t code = 0;       // 0: the set has no character there
    bool combining = false;  // a mark that MARC-8 writes before its base
};

// Whether `finalByte` names a set that these tables serve (for a
// designation of a single-byte set: 'g', 'b', 'p', 'N', 'Q', 'S', '2', '3',
// '4'; for a multibyte set: '1').
bool IsKnownMarc8Set(char finalByte, bool multibyte);

// The character at 7-bit position `byte` (0x21-0x7E) of a single-byte set.
Marc8SetChar Marc8SetCharacter(char finalByte, unsigned char byte);

// The EACC character of three 7-bit bytes.  The set's characters have bytes
// 0x21-0x7E, but for a few of them the table also holds a blank (0x212320,
// the ideographic space) or other bytes; the table decides.
Marc8SetChar Marc8EaccCharacter(unsigned char b1, unsigned char b2, unsigned char b3);
