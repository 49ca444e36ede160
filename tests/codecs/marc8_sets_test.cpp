// The MARC-8 sets outside ASCII and Extended Latin, checked character by
// character against MARC::Charset (libmarc-charset-perl) run for real: a perl
// script lists every character of its table with what marc8_to_utf8 makes of
// it, and our decoder must give the same.  The list comes from the installed
// table, not from our generated one, so a character the generator lost is
// caught too.
#include "oracles.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records/marc8_decoder.h"
#include "records/marc8_set_tables.h"
#include "records/marc8_sets.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

QString Show(const QString& s) {
    QString out;
    for (uint c : s.toUcs4()) out += QStringLiteral("U+%1 ").arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'));
    return out.trimmed();
}

// One character of MARC::Charset's table: its set ('1' for EACC), its bytes
// (7-bit, as the table keys them) and the text marc8_to_utf8 gives for it.
// A single-byte character is decoded with an ASCII "x" after it, so that a
// mark has a base to follow.
struct PerlChar {
    char set = 0;
    QByteArray bytes;
    QString text;
};

const char* const kListScript = R"PERL(
use strict;
use warnings;
use MARC::Charset qw(marc8_to_utf8);
use MARC::Charset::Table;
binmode STDOUT;
my $db = MARC::Charset::Table->new()->db();
for my $key (sort grep { /^[1234bgpNQS]:/s } keys %$db) {
    my ($set, $bytes) = $key =~ /^(.):(.*)$/s;
    my $marc8;
    if ($set eq '1') { $marc8 = "\e\$1" . $bytes . "\e(B"; }
    elsif ($set =~ /[bgp]/) { $marc8 = "\e" . $set . $bytes . "\es" . 'x'; }
    else { $marc8 = "\e(" . $set . $bytes . "\e(B" . 'x'; }
    my $text = marc8_to_utf8($marc8);
    print $set, ' ', unpack('H*', $bytes), ' ',
          (defined $text ? join(',', map { sprintf('%X', ord) } split(//, $text)) : '-'), "\n";
}
)PERL";

std::vector<PerlChar> ListMarcCharset() {
    const OracleRun run = RunOracle(QStringLiteral("perl"), {QStringLiteral("-e"), QString::fromLatin1(kListScript)});
    EXPECT_TRUE(run.ok) << "perl failed: " << run.err.constData();
    std::vector<PerlChar> out;
    for (const QByteArray& line : run.out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3) continue;
        PerlChar c;
        c.set = parts[0].at(0);
        c.bytes = QByteArray::fromHex(parts[1]);
        if (parts[2] != "-") {
            for (const QByteArray& hex : parts[2].split(',')) {
                const char32_t code = hex.toUInt(nullptr, 16);
                c.text += QString::fromUcs4(&code, 1);
            }
        }
        out.push_back(c);
    }
    return out;
}

bool IsEacc(const PerlChar& c) { return c.set == '1'; }

// EACC codes with a byte outside the blank and the graphic characters
// (0x20-0x7E): DEL first, and C0 bytes after it.
bool OutsideGraphicRange(const QByteArray& bytes) {
    for (char b : bytes)
        if (uchar(b) < 0x20 || uchar(b) > 0x7E) return true;
    return false;
}

// The MARC-8 bytes that MARC::Charset was given for a character.
QByteArray Marc8Of(const PerlChar& c) {
    if (IsEacc(c)) return "\x1b$1" + c.bytes + "\x1b(B";
    if (c.set == 'b' || c.set == 'g' || c.set == 'p') return QByteArray("\x1b") + c.set + c.bytes + "\x1bs" + "x";
    return QByteArray("\x1b(") + c.set + c.bytes + "\x1b(B" + "x";
}

// The same character with its set in G1 (bytes with the high bit).
QByteArray Marc8InG1(const PerlChar& c) {
    QByteArray high = c.bytes;
    for (auto& b : high) b = char(uchar(b) | 0x80);
    if (IsEacc(c)) return "\x1b$)1" + high + "\x1b)E";
    return QByteArray("\x1b)") + c.set + high + "\x1b)E" + "x";
}

TEST(Marc8Eacc, EveryCodeOfMarcCharsetDecodesToItsCharacter) {
    const std::vector<PerlChar> all = ListMarcCharset();
    std::vector<PerlChar> eacc;
    for (const PerlChar& c : all)
        if (IsEacc(c)) eacc.push_back(c);
    ASSERT_GT(eacc.size(), 15000u);  // the whole set, not a sample
    // The generated table holds exactly MARC::Charset's characters.
    EXPECT_EQ(Marc8EaccTable().size(), eacc.size());

    std::set<QByteArray> outside;
    int privateUse = 0;
    for (const PerlChar& c : eacc) {
        const QString where = QString::fromLatin1(c.bytes.toHex());
        ASSERT_EQ(c.bytes.size(), 3) << where.toStdString();
        ASSERT_EQ(c.text.toUcs4().size(), 1) << where.toStdString() << ": " << Show(c.text).toStdString();
        const char32_t code = c.text.toUcs4().front();
        if (code >= 0xE000 && code <= 0xF8FF) ++privateUse;
        // The set's own lookup knows every code of the table.
        EXPECT_EQ(Marc8EaccCharacter(uchar(c.bytes[0]), uchar(c.bytes[1]), uchar(c.bytes[2])).code, code)
            << where.toStdString();
        if (OutsideGraphicRange(c.bytes)) outside.insert(c.bytes.toHex());
        // The decoder, with the set in G0 and in G1.
        const QString g0 = DecodeMarc8(Marc8Of(c));
        EXPECT_EQ(g0, c.text) << where.toStdString() << " ours: " << Show(g0).toStdString()
                              << " MARC::Charset: " << Show(c.text).toStdString();
        const QString g1 = DecodeMarc8(Marc8InG1(c));
        EXPECT_EQ(g1, c.text) << where.toStdString() << " in G1, ours: " << Show(g1).toStdString();
    }
    // Private-use code points (marc8_to_utf8 gives them, not their alternatives).
    EXPECT_GT(privateUse, 50);
    // Four codes of the table start with DEL (one also holds C0 bytes); inside
    // the multibyte set those bytes are part of the character, and they are
    // decoded above like every other code.
    EXPECT_EQ(outside, (std::set<QByteArray>{"7f2014", "7f2019", "7f2020", "7f2122"}));
}

// DEL is a character's first byte only inside the multibyte set, and only
// when the three bytes name a character; elsewhere it stays a control byte.
TEST(Marc8Eacc, DelStartsACharacterOnlyInsideTheMultibyteSet) {
    struct Case {
        QByteArray marc8;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("\x1b$1\x7f\x20\x14\x1b(Bx", 10), QStringLiteral("\u2014x")},
        {QByteArray("\x1b$1\x7f\x20\x19\x7f\x20\x20\x7f\x21\x22\x1b(B", 15), QStringLiteral("\u2019\u201D\u2122")},
        {QByteArray("\x1b$)1\xff\xa0\x94\x1b)E", 10), QStringLiteral("\u2014")},  // the set in G1
        {QByteArray("a\x7f" "b", 3), QStringLiteral("a\x7f" "b")},                   // ASCII: a control byte
        {QByteArray("\x1b$1\x7f\x7e\x7e\x1b(B", 9), QStringLiteral("\x7f\uFFFD\uFFFD")},  // no such code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marc8.toHex().toStdString());
        EXPECT_EQ(DecodeMarc8(c.marc8), c.text) << Show(DecodeMarc8(c.marc8)).toStdString();
    }
}

