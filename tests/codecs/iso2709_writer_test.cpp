#include "platform/user_prompts.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "oracles.h"
#include "records_helper.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The record's bytes as text, for looking at leader and directory positions.
QString AsText(const QByteArray& bytes, const QString& charset) {
    return DecodeBytes(ResolveCharset(charset, CharsetUse::Read), bytes.constData(), bytes.size());
}

colfield Basic(const QString& type) {
    return MakeRecord(type, {{"000", "", "nam a3 "}, {"001", "", "12345"}, {"245", "10", "|aTitle|bsub"}});
}

TEST(Iso2709Writer, BuildsLeaderDirectoryAndData) {
    const QByteArray us = WriteIso2709Record("GBK", "usmarc", Basic("usmarc"));
    const QString t = AsText(us, "GBK");
    // 001: "12345" + 0x1E = 6 bytes; 245: "10" + 1F a Title + 1F b sub + 1E = 15 bytes.
    EXPECT_EQ(t.mid(12, 5), "00049");  // 1 + 24 + 24
    EXPECT_EQ(t.left(5), QString::number(49 + 6 + 15 + 1).rightJustified(5, u'0'));
    EXPECT_EQ(t.mid(5, 5), "nam a");
    EXPECT_EQ(t.mid(10, 2), "22");
    EXPECT_EQ(t.mid(17, 2), "3 ");
    EXPECT_EQ(t.mid(19, 5), " 4500");
    EXPECT_EQ(t.mid(24, 24), "001000600000245001500006");
    EXPECT_EQ(t.mid(48, 1), QChar(0x1E));
    EXPECT_EQ(t.mid(49), QString("12345\x1e" "10\x1f" "aTitle\x1f" "bsub\x1e\x1d"));
    const QByteArray cn = WriteIso2709Record("GBK", "cnmarc", Basic("cnmarc"));
    EXPECT_EQ(AsText(cn, "GBK").mid(22, 2), "0 ");
}

TEST(Iso2709Writer, LeaderPartsFromShortOrMissingLeaderField) {
    const colfield shortLeader = MakeRecord("usmarc", {{"000", "", "nam"}, {"001", "", "1"}});
    EXPECT_EQ(AsText(WriteIso2709Record("GBK", "usmarc", shortLeader), "GBK").mid(5, 14), "nam  2200037  ");
    const colfield none = MakeRecord("usmarc", {{"001", "", "1"}});
    const QString t = AsText(WriteIso2709Record("GBK", "usmarc", none), "GBK");
    EXPECT_EQ(t.mid(5, 5), "     ");
    EXPECT_EQ(t.mid(17, 2), "  ");
    EXPECT_EQ(t.mid(12, 5), "00037");
}

TEST(Iso2709Writer, CountsBytesOfTheTargetEncoding) {
    const colfield r = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"001", "", "0123456789"}, {"245", "10", "|a中文"}});
    const QByteArray w = WriteIso2709Record("ucs-2", "usmarc", r);
    const QString t = AsText(w, "ucs-2");
    EXPECT_EQ(t.mid(12, 5), "00098");            // 2 + 48 + 48
    EXPECT_EQ(t.mid(24, 12), "001002200000");     // 10 characters + terminator: 22 bytes
    EXPECT_EQ(t.mid(36, 12), "245001400022");     // "10" 1F "a" 中文 1E: 7 units
    EXPECT_EQ(w.size(), 98 + 22 + 14 + 2);
    EXPECT_EQ(w.mid(0, 4), QByteArray("0\0" "0\0", 4));  // digits are UTF-16 too
    auto length245 = [&](const char* cs) { return AsText(WriteIso2709Record(cs, "usmarc", r), cs).mid(39, 4); };
    EXPECT_EQ(length245("GBK"), "0009");      // 2 + 2 + 4 + 1
    EXPECT_EQ(length245("default"), "0009");
    EXPECT_EQ(length245("2052"), "0009");
    EXPECT_EQ(length245("utf-8"), "0011");    // 2 + 2 + 6 + 1
    EXPECT_EQ(WriteIso2709Record("default", "usmarc", r), WriteIso2709Record("GBK", "usmarc", r));
}

