#include "platform/user_prompts.h"
#include "records/iso2709_announce.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "overlong_records.h"
#include "raw_marc21.h"
#include "records_helper.h"

#include <gtest/gtest.h>

namespace {

const QChar D(0x1F);

QString Sub(const QString& code, const QString& data) { return QString(D) + code + data; }

TEST(Iso2709Reader, ReadsAGbkRecordWithLeaderFieldFirst) {
    const QByteArray bytes = RawIso("GBK", "cam a", "3 ",
                                    {{"001", "CN001"},
                                     {"200", "1 " + Sub("a", "中国图书") + Sub("f", "王五")},
                                     {"010", "  " + Sub("a", "7-5000-1")}});
    Iso2709ReadResult r;
    const colfield rec = ParseIso2709Record("GBK", "cnmarc", -1, bytes, &r);
    EXPECT_EQ(r.status, Iso2709ReadResult::Ok) << r.errorText.toStdString();
    ASSERT_EQ(rec.count(), 4);
    EXPECT_EQ(rec.Item(1).id, "000");
    EXPECT_EQ(rec.Item(1).content, "cam a3 ");
    EXPECT_FALSE(rec.Item(1).subfields.has_value());
    EXPECT_EQ(rec.marctype, "cnmarc");
    EXPECT_EQ(rec.subseparator, 31);
    EXPECT_EQ(rec.submarclen, 1);
    EXPECT_EQ(rec.constraintflag, -1);
    // Placed by tag: 001, 010, 200.
    EXPECT_EQ(rec.Item(2).content, "CN001");
    EXPECT_EQ(rec.Item(3).id, "010");
    EXPECT_EQ(rec.Item(4).id, "200");
    EXPECT_EQ(rec.Item(4).indicator, "1 ");
    EXPECT_EQ(rec.Item(4).content, "|a中国图书|f王五");
}

TEST(Iso2709Reader, Ucs2LeaderDigitsAreTwoBytesAndAnOddBaseMovesOn) {
    std::vector<RawField> fields = {{"001", "A1"}, {"245", "10" + Sub("a", "中文题名")}};
    // A base address one short of the real one (odd), as some servers write it.
    const QByteArray bytes = RawIso("ucs-2", "nam a", "  b", fields, true, -1);
    Iso2709ReadResult r;
    const colfield rec = ParseIso2709Record("ucs-2", "usmarc", 0, bytes, &r);
    EXPECT_EQ(r.status, Iso2709ReadResult::Ok) << r.errorText.toStdString();
    ASSERT_EQ(rec.count(), 3);
    EXPECT_EQ(rec.Item(1).content, "nam a  b");  // /19 two bytes too
    EXPECT_EQ(rec.Item(3).content, "|a中文题名");
    // "unicode" reads the same.
    EXPECT_EQ(Flat(ParseIso2709Record("unicode", "usmarc", 0, bytes)), Flat(rec));
}

TEST(Iso2709Reader, UsmarcUtf8SwitchesToMarc8WhenLeader09IsBlank) {
    // "Café" written in MARC-8 (acute before e) and the same in UTF-8.
    const QByteArray marc8Title = QByteArray("10\x1f" "aCaf\xE2" "e");
    auto record = [](char l09, const QByteArray& field245) { return RawMarc21Record(l09, {{"245", field245}}); };
    const QByteArray utf8Title = QString("10\x1f" "aCafé").toUtf8();
    const struct {
        const char* charset;
        const char* type;
        QByteArray bytes;
        const char* readAs;
    } cases[] = {
        {"utf-8", "usmarc", record(' ', marc8Title), "MARC-8"},
        {"utf-8", "usmarc", record('a', utf8Title), "utf-8"},
        {"unicode(utf-8)", "usmarc", record(' ', utf8Title), "utf-8"},
        {"utf-8", "cnmarc", record(' ', utf8Title), "utf-8"},
    };
    for (const auto& c : cases) {
        Iso2709ReadResult r;
        const colfield rec = ParseIso2709Record(c.charset, c.type, 0, c.bytes, &r);
        EXPECT_EQ(r.charset, c.readAs) << c.charset << " " << c.type;
        ASSERT_EQ(rec.count(), 2);
        EXPECT_EQ(rec.Item(2).content, QStringLiteral("|aCafé")) << c.charset << " " << c.type;
    }
}

// Bytes a field's character set does not define are named by the field's
// tag, never decoded by a guess.  A MARC 21 record whose leader/09 says
// MARC-8 but whose bytes are UTF-8 (with no escape sequence, which only
// MARC-8 writes) is read as UTF-8 and says so, also where MARC-8 would read
// the bytes as other characters; one that is neither stays MARC-8 with its
// fields named.
TEST(Iso2709Reader, UndecodedFieldsAreNamedAndABlankLeaderGivesWayOnlyToWholeUtf8) {
    const QByteArray utf8 = QStringLiteral("中文书名测试 a\u0300").toUtf8();
    const QByteArray cp1251 = QByteArray("\xC1\xE8\xE1\xEB\xE8\xEE\xF2\xE5\xEA\xE0 1999 \xFF");
    const struct {
        const char* what;
        const char* charset;
        QByteArray bytes;
        const char* readAs;
        QStringList undecoded;
        bool utf8UnderBlankLeader;
        QString title;  // 245's content when given
    } cases[] = {
        {"UTF-8 under a blank leader", "utf-8",
         RawMarc21Record(' ', {{"001", "x1"}, {"245", "10\x1f" "a" + utf8}, {"500", "  \x1f" "aplain"}}), "utf-8", {}, true,
         QStringLiteral("|a中文书名测试 a\u0300")},
        // Every UTF-8 sequence here is two MARC-8 characters too ("é" C3 A9
        // is "©♭"): UTF-8 bytes are UTF-8.
        {"UTF-8 that MARC-8 reads too, under a blank leader", "utf-8",
         RawMarc21Record(' ', {{"245", "10\x1f" "a" + QStringLiteral("Café société / Müller").toUtf8()}}), "utf-8", {},
         true, QStringLiteral("|aCafé société / Müller")},
        {"UTF-8 beside an escape sequence, under a blank leader", "utf-8",
         RawMarc21Record(' ', {{"245", "10\x1f" "a" + QStringLiteral("Café").toUtf8() + "\x1b(B"}}), "MARC-8", {},
         false, QStringLiteral("|aCaf©♭")},
        {"Windows-1251 under a blank leader", "utf-8",
         RawMarc21Record(' ', {{"001", "x2"}, {"245", "10\x1f" "a" + cp1251}}), "MARC-8", {"245"}, false, {}},
        {"MARC-8 and UTF-8 in one record", "utf-8",
         RawMarc21Record(' ', {{"245", "10\x1f" "aCaf\xE2" "e"}, {"500", "  \x1f" "a" + utf8}}), "MARC-8", {"500"}, false,
         QStringLiteral("|aCafé")},
        {"MARC-8 with the non-sort marks", "utf-8",
         RawMarc21Record(' ', {{"245", "14\x1f" "a\x88The \x89" "Annals"}}), "MARC-8", {}, false,
         QStringLiteral("|a\u0098The \u009CAnnals")},
        {"a damaged East Asian character", "utf-8",
         RawMarc21Record(' ', {{"001", "x3"}, {"245", "10\x1f" "a\x1b$1!Bs!C\x1b(B"}}), "MARC-8", {"245"}, false, {}},
        {"a lone ESC", "utf-8", RawMarc21Record(' ', {{"245", "10\x1f" "a\x1bxyz"}}), "MARC-8", {"245"}, false,
         QStringLiteral("|a\x1bxyz")},
        {"GBK bytes under leader/09 a", "utf-8", RawMarc21Record('a', {{"245", "10\x1f" "a\xD6\xD0"}}), "utf-8", {"245"},
         false, {}},
        {"a byte GBK lacks, twice", "GBK",
         RawMarc21Record('a', {{"245", "10\x1f" "a\xFF"}, {"246", "10\x1f" "aok"}, {"245", "10\x1f" "a\xD6"}}), "GBK",
         {"245", "245"}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Iso2709ReadResult r;
        const colfield rec = ParseIso2709Record(c.charset, "usmarc", 0, c.bytes, &r);
        EXPECT_EQ(r.status, Iso2709ReadResult::Ok) << r.errorText.toStdString();
        EXPECT_EQ(r.charset, c.readAs);
        EXPECT_EQ(r.undecodedFields, c.undecoded);
        EXPECT_EQ(r.utf8UnderBlankLeader, c.utf8UnderBlankLeader);
        EXPECT_EQ(r.whole(), c.undecoded.isEmpty());
        if (!c.title.isEmpty()) {
            const int at = rec.count() >= 3 && rec.Item(2).id == "001" ? 3 : 2;
            EXPECT_EQ(rec.Item(at).content, c.title);
        }
    }
    // The byte MARC-8 lacks (0xFF, Cyrillic я) is no "ÿ" but U+FFFD.
    ASSERT_STREQ(cases[3].what, "Windows-1251 under a blank leader");
    const colfield cyrillic = ParseIso2709Record("utf-8", "usmarc", 0, cases[3].bytes);
    EXPECT_FALSE(cyrillic.Item(3).content.contains(QChar(0xFF)));
    EXPECT_TRUE(cyrillic.Item(3).content.endsWith(QStringLiteral("1999 \uFFFD")));
    // A field whose UCS-2 bytes are odd in number (its directory length one
    // byte short, so its last unit is cut in half) is named.
    QByteArray cut = RawIso("ucs-2", "nam a", "  ", {{"001", "A1"}, {"245", "10" + Sub("a", "题名")}});
    const qsizetype entry = cut.indexOf(QByteArray("2\0" "4\0" "5\0", 6));
    ASSERT_GT(entry, 0);
    const QByteArray length = cut.mid(entry + 6, 8);
    int n = 0;
    for (int k = 0; k < 4; ++k) n = n * 10 + (length[2 * k] - '0');
    const QByteArray shorter = QString::number(n - 1).rightJustified(4, u'0').toLatin1();
    for (int k = 0; k < 4; ++k) cut[entry + 6 + 2 * k] = shorter[k];
    Iso2709ReadResult r;
    ParseIso2709Record("ucs-2", "usmarc", 0, cut, &r);
    EXPECT_EQ(r.undecodedFields, QStringList{"245"});
    EXPECT_EQ(Iso2709UndecodedNotice(r, "第3记录"), QStringLiteral("第3记录的字段 245 不能以ucs-2编码读出"));
}

TEST(Iso2709Reader, ControlOrDataFieldByTagAndThirdCharacter) {
    const QByteArray bytes =
        RawIso("GBK", "nam a", "  ",
               {{"005", "20240101"}, {"008", "ab" + Sub("x", "yz")}, {"245", "10abc"}, {"246", "1 " + Sub("a", "x")}});
    const colfield us = ParseIso2709Record("GBK", "usmarc", 0, bytes);
    const auto flat = Flat(us);
    ASSERT_EQ(flat.size(), 4u);
    EXPECT_TRUE(flat[1].control);  // 008 is a control field in USMARC even with 0x1F third
    EXPECT_EQ(flat[1].content, "ab" + Sub("x", "yz"));
    EXPECT_TRUE(flat[2].control);  // 245 without 0x1F third: a control field keeping its first two characters
    EXPECT_EQ(flat[2].content, "10abc");
    EXPECT_FALSE(flat[3].control);
    // In CNMARC only the third character decides.
    const auto cn = Flat(ParseIso2709Record("GBK", "cnmarc", 0, bytes));
    EXPECT_TRUE(cn[0].control);
    EXPECT_FALSE(cn[1].control);
    EXPECT_EQ(cn[1].indicator, "ab");
}

TEST(Iso2709Reader, IllegalTagIsAnnouncedAndLaterFieldsAreRead) {
    ScopedScriptedPrompts prompts;
    const QByteArray bytes =
        RawIso("GBK", "nam a", "  ", {{"001", "x"}, {"2A5", "10" + Sub("a", "lost")}, {"300", "  " + Sub("a", "kept")}});
    Iso2709ReadResult r;
    const colfield rec = ParseIso2709Record("GBK", "usmarc", 0, bytes, &r);
    EXPECT_EQ(r.status, Iso2709ReadResult::Damaged);
    EXPECT_EQ(r.illegalTags, QStringList{"2A5"});
    ASSERT_EQ(rec.count(), 3);
    EXPECT_EQ(rec.Item(3).id, "300");
    EXPECT_TRUE(prompts.asked().empty());  // the reader itself says nothing
    AnnounceIso2709Result(r);
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral("该记录存在非法字段，相应字段号为2A5,系统将丢失该字段的信息")});
    EXPECT_EQ(prompts.asked().front().title, "Brelmio");
}