// Every code in one text, in runs broken by ASCII and Extended Latin and
// blanks between the characters: the decoder's state across sets and runs,
// compared with MARC::Charset reading the same text.
TEST(Marc8Eacc, ASampleOfEveryCodeReadsAsMarcCharsetReadsIt) {
    std::vector<PerlChar> eacc;
    for (const PerlChar& c : ListMarcCharset())
        if (IsEacc(c)) eacc.push_back(c);
    ASSERT_GT(eacc.size(), 15000u);
    QByteArray sample;
    for (size_t i = 0; i < eacc.size(); ++i) {
        if (i % 97 == 0) {
            if (i) sample += QByteArray("\x1b(B") + " Stra\xC7" "e \xE8u \xC8" "5 " + QByteArray::number(qulonglong(i)) + " ";
            sample += "\x1b$1";
        }
        sample += eacc[i].bytes;
        if (i % 13 == 5) sample += ' ';
    }
    sample += "\x1b(B end";
    const OracleRun perl = PerlMarc8(sample);
    ASSERT_TRUE(perl.ok) << perl.err.constData();
    const QString theirs = Nfc(perl.out);
    ASSERT_TRUE(theirs.endsWith(QStringLiteral(" end"))) << "MARC::Charset stopped early";
    const QString ours = DecodeMarc8(sample);
    ASSERT_EQ(ours.size(), theirs.size());
    for (qsizetype i = 0; i < ours.size(); ++i)
        ASSERT_EQ(ours[i], theirs[i]) << "first difference at unit " << i << ": ours "
                                      << Show(ours.mid(std::max<qsizetype>(0, i - 3), 8)).toStdString()
                                      << ", MARC::Charset " << Show(theirs.mid(std::max<qsizetype>(0, i - 3), 8)).toStdString();
    EXPECT_TRUE(ours.contains(QStringLiteral("Straße ü €5")));
}