TEST(Iso2709Writer, SubfieldsAndEmbeddedFields) {
    colfield us = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"490", "0 ", "|aSeries|v2"}});
    us.Item(2).subfields->Item(1).subcontent = QStringLiteral("Series | part");  // a bar in the data
    us.Item(2).subfields->append(QString(), QStringLiteral("gone"));  // an empty code is not written
    const QString u = AsText(WriteIso2709Record("GBK", "usmarc", us), "GBK");
    EXPECT_TRUE(u.endsWith(QString("0 \x1f" "aSeries | part\x1f" "v2\x1e\x1d"))) << u.toStdString();
    // CNMARC 461 holds its embedded field with bars for delimiters.
    const colfield cn = MakeRecord("cnmarc", {{"000", "", "nam0   "}, {"461", " 0", "|12001 |aTitle of the set|v3"}});
    const QString c = AsText(WriteIso2709Record("GBK", "cnmarc", cn), "GBK");
    EXPECT_TRUE(c.endsWith(QString(" 0\x1f" "12001 \x1f" "aTitle of the set\x1f" "v3\x1e\x1d"))) << c.toStdString();
}

// The kind of record decides what a "|" in a CNMARC 4xx is: in a
// bibliographic record (leader/06 "a") the linking field's "|1" embeds a
// field, whose bars are delimiters; in an authority record (leader/06 "x",
// "y" or "z", or the kind the caller gives) a 4xx is a tracing, and a bar
// in its data is data (0x7C).  Each record is written in UTF-8, read back by
// yaz-marcdump and by the program's reader.  Before, an authority 400 $a
// "a|b" went out as $a "a" $b "".
TEST(Iso2709Writer, LinkingFieldsEmbedOnlyInABibliographicRecord) {
    using Kind = std::optional<MarcRecordKind>;
    const struct {
        const char* name;
        QString leader;
        FieldSpec field;
        Kind kind;             // given by the caller, else by the leader
        QString line;          // the field as yaz-marcdump lists it
        QStringList readBack;  // its subfields as the reader makes them
    } cases[] = {
        {"bibliographic 461", "nam0   ", {"461", " 0", "|12001 |aTitle of the set|v3"}, {},
         "461  0 $1 2001  $a Title of the set $v 3", {"|1=2001 |aTitle of the set|v3"}},
        {"bibliographic 604", "nam0   ", {"604", "  ", "|12001 |aWork"}, {}, "604    $1 2001  $a Work",
         {"|1=2001 |aWork"}},
        {"authority 400 (leader x)", "nx  0  ", {"400", " 0", "|aZhou"}, {}, "400  0 $a Zhou|Shuren $c writer",
         {"|a=Zhou|Shuren", "|c=writer"}},
        {"reference entry 410 (leader y)", "ny  0  ", {"410", "02", "|aShanghai"}, {}, "410 02 $a |Shanghai| $c writer",
         {"|a=|Shanghai|", "|c=writer"}},
        {"authority 400 whose leader says nothing", "n   0  ", {"400", " 0", "|aZhou"}, MarcRecordKind::Authority,
         "400  0 $a Zhou|Shuren $c writer", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        colfield r = MakeRecord("cnmarc", {{"000", "", c.leader}, {"001", "", "1"}, c.field});
        field& f = r.Item(3);
        ASSERT_EQ(f.id, c.field.tag);
        if (c.field.tag != QLatin1String("461") && c.field.tag != QLatin1String("604")) {
            // The tracing's data, with its bars, as the authority window holds it.
            f.subfields->Item(1).subcontent = c.field.tag == QLatin1String("410") ? QStringLiteral("|Shanghai|")
                                                                                   : QStringLiteral("Zhou|Shuren");
            f.subfields->append(QStringLiteral("|c"), QStringLiteral("writer"));
            f.content = f.contentrefresh();
        }
        Iso2709WriteResult written;
        const QByteArray bytes = EncodeIso2709Record("utf-8", "cnmarc", r, &written, c.kind);
        ASSERT_TRUE(written.ok) << written.errorText.toStdString();
        const QString file = TestTempDir() + QStringLiteral("/kind.mrc");
        WriteFileBytes(file, bytes);
        const OracleRun dump = RunOracle("yaz-marcdump", {"-f", "utf-8", "-t", "utf-8", "-o", "line", file});
        ASSERT_TRUE(dump.ok) << dump.err.toStdString();
        const QStringList lines = QString::fromUtf8(dump.out).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(c.line)) << dump.out.toStdString();
        if (c.readBack.isEmpty()) continue;
        const colfield back = ParseIso2709Record("utf-8", "cnmarc", 0, bytes);
        ASSERT_EQ(back.count(), 3);
        QStringList subs;
        for (int k = 1; k <= back.Item(3).subfields->count(); ++k)
            subs << back.Item(3).subfields->Item(k).subid + "=" + back.Item(3).subfields->Item(k).subcontent;
        EXPECT_EQ(subs, c.readBack);
    }
}