TEST(Iso2709Reader, KeepsTheLastCharacterOfARecordWithoutTerminator) {
    const QByteArray bytes = RawIso("GBK", "nam a", "  ", {{"001", "x"}, {"245", "10" + Sub("a", "Title")}}, false);
    Iso2709ReadResult r;
    const colfield rec = ParseIso2709Record("GBK", "usmarc", 0, bytes, &r);
    EXPECT_EQ(r.status, Iso2709ReadResult::Ok);
    EXPECT_EQ(rec.Item(3).content, "|aTitle");
    // Cut short inside the last field: what is there is kept, the record is damaged.
    Iso2709ReadResult cut;
    const colfield short_ = ParseIso2709Record("GBK", "usmarc", 0, bytes.left(bytes.size() - 3), &cut);
    EXPECT_EQ(cut.status, Iso2709ReadResult::Damaged);
    EXPECT_EQ(cut.cutFields, 1);
    EXPECT_EQ(short_.Item(3).content, "|aTit");
    // A field that starts beyond the data is skipped.
    Iso2709ReadResult skipped;
    const colfield two = ParseIso2709Record("GBK", "usmarc", 0, bytes.left(bytes.size() - 10), &skipped);
    EXPECT_EQ(skipped.status, Iso2709ReadResult::Damaged);
    EXPECT_EQ(skipped.skippedFields, 1);
    EXPECT_EQ(two.count(), 2);
}

