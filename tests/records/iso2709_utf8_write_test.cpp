// Writing records as UTF-8: the encoder agrees with Qt's on every kind of
// character and refuses lone surrogates without leaving bytes behind; the
// writer's directory gives each field's byte length and start in fixed-width
// digits, and pads a one-character indicator; a MARC 21 record written in
// UTF-8 reads back as written whatever its leader/09 held.
#include "records/charsets.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records/record_model.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(Utf8Encode, AgreesWithQtAndRefusesLoneSurrogates) {
    const Charset utf8 = ResolveCharset(QStringLiteral("utf-8"), CharsetUse::Write);
    // Each length of encoding and the edges between them.
    QString every;
    for (char32_t c : {0x00u, 0x41u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x4E2Du, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu,
                       0x10000u, 0x1F600u, 0x10FFFFu})
        every += QString::fromUcs4(&c, 1);
    // Every character of the BMP outside the surrogates, in one text.
    QString bmp;
    for (int u = 1; u < 0x10000; ++u)
        if (u < 0xD800 || u > 0xDFFF) bmp += QChar(char16_t(u));
    for (const QString& text : {QString(), QStringLiteral("MARC 记录 ☃"), every, bmp}) {
        QByteArray out("prefix");
        EXPECT_EQ(EncodeText(utf8, text, out), -1);
        EXPECT_EQ(out, QByteArray("prefix") + text.toUtf8()) << text.size();
    }
    const struct {
        QString text;
        qsizetype bad;
    } refused[] = {
        {QString(QChar(0xDC00)), 0},
        {QStringLiteral("ab") + QChar(0xD800), 2},                      // high surrogate at the end
        {QStringLiteral("中") + QChar(0xD83D) + QStringLiteral("x"), 1},  // high one not followed by a low one
        {QStringLiteral("\U0001F600") + QChar(0xDE00), 2},               // a pair, then a lone low one
    };
    for (const auto& c : refused) {
        QByteArray out("keep");
        EXPECT_EQ(EncodeText(utf8, c.text, out), c.bad);
        EXPECT_EQ(out, "keep");
    }
}

TEST(Iso2709Writer, Utf8DirectoryGivesByteLengthsAndStarts) {
    colfield record;
    SetRecordFormat(record, QStringLiteral("cnmarc"), 31, 1, -1);
    const QChar us(0x1F);
    // Field texts as they stand in the record (indicators, subfields, then
    // the terminator), in UTF-8: byte lengths of one to four digits, and
    // starts past 9,999 that need all five.
    struct Expected {
        QString tag;
        QByteArray bytes;
    };
    QVector<Expected> expected;
    record.append(QStringLiteral("001"), QString(), QStringLiteral("A"), QStringLiteral("cnmarc"),
                  QStringLiteral("nothing"));
    expected.append({QStringLiteral("001"), QByteArray("A\x1e")});
    const struct {
        const char* tag;
        const char* indicator;
        int chinese;  // characters of three bytes each
    } fields[] = {{"200", "1", 1}, {"205", " ", 30}, {"210", "12", 330}, {"300", "1", 3300}, {"330", " 1", 3320},
                  {"606", "0", 2}};
    for (const auto& f : fields) {
        const QString data = QString(f.chinese, QChar(0x4E2D));
        record.append(QLatin1String(f.tag), QLatin1String(f.indicator), us + QStringLiteral("a") + data,
                      QStringLiteral("cnmarc"), QStringLiteral("org"));
        QByteArray bytes = QByteArray(f.indicator).leftJustified(2, ' ');
        bytes += "\x1f" "a" + data.toUtf8() + "\x1e";
        expected.append({QLatin1String(f.tag), bytes});
    }
    Iso2709WriteResult w;
    const QByteArray out = EncodeIso2709Record(QStringLiteral("utf-8"), QStringLiteral("cnmarc"), record, &w);
    ASSERT_TRUE(w.ok) << qPrintable(w.errorText);
    const int base = out.mid(12, 5).toInt();
    ASSERT_EQ(base, 24 + 12 * expected.size() + 1);
    EXPECT_EQ(out.mid(0, 5).toInt(), out.size());
    qsizetype start = 0;
    for (int i = 0; i < expected.size(); ++i) {
        const QByteArray entry = out.mid(24 + 12 * i, 12);
        const Expected& e = expected[i];
        EXPECT_EQ(entry.left(3), e.tag.toLatin1());
        EXPECT_EQ(entry.mid(3, 4), QByteArray::number(e.bytes.size()).rightJustified(4, '0')) << qPrintable(e.tag);
        EXPECT_EQ(entry.mid(7, 5), QByteArray::number(start).rightJustified(5, '0')) << qPrintable(e.tag);
        EXPECT_EQ(out.mid(base + start, e.bytes.size()), e.bytes) << qPrintable(e.tag);
        start += e.bytes.size();
    }
    EXPECT_GT(start, 9999);
    EXPECT_EQ(out.size(), base + start + 1);
    // The reader gives the record back.
    Iso2709ReadResult r;
    const colfield back = ParseIso2709Record(QStringLiteral("utf-8"), QStringLiteral("cnmarc"), -1, out, &r);
    ASSERT_EQ(back.count(), record.count() + 1);  // and the leader
    for (int i = 1; i <= record.count(); ++i) {
        EXPECT_EQ(back.Item(i + 1).id, record.Item(i).id);
        EXPECT_EQ(back.Item(i + 1).content, record.Item(i).content) << qPrintable(record.Item(i).id);
    }
}

