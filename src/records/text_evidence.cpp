#include "records/text_evidence.h"

#include "records/marc8_decoder.h"
#include "records/marc8_table.h"

#include <QChar>

#include <cstring>
#include <vector>

namespace {

// Where the first byte beyond ASCII at or after `from` is, or `size`; eight
// bytes a step.  Between two such bytes only the ASCII bytes next to them
// matter to the tests below.
qsizetype NextUpperByte(const unsigned char* p, qsizetype from, qsizetype size) {
    qsizetype i = from;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < size && p[i] < 0x80) ++i;
    return i;
}

bool IsAsciiLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool IsAsciiAlnum(unsigned char b) { return IsAsciiLetter(b) || (b >= '0' && b <= '9'); }

// One character of a reading, as the words test sees it.
struct Unit {
    enum Kind : unsigned char {
        AsciiLetter,
        Separator,  // ASCII but letters, punctuation, spaces, controls, a subfield's code
        Letter,     // a letter beyond ASCII of the Latin, Greek or Cyrillic script
        Mark,       // a combining mark
        Symbol,     // a sign, a digit beyond ASCII
        Wide,       // a letter of another script of three or four UTF-8 bytes
        Foreign,    // what no European word holds (another two-byte script,
                    // phonetic letters, a MARC-8 mark on no letter ...)
    };
    Kind kind = Separator;
    unsigned char script = 0;  // Letter: QChar's script
    bool upper = false, lower = false;
    bool special = false;  // a MARC-8 special letter (Extended Latin's own graphic)
    bool vowel = false;    // a Greek or Cyrillic vowel
    char32_t code = 0;
};

// A character beyond ASCII by its Unicode properties.
Unit Classify(char32_t cp) {
    Unit u;
    u.code = cp;
    if (cp < 0xA0) return u;  // C1 controls, the non-sort marks among them
    // The modifier letters of romanization (ʹ ʺ ʻ ʼ: soft and hard signs,
    // ayn and alif) are letters of Latin words.
    if (cp >= 0x2B9 && cp <= 0x2BC) {
        u.kind = Unit::Letter;
        u.script = QChar::Script_Latin;
        return u;
    }
    switch (QChar::category(cp)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        u.kind = Unit::Mark;
        return u;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other: {
        const QChar::Script script = QChar::script(cp);
        const bool phonetic = cp >= 0x250 && cp < 0x300;  // IPA and spacing modifier letters
        // The letters of the Greek and Cyrillic alphabets of Europe's
        // languages; the Coptic letters of the Greek block, the historic and
        // Asian letters of the Cyrillic block are no such words.
        const bool european = (script == QChar::Script_Latin && !phonetic) ||
                              (script == QChar::Script_Greek && ((cp >= 0x386 && cp <= 0x3CE) || cp >= 0x1F00)) ||
                              (script == QChar::Script_Cyrillic && (cp <= 0x45F || cp == 0x490 || cp == 0x491));
        if (european) {
            static const QString vowels = QStringLiteral(
                "АЕЁИОУЫЭЮЯаеёиоуыэюяІЇЄЎіїєў"
                "ΑΕΗΙΟΥΩαεηιουωΆΈΉΊΌΎΏάέήίόύώϊϋΐΰΪΫ");
            u.vowel = script != QChar::Script_Latin && (cp >= 0x1F00 || vowels.contains(QChar(char16_t(cp))));
            u.kind = Unit::Letter;
            u.script = static_cast<unsigned char>(script);
            u.upper = QChar::isUpper(cp) || QChar::isTitleCase(cp);
            u.lower = QChar::isLower(cp);
        } else {
            u.kind = cp >= 0x800 && script != QChar::Script_Greek && script != QChar::Script_Cyrillic ? Unit::Wide
                                                                                                       : Unit::Foreign;
        }
        return u;
    }
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Format:
        return u;
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        u.kind = Unit::Symbol;
        return u;
    default:
        u.kind = Unit::Foreign;
        return u;
    }
}

// Classify with the characters of two UTF-8 bytes and fewer (all the
// Latin, Greek and Cyrillic letters of Europe's languages but Vietnamese and
// Greek with breathings) looked up in a table made once.
const Unit& ClassifyNarrow(char32_t cp) {
    static const std::vector<Unit> table = [] {
        std::vector<Unit> t(0x800);
        for (char32_t c = 0x80; c < 0x800; ++c) t[c] = Classify(c);
        return t;
    }();
    return table[cp];
}

// The words test over a reading given one character at a time: runs of
// characters beyond ASCII are judged with what stands on either side.
class WordsJudge {
public:
    void ascii(unsigned char b, bool isCode) {
        Unit u;
        if (!isCode && IsAsciiLetter(b)) {
            u.kind = Unit::AsciiLetter;
            u.upper = b <= 'Z';
            u.lower = !u.upper;
        }
        take(u);
    }

