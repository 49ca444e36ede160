// MARC 21 leader/19 (multipart resource record level) is kept as the eighth
// character of the leader pseudo-field: read from ISO 2709 in every
// encoding, MARC-8 too, and written back byte for byte; a record that holds
// seven characters (stored or built so far) has /19 blank.  CNMARC, which
// leaves /19 undefined, keeps its seven.
#include "raw_marc21.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records_helper.h"

#include <gtest/gtest.h>

namespace {

const QChar D(0x1F);

QString Sub(const QString& code, const QString& data) { return QString(D) + code + data; }

// The leader of a record's bytes, as text (a unit per character in UTF-16).
QString LeaderOf(const QByteArray& bytes, const QString& charset) {
    const int b = CharsetUnitWidth(charset);
    return DecodeBytes(ResolveCharset(charset, CharsetUse::Read), bytes.constData(), 24 * b);
}

TEST(Leader19, KeptThroughReadingAndWritingInEveryEncoding) {
    const std::vector<RawField> chinese = {{"001", "ocm-19a"},
                                           {"245", "10" + Sub("a", "红楼梦 :") + Sub("b", "第一部") + Sub("n", "上")}};
    const struct {
        const char* charset;
        const char* leader0509;  // /09: what the writer writes for this character set
    } cases[] = {{"GBK", "nam  "}, {"2052", "nam  "}, {"utf-8", "nam a"}, {"ucs-2", "nam a"}, {"unicode", "nam a"}};
    for (const auto& c : cases) {
        for (const char* level : {"a", "b", "c", " "}) {
            SCOPED_TRACE(std::string(c.charset) + " /19 '" + level + "'");
            const QByteArray bytes = RawIso(c.charset, c.leader0509, QStringLiteral("7i") + level, chinese);
            ASSERT_EQ(LeaderOf(bytes, c.charset).mid(17, 3), QStringLiteral("7i") + level);
            Iso2709ReadResult read;
            const colfield record = ParseIso2709Record(c.charset, "usmarc", 0, bytes, &read);
            ASSERT_TRUE(read.whole()) << read.errorText.toStdString();
            EXPECT_EQ(record.Item(1).content, QLatin1String(c.leader0509) + QStringLiteral("7i") + level);
            // Leader/06 and /07 stay the second and third characters.
            EXPECT_EQ(record.Item(1).content.mid(1, 2), "am");
            Iso2709WriteResult written;
            EXPECT_EQ(EncodeIso2709Record(c.charset, "usmarc", record, &written), bytes)
                << written.errorText.toStdString();
        }
    }
}

// MARC-8 (a "utf-8" record whose leader/09 is blank): /19 is read like the
// other leader characters, and the record written in UTF-8 keeps it (leader/09
// then says Unicode).  "unicode(utf-8)" reads it alike.
TEST(Leader19, KeptFromMarc8AndUnderUnicodeUtf8) {
    QByteArray marc8 = RawMarc21Record(' ', {{"001", "m8-1"}, {"245", "10\x1f" "aCaf\xE2" "e"}});
    marc8[19] = 'a';
    for (const char* charset : {"utf-8", "unicode(utf-8)"}) {
        SCOPED_TRACE(charset);
        Iso2709ReadResult read;
        const colfield record = ParseIso2709Record(charset, "usmarc", 0, marc8, &read);
        ASSERT_EQ(record.count(), 3);
        EXPECT_EQ(record.Item(1).content, "nam    a");
        Iso2709WriteResult written;
        const QByteArray utf8 = EncodeIso2709Record("utf-8", "usmarc", record, &written);
        ASSERT_TRUE(written.ok) << written.errorText.toStdString();
        EXPECT_EQ(utf8.mid(5, 5), "nam a");
        EXPECT_EQ(utf8.mid(17, 7), "  a4500");
    }
    Iso2709ReadResult read;
    const colfield record = ParseIso2709Record("utf-8", "usmarc", 0, marc8, &read);
    EXPECT_EQ(read.charset, "MARC-8");
    EXPECT_EQ(record.Item(3).content, QStringLiteral("|aCafé"));
}

// A record whose leader field holds the seven characters kept so far (a
// record stored in the local database before /19 was kept, a template, a
// record built by the program) is written with /19 blank and reads back with
// it blank; characters past /19 are never written.  CNMARC keeps seven and
// writes /19 blank, whatever its file held there.
TEST(Leader19, SevenCharactersMeanABlankNineteenAndCnmarcKeepsSeven) {
    const colfield seven = MakeRecord("usmarc", {{"000", "", "cam a7i"}, {"001", "", "x"}});
    const QByteArray bytes = EncodeIso2709Record("GBK", "usmarc", seven, nullptr);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes.mid(5, 19), "cam a22000377i 4500");
    EXPECT_EQ(ParseIso2709Record("GBK", "usmarc", 0, bytes).Item(1).content, "cam a7i ");

    const colfield longer = MakeRecord("usmarc", {{"000", "", "cam a7iaXYZ"}, {"001", "", "x"}});
    EXPECT_EQ(EncodeIso2709Record("GBK", "usmarc", longer, nullptr).mid(17, 7), "7ia4500");

    const QByteArray cnBytes = RawIso("GBK", "nam0 ", "  a", {{"001", "cn-1"}, {"200", "1 " + Sub("a", "书名")}});
    const colfield cn = ParseIso2709Record("GBK", "cnmarc", 0, cnBytes);
    EXPECT_EQ(cn.Item(1).content, "nam0   ");
    EXPECT_EQ(EncodeIso2709Record("GBK", "cnmarc", cn, nullptr).mid(17, 7), "   450 ");
}

}  // namespace
