#include "oracles.h"
#include "records/charsets.h"
#include "records/marc8_decoder.h"
#include "records/marc8_sets.h"
#include "records/marc8_table.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(QByteArray(hex)); }

QString Codes(std::initializer_list<char32_t> codes) {
    QString s;
    for (char32_t c : codes) s += QString::fromUcs4(&c, 1);
    return s;
}

QString Show(const QString& s) {
    QString out;
    for (uint c : s.toUcs4()) out += QStringLiteral("U+%1 ").arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'));
    return out.trimmed();
}

TEST(Marc8Table, HasTheShapeAndSizeOfTheExtendedLatinTable) {
    BuildMarc8Trie();
    const Marc8TableShape shape = DescribeMarc8Trie(trie_marc8.get());
    EXPECT_EQ(shape.sequences, 549);
    EXPECT_EQ(shape.rootCodePoints, 65);
    EXPECT_EQ(shape.rootFlatNodes, 24);
    EXPECT_EQ(shape.secondDirCodePoints, 42);
    EXPECT_EQ(shape.secondDirFlatNodes, 6);
    EXPECT_EQ(shape.flatNodes, 30);
    // Keys are kept as text and read back through the hex digits.
    const yaz_dir& e2 = trie_marc8->trie_coldir->Item(0xE2 + 1);
    const yaz_dir& e4 = e2.dir_ptr->trie_coldir->Item(0xE4 + 1);
    ASSERT_TRUE(e4.dir_ptr && !e4.dir_ptr->isDirectory());
    EXPECT_EQ(e4.dir_ptr->trie_colflat->Item(1).flat_from, QStringLiteral("\\0x4F"));
    EXPECT_EQ(e4.dir_ptr->trie_colflat->Item(1).flat_to, 0x1E4C);
    EXPECT_EQ(HexPairToByte(QStringLiteral("E2")), 0xE2);
    EXPECT_EQ(HexPairToByte(QStringLiteral("0A")), 10);
}

TEST(Marc8Table, LookupFindsTheLongestSequence) {
    const yaz_trie* root = Marc8Trie();
    const struct {
        const char* hex;
        qint32 code;
        int length;
    } cases[] = {
        {"e2e44f", 0x1E4C, 3}, {"e2e441", 0x0301, 1}, {"e875", 0x00FC, 2}, {"e8", 0x0308, 1},
        {"4ca8", 0x013F, 2},   {"4c41", 0, 0},        {"c9", 0, 0},        {"1b67611b73", 0x03B1, 5},
        {"c7", 0x00DF, 1},     {"c8", 0x20AC, 1},     {"c765", 0x00DF, 1},
        {"1b62311b73", 0x2081, 5}, {"1b6231321b73", 0, 0}, {"e2a2", 0x01FE, 2}, {"ed6e", 0x0315, 1},
    };
    for (const auto& c : cases) {
        const QByteArray b = Hex(c.hex);
        const Marc8Match m = LookupMarc8Trie(root, 0, b.size(), b);
        EXPECT_EQ(m.codePoint, c.length ? c.code : 0) << c.hex;
        EXPECT_EQ(m.length, c.length) << c.hex;
    }
    // The end bounds the match: E8 75 with the end after E8 is the mark alone.
    const QByteArray b = Hex("e875");
    EXPECT_EQ(LookupMarc8Trie(root, 0, 1, b).codePoint, 0x0308);
}