// The single-byte sets: every position of each set, as MARC::Charset reads
// it and as yaz-iconv reads it, in G0 and in G1; a position that neither
// table has is U+FFFD.
TEST(Marc8Sets, EveryCharacterOfTheSingleByteSetsAgreesWithBothDecoders) {
    std::map<char, std::map<uchar, QString>> perlText;
    for (const PerlChar& c : ListMarcCharset())
        if (!IsEacc(c)) perlText[c.set][uchar(c.bytes.at(0))] = c.text;
    ASSERT_EQ(perlText.size(), 9u);
    size_t generated = 0;
    for (const auto& [set, chars] : perlText) {
        ASSERT_TRUE(IsKnownMarc8Set(set, false)) << set;
        generated += chars.size();
        QByteArray yazSample;
        QString expectedAll;
        for (int b = 0x21; b <= 0x7E; ++b) {
            PerlChar c{set, QByteArray(1, char(b)), QString()};
            const auto known = chars.find(uchar(b));
            const Marc8SetChar ours = Marc8SetCharacter(set, uchar(b));
            if (known == chars.end()) {
                EXPECT_EQ(ours.code, char32_t(0)) << set << " " << b;
                const QByteArray bytes = Marc8Of(c);
                QString text;
                EXPECT_FALSE(AppendMarc8(bytes.constData(), bytes.size(), text)) << set << " " << b;
                EXPECT_EQ(text, QStringLiteral("\uFFFDx")) << set << " " << b;
                continue;
            }
            const QString expected = known->second;
            EXPECT_EQ(expected.startsWith(u'x'), ours.combining) << set << " " << b;
            const QString g0 = DecodeMarc8(Marc8Of(c));
            EXPECT_EQ(g0, Nfc(expected.toUtf8())) << set << " " << b << ": " << Show(g0).toStdString();
            EXPECT_EQ(DecodeMarc8(Marc8InG1(c)), g0) << set << " " << b << " in G1";
            yazSample += Marc8Of(c) + '|';
            expectedAll += g0 + u'|';
        }
        const OracleRun yaz = YazMarc8(yazSample);
        ASSERT_TRUE(yaz.ok) << yaz.err.constData();
        EXPECT_EQ(Nfc(yaz.out), expectedAll) << "set " << set << " yaz: " << Show(Nfc(yaz.out)).toStdString();
    }
    EXPECT_EQ(Marc8SingleByteTable().size(), generated);
    EXPECT_FALSE(IsKnownMarc8Set('E', false));  // Extended Latin has its own table
    EXPECT_EQ(Marc8SetCharacter('N', 0x7F).code, char32_t(0));
}