TEST(Iso2709Reader, FaultsStopTheReadingAndAreShownOnlyWhenAnnounced) {
    const QByteArray good = RawIso("GBK", "nam a", "  ", {{"001", "x"}, {"245", "10" + Sub("a", "T")}});
    QByteArray badBase = good;
    badBase.replace(12, 5, "00x49");
    QByteArray zeroLength = good;
    zeroLength.replace(24 + 12 + 3, 4, "0000");
    QByteArray badLength = good;
    badLength.replace(24 + 12 + 3, 4, "00A5");
    QByteArray dirPastData = good;
    dirPastData.replace(12, 5, "99999");
    const QByteArray emptyDirectory = RawIso("GBK", "nam a", "  ", {});
    const struct {
        const char* name;
        QByteArray bytes;
        const char* charset;
        int fields;  // fields read before the fault
    } cases[] = {
        {"shorter than a leader", good.left(20), "GBK", 0},
        {"base address not a number", badBase, "GBK", 0},
        {"directory past the data", dirPastData, "GBK", 0},
        {"empty directory", emptyDirectory, "GBK", 0},
        {"field of length 0", zeroLength, "GBK", 2},
        {"field length not a number", badLength, "GBK", 2},
        {"unknown charset name", good, "UCS-2", 0},
    };
    for (const auto& c : cases) {
        for (bool show : {false, true}) {
            ScopedScriptedPrompts prompts;
            Iso2709ReadResult r;
            const colfield rec = ParseIso2709Record(c.charset, "usmarc", 0, c.bytes, &r);
            EXPECT_EQ(r.status, Iso2709ReadResult::Failed) << c.name;
            EXPECT_NE(r.errorNumber, 0) << c.name;
            EXPECT_EQ(rec.count(), c.fields) << c.name;
            if (show) AnnounceIso2709Result(r);
            if (show) {
                ASSERT_EQ(prompts.messages().size(), 2) << c.name;
                EXPECT_EQ(prompts.messages()[0], QStringLiteral("marc记录出错"));
                EXPECT_TRUE(prompts.messages()[1].contains(QString::number(r.errorNumber))) << c.name;
            } else {
                EXPECT_TRUE(prompts.messages().isEmpty()) << c.name;
            }
        }
    }
}

TEST(Iso2709Reader, ReadsRecordsBeyondThe16BitLimit) {
    std::vector<RawField> fields = {{"001", "big"}};
    for (int i = 0; i < 12; ++i) fields.push_back({"500", "  " + Sub("a", QString(5000, QChar(u'x' + i % 2)))});
    const QByteArray bytes = RawIso("GBK", "nam a", "  ", fields);
    ASSERT_GT(bytes.size(), 60000);
    Iso2709ReadResult r;
    const colfield rec = ParseIso2709Record("GBK", "usmarc", 0, bytes, &r);
    EXPECT_EQ(r.status, Iso2709ReadResult::Ok);
    ASSERT_EQ(rec.count(), 14);
    EXPECT_EQ(rec.Item(14).content.size(), 5002);
}

TEST(Iso2709Reader, DirectoryEntriesSharingOneFieldCannotBlowUpTheRecord) {
    // 7,499 directory entries all pointing at one field of 9,985 bytes: a
    // record under 100 KB that would otherwise read as 75 million characters.
    const QByteArray data = QByteArray("  \x1f" "a") + QByteArray(9980, 'x') + "\x1e";
    ASSERT_EQ(data.size(), 9985);
    const int entries = 7499;
    QByteArray directory;
    for (int i = 0; i < entries; ++i) directory += "500998500000";
    directory += "\x1e";
    const int base = 24 + int(directory.size());
    const int total = base + int(data.size()) + 1;
    ASSERT_LT(total, 100000);
    const QByteArray bytes = QByteArray::number(total).rightJustified(5, '0') + "nam  22" +
                             QByteArray::number(base).rightJustified(5, '0') + "   4500" + directory + data + "\x1d";
    // GBK, and UTF-8 with a blank leader/09 (read as MARC-8).
    for (const char* cs : {"GBK", "utf-8"}) {
        ScopedScriptedPrompts prompts;
        Iso2709ReadResult r;
        const colfield rec = ParseIso2709Record(cs, "usmarc", 0, bytes, &r);
        EXPECT_EQ(r.status, Iso2709ReadResult::Damaged) << cs;
        const int read = rec.count() - 1;
        EXPECT_EQ(r.unreadFields, entries - read) << cs;
        EXPECT_EQ(r.errorText, QStringLiteral("字段内容超过记录长度的 4 倍，自字段 500 起的 %1 个目次项未读")
                                   .arg(entries - read))
            << cs;
        qint64 text = 0;
        for (int i = 2; i <= rec.count(); ++i) text += rec.Item(i).indicator.size() + rec.Item(i).content.size();
        EXPECT_LE(text, qint64(kIso2709ExpansionLimit) * bytes.size()) << cs;
        // Read up to the bound, not short of it.
        EXPECT_GT(text + data.size(), qint64(kIso2709ExpansionLimit) * bytes.size()) << cs;
        EXPECT_TRUE(prompts.asked().empty());
    }
}

TEST(Iso2709Reader, AnnounceNamesIllegalTagsBeforeTheFault) {
    // An illegal tag, then a field of length 0 that stops the reading.
    QByteArray bytes = RawIso("GBK", "nam a", "  ", {{"0X1", "x"}, {"245", "10" + Sub("a", "T")}});
    bytes.replace(24 + 12 + 3, 4, "0000");
    Iso2709ReadResult r;
    ParseIso2709Record("GBK", "usmarc", 0, bytes, &r);
    ASSERT_EQ(r.status, Iso2709ReadResult::Failed);
    ScopedScriptedPrompts prompts;
    AnnounceIso2709Result(r);
    ASSERT_EQ(prompts.messages().size(), 3);
    EXPECT_EQ(prompts.messages()[0], QStringLiteral("该记录存在非法字段，相应字段号为0X1,系统将丢失该字段的信息"));
    EXPECT_EQ(prompts.messages()[1], QStringLiteral("marc记录出错"));
    EXPECT_TRUE(prompts.messages()[2].contains(QString::number(r.errorNumber)));
    // A clean read announces nothing.
    prompts.clear();
    Iso2709ReadResult clean;
    ParseIso2709Record("GBK", "usmarc", 0, RawIso("GBK", "nam a", "  ", {{"001", "x"}}), &clean);
    AnnounceIso2709Result(clean);
    EXPECT_TRUE(prompts.asked().empty());
}