// Decoding: the table's sequences as written, marks after their base, NFC.
TEST(Marc8Decoder, DecodesTheExtendedLatinTable) {
    const struct {
        const char* hex;
        QString text;
    } cases[] = {
        {"", QString()},
        {"4142", QStringLiteral("AB")},
        {"c7", Codes({0x00DF})},             // sharp s
        {"c8", Codes({0x20AC})},             // euro sign
        {"e875", Codes({0x00FC})},
        {"e2e44f", Codes({0x1E4C})},         // two marks and a letter, as the table has it
        {"e2e44f41", Codes({0x1E4C, 'A'})},
        {"e3e241", Codes({0x1EA4})},
        {"e1e545", Codes({0x1E14})},
        {"e5e861", Codes({0x01DF})},
        {"1b67611b73", Codes({0x03B1})},
        {"4ca8", Codes({0x013F})},
        {"6ca8", Codes({0x0140})},
        {"4c41", QStringLiteral("LA")},
        // L or l ends a run of plain bytes and takes the middle dot, unless
        // it is a subfield code
        {"6162636465666768696a6b6c6d6e6f706ca8", QStringLiteral("abcdefghijklmnop") + Codes({0x0140})},
        {"41421f4ca8", Codes({'A', 'B', 0x1F, 'L', 0x00B7})},
        {"1f6ca8", Codes({0x1F, 'l', 0x00B7})},
        {"6c1f6ca8", Codes({'l', 0x1F, 'l', 0x00B7})},
        {"6ce8", Codes({'l', 0x0308})},
        {"a8", Codes({0x00B7})},
        {"e942", Codes({'B', 0x030C})},      // a mark without a pair follows its base
        {"e242", Codes({'B', 0x0301})},
        {"e2e441", Codes({0x00C1, 0x0303})}, // acute then tilde over A
        {"e2e341", Codes({0x00C1, 0x0302})},
        {"e8", Codes({0x0308})},             // a mark at the end stays a mark
        {"41e8", Codes({0x00C4})},           // ... and composes with what is before it
        {"e973", Codes({0x0161})}, {"e954", Codes({0x0164})}, {"e161", Codes({0x00E0})}, {"e777", Codes({0x1E87})},
        {"e34b", Codes({0x01E8})}, {"f642", Codes({0x1E06})}, {"f548", Codes({0x0126})},
        {"e2ea41", Codes({0x01FA})}, {"e2a2", Codes({0x01FE})},
        {"ae", Codes({0x02BE})}, {"b0", Codes({0x02BF})},
        {"f441", Codes({0x1E00})},           // ring below + A: Unicode composes it
        {"ebe974ec73", Codes({'t', 0xFE20, 0x030C, 's', 0xFE21})},  // ligature halves come first
        {"ed6e", Codes({'n', 0x0315})},
    };
    for (const auto& c : cases) {
        const QString got = DecodeMarc8(Hex(c.hex));
        EXPECT_EQ(got, c.text) << c.hex << ": " << Show(got).toStdString();
        // The same through the named character set.
        if (*c.hex)
            EXPECT_EQ(DecodeByteRange("MARC-8", 0, qsizetype(strlen(c.hex) / 2), Hex(c.hex)), c.text) << c.hex;
        // Appended after what the text already held.
        QString appended = QStringLiteral("前");
        const QByteArray bytes = Hex(c.hex);
        AppendMarc8(bytes.constData(), bytes.size(), appended);
        EXPECT_EQ(appended, QStringLiteral("前") + c.text) << c.hex;
    }
}

// The escape sequence of a known set switches it and never reaches the
// text; any other escape byte is damage: it stays (U+001B), the bytes after
// it are read as they come, and the decoding says it was not whole.
// MARC-8 bytes (hex), the text they decode to and whether the decoding
// says it was whole.
struct WholeCase {
    const char* hex;
    QString text;
    bool whole;
};

void ExpectDecodings(std::initializer_list<WholeCase> cases) {
    for (const WholeCase& c : cases) {
        QString got;
        const QByteArray bytes = Hex(c.hex);
        const bool whole = AppendMarc8(bytes.constData(), bytes.size(), got);
        EXPECT_EQ(got, c.text) << c.hex << ": " << Show(got).toStdString();
        EXPECT_EQ(whole, c.whole) << c.hex;
    }
}