// A blank leader/09 says MARC-8, and a reader that follows it finds MARC-8
// characters in many UTF-8 sequences: 版 (E7 89 88) is a combining dot above
// and the two non-sort controls, so "$a版" came back as "$ȧ"; é (C3 A9) is
// © and ♭.  Every byte being a MARC-8 character, nothing told the reader
// it was not MARC-8.  The record comes back as written under any leader:
// ideographs of several EACC ranges, Korean, kana, Latin letters with marks
// (composed, and as letter and mark), and characters MARC-8 has no code for.
TEST(Iso2709Writer, Marc21InUtf8ReadsBackAsWrittenWhateverLeader09Held) {
    const struct {
        const char* what;
        QString text;
    } characters[] = {
        {"EACC 0x21 版", QStringLiteral("版")},
        {"EACC 0x21 中", QStringLiteral("中")},
        {"EACC 0x22 尢", QStringLiteral("尢")},
        {"EACC 0x27 个", QStringLiteral("个")},
        {"EACC 0x6F hangul 갈", QStringLiteral("갈")},
        {"EACC kana あ", QStringLiteral("あ")},
        {"composed é", QStringLiteral("\u00E9")},
        {"composed ȧ", QStringLiteral("\u0227")},
        {"e and combining acute", QStringLiteral("e\u0301")},
        {"no MARC-8 code 丩", QStringLiteral("丩")},
        {"no MARC-8 code 😀", QStringLiteral("\U0001F600")},
    };
    const struct {
        const char* what;
        std::optional<QString> leader;  // the "000" field; none: no leader field
    } leaders[] = {
        {"leader/09 blank", QStringLiteral("nz   n ")},
        {"leader/09 a", QStringLiteral("nz  an ")},
        {"no leader field", std::nullopt},
    };
    const QString usmarc = QStringLiteral("usmarc");
    const QString nothing = QStringLiteral("nothing");
    for (const auto& l : leaders) {
        for (const auto& c : characters) {
            SCOPED_TRACE(std::string(l.what) + ", " + c.what);
            colfield record;
            SetRecordFormat(record, usmarc, 31, 1, -1);
            if (l.leader) record.append(QStringLiteral("000"), QString(), *l.leader, usmarc, nothing);
            record.append(QStringLiteral("001"), QString(), QStringLiteral("n  79021164"), usmarc, nothing);
            record.append(QStringLiteral("100"), QStringLiteral("1 "), QStringLiteral("|a") + c.text + QStringLiteral("|dTwain"),
                          usmarc, nothing);
            record.append(QStringLiteral("670"), QStringLiteral("  "), QStringLiteral("|aWorks ") + c.text, usmarc, nothing);

            Iso2709WriteResult written;
            const QByteArray bytes = EncodeIso2709Record(QStringLiteral("utf-8"), usmarc, record, &written);
            ASSERT_TRUE(written.ok) << qPrintable(written.errorText);
            EXPECT_EQ(bytes.at(9), 'a');  // leader/09: Unicode
            Iso2709ReadResult read;
            const colfield back = ParseIso2709Record(QStringLiteral("utf-8"), usmarc, 0, bytes, &read);
            EXPECT_TRUE(read.whole()) << qPrintable(read.errorText);
            EXPECT_EQ(read.charset.toStdString(), "utf-8");
            const int first = l.leader ? 2 : 1;
            ASSERT_EQ(back.count(), record.count() - first + 2);
            for (int i = first; i <= record.count(); ++i) {
                const field& a = record.Item(i);
                const field& b = back.Item(i - first + 2);
                EXPECT_EQ(b.id.toStdString(), a.id.toStdString());
                EXPECT_EQ(b.indicator.toStdString(), a.indicator.toStdString()) << qPrintable(a.id);
                EXPECT_EQ(b.contentrefresh().toStdString(), a.contentrefresh().toStdString()) << qPrintable(a.id);
            }
        }
    }
    // In UTF-16 the leader says Unicode as well: leader/09 is unit 9.
    colfield record;
    SetRecordFormat(record, usmarc, 31, 1, -1);
    record.append(QStringLiteral("000"), QString(), QStringLiteral("nz   n "), usmarc, nothing);
    record.append(QStringLiteral("100"), QStringLiteral("1 "), QStringLiteral("|a版"), usmarc, nothing);
    Iso2709WriteResult written;
    const QByteArray wide = EncodeIso2709Record(QStringLiteral("ucs-2"), usmarc, record, &written);
    ASSERT_TRUE(written.ok) << qPrintable(written.errorText);
    EXPECT_EQ(wide.mid(18, 2), QByteArray("a\0", 2));
}

}  // namespace