// Every cut and every garbled byte of a record is read without a fault
// (the sanitizer build would catch one), and what comes back stays within
// what the bytes hold: a cut record is never read as whole, keeps the
// fields of the whole record in their order, and no read makes more text
// than the expansion limit allows.
TEST(Iso2709Reader, GarbledInputNeverCrashes) {
    const QByteArray good = RawIso("GBK", "nam a", "  ",
                                   {{"001", "x"}, {"245", "10" + Sub("a", "中文") + Sub("b", "sub")}, {"500", "  " + Sub("a", "n")}});
    const auto textOf = [](const colfield& r) {
        qsizetype n = 0;
        for (int i = 1; i <= r.count(); ++i) n += r.Item(i).id.size() + r.Item(i).indicator.size() + r.Item(i).content.size();
        return n;
    };
    for (const char* cs : {"GBK", "ucs-2", "utf-8", "MARC-8"}) {
        SCOPED_TRACE(cs);
        Iso2709ReadResult wholeRead;
        const colfield whole = ParseIso2709Record(cs, "usmarc", 0, good, &wholeRead);
        for (int cut = 0; cut < good.size(); ++cut) {
            SCOPED_TRACE(cut);
            Iso2709ReadResult read;
            const colfield part = ParseIso2709Record(cs, "usmarc", 0, good.left(cut), &read);
            EXPECT_FALSE(read.ok() && !wholeRead.ok());
            ASSERT_LE(part.count(), whole.count());
            // Every field but the last read is the whole record's, in order;
            // the last may be cut short.
            for (int i = 1; i <= part.count(); ++i) {
                EXPECT_EQ(part.Item(i).id, whole.Item(i).id) << i;
                if (i < part.count()) EXPECT_EQ(part.Item(i).content, whole.Item(i).content) << i;
            }
            EXPECT_LE(textOf(part), kIso2709ExpansionLimit * qMax<qsizetype>(cut, 1));
        }
    }
    for (int i = 0; i < good.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray g = good;
        g[i] = char(g[i] ^ 0x5A);
        for (const char* cs : {"GBK", "ucs-2", "utf-8"}) {
            Iso2709ReadResult read;
            const colfield r = ParseIso2709Record(cs, "cnmarc", 0, g, &read);
            EXPECT_LE(textOf(r), kIso2709ExpansionLimit * g.size()) << cs;
            // A read that stopped says why.
            if (read.status == Iso2709ReadResult::Failed) EXPECT_FALSE(read.errorText.isEmpty()) << cs;
        }
    }
}

// Checking a record without making it finds what reading it finds: the same
// result in every part, and a field exactly when the read record has one.
// Whole, cut and garbled records in every character set, a MARC 21 record
// read a second time as UTF-8, damaged MARC-8, an illegal tag and subfield
// codes beyond ASCII.
TEST(Iso2709Reader, CheckingWithoutTheRecordFindsWhatReadingFinds) {
    const QByteArray good = RawIso("GBK", "nam a", "  ",
                                   {{"001", "x"}, {"245", "10" + Sub("a", "中文") + Sub("b", "sub")}, {"500", "  " + Sub("a", "n")}});
    std::vector<QByteArray> inputs = {
        good,
        RawMarc21Record(' ', {{"001", "x1"}, {"245", "10\x1f" "a" + QStringLiteral("中文 a\u0300").toUtf8()}}),
        RawMarc21Record(' ', {{"245", "10\x1f" "aCaf\xE2" "e"}, {"500", "  \x1f" "a\xD6\xD0"}}),
        RawMarc21Record(' ', {{"245", "10\x1f" "a\x1b$1!Bs!C\x1b(B"}}),
        RawMarc21Record('a', {{"245", "10\x1f" "a\xFF"}, {"2A6", "10\x1f" "aok"}}),
        RawMarc21Record('a', {{"245", "10\x1f" "aT\x1f\xC3\xA9" "x"}, {"461", " 0\x1f" "1200  \x1f\xC3\xA9" "y"}}),
    };
    for (int cut = 0; cut < good.size(); cut += 3) inputs.push_back(good.left(cut));
    for (int i = 0; i < good.size(); ++i) {
        QByteArray g = good;
        g[i] = char(g[i] ^ 0x5A);
        inputs.push_back(g);
    }
    int compared = 0, asUtf8 = 0, failed = 0, illegal = 0, undecoded = 0, unwritable = 0;
    for (const char* cs : {"GBK", "ucs-2", "utf-8", "MARC-8", "unicode(utf-8)"}) {
        for (const char* type : {"usmarc", "cnmarc"}) {
            for (size_t k = 0; k < inputs.size(); ++k) {
                SCOPED_TRACE(::testing::Message() << cs << " " << type << " input " << k);
                Iso2709ReadResult read;
                const colfield record = ParseIso2709Record(cs, type, 0, inputs[k], &read);
                bool hasField = !record.count();  // the opposite, so the call must set it
                const Iso2709ReadResult checked = CheckIso2709Record(cs, type, inputs[k], &hasField);
                EXPECT_EQ(hasField, record.count() > 0);
                EXPECT_EQ(checked.status, read.status);
                EXPECT_EQ(checked.errorNumber, read.errorNumber);
                EXPECT_EQ(checked.errorText, read.errorText);
                EXPECT_EQ(checked.illegalTags, read.illegalTags);
                EXPECT_EQ(checked.skippedFields, read.skippedFields);
                EXPECT_EQ(checked.cutFields, read.cutFields);
                EXPECT_EQ(checked.unreadFields, read.unreadFields);
                EXPECT_EQ(checked.undecodedFields, read.undecodedFields);
                EXPECT_EQ(checked.unwritableCodes, read.unwritableCodes);
                EXPECT_EQ(checked.charset, read.charset);
                EXPECT_EQ(checked.utf8UnderBlankLeader, read.utf8UnderBlankLeader);
                ++compared;
                asUtf8 += read.utf8UnderBlankLeader;
                failed += read.status == Iso2709ReadResult::Failed;
                illegal += !read.illegalTags.isEmpty();
                undecoded += !read.undecodedFields.isEmpty();
                unwritable += !read.writable();
            }
        }
    }
    // The inputs took each of those ways.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(asUtf8, 0);
    EXPECT_GT(failed, 0);
    EXPECT_GT(illegal, 0);
    EXPECT_GT(undecoded, 0);
    EXPECT_GT(unwritable, 0);
}

