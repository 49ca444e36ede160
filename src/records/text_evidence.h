#pragma once
// What a reading of a record's bytes looks like as text, for the record file
// rule (records/record_file_charset.h) where the bytes of a MARC 21 record
// under a blank leader/09 read whole both as GBK and as UTF-8 or MARC-8.
//
// Neither reading can be ruled out by the bytes then, but the text each
// makes can be weighed:
// - GBK text of Chinese libraries is made of GB2312's Chinese characters
//   and its full-width symbols (《》：，), several together or standing
//   apart from Latin words.  The bytes of Latin letters with diacritics in
//   UTF-8 and MARC-8 read in GBK as rare characters, or as a lone common one
//   inside a Latin word ("café" C3 A9 is "caf茅").
// - Text of European languages is made of words: a letter with a diacritic
//   stands in a word of ASCII letters, Greek and Cyrillic words hold letters
//   of one script, a lower-case letter is not followed by a capital.  GBK's
//   Chinese characters read as UTF-8 are symbols, letters of two scripts,
//   or of Armenian, Hebrew or Arabic, side by side ("鲁迅" C2 B3 D1 B8 is
//   "³Ѹ"); read as MARC-8 they are special letters side by side or
//   diacritics on them ("《" A1 B6 is "Łœ").
#include <QtGlobal>

enum class ChineseInGbk {
    None,    // no character of GB2312's Chinese rows nor of its full-width symbols
    Lone,    // only single Chinese characters inside Latin words, next to an
             // ASCII letter or digit or to a rare GBK character
    Chinese, // two such characters together, a full-width symbol, or a
             // Chinese character standing apart
};

// What GBK's reading of `size` bytes holds (bytes paired as GBK pairs them;
// whether every pair is a GBK character is not asked here).  The byte after
// a subfield delimiter (0x1F) is the subfield's code, not its text.
ChineseInGbk ChineseTextInGbk(const char* data, qsizetype size);

enum class WordsEvidence {
    Against,  // a character no European word holds there (a symbol or
              // letter of another script next to a letter, a capital after
              // a lower-case letter, two MARC-8 special letters together,
              // a diacritic on no letter ...)
    Unsure,   // nothing beyond ASCII but lone letters and symbols standing apart
    Words,    // words of European languages (or text of East Asian scripts,
              // three-byte characters of UTF-8), and nothing against them
};

// What the UTF-8 reading of well-formed UTF-8 bytes looks like.
WordsEvidence Utf8ReadsAsWords(const char* data, qsizetype size);

// What the MARC-8 reading (its default sets: ASCII and Extended Latin; no
// escape) of bytes MARC-8 reads whole looks like.
WordsEvidence Marc8ReadsAsWords(const char* data, qsizetype size);

// Whether bytes that read whole both as GBK and another way (`other`: what
// that reading looks like) read two ways a person has to choose between:
// GBK's reading holds Chinese text (a lone Chinese character inside a Latin
// word does not count where the other reading is no evidence either way),
// and the other reading is not words of European languages.
bool ReadsBothAsChineseAndOther(ChineseInGbk chinese, WordsEvidence other);