    void take(const Unit& u) {
        if (u.kind == Unit::AsciiLetter || u.kind == Unit::Separator) {
            endRun(u);
            m_prev = u;
            return;
        }
        if (m_units == 0) m_touchesLeft = m_prev.kind == Unit::AsciiLetter;
        const bool startOfRun = m_units == 0;
        ++m_units;
        switch (u.kind) {
        case Unit::Foreign:
            m_against = true;
            break;
        case Unit::Wide:
            m_wide = true;
            break;
        case Unit::Symbol:
            ++m_symbols;
            break;
        case Unit::Mark:
            // A diacritic follows the letter it sits on.
            if (m_prev.kind != Unit::Letter && m_prev.kind != Unit::Mark && m_prev.kind != Unit::AsciiLetter)
                m_against = true;
            break;
        case Unit::Letter:
            if (m_script != 0 && m_script != u.script) m_against = true;
            m_script = u.script;
            ++m_letters;
            m_vowel = m_vowel || u.vowel;
            // A capital after a lower-case letter beyond ASCII; after an
            // ASCII one it can begin a word after a prefix (Irish "hÉireann").
            if (!startOfRun && m_prev.kind == Unit::Letter && m_prev.lower && u.upper) m_against = true;
            // MARC-8's special letters stand one at a time (a doubled letter
            // aside: Polish "łł").
            if (m_prev.special && u.special && m_prev.code != u.code) m_against = true;
            break;
        default:
            break;
        }
        m_prev = u;
    }

    // Whether the answer is Against whatever follows.
    bool against() const { return m_anyAgainst || m_against; }

    WordsEvidence finish() {
        endRun(Unit{});
        if (m_anyAgainst) return WordsEvidence::Against;
        return m_anyWords ? WordsEvidence::Words : WordsEvidence::Unsure;
    }

private:
    void endRun(const Unit& next) {
        if (m_units == 0) return;
        if (m_prev.kind == Unit::Letter && m_prev.lower && next.kind == Unit::AsciiLetter && next.upper)
            m_against = true;
        const bool touches = m_touchesLeft || next.kind == Unit::AsciiLetter;
        if (m_against || (m_symbols > 0 && m_units > 1)) {
            m_anyAgainst = true;
        } else if (m_symbols == 0) {
            if (m_wide) {
                m_anyWords = true;
            } else if (m_script == 0 || m_script == QChar::Script_Latin) {
                // Latin letters beyond ASCII (or diacritics alone) in a word of
                // ASCII letters; standing apart they may be anything.
                if (touches) m_anyWords = true;
            } else if (touches) {
                m_anyAgainst = true;  // a Greek or Cyrillic letter inside a Latin word
            } else if (m_letters >= 2) {
                // A Greek or Cyrillic word has its vowel.
                if (m_vowel) m_anyWords = true;
                else m_anyAgainst = true;
            }
        }
        m_units = m_letters = m_symbols = 0;
        m_script = 0;
        m_wide = m_against = m_touchesLeft = m_vowel = false;
    }

    Unit m_prev;
    int m_units = 0, m_letters = 0, m_symbols = 0;
    unsigned char m_script = 0;
    bool m_wide = false, m_against = false, m_touchesLeft = false, m_vowel = false;
    bool m_anyAgainst = false, m_anyWords = false;
};

// The code point of the UTF-8 sequence at p[i] and its length; a byte that
// begins no sequence is one character of its own (U+FFFD).
char32_t NextCodePoint(const unsigned char* p, qsizetype i, qsizetype size, int& length) {
    const unsigned char b = p[i];
    int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (n == 1 || i + n > size) {
        length = 1;
        return 0xFFFD;
    }
    char32_t cp = b & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    length = n;
    return cp;
}

}  // namespace