// Every byte from 0x80 to 0xFF in the default state (Extended Latin in G1,
// the C1 controls): the bytes MARC::Charset's "E" set defines are exactly
// those we decode whole, each as MARC::Charset (and yaz-iconv) reads it but
// for alif, ayn and the halves of the double marks, which the table reads
// as the code points the program has always given them (U+02BE, U+02BF,
// U+FE20-U+FE23); every other byte is U+FFFD with the decoding not whole --
// never the Latin-1 character of the same number.
TEST(Marc8Latin, EveryHighByteIsDefinedAsMarcCharsetHasItOrReported) {
    const OracleRun run = RunOracle(
        QStringLiteral("perl"),
        {QStringLiteral("-e"),
         QStringLiteral("use MARC::Charset qw(marc8_to_utf8); use MARC::Charset::Table; binmode STDOUT; "
                        "my $db = MARC::Charset::Table->new()->db(); "
                        "for my $k (sort grep { /^E:.$/s } keys %$db) { my $b = substr($k, 2, 1); "
                        "my $m = ord($b) >= 0x80 ? $b : chr(ord($b) | 0x80); "
                        "my $t = marc8_to_utf8($m . 'x'); printf(\"%02x %s\\n\", ord($m), "
                        "join(',', map { sprintf('%X', ord) } split(//, $t))); }")});
    ASSERT_TRUE(run.ok) << run.err.constData();
    std::map<int, QString> perl;
    for (const QByteArray& line : run.out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2) continue;
        QString text;
        for (const QByteArray& hex : parts[1].split(',')) {
            const char32_t code = hex.toUInt(nullptr, 16);
            text += QString::fromUcs4(&code, 1);
        }
        perl[parts[0].toInt(nullptr, 16)] = text.normalized(QString::NormalizationForm_C);
    }
    ASSERT_EQ(perl.size(), 69u);  // the set's 65 characters and the four C1 controls
    QByteArray yazSample;
    for (const auto& [b, text] : perl) yazSample += QByteArray(1, char(b)) + "x|";
    const OracleRun yazRun = YazMarc8(yazSample);
    ASSERT_TRUE(yazRun.ok) << yazRun.err.constData();
    const QStringList yaz = Nfc(yazRun.out).split(u'|');
    ASSERT_EQ(yaz.size(), qsizetype(perl.size()) + 1);
    const std::map<int, char32_t> tableOwn = {{0xAE, 0x02BE}, {0xB0, 0x02BF}, {0xEB, 0xFE20},
                                              {0xEC, 0xFE21}, {0xFA, 0xFE22}, {0xFB, 0xFE23}};
    int k = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QByteArray bytes = QByteArray(1, char(b)) + 'x';
        QString ours;
        const bool whole = AppendMarc8(bytes.constData(), bytes.size(), ours);
        const auto known = perl.find(b);
        if (known == perl.end()) {
            EXPECT_FALSE(whole) << std::hex << b;
            EXPECT_EQ(ours, QStringLiteral("\uFFFDx")) << std::hex << b << ": " << Show(ours).toStdString();
            continue;
        }
        const QString& theirs = yaz[k++];
        EXPECT_TRUE(whole) << std::hex << b;
        EXPECT_EQ(known->second, theirs) << std::hex << b;  // the two decoders agree
        if (const auto own = tableOwn.find(b); own != tableOwn.end()) {
            const char32_t code = own->second;
            const QString text = QString::fromUcs4(&code, 1);
            EXPECT_EQ(ours, code >= 0xFE20 ? QStringLiteral("x") + text : text + u'x') << std::hex << b;
            continue;
        }
        EXPECT_EQ(ours, known->second) << std::hex << b << " ours: " << Show(ours).toStdString()
                                       << " MARC::Charset: " << Show(known->second).toStdString();
    }
}

// Extended Latin 0xC7 and 0xC8 are the sharp s and the euro sign: a MARC-8
// record (leader/09 blank) reads them, and writing the record out again in
// UTF-8 keeps them.
TEST(Marc8Latin, SharpSAndEuroSignReadFromARecordAndWriteBack) {
    const QByteArray field245 = QByteArray("10\x1f" "aStra\xC7" "e\x1f" "c\xC8" "5, \xE2" "e\x1e");
    QByteArray dir = "245" + QByteArray::number(field245.size()).rightJustified(4, '0') + "00000\x1e";
    const int base = 24 + dir.size();
    const int total = base + field245.size() + 1;
    const QByteArray bytes = QByteArray::number(total).rightJustified(5, '0') + "nam  22" +
                             QByteArray::number(base).rightJustified(5, '0') + "   4500" + dir + field245 + "\x1d";
    Iso2709ReadResult r;
    const colfield rec = ParseIso2709Record(QStringLiteral("utf-8"), QStringLiteral("usmarc"), 0, bytes, &r);
    EXPECT_EQ(r.charset, QStringLiteral("MARC-8"));
    ASSERT_EQ(rec.count(), 2);
    EXPECT_EQ(rec.Item(2).content, QStringLiteral("|aStraße|c€5, é"));
    Iso2709WriteResult w;
    const QByteArray written = EncodeIso2709Record(QStringLiteral("utf-8"), QStringLiteral("usmarc"), rec, &w);
    ASSERT_TRUE(w.ok) << w.errorText.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("Straße").toUtf8())) << written.constData();
    EXPECT_TRUE(written.contains(QStringLiteral("€5, é").toUtf8())) << written.constData();
    EXPECT_FALSE(written.contains(QStringLiteral("Ç").toUtf8()));
    // And through the decoder alone, with the bytes around them.
    const struct {
        QByteArray marc8;
        QString text;
    } cases[] = {
        {"Stra\xC7" "e", QStringLiteral("Straße")},
        {"\xC8", QStringLiteral("€")},
        {"\xC7\xC8\xC7", QStringLiteral("ß€ß")},
        {"\xE2\xC8", QStringLiteral("€\u0301")},  // a mark before either waits for it
        {"\x1b(E" "G", QStringLiteral("ß")},       // Extended Latin in G0
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeMarc8(c.marc8), c.text) << c.marc8.toHex().constData();
}

}  // namespace