// Records longer than their leader can state, written as other systems
// write them (tests/common/overlong_records.h): the reader reads none of
// their fields -- their directory positions cannot reach the data past
// 99,999 bytes, their length is not their own -- and says how long the
// record is and what its leader says, not a fault the wrong numbers make
// (an illegal tag where a six-digit position shifts the directory, a field
// beyond the data, text over the expansion limit).  A record of 99,999
// bytes, the most a leader can state, reads whole.
TEST(Iso2709Reader, RecordLongerThanItsLeaderCanStateSaysHowLong) {
    const QByteArray perl = overlong::PerlWrittenOverlongRecord(123375);
    ASSERT_GT(perl.size(), 99999) << "MARC::Record (libmarc-record-perl) wrote no record";
    ASSERT_EQ(perl.left(5), "99999");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"MARC::Record: 99999, six-digit positions", perl},
        {"00000, never filled in", overlong::OverlongRecord(123375, "00000")},
        {"the low five digits", overlong::OverlongRecord(1096887, "96887")},
        {"the high five digits", overlong::OverlongRecord(1096887, "10968")},
        {"one byte too many", overlong::OverlongRecord(100000, "00000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // As a file holds it, and as the import stores it (a zero byte after).
        for (const QByteArray& bytes : {c.bytes, c.bytes + QByteArray(1, '\0')}) {
            for (const char* charset : {"utf-8", "unicode(utf-8)", "GBK"}) {
                SCOPED_TRACE(charset);
                Iso2709ReadResult r;
                const colfield rec = ParseIso2709Record(QString::fromLatin1(charset), "usmarc", 0, bytes, &r);
                EXPECT_EQ(r.status, Iso2709ReadResult::Failed);
                EXPECT_EQ(r.errorNumber, 6);
                EXPECT_EQ(r.overlongBytes, c.bytes.size());
                EXPECT_FALSE(r.overlongAtLeast);
                EXPECT_EQ(r.errorText, QStringLiteral("记录长 %1 字节，超过记录头标中五位数字的记录长度所能表示的 99999 "
                                                      "字节（记录头标中的记录长度为“%2”）")
                                           .arg(c.bytes.size())
                                           .arg(QString::fromLatin1(c.bytes.left(5))));
                EXPECT_TRUE(Iso2709OverlongText(r, QStringLiteral("第2记录"))
                                .startsWith(QStringLiteral("第2记录长 %1 字节，").arg(c.bytes.size())));
                EXPECT_TRUE(r.illegalTags.isEmpty());
                EXPECT_EQ(rec.count(), 0);
            }
        }
        // Cut short (a reader handed its first megabyte, say): longer than
        // that, at least.
        if (c.bytes.size() <= 100000) continue;
        Iso2709ReadResult cut;
        ParseIso2709Record("utf-8", "usmarc", 0, c.bytes.left(100000), &cut);
        EXPECT_EQ(cut.overlongBytes, 100000);
        EXPECT_TRUE(cut.overlongAtLeast);
        EXPECT_TRUE(Iso2709OverlongText(cut, QStringLiteral("记录")).startsWith(QStringLiteral("记录长于 100000 字节")));
    }
    // The most a leader states, stated: read whole, its leader, 001 and 10 notes.
    const QByteArray most = overlong::OverlongRecord(99999, "99999");
    ASSERT_EQ(most.size(), 99999);
    Iso2709ReadResult r;
    const colfield rec = ParseIso2709Record("utf-8", "usmarc", 0, most, &r);
    EXPECT_TRUE(r.whole()) << r.errorText.toStdString();
    EXPECT_EQ(r.overlongBytes, 0);
    EXPECT_EQ(rec.count(), 12);
    EXPECT_TRUE(rec.Item(3).content.startsWith(QStringLiteral("|aNote 1 Café ")));
    // A record whose length is wrong but that is no longer than a leader
    // can state is read by its leader as before.
    QByteArray wrong = RawIso("GBK", "nam a", "  ", {{"001", "x"}, {"245", "10" + Sub("a", "Title")}});
    wrong.replace(0, 5, "99999");
    Iso2709ReadResult w;
    ParseIso2709Record("GBK", "usmarc", 0, wrong, &w);
    EXPECT_EQ(w.overlongBytes, 0);
    EXPECT_NE(w.status, Iso2709ReadResult::Failed);
}

// A record written as its leader alone (every field cut; an older save
// wrote such files): named as a record of nothing but its leader.
TEST(Iso2709Reader, RecordOfNothingButItsLeaderIsNamedAsSuch) {
    const QByteArray gbk = QByteArray("00026nam0 2200025   450 \x1e\x1d");
    QByteArray ucs2;
    for (const char c : gbk) ucs2 += QByteArray(1, c) + QByteArray(1, '\0');
    ucs2.replace(0, 10, QByteArray("0\0" "0\0" "0\0" "5\0" "2\0", 10));
    ucs2.replace(24, 10, QByteArray("0\0" "0\0" "0\0" "5\0" "0\0", 10));
    for (const auto& [charset, bytes] : {std::pair{"GBK", gbk}, std::pair{"ucs-2", ucs2}}) {
        SCOPED_TRACE(charset);
        Iso2709ReadResult r;
        ParseIso2709Record(QString::fromLatin1(charset), "cnmarc", 0, bytes, &r);
        EXPECT_EQ(r.status, Iso2709ReadResult::Failed);
        EXPECT_TRUE(r.nothingButLeader);
        EXPECT_EQ(r.errorNumber, 5);
        EXPECT_EQ(r.errorText, QStringLiteral("记录中除记录头标外没有字段（记录没有目次）"));
    }
    // A base address short of the leader is no such record.
    Iso2709ReadResult r;
    ParseIso2709Record("GBK", "cnmarc", 0, QByteArray("00026nam0 2200020   450 \x1e\x1d"), &r);
    EXPECT_FALSE(r.nothingButLeader);
    EXPECT_EQ(r.errorText, QStringLiteral("记录没有目次"));
}