ChineseInGbk ChineseTextInGbk(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    bool lone = false;
    bool inRun = false;        // a single Chinese character waits for what follows it
    bool runAfterWord = false; // it follows an ASCII letter or digit, or a rare character
    bool prevWordish = false;
    bool codeNext = false;
    // A lone Chinese character ends: it stands apart, or inside a word.
    auto endLone = [&](bool nextWordish) {
        if (!inRun) return false;
        inRun = false;
        if (!runAfterWord && !nextWordish) return true;
        lone = true;
        return false;
    };
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = p[i];
        if (b < 0x80 || b == 0x80 || b == 0xFF || i + 1 >= size) {
            const bool wordish = b < 0x80 && !codeNext && IsAsciiAlnum(b);
            if (endLone(wordish)) return ChineseInGbk::Chinese;
            codeNext = b == 0x1F;
            prevWordish = wordish;
            ++i;
            if (b >= 0x80) continue;
            // On to the ASCII byte before the next byte beyond ASCII.
            const qsizetype next = NextUpperByte(p, i, size);
            if (next - 1 >= i) {
                const unsigned char last = p[next - 1];
                prevWordish = p[next - 2] != 0x1F && IsAsciiAlnum(last);
                codeNext = last == 0x1F;
            }
            i = next;
            continue;
        }
        codeNext = false;
        const unsigned char t = p[i + 1];
        const bool gb2312Trail = t >= 0xA1 && t <= 0xFE;
        if (gb2312Trail && b >= 0xA1 && b <= 0xA9) return ChineseInGbk::Chinese;  // a full-width symbol
        if (gb2312Trail && b >= 0xB0 && b <= 0xF7) {
            if (inRun) return ChineseInGbk::Chinese;  // two together
            inRun = true;
            runAfterWord = prevWordish;
        } else {
            // A character outside GB2312: what Latin letters' bytes read as.
            if (endLone(true)) return ChineseInGbk::Chinese;
            prevWordish = true;
        }
        i += 2;
    }
    if (endLone(false)) return ChineseInGbk::Chinese;
    return lone ? ChineseInGbk::Lone : ChineseInGbk::None;
}

WordsEvidence Utf8ReadsAsWords(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    WordsJudge judge;
    bool codeNext = false;
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            judge.ascii(b, codeNext);
            codeNext = b == 0x1F;
            // On to the ASCII byte before the next byte beyond ASCII.
            const qsizetype next = NextUpperByte(p, i + 1, size);
            if (next - 1 > i) {
                judge.ascii(p[next - 1], p[next - 2] == 0x1F);
                codeNext = p[next - 1] == 0x1F;
            }
            i = next;
            continue;
        }
        codeNext = false;
        int length = 1;
        const char32_t cp = NextCodePoint(p, i, size, length);
        if (cp < 0x800 && cp >= 0x80)
            judge.take(ClassifyNarrow(cp));
        else
            judge.take(cp == 0xFFFD ? Unit{Unit::Foreign} : Classify(cp));
        if (judge.against()) return WordsEvidence::Against;
        i += length;
    }
    return judge.finish();
}

WordsEvidence Marc8ReadsAsWords(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    WordsJudge judge;
    bool codeNext = false;
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            judge.ascii(b, codeNext);
            codeNext = b == 0x1F;
            // On to the ASCII byte before the next byte beyond ASCII.
            const qsizetype next = NextUpperByte(p, i + 1, size);
            if (next - 1 > i) {
                judge.ascii(p[next - 1], p[next - 2] == 0x1F);
                codeNext = p[next - 1] == 0x1F;
            }
            i = next;
            continue;
        }
        codeNext = false;
        switch (Marc8DefaultUpperByte(b)) {
        case Marc8UpperByte::Control:
            judge.take(Unit{});
            ++i;
            break;
        case Marc8UpperByte::Mark: {
            // The marks come before their letter: one on an ASCII letter is a
            // letter with a diacritic; two, or one on anything else, is what
            // Latin text of European languages does not write.
            qsizetype j = i;
            while (j < size && Marc8DefaultUpperByte(p[j]) == Marc8UpperByte::Mark) ++j;
            Unit u;
            if (j < size && j == i + 1 && IsAsciiLetter(p[j])) {
                u.kind = Unit::Letter;
                u.script = QChar::Script_Latin;
                u.upper = p[j] <= 'Z';
                u.lower = !u.upper;
                u.code = p[j];
            } else {
                u.kind = Unit::Foreign;
            }
            judge.take(u);
            i = j < size ? j + 1 : j;
            break;
        }
        case Marc8UpperByte::Graphic: {
            const Marc8Match match = LookupMarc8Latin(p, i, size);
            Unit u = match ? Classify(char32_t(match.codePoint)) : Unit{Unit::Foreign};
            if (u.kind == Unit::Wide) u.kind = Unit::Symbol;
            u.special = true;
            judge.take(u);
            i += match ? match.length : 1;
            break;
        }
        case Marc8UpperByte::Undefined:
            judge.take(Unit{Unit::Foreign});
            ++i;
            break;
        }
        if (judge.against()) return WordsEvidence::Against;
    }
    return judge.finish();
}

bool ReadsBothAsChineseAndOther(ChineseInGbk chinese, WordsEvidence other) {
    switch (chinese) {
    case ChineseInGbk::None:
        return false;
    case ChineseInGbk::Lone:
        return other == WordsEvidence::Against;
    case ChineseInGbk::Chinese:
        return other != WordsEvidence::Words;
    }
    return false;
}
