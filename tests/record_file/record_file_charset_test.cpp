// The one rule for a record file's character set: the program's own names
// by the name, any other name by what each record declares and its bytes,
// a question only where the bytes read both ways.  Each kind of record file
// found under names such as ".dat", ".mrc" and ".iso" (written in
// tests/data/charset_cases by make_fixtures.py, MARC-8 by Perl's
// MARC::Charset) reads as the text that was written.
#include "records/iso2709_reader.h"
#include "records/record_file_charset.h"
#include "records/utf8_evidence.h"
#include "test_env.h"

#include <gtest/gtest.h>

namespace {

QByteArray Fixture(const char* name) {
    return ReadFileBytes(QStringLiteral(BRELMIO_TEST_DATA "/charset_cases/") + QLatin1String(name));
}

// The text of the first subfield $a of `tag`, composed.
QString SubfieldA(const colfield& record, const QString& tag) {
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (f.id != tag || !f.subfields) continue;
        for (int k = 1; k <= f.subfields->count(); ++k)
            if (f.subfields->Item(k).subid == QLatin1String("|a"))
                return f.subfields->Item(k).subcontent.normalized(QString::NormalizationForm_C);
    }
    return {};
}

}  // namespace

TEST(RecordFileCharset, NamesAndFirstBytesGiveTheEncoding) {
    const struct {
        const char* path;
        QByteArray head;
        const char* charset;
        int width, start;
        bool named;
    } cases[] = {
        {"/x/a.usl", "001", "GBK", 1, 0, true},
        {"/x/a.csg", "001", "GBK", 1, 0, true},
        {"/x/A.CSU", QByteArray("0\0", 2), "ucs-2", 2, 0, true},
        {"/x/a.csu", "\xFF\xFE" "0", "ucs-2", 2, 2, true},
        {"/x/a.usf", "001", "utf-8", 1, 0, true},
        {"/x/a.usf", "\xEF\xBB\xBF", "utf-8", 1, 3, true},
        // Every form of the program's names reads by its last letter: a UTF-8
        // template, a UCS-2 export without its mark.
        {"/x/usbk0.umf", "001", "utf-8", 1, 0, true},
        {"/x/a.opu", "001", "ucs-2", 2, 0, true},
        // Names that say nothing.
        {"/x/a.mrc", "001", "GBK", 1, 0, false},
        {"/x/a.dat", "001", "GBK", 1, 0, false},
        {"/x/a.ISO", "001", "GBK", 1, 0, false},
        {"/x/a.marc", "001", "GBK", 1, 0, false},
        {"/x.usl/records", "001", "GBK", 1, 0, false},
        {"/x/a.dat", "\xEF\xBB\xBF", "GBK", 1, 0, false},
        // FF FE says UCS-2 under any name.
        {"/x/a.dat", "\xFF\xFE" "0", "ucs-2", 2, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.head.toHex().toStdString());
        const RecordFileEncoding e = DetectRecordFileEncoding(QString::fromLatin1(c.path), c.head);
        EXPECT_EQ(e.charset, QLatin1String(c.charset));
        EXPECT_EQ(e.unitWidth, c.width);
        EXPECT_EQ(e.start, c.start);
        EXPECT_EQ(e.named, c.named);
        EXPECT_EQ(IsOwnRecordFileName(QString::fromLatin1(c.path)), c.named && QByteArray(c.path) != "/x/a.dat");
    }
}