// A record is refused for what it lost (a field cut or skipped), which
// its damage names even when an illegal tag came first: the tag is named
// apart, and the record would not have been refused for it.
TEST(Iso2709Reader, DamageNamesTheFieldLostNotAnEarlierIllegalTag) {
    QByteArray bytes = RawIso("GBK", "nam a", "  ", {{"CID", "x"}, {"245", "10" + Sub("a", "Title")}});
    // 245 runs past the data: its length one more than the bytes hold.
    const qsizetype entry = bytes.indexOf("245");
    bytes.replace(entry + 3, 4, "0099");
    Iso2709ReadResult r;
    ParseIso2709Record("GBK", "usmarc", 0, bytes, &r);
    EXPECT_EQ(r.status, Iso2709ReadResult::Damaged);
    EXPECT_EQ(r.illegalTags, QStringList{"CID"});
    EXPECT_EQ(r.cutFields, 1);
    EXPECT_EQ(r.errorText, QStringLiteral("字段 245 超出记录数据"));
    // With nothing lost, the illegal tag is the damage.
    Iso2709ReadResult only;
    ParseIso2709Record("GBK", "usmarc", 0, RawIso("GBK", "nam a", "  ", {{"CID", "x"}, {"245", "10" + Sub("a", "T")}}), &only);
    EXPECT_EQ(only.errorText, QStringLiteral("非法字段号 CID"));
    EXPECT_TRUE(only.complete());
}

// A stream of records: one longer than its leader can state runs to its
// terminator, whatever its leader's length, and the record after it is
// found where it starts; until its terminator has come, more bytes are
// asked for.  A record without its terminator still ends at its length.
TEST(Iso2709RecordSize, ARecordLongerThanItsLeaderCanStateRunsToItsTerminator) {
    const QByteArray next = RawIso("GBK", "nam a", "  ", {{"001", "next"}});
    for (const QByteArray& big : {overlong::OverlongRecord(123375, "99999"), overlong::OverlongRecord(1096887, "96887"),
                                  overlong::OverlongRecord(1096887, "10968"), overlong::OverlongRecord(123375, "00000"),
                                  overlong::PerlWrittenOverlongRecord(123375)}) {
        SCOPED_TRACE(big.left(5).toStdString());
        ASSERT_GT(big.size(), 99999);
        const QByteArray stream = big + "\r\n" + next;
        EXPECT_EQ(Iso2709RecordSize(stream.constData(), stream.size(), 1, true), big.size());
        EXPECT_EQ(Iso2709RecordSize(stream.constData(), stream.size(), 1, false), big.size());
        EXPECT_EQ(Iso2709RecordSize(stream.constData(), big.size() - 1, 1, false), 0);  // needs more
        const qsizetype at = big.size() + 2;
        EXPECT_EQ(Iso2709RecordSize(stream.constData() + at, stream.size() - at, 1, true), next.size());
    }
    // Records written without a terminator end at their lengths, the file
    // read in one scan.
    const QByteArray a = RawIso("GBK", "nam a", "  ", {{"001", "a"}}, false);
    const QByteArray b = RawIso("GBK", "nam a", "  ", {{"001", "bb"}}, false);
    const QByteArray bare = a + b;
    EXPECT_EQ(Iso2709RecordSize(bare.constData(), bare.size(), 1, false), a.size());
    EXPECT_EQ(Iso2709RecordSize(b.constData(), b.size(), 1, false), b.size());
}

TEST(Iso2709RecordSize, SplitsAStreamOfRecords) {
    const QByteArray a = RawIso("GBK", "nam a", "  ", {{"001", "a"}});
    const QByteArray b = RawIso("GBK", "nam a", "  ", {{"001", "bb"}});
    const QByteArray both = a + b;
    EXPECT_EQ(Iso2709RecordSize(both.constData(), both.size(), 1, false), a.size());
    EXPECT_EQ(Iso2709RecordSize(both.constData(), a.size() - 1, 1, false), 0);       // needs more
    EXPECT_EQ(Iso2709RecordSize(both.constData(), a.size() - 1, 1, true), a.size() - 1);
    QByteArray noLength = b;
    noLength.replace(0, 5, "xxxxx");
    const QByteArray mixed = noLength + a;
    EXPECT_EQ(Iso2709RecordSize(mixed.constData(), mixed.size(), 1, false), b.size());  // up to 0x1D
    const QByteArray wide = RawIso("ucs-2", "nam a", "  ", {{"001", "a"}});
    EXPECT_EQ(Iso2709RecordSize(wide.constData(), wide.size(), 2, true), wide.size());
}

// A data field whose last subfield was deleted keeps its indicators and an
// empty subfield list.  Written, it is its indicators alone; read back, it
// is that data field again in both formats, not a control field holding
// the indicators as its data.
TEST(Iso2709Reader, DataFieldWithoutSubfieldsReadsBackAsWritten) {
    for (const char* type : {"cnmarc", "usmarc"}) {
        SCOPED_TRACE(type);
        colfield rec;
        rec.marctype = type;
        rec.append("000", "", "nam0 22", type, "nothing");
        rec.append("001", "", "X1", type, "nothing");
        rec.append("215", "1 ", "|a3册", type, "nothing");
        rec.append("300", "  ", "|aNote", type, "nothing");
        rec.Item(3).subfields->Delete(1, false);  // only the empty placeholder is left
        rec.Item(3).content = rec.Item(3).contentrefresh();
        Iso2709WriteResult w;
        const QByteArray bytes = EncodeIso2709Record("utf-8", type, rec, &w);
        ASSERT_TRUE(w.ok) << w.errorText.toStdString();
        Iso2709ReadResult r;
        const colfield back = ParseIso2709Record("utf-8", type, 0, bytes, &r);
        EXPECT_TRUE(r.whole()) << r.errorText.toStdString();
        ASSERT_EQ(back.count(), 4);
        const field& f = back.Item(3);
        EXPECT_EQ(f.id, "215");
        EXPECT_EQ(f.indicator, "1 ");
        ASSERT_TRUE(f.subfields.has_value()) << "read as a control field";
        EXPECT_EQ(f.contentrefresh(), "");
        EXPECT_EQ(back.Item(4).content, "|aNote");
        // A control field keeps its data however short.
        EXPECT_FALSE(back.Item(2).subfields.has_value());
        EXPECT_EQ(back.Item(2).content, "X1");
    }
}

}  // namespace

