#pragma once
// MARC-8 to text.
//
// Each call starts in the default state: ASCII in G0, Extended Latin (ANSEL)
// in G1.  Escape sequences switch the sets and the state lasts to the end of
// the bytes: ESC g / ESC b / ESC p (Greek symbols, subscripts, superscripts
// in G0) and ESC s (back to ASCII); ESC ( F, ESC , F (G0) and ESC ) F,
// ESC - F (G1) for the single-byte sets; ESC $ F, ESC $ , F (G0) and
// ESC $ ) F, ESC $ - F (G1) for the East Asian set (F = '1', three bytes a
// character).  The escape sequence of a set the decoder knows never reaches
// the text.  Any other escape byte (a lone ESC, a sequence cut off by the
// end of the bytes or by a byte that cannot continue it, a sequence naming
// an unknown set) is damage: the ESC stays in the text as U+001B, the bytes
// after it are read as they come, and the decoding is not whole.
//
// In the default state the Extended Latin table (marc8_table.h) decodes a
// mark and a letter, or two marks and a letter, to one precomposed
// character.  MARC-8 writes combining marks before their base character; the
// text has them after it, and the result is in Unicode normalization form C.
// Control characters (the delimiter 0x1F, the terminators) end a run of
// marks, and the byte after a delimiter (the subfield code) is always read as
// ASCII.  Of the C1 controls MARC-8 defines four: 0x88 and 0x89 (non-sort
// begin and end) are U+0098 and U+009C, 0x8D and 0x8E the zero width joiner
// and non-joiner (U+200D, U+200C).  A byte or sequence that the set in use
// does not define (another C1 byte, 0xA0, 0xFF, a gap of the Extended Latin
// set such as 0xAF or 0xC9-0xDF, a position a set leaves empty, a broken
// East Asian character) is never taken for some other character: it becomes
// U+FFFD and the decoding is not whole.
#include "records/marc8_table.h"

#include <QByteArray>
#include <QString>

QString DecodeMarc8(const char* data, qsizetype size);
// Appends the text of the bytes to `out`; answers whether the decoding was
// whole (no U+FFFD written for the bytes, no damaged escape).
bool AppendMarc8(const char* data, qsizetype size, QString& out);
inline QString DecodeMarc8(const QByteArray& bytes) { return DecodeMarc8(bytes.constData(), bytes.size()); }
// The text of bytes that are all below 0x80 with no escape among them (most
// fields: their own text) written to `out`, which has room for `size` units:
// returns `size`; -1, with `out` written over, when the bytes are not such.
qsizetype DecodePlainMarc8(const char* data, qsizetype size, char16_t* out);

// How the decoder in its default state (ASCII in G0, Extended Latin in G1)
// reads a byte of the upper half, 0x80-0xFF, on its own: a graphic character
// of the Extended Latin set, one of its combining marks (written before its
// base character), one of the four C1 controls MARC-8 defines, or a byte the
// set does not define (U+FFFD).  A byte below 0x80 is none of the upper half:
// it answers Undefined.
enum class Marc8UpperByte : unsigned char { Undefined, Graphic, Mark, Control };
Marc8UpperByte Marc8DefaultUpperByte(unsigned char byte);

// The longest sequence of the Extended Latin table that starts at
// bytes[position] (size bytes in all): the same answer as LookupMarc8Trie on
// the shared table, found through an index that each thread reads from the
// table once (the decoder's lookup: most bytes then need no walk).
Marc8Match LookupMarc8Latin(const unsigned char* bytes, qsizetype position, qsizetype size);
