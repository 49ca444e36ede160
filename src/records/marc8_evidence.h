#pragma once
// Whether a MARC 21 record whose leader/09 is blank (MARC-8) holds MARC-8 or
// GBK, for the record file rule (records/record_file_charset.h): Chinese
// library systems exchange MARC 21 records in GBK under a blank leader/09,
// and a file of them often carries a name that says nothing (".mrc", ".iso").
//
// The two overlap a great deal.  GBK writes a character as a lead byte
// 0x81-0xFE and a trail byte 0x40-0xFE (not 0x7F); MARC-8 (in its default
// sets, ASCII and Extended Latin) writes a letter with a diacritic as the
// combining mark, 0xE0-0xFE, and then the letter, so "é" (E2 65) is also a
// GBK character, and the usual Latin text with diacritics reads whole in
// GBK.  Such a pair says nothing either way.  What does:
// - An escape sequence: only MARC-8 writes one (GBK text holds no ESC).
// - Bytes MARC-8 does not define -- the C1 bytes but 0x88, 0x89, 0x8D and
//   0x8E, 0xA0, 0xFF and the gaps of the Extended Latin set (0xAF, 0xBB,
//   0xBE, 0xBF, 0xC9-0xDF, 0xFC, 0xFD) -- or a combining mark with no base
//   character after it (a control, a C1 control or the end next): no MARC-8.
//   Nearly every Chinese text in GBK holds such bytes.
// - Bytes GBK does not define (code page 936 as the reader reads it: a lead
//   byte without its trail, a pair of no character): no GBK.
// - Where both read the bytes whole, what each reading looks like
//   (records/text_evidence.h): Chinese text in GBK -- common Chinese
//   characters or full-width symbols, several together or standing apart --
//   against a MARC-8 reading that is no words of European languages (special
//   letters side by side, a diacritic on one, two diacritics on a letter:
//   "《" A1 B6 is "Łœ", "长江" B3 A4 BD AD "đÞưƯ", Vietnamese "ễ" E3 E4 65):
//   then the bytes read both ways.  Otherwise the GBK reading is a few rare
//   characters, or lone ones inside Latin words, standing for Latin letters
//   with their diacritics ("Główny" G B1 E2 o ...), and the bytes are MARC-8.
#include <QtGlobal>

enum class Marc8Evidence {
    Same,     // nothing beyond ASCII and no escape: both read it alike
    Marc8,    // an escape; or MARC-8 reads it whole and GBK does not, or
              // both do and GBK's reading is no Chinese text, or MARC-8's
              // reads as words of European languages
    Gbk,      // GBK reads it whole and MARC-8 does not
    Either,   // both read it whole, GBK's reading as Chinese text and MARC-8's
              // as no words of European languages
    Neither,  // neither reads it whole
};

// The evidence of `size` bytes (a record, or the data of one).
Marc8Evidence Marc8EvidenceAgainstGbk(const char* data, qsizetype size);