// Each kind of record under each name that says nothing, and under the
// program's own names: the character set the rule gives and the text the
// reader then reads, against the text the fixture was written from.
TEST(RecordFileCharset, EachRecordReadsAsWhatItDeclaresUnderANameThatSaysNothing) {
    const QString cygne = QStringLiteral("Le Cygne à l'étang");
    const QString latin = QStringLiteral("Café société / Müller");
    const QString petit = QStringLiteral("\u0088Le \u0089petit prince — récit");
    const QString both = QStringLiteral("\u0088Le \u0089petit prince / Saint-Exupéry");
    const struct {
        const char* fixture;
        const char* marctype;
        const char* tag;
        QString text;          // what was written
        const char* charset;   // what the rule hands the reader ("" : it asks)
        const char* fieldsIn;  // what the fields are read in
    } cases[] = {
        {"marc8-diacritics.mrc", "usmarc", "245", cygne, "utf-8", "MARC-8"},
        {"utf8-blank09-latin.mrc", "usmarc", "245", latin, "utf-8", "utf-8"},
        {"utf8-blank09.mrc", "usmarc", "245", QStringLiteral("中文书名测试"), "utf-8", "utf-8"},
        {"decomposed-gbk.mrc", "usmarc", "245", QStringLiteral("Voilà l'été 中文"), "utf-8", "utf-8"},
        {"eacc-damaged.mrc", "usmarc", "245", QStringLiteral("日本史 no rekishi"), "utf-8", "MARC-8"},
        {"unimarc-nsb.mrc", "cnmarc", "200", petit, "utf-8", "utf-8"},
        {"unimarc-nsb-latin.mrc", "cnmarc", "200", both, "", "utf-8"},
        {"cnmarc-gbk.mrc", "cnmarc", "200", QStringLiteral("红楼梦"), "GBK", "GBK"},
    };
    for (const auto& c : cases) {
        const QByteArray record = Fixture(c.fixture).left(Fixture(c.fixture).indexOf('\x1d') + 1);
        ASSERT_FALSE(record.isEmpty()) << c.fixture;
        for (const char* name : {"r.dat", "r.mrc", "r.iso", "R.DAT"}) {
            SCOPED_TRACE(std::string(c.fixture) + " as " + name);
            const RecordFileEncoding e = DetectRecordFileEncoding(QString::fromLatin1(name), record.left(3));
            QString charset = RecordFileRecordCharset(e, QLatin1String(c.marctype), record);
            EXPECT_EQ(charset, QLatin1String(c.charset));
            if (charset.isEmpty()) {
                // Asked once for the file; the answer decides.
                EXPECT_EQ(RecordFileRecordCharset(e, QLatin1String(c.marctype), record, false), "GBK");
                charset = RecordFileRecordCharset(e, QLatin1String(c.marctype), record, true);
                ASSERT_EQ(charset, "utf-8");
            }
            Iso2709ReadResult read;
            const colfield parsed = ParseIso2709Record(charset, QLatin1String(c.marctype), 0, record, &read);
            EXPECT_EQ(read.charset, QLatin1String(c.fieldsIn));
            EXPECT_EQ(SubfieldA(parsed, QLatin1String(c.tag)), c.text);
            EXPECT_TRUE(read.whole());
        }
    }
    // Under the program's own names the name decides: a GBK name reads a
    // CNMARC record as GBK whatever its bytes, a UTF-8 name as UTF-8.
    const QByteArray unimarc = Fixture("unimarc-nsb.mrc");
    EXPECT_EQ(RecordFileRecordCharset(DetectRecordFileEncoding("r.csl", unimarc.left(3)), "cnmarc", unimarc), "GBK");
    EXPECT_EQ(RecordFileRecordCharset(DetectRecordFileEncoding("r.csf", unimarc.left(3)), "cnmarc", unimarc), "utf-8");
    const QByteArray gbk = Fixture("cnmarc-gbk.mrc");
    EXPECT_EQ(RecordFileRecordCharset(DetectRecordFileEncoding("r.csf", gbk.left(3)), "cnmarc", gbk), "utf-8");
    // A MARC 21 record under a GBK name whose leader says MARC-8 and whose
    // bytes are MARC-8: GBK, as the name says.
    const QByteArray marc8 = Fixture("marc8-diacritics.mrc");
    EXPECT_EQ(RecordFileRecordCharset(DetectRecordFileEncoding("r.usl", marc8.left(3)), "usmarc", marc8), "GBK");
}

// The question names what the name says: a GBK name against a Unicode
// leader, or a name and a record that say nothing.
TEST(RecordFileCharset, TheQuestionSaysWhatTheNameSays) {
    const QString own = RecordFileCharsetQuestion(DetectRecordFileEncoding("r.usl", {}), "r.usl", 1);
    EXPECT_EQ(own, Utf8OrGbkQuestion("r.usl", 1));
    const QString none = RecordFileCharsetQuestion(DetectRecordFileEncoding("r.dat", {}), "r.dat", 3);
    EXPECT_EQ(none, QStringLiteral("文件r.dat的第3记录：文件名和记录都没有说明编码，其字节按UTF-8和GBK都能读出。"
                                   "是否按UTF-8读入该文件中这样的记录？"));
}

TEST(RecordFileCharset, PaddingIsBlanksZerosAndLineBreaksOnly) {
    const struct {
        QByteArray bytes;
        int width;
        bool padding;
    } cases[] = {
        {QByteArray(821, ' '), 1, true},
        {QByteArray("  \r\n\0\0 ", 7), 1, true},
        {QByteArray(" \0\n\0", 4), 2, true},
        {"", 1, false},
        {"  00042nam", 1, false},
        {"   \x1d", 1, false},
        {QByteArray(" \0\x20\x20", 4), 2, false},  // a unit U+2020 is text
        {QByteArray(" \0 ", 3), 2, false},         // half a unit
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRecordFilePadding(c.bytes.constData(), c.bytes.size(), c.width), c.padding)
            << c.bytes.toHex().toStdString() << " width " << c.width;
}