TEST(Marc8Decoder, EscapeSequencesSwitchSetsAndADamagedOneIsKeptAndReported) {
    ExpectDecodings({
        {"1b2842", QString(), true},                                  // back to ASCII
        {"1b6231321b73", Codes({0x2081, 0x2082}), true},              // a run of subscripts
        {"1b7032331b7378", Codes({0x00B2, 0x00B3, 'x'}), true},
        {"1b6761621b73", Codes({0x03B1, 0x03B2}), true},
        {"1b284e621f611b2842", Codes({0x0411, 0x1F, 'a'}), true},    // the subfield code stays ASCII
        {"1b", QStringLiteral("\x1b"), false},                       // cut off
        {"411b28", QStringLiteral("A\x1b("), false},
        {"1b5a41", QStringLiteral("\x1bZA"), false},                 // a lone ESC: the letter stays
        {"1b7a", QStringLiteral("\x1bz"), false},
        {"1b285a41", QStringLiteral("\x1b(ZA"), false},              // an unknown set
        {"1b24295a41", QStringLiteral("\x1b$)ZA"), false},
        {"411b281f62", QStringLiteral("A\x1b(\x1f" "b"), false},    // cut off by the delimiter
        {"e21b5a65", Codes({0x0301, 0x1B, 'Z', 'e'}), false},        // the ESC ends a run of marks
    });
    // Random bytes: an escape character only in a decoding that says it was
    // not whole, never a crash.
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 2000; ++i) {
        QByteArray b(rng->bounded(1, 64), '\0');
        for (auto& ch : b) ch = char(rng->bounded(4) == 0 ? 0x1B : rng->bounded(256));
        QString text;
        const bool whole = AppendMarc8(b.constData(), b.size(), text);
        if (whole) EXPECT_FALSE(text.contains(QChar(0x1B))) << b.toHex().constData();
    }
}

// Bytes MARC-8 does not define are never taken for the Latin-1 character of
// the same number: each is U+FFFD and the decoding is not whole.  The C1
// controls MARC-8 does define read as yaz and MARC::Charset read them: the
// non-sort marks 0x88/0x89 as U+0098/U+009C, 0x8D/0x8E as the joiners.
TEST(Marc8Decoder, UndefinedBytesAreReportedAndTheDefinedC1ControlsKeepTheirMeaning) {
    ExpectDecodings({
        {"885468652089416e6e616c73", Codes({0x98, 'T', 'h', 'e', ' ', 0x9C, 'A', 'n', 'n', 'a', 'l', 's'}), true},
        {"618d628e63", Codes({'a', 0x200D, 'b', 0x200C, 'c'}), true},
        {"c9", Codes({0xFFFD}), false},                 // a gap of the Extended Latin set
        {"af", Codes({0xFFFD}), false},
        {"fc", Codes({0xFFFD}), false},
        {"a0", Codes({0xFFFD}), false},
        {"ff", Codes({0xFFFD}), false},
        {"6180", Codes({'a', 0xFFFD}), false},          // another C1 control
        {"61cc8062", Codes({'a', 0xFFFD, 0xFFFD, 'b'}), false},  // UTF-8 "a" + grave: no guess
        {"1b284e7f", Codes({0x7F}), true},              // DEL stays a control
        {"1b2431213064212020", Codes({0x4EBA, 0xFFFD}), false},  // an East Asian code the set lacks
        {"1b243121", Codes({0xFFFD}), false},           // an East Asian character cut off
    });
    // The non-sort marks and joiners as both independent decoders read them.
    const QByteArray marks = Hex("885468652089416e6e616c73208d618e62");
    const QString ours = DecodeMarc8(marks);
    const OracleRun yaz = YazMarc8(marks);
    ASSERT_TRUE(yaz.ok) << yaz.err.constData();
    EXPECT_EQ(ours, Nfc(yaz.out)) << Show(Nfc(yaz.out)).toStdString();
    const OracleRun perl = PerlMarc8(marks);
    ASSERT_TRUE(perl.ok) << perl.err.constData();
    EXPECT_EQ(ours, Nfc(perl.out)) << Show(Nfc(perl.out)).toStdString();
}

TEST(Marc8Decoder, LongRunsOfMarksStayStreamSafe) {
    QByteArray b = "a";
    for (int i = 0; i < 5000; ++i) b.append(i % 2 ? '\xF2' : '\xE2');
    b.append('e');
    const QString got = DecodeMarc8(b);
    EXPECT_TRUE(got.startsWith(u'a'));
    int run = 0, longest = 0;
    for (uint c : got.toUcs4()) {
        run = QChar::combiningClass(c) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 30);
    EXPECT_GT(got.count(QChar(0x034F)), 100);
}