namespace {

// A subfield code byte of 0x80 or more: each character set reads it as the
// character it starts (a GBK or UTF-8 sequence takes the bytes after it
// too), or as U+FFFD with the field named; the writer never writes such a
// code back, in any character set, but refuses the record naming the field
// and the code.
TEST(Iso2709Reader, ACodeByteBeyondAsciiIsReadAsItsCharacterAndNeverWrittenBack) {
    const struct {
        const char* what;
        const char* charset;
        QByteArray bytes;
        QString code;         // as the record holds it
        QString data;         // the subfield's data
        bool undecoded;       // the field named as not decoded
    } cases[] = {
        {"GBK 出", "GBK", RawMarc21Record(' ', {{"245", "10\x1f\xB3\xF6" "abc"}}), "|出", "abc", false},
        {"GBK lead byte before a letter", "GBK", RawMarc21Record(' ', {{"245", "10\x1f\xB3" "abc"}}),
         QStringLiteral("|砤"), "bc", false},  // B3 61
        {"GBK byte it lacks", "GBK", RawMarc21Record(' ', {{"245", "10\x1f\xFF" "abc"}}), "|\uFFFD", "abc", true},
        {"UTF-8 é", "utf-8", RawMarc21Record('a', {{"245", "10\x1f\xC3\xA9" "abc"}}), "|é", "abc", false},
        {"UTF-8 lone continuation byte", "utf-8", RawMarc21Record('a', {{"245", "10\x1f\x80" "abc"}}), "|\uFFFD",
         "abc", true},
        {"MARC-8 Ł", "utf-8", RawMarc21Record(' ', {{"245", "10\x1f\xA1" "abc"}}), "|Ł", "abc", false},
        // A MARC-8 diacritic stands before the letter it marks: it takes the
        // first letter of the data with it.
        {"MARC-8 grave", "utf-8", RawMarc21Record(' ', {{"245", "10\x1f\xE1" "abc"}}), "|à", "bc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Iso2709ReadResult r;
        const colfield rec = ParseIso2709Record(c.charset, "usmarc", 0, c.bytes, &r);
        ASSERT_EQ(rec.count(), 2);
        ASSERT_TRUE(rec.Item(2).subfields);
        ASSERT_EQ(rec.Item(2).subfields->count(), 1);
        EXPECT_EQ(rec.Item(2).subfields->Item(1).subid, c.code);
        EXPECT_EQ(rec.Item(2).subfields->Item(1).subcontent, c.data);
        EXPECT_EQ(r.undecodedFields.contains("245"), c.undecoded);
        for (const char* target : {"GBK", "utf-8", "ucs-2"}) {
            Iso2709WriteResult w;
            EXPECT_TRUE(EncodeIso2709Record(target, "usmarc", rec, &w).isEmpty()) << target;
            EXPECT_EQ(w.errorNumber, 5) << target;
            EXPECT_EQ(w.tag, "245") << target;
            EXPECT_TRUE(w.errorText.startsWith(QStringLiteral("字段 245 的子字段代码“%1”").arg(c.code)))
                << target << ": " << w.errorText.toStdString();
        }
    }
    // In UTF-16 a code unit beyond ASCII is one character of two bytes.
    const QByteArray wide = RawIso("ucs-2", "nam a", "  ", {{"245", "10" + Sub(QStringLiteral("出"), "abc")}});
    const colfield rec = ParseIso2709Record("ucs-2", "usmarc", 0, wide);
    ASSERT_EQ(rec.count(), 2);
    EXPECT_EQ(rec.Item(2).subfields->Item(1).subid, QStringLiteral("|出"));
    Iso2709WriteResult w;
    EXPECT_TRUE(EncodeIso2709Record("ucs-2", "usmarc", rec, &w).isEmpty());
    EXPECT_EQ(w.tag, "245");
}

}  // namespace

namespace {

// The reader names each subfield code that no write gives back, with its
// field, where the record model takes the codes: exactly the records the
// writer refuses in every character set, and no other.  A code in a
// control field is data, and so is what follows a delimiter inside a CNMARC
// linking field's embedded fields.
TEST(Iso2709Reader, NamesEverySubfieldCodeNoWriteGivesBack) {
    using Fault = Iso2709ReadResult::CodeFault;
    const struct {
        const char* what;
        const char* charset;
        const char* type;
        QByteArray bytes;
        QList<Fault> faults;
        QString text;  // Iso2709UnwritableCodesText
    } cases[] = {
        {"ASCII codes", "utf-8", "usmarc",
         RawMarc21Record('a', {{"001", "x"}, {"245", "10\x1f" "aT\x1f" "-x\x1f" "$y"}}), {}, {}},
        {"MARC-8 grave takes the letter after it", "utf-8", "usmarc",
         RawMarc21Record(' ', {{"245", "10\x1f\xE1" "ActivePerl\x1f" "cT."}}), {{"245", QStringLiteral("À")}},
         QStringLiteral("字段 245 的子字段代码“|À”（U+00C0）")},
        {"U+FFFD written as UTF-8", "utf-8", "usmarc",
         RawMarc21Record('a', {{"260", "  \x1f" "a[D.C.:\x1f\xEF\xBF\xBD" "bAssociation\x1f" "c1994."}}),
         {{"260", QStringLiteral("\uFFFD")}}, QStringLiteral("字段 260 的子字段代码“|\uFFFD”（U+FFFD）")},
        {"a character beyond the BMP is one code", "utf-8", "usmarc",
         RawMarc21Record('a', {{"245", "10\x1f" "aT\x1f\xF0\x9F\x98\x80" "x"}}), {{"245", QStringLiteral("😀")}},
         QStringLiteral("字段 245 的子字段代码“|😀”（U+1F600）")},
        {"two fields, in record order", "GBK", "usmarc",
         RawMarc21Record(' ', {{"245", "10\x1f\xB3\xF6" "abc"}, {"500", "  \x1f" "an\x1f\xD6\xD0" "x"}}),
         {{"245", QStringLiteral("出")}, {"500", QStringLiteral("中")}},
         QStringLiteral("字段 245 的子字段代码“|出”（U+51FA）、字段 500 的子字段代码“|中”（U+4E2D）")},
        {"a control field holds data", "utf-8", "usmarc", RawMarc21Record('a', {{"008", "ab\x1f\xC3\xA9" "x"}}), {},
         {}},
        {"CNMARC data field", "GBK", "cnmarc", RawMarc21Record(' ', {{"200", "1 \x1f\xB3\xF6" "abc"}}),
         {{"200", QStringLiteral("出")}}, QStringLiteral("字段 200 的子字段代码“|出”（U+51FA）")},
        {"CNMARC embedded field: only its first code", "GBK", "cnmarc",
         RawMarc21Record(' ', {{"461", " 0\x1f" "12001 \x1f\xB3\xF6" "abc\x1f" "1700 \x1f" "aX"}}), {}, {}},
        {"CNMARC embedded field's first code", "GBK", "cnmarc",
         RawMarc21Record(' ', {{"604", " 0\x1f\xB3\xF6" "2001 \x1f" "aX"}}), {{"604", QStringLiteral("出")}},
         QStringLiteral("字段 604 的子字段代码“|出”（U+51FA）")},
        {"a delimiter as a code, then a bad one", "utf-8", "usmarc",
         RawMarc21Record('a', {{"245", "10\x1f\x1f" "x\x1f\xC3\xA9" "y"}}), {{"245", QStringLiteral("é")}},
         QStringLiteral("字段 245 的子字段代码“|é”（U+00E9）")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Iso2709ReadResult r;
        const colfield rec = ParseIso2709Record(c.charset, c.type, 0, c.bytes, &r);
        ASSERT_NE(r.status, Iso2709ReadResult::Failed) << r.errorText.toStdString();
        EXPECT_EQ(r.unwritableCodes, c.faults);
        EXPECT_EQ(r.writable(), c.faults.isEmpty());
        EXPECT_EQ(Iso2709UnwritableCodesText(r), c.text);
        EXPECT_EQ(CheckIso2709Record(c.charset, c.type, c.bytes).unwritableCodes, c.faults);
        // The writer refuses exactly these records, naming the first field.
        for (const char* target : {"utf-8", "ucs-2"}) {
            Iso2709WriteResult w;
            EncodeIso2709Record(target, c.type, rec, &w);
            EXPECT_EQ(w.ok, c.faults.isEmpty()) << target << ": " << w.errorText.toStdString();
            if (!c.faults.isEmpty()) EXPECT_EQ(w.tag, c.faults.front().tag) << target;
        }
    }
    // Past five faults the text ends in "…".
    std::vector<std::pair<QByteArray, QByteArray>> many;
    for (int i = 0; i < 7; ++i) many.push_back({"50" + QByteArray::number(i), "  \x1f\xC3\xA9" "x"});
    Iso2709ReadResult r;
    ParseIso2709Record("utf-8", "usmarc", 0, RawMarc21Record('a', many), &r);
    EXPECT_EQ(r.unwritableCodes.size(), 7);
    EXPECT_TRUE(Iso2709UnwritableCodesText(r).endsWith(QStringLiteral("字段 504 的子字段代码“|é”（U+00E9）、…")))
        << Iso2709UnwritableCodesText(r).toStdString();
}

// A record without the fields of its illegal tags is the record that would
// have been written without them: the same bytes as the record made from
// the other fields alone, in one-byte character sets and in UTF-16, wherever
// the illegal tags stand; it reads with no illegal tag and the same fields.
TEST(Iso2709Reader, RecordWithoutItsIllegalTagsIsTheRecordOfTheOtherFields) {
    const std::vector<RawField> kept = {{"001", "ocm1"},
                                        {"245", "10" + Sub("a", "中文题名") + Sub("c", "Ed.")},
                                        {"500", "  " + Sub("a", "note")}};
    const struct {
        const char* what;
        std::vector<std::pair<int, RawField>> illegal;  // inserted before kept field n
    } cases[] = {
        {"one in the middle", {{2, {"2X5", "10" + Sub("a", "lost")}}}},
        {"first and last", {{0, {"CID", "cid-1"}}, {3, {"HOL", "  " + Sub("a", "holding") + Sub("b", "x")}}}},
        {"three in a row", {{1, {"CID", "1"}}, {1, {"HOL", "22"}}, {1, {"2X5", "333"}}}},
    };
    for (const char* cs : {"GBK", "utf-8", "ucs-2"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << cs << " " << c.what);
            std::vector<RawField> all;
            for (size_t i = 0; i <= kept.size(); ++i) {
                for (const auto& [at, f] : c.illegal)
                    if (size_t(at) == i) all.push_back(f);
                if (i < kept.size()) all.push_back(kept[i]);
            }
            const QByteArray record = RawIso(cs, "nam a", "  ", all);
            const QByteArray cut = Iso2709WithoutIllegalTags(cs, record);
            EXPECT_EQ(cut, RawIso(cs, "nam a", "  ", kept));
            Iso2709ReadResult before, after;
            const colfield was = ParseIso2709Record(cs, "usmarc", 0, record, &before);
            const colfield is = ParseIso2709Record(cs, "usmarc", 0, cut, &after);
            EXPECT_EQ(before.illegalTags.size(), qsizetype(c.illegal.size()));
            EXPECT_TRUE(after.illegalTags.isEmpty());
            EXPECT_TRUE(after.whole()) << after.errorText.toStdString();
            EXPECT_EQ(Flat(is), Flat(was));
            // As the import hands records on: a zero byte after the terminator.
            if (QString(cs) != "ucs-2")
                EXPECT_EQ(Iso2709WithoutIllegalTags(cs, record + '\0'), RawIso(cs, "nam a", "  ", kept) + '\0');
        }
    }
    // In UTF-16 a tag of any characters is one of the directory's units.
    std::vector<RawField> wideTag = kept;
    wideTag.insert(wideTag.begin() + 1, {QStringLiteral("中X5"), "10" + Sub("a", "lost")});
    EXPECT_EQ(Iso2709WithoutIllegalTags("ucs-2", RawIso("ucs-2", "nam a", "  ", wideTag)),
              RawIso("ucs-2", "nam a", "  ", kept));
    // A record with no illegal tag comes back as it is.
    const QByteArray plain = RawIso("GBK", "nam a", "  ", kept);
    EXPECT_EQ(Iso2709WithoutIllegalTags("GBK", plain), plain);
    // An illegal tag pointing at a kept field's bytes takes only its entry:
    // the data stays byte for byte.
    QByteArray shared = RawMarc21Record('a', {{"001", "x"}, {"245", "10\x1f" "aT"}, {"2X5", "10\x1f" "aT"}});
    shared.replace(24 + 24, 12, "2X5" + shared.mid(24 + 12 + 3, 9));  // 2X5 points at 245's bytes
    const QByteArray alone = Iso2709WithoutIllegalTags("utf-8", shared);
    ASSERT_EQ(alone.size(), shared.size() - 12);
    EXPECT_EQ(alone.mid(24 + 24), shared.mid(24 + 36));
    Iso2709ReadResult r;
    const colfield read = ParseIso2709Record("utf-8", "usmarc", 0, alone, &r);
    EXPECT_TRUE(r.whole()) << r.errorText.toStdString();
    ASSERT_EQ(read.count(), 3);
    EXPECT_EQ(read.Item(3).content, "|aT");
    // A directory that is not plain ASCII, or a base address that is no
    // number, cannot be cut: nothing comes back.
    QByteArray wide = RawMarc21Record('a', {{"001", "x"}, {"2X5", "10\x1f" "aT"}});
    wide[24 + 12 + 1] = char(0xC3);
    EXPECT_TRUE(Iso2709WithoutIllegalTags("utf-8", wide).isEmpty());
    QByteArray noBase = RawMarc21Record('a', {{"001", "x"}, {"2X5", "10\x1f" "aT"}});
    noBase[13] = 'x';
    EXPECT_TRUE(Iso2709WithoutIllegalTags("utf-8", noBase).isEmpty());
    // Nor can a record whose base address lies past its bytes (cut short
    // after its directory).
    const QByteArray shortRecord = RawMarc21Record('a', {{"001", "x"}, {"2X5", "10\x1f" "aT"}});
    EXPECT_TRUE(Iso2709WithoutIllegalTags("utf-8", shortRecord.left(24 + 24)).isEmpty());
}

}  // namespace
