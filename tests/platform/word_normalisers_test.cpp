// The normalisers of searched words: punctuation to blanks or removed, the
// blank folding that follows each mark's turn, and UTF-8 hex read back.
#include "platform/runtime_error.h"
#include "platform/word_normalisers.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The marks in the order they are walked, and the walk written out plainly:
// every mark replaced (or removed) in turn, the blanks folded once after
// each.
const char16_t kMarks[] = {
    0xFF01, 0x00B7, 0x2026, 0x002D, 0xFF08, 0xFF09, 0xFF5E, 0x300A, 0x300B, 0xFF0C, 0x3002, 0x3001, 0x0022,
    0xFF1A, 0xFF1B, 0x0060, 0x007E, 0x0021, 0x0040, 0x0023, 0x0024, 0x0025, 0x005E, 0x0026, 0x002A, 0x0028,
    0x0029, 0x005F, 0x002B, 0x003D, 0x007C, 0x005C, 0x007B, 0x007D, 0x005B, 0x005D, 0x003A, 0x003B, 0x0027,
    0x003C, 0x003E, 0x002C, 0x002E, 0x003F, 0x002F, 0x2014, 0xFF0B, 0xFF0E, 0xFF1F, 0xFE59, 0xFE5A, 0x3008,
    0x3009, 0x3010, 0x3011, 0x300C, 0x300D, 0x300E, 0x300F, 0xFE3B, 0xFE3C, 0xFE41, 0xFE42, 0xFE43, 0xFE44,
    0x201D, 0x201C, 0x301D, 0x301E, 0x2018, 0xFE51, 0x02CB, 0x0060, 0x02CA, 0x0009, 0x000A, 0x000D};

QString WalkedPlainly(const QString& text, bool toBlanks) {
    QString out = text;
    for (char16_t m : kMarks) {
        if (toBlanks) {
            out.replace(QChar(m), QLatin1Char(' '));
            if (out.contains(QStringLiteral("  "))) out.replace(QStringLiteral("  "), QStringLiteral(" "));
        } else {
            out.remove(QChar(m));
        }
    }
    return out;
}

TEST(WordNormalisers, StripPunctuationCases) {
    struct Case {
        const char* text;
        bool toBlanks;
        const char* expected;
    } cases[] = {
        {"", true, ""},
        {"plain words", true, "plain words"},
        {"a    b", true, "a b"},            // no mark: the walk's foldings still apply
        {"a        b", true, "a b"},
        {"a, b", true, "a b"},
        {"《中国》：历史", true, " 中国 历史"},
        {"《中国》：历史", false, "中国历史"},
        {"978-7-111", false, "9787111"},
        {"a\t\r\nb", true, "a  b"},         // the last marks of the walk get one folding only
        {"a\u2019b\u3000c", true, "a\u2019b\u3000c"},  // not in the list
        {"x` `y", true, "x y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripPunctuation(QString::fromUtf8(c.text), c.toBlanks), QString::fromUtf8(c.expected)) << c.text;
}

TEST(WordNormalisers, StripPunctuationWalksTheListInOrder) {
    // Random texts of marks, blanks and letters give what the plain walk gives.
    QRandomGenerator random(20260305);
    const QString pool = QStringLiteral("ab 中-：《》,.`\t\r\n!()（）—") + QString(4, QLatin1Char(' '));
    for (int i = 0; i < 2000; ++i) {
        QString text;
        const int length = random.bounded(40);
        for (int k = 0; k < length; ++k) text += pool.at(random.bounded(int(pool.size())));
        for (bool toBlanks : {true, false})
            ASSERT_EQ(StripPunctuation(text, toBlanks), WalkedPlainly(text, toBlanks)) << text.toStdString();
    }
}

TEST(WordNormalisers, NormalizeSpaces) {
    EXPECT_EQ(NormalizeSpaces("  a  b ", 0), QStringLiteral("a b"));
    EXPECT_EQ(NormalizeSpaces("  a  b ", 1), QStringLiteral("ab"));
    EXPECT_EQ(NormalizeSpaces("a\u3000 b", 0), QStringLiteral("a\u3000 b"));  // only U+0020 is a blank
}

TEST(WordNormalisers, HexToText) {
    EXPECT_EQ(HexToText("E4B8AD41"), QStringLiteral("中A"));
    EXPECT_EQ(HexToText("4100420"), QStringLiteral("A"));  // "00" ends the text
    EXPECT_EQ(HexToText(""), QString());
    EXPECT_THROW(HexToText("e4"), RuntimeError);
}

}  // namespace