// The sets outside the Extended Latin table, against two independent
// decoders: yaz-iconv and MARC::Charset.
TEST(Marc8Decoder, AgreesWithIndependentDecoders) {
    const struct {
        const char* hex;
        const char* utf8;  // the text when known, else empty
        bool perl = true;  // MARC::Charset reads no East Asian set in G1
    } cases[] = {
        // East Asian (EACC), three bytes a character, in G0 and in G1.
        {"1b2431213034 4b376f 273774 274355 276079 1b2842", "中国图书馆"},
        {"1b2431213064 20 213064 1b2842 6162", "人 人ab"},
        {"1b242931 a1b0e4 1b2945 e261", "人á", false},
        // Cyrillic, basic and extended, in G0 and in G1.
        {"1b284e 62494c49 4f544541 1b2842", ""},
        {"1b284e 6249424c494f54454b41 1b2842 20 1b2851 6040 1b2842", "Библиотека Ґґ"},
        {"1b294e e2c9c2cc 1b2945", ""},
        // Greek, Hebrew with points, Arabic.
        {"1b2853 466e6e6a706c6d 1b2842", "Ελληνικ"},
        {"1b2832 7261786 97a 1b2842", "עברית"},
        {"1b2832 414d796c45656d 1b2842", ""},
        {"1b2833 47645951486a49 1b2842 20 1b2834 29 1b2842", "العربية پ"},
        // Runs of sub- and superscripts and Greek symbols, several characters each.
        {"78 1b62 3132 1b73 20 78 1b70 3233 1b73", "x₁₂ x²³"},
        {"1b67 616263 1b73", "αβγ"},
        {"1b62 282b2d29 1b73 1b70 282b2d29 1b73", ""},
        // Latin text whose marks have a single reading.
        {"436166e265 20 e8756265 72 20 44766fe972e2616b", "Café über Dvořák"},
        {"e8e561 20 e3e161", "ǟ ầ"},
    };
    for (const auto& c : cases) {
        QByteArray hex(c.hex);
        hex.replace(' ', "");
        const QByteArray bytes = QByteArray::fromHex(hex);
        const QString ours = DecodeMarc8(bytes);
        if (*c.utf8) EXPECT_EQ(ours, QString::fromUtf8(c.utf8).normalized(QString::NormalizationForm_C)) << c.hex;
        const OracleRun yaz = YazMarc8(bytes);
        ASSERT_TRUE(yaz.ok) << "yaz-iconv failed on " << c.hex << ": " << yaz.err.constData();
        EXPECT_EQ(ours, Nfc(yaz.out)) << c.hex << " yaz: " << Show(Nfc(yaz.out)).toStdString()
                                      << " ours: " << Show(ours).toStdString();
        if (!c.perl) continue;
        const OracleRun perl = PerlMarc8(bytes);
        ASSERT_TRUE(perl.ok) << "MARC::Charset failed on " << c.hex << ": " << perl.err.constData();
        EXPECT_EQ(ours, Nfc(perl.out)) << c.hex << " MARC::Charset: " << Show(Nfc(perl.out)).toStdString()
                                       << " ours: " << Show(ours).toStdString();
    }
}

// The table's own escape entries and the generated set tables agree.
TEST(Marc8Sets, AgreeWithTheTablesEscapeEntries) {
    const yaz_trie* root = Marc8Trie();
    const yaz_trie* esc = root->trie_coldir->Item(0x1B + 1).dir_ptr.get();
    ASSERT_TRUE(esc && !esc->isDirectory());
    int checked = 0;
    for (int i = 1; i <= esc->trie_colflat->count(); ++i) {
        const yaz_flat& e = esc->trie_colflat->Item(i);
        ASSERT_EQ(e.key.size(), 4);
        const Marc8SetChar c = Marc8SetCharacter(e.key[0], uchar(e.key[1]));
        EXPECT_EQ(qint32(c.code), e.flat_to) << e.flat_from.toStdString();
        EXPECT_FALSE(c.combining);
        ++checked;
    }
    EXPECT_EQ(checked, 31);
    EXPECT_EQ(Marc8EaccCharacter(0x21, 0x30, 0x64).code, char32_t(0x4EBA));
    EXPECT_EQ(Marc8EaccCharacter(0x21, 0x20, 0x64).code, char32_t(0));  // not in the set
    EXPECT_TRUE(Marc8SetCharacter('2', 0x40).combining);                // a Hebrew point
}

}  // namespace