TEST(Iso2709Writer, RefusesWithAMessageInsteadOfWritingACorruptRecord) {
    colfield noSubfields = MakeRecord("usmarc", {{"000", "", "nam a  "}});
    field f;
    f.id = "245";
    f.indicator = "10";
    f.subfields.reset();
    noSubfields.append_field(f);
    colfield badTag = MakeRecord("usmarc", {{"000", "", "nam a  "}});
    field t;
    t.id = "24";
    t.content = "x";
    t.subfields.reset();
    badTag.append_field(t);
    colfield longField = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"500", "  ", "|a" + QString(9996, u'x')}});
    colfield longRecord = MakeRecord("usmarc", {{"000", "", "nam a  "}});
    for (int i = 0; i < 12; ++i) longRecord.append("500", "  ", "|a" + QString(9000, u'y'), "usmarc", "nothing");
    const colfield thai = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"245", "10", "|aภาษา"}});
    // Subfield codes the record can hold but no file can: a bar followed by
    // a Chinese character (as typed into a content cell), no code, two
    // characters, a character outside the Basic Multilingual Plane.
    auto withCode = [](const QString& subid) {
        colfield r = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"260", "  ", "|a北京|b出版社"}});
        r.Item(2).subfields->Item(2).subid = subid;
        r.Item(2).content = r.Item(2).contentrefresh();
        return r;
    };
    const colfield chineseCode = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"260", "  ", "|a北京|出版社"}});
    // A second leader (one pasted from another record), and a leader that
    // is not the record's first field: either would be written as a field
    // tagged 000 beside the leader the writer makes.
    const colfield twoLeaders =
        MakeRecord("usmarc", {{"000", "", "nam a  "}, {"000", "", "cam a ax"}, {"245", "10", "|aTitle"}});
    colfield leaderLast = MakeRecord("usmarc", {{"245", "10", "|aTitle"}});
    field late;
    late.id = "000";
    late.content = "nam a  ";
    late.subfields.reset();
    leaderLast.append_field(late);
    // A leader alone would be written as the leader, an empty directory and
    // the terminator (26 bytes), which no reader opens again.
    const colfield onlyLeader = MakeRecord("usmarc", {{"000", "", "nam a  "}});
    const struct {
        const char* name;
        const char* charset;
        colfield record;
        const char* needle;  // in the reason shown
    } cases[] = {
        {"no fields", "GBK", colfield(), "没有字段"},
        {"unicode(utf-8) cannot be written", "unicode(utf-8)", Basic("usmarc"), ""},
        {"MARC-8 cannot be written", "MARC-8", Basic("usmarc"), ""},
        {"UCS-2 is no name", "UCS-2", Basic("usmarc"), ""},
        {"indicators without subfields", "GBK", noSubfields, "245"},
        {"tag of two digits", "GBK", badTag, "24"},
        {"field over 9999 bytes", "GBK", longField, "500"},
        {"record over 99999 bytes", "GBK", longRecord, "99999"},
        {"character GBK cannot hold", "GBK", thai, "U+0E20"},
        {"code 出 in GBK", "GBK", chineseCode, "字段 260 的子字段代码“|出”（U+51FA）不是单字节的 ASCII 字符"},
        {"code 出 in UTF-8", "utf-8", chineseCode, "字段 260 的子字段代码“|出”（U+51FA）"},
        {"code 出 in UCS-2", "ucs-2", chineseCode, "字段 260 的子字段代码“|出”（U+51FA）"},
        {"code é in a code page that holds it in one byte", "1033", withCode(QStringLiteral("|é")),
         "“|é”（U+00E9）"},
        {"no code", "GBK", withCode(QStringLiteral("|")), "字段 260 中有子字段没有代码"},
        {"two characters", "GBK", withCode(QStringLiteral("|bc")), "字段 260 的子字段代码“|bc”多于一个字符"},
        {"a character beyond the BMP", "utf-8", withCode(QStringLiteral("|\U00020000")), "（U+20000）"},
        {"a second leader", "GBK", twoLeaders, "记录的第 2 个字段是字段 000（记录头标），不能写入"},
        {"a second leader in UTF-8", "utf-8", twoLeaders, "记录的第 2 个字段是字段 000（记录头标）"},
        {"a leader after a field", "GBK", leaderLast, "记录的第 2 个字段是字段 000（记录头标）"},
        {"nothing but the leader", "GBK", onlyLeader, "记录中除记录头标外没有字段，写出的记录没有目次，不能再读出"},
        {"nothing but the leader in UCS-2", "ucs-2", onlyLeader, "记录中除记录头标外没有字段"},
    };
    for (const auto& c : cases) {
        ScopedScriptedPrompts prompts;
        Iso2709WriteResult r;
        EXPECT_TRUE(WriteIso2709Record(c.charset, "usmarc", c.record, &r).isEmpty()) << c.name;
        EXPECT_FALSE(r.ok) << c.name;
        ASSERT_EQ(prompts.messages().size(), 2) << c.name;
        EXPECT_EQ(prompts.messages()[0], QStringLiteral("marc记录出错")) << c.name;
        EXPECT_EQ(prompts.asked()[0].title, "Brelmio");
        EXPECT_TRUE(prompts.messages()[1].contains(QString::fromUtf8(c.needle))) << c.name << ": "
                                                                                    << prompts.messages()[1].toStdString();
        if (QString::fromUtf8(c.needle).contains(QStringLiteral("子字段"))) {
            EXPECT_EQ(r.errorNumber, 5) << c.name;
            EXPECT_EQ(r.tag, "260") << c.name;
            EXPECT_TRUE(r.errorText.endsWith(QStringLiteral("，不能写入；子字段代码应为一个字母或数字"))) << c.name;
        }
        if (QString::fromUtf8(c.needle).contains(QStringLiteral("记录头标"))) {
            EXPECT_EQ(r.errorNumber, 5) << c.name;
            EXPECT_EQ(r.tag, "000") << c.name;
        }
    }
    EXPECT_EQ(twoLeaders.count(), 3);
    EXPECT_EQ(twoLeaders.Item(2).id, "000");
    // The bar followed by the character is what the display form of such a
    // field reads as: "|出版社" is subfield code 出 with data 版社.
    EXPECT_EQ(chineseCode.Item(2).subfields->Item(2).subid, QStringLiteral("|出"));
    // The same record in UTF-8 is fine, and a field of exactly 9999 bytes too.
    ScopedScriptedPrompts prompts;
    EXPECT_FALSE(WriteIso2709Record("utf-8", "usmarc", thai).isEmpty());
    colfield edge = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"500", "  ", "|a" + QString(9994, u'x')}});
    EXPECT_FALSE(WriteIso2709Record("GBK", "usmarc", edge).isEmpty());
    EXPECT_TRUE(prompts.messages().isEmpty());
}

