#pragma once
// MARC-8 to text.
//
// Each call starts in the default state: ASCII in G0, Extended Latin (ANSEL)
// in G1.  Escape sequences switch the sets and the state lasts to the end of
// the bytes: ESC g / ESC b / ESC p (Greek symbols, subscripts, superscripts
// in G0) and ESC s (back to ASCII); ESC ( F, ESC , F (G0) and ESC ) F,
// ESC - F (G1) for the single-byte sets; ESC $ F, ESC $ , F (G0) and
// ESC $ ) F, ESC $ - F (G1) for the East Asian set (F = '1', three bytes a
// character).  No escape byte reaches the text: an unknown or cut-off
// sequence is dropped.
//
// In the default state the Extended Latin table (marc8_table.h) decodes a
// mark and a letter, or two marks and a letter, to one precomposed
// character.  MARC-8 writes combining marks before their base character; the
// text has them after it, and the result is in Unicode normalization form C.
// Control characters (the delimiter 0x1F, the terminators) end a run of
// marks, and the byte after a delimiter (the subfield code) is always read as
// ASCII.  A character a set does not define becomes U+FFFD; bytes that the
// Extended Latin set leaves undefined pass through as U+0080-U+00FF.
#include "records/marc8_table.h"

#include <QByteArray>
#include <QString>

QString DecodeMarc8(const char* data, qsizetype size);
void AppendMarc8(const char* data, qsizetype size, QString& out);
inline QString DecodeMarc8(const QByteArray& bytes) { return DecodeMarc8(bytes.constData(), bytes.size()); }

// The longest sequence of the Extended Latin table that starts at
// bytes[position] (size bytes in all): the same answer as LookupMarc8Trie on
// the shared table, found through an index that each thread reads from the
// table once (the decoder's lookup: most bytes then need no walk).
Marc8Match LookupMarc8Latin(const unsigned char* bytes, qsizetype position, qsizetype size);