// Written and read back: unchanged, in every writable character set.
TEST(Iso2709RoundTrip, ChineseRecordSurvivesEveryCharset) {
    for (const char* type : {"usmarc", "cnmarc"}) {
        // MARC 21 keeps leader/19 as the eighth character.
        const QString leader = QString(type) == "usmarc" ? QStringLiteral("nam a3 a") : QStringLiteral("nam a3 ");
        colfield r = MakeRecord(type, {{"000", "", leader},
                                            {"001", "", "CAL 012000123456"},
                                            {"010", "  ", "|a7-5013-1234-5|dCNY25.00"},
                                            {"200", "1 ", "|a中国图书馆分类法|f国家图书馆编"},
                                            {"245", "10", "|a题名 : |b副题名 /|c责任者."},
                                            {"490", "0 ", "|aSeries"},
                                            {"700", " 0", "|a王五|4著"}});
        // USMARC keeps a bar in subfield data as data.
        if (QString(type) == "usmarc") r.Item(r.count() - 1).subfields->Item(1).subcontent += QStringLiteral(" | more");
        for (const char* cs : {"GBK", "ucs-2", "unicode", "utf-8", "2052", "default"}) {
            const QByteArray bytes = WriteIso2709Record(cs, type, r);
            ASSERT_FALSE(bytes.isEmpty()) << cs;
            Iso2709ReadResult rr;
            const colfield back = ParseIso2709Record(cs, type, 0, bytes, &rr);
            EXPECT_EQ(rr.status, Iso2709ReadResult::Ok) << cs;
            EXPECT_EQ(Flat(back, true), Flat(r, true)) << type << " " << cs << "\n" << Show(Flat(back, true));
            const QString t = AsText(bytes, cs);
            EXPECT_EQ(t.mid(10, 2), "22");
            EXPECT_EQ(t.mid(19, 5), QString(type) == "cnmarc" ? " 450 " : "a4500");
        }
    }
}

}  // namespace
