// The one rule for a record file's character set: the program's own names
// by the name, any other name by what each record declares and its bytes,
// a question only where the bytes read both ways.  Each kind of record file
// found under names such as ".dat", ".mrc" and ".iso" (written in
// tests/data/charset_cases by make_fixtures.py, MARC-8 by Perl's
// MARC::Charset) reads as the text that was written.
#include "records/iso2709_reader.h"
#include "records/marc8_evidence.h"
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
        {"marc21-gbk.mrc", "usmarc", "100", QStringLiteral("鲁迅"), "GBK", "GBK"},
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

// What MARC-8 and GBK each make of the bytes of a MARC 21 record under a
// blank leader/09.  Much Latin text in MARC-8 is GBK as well (a diacritic
// and its letter, E2 65, is one GBK character): only what one of the two
// cannot read, or common Chinese characters in a reading of both, decides.
TEST(RecordFileCharset, Marc8AndGbkEvidenceOfTheBytes) {
    const struct {
        const char* why;
        QByteArray bytes;
        Marc8Evidence evidence;
    } cases[] = {
        {"plain ASCII", "\x1f" "aPlain title\x1e", Marc8Evidence::Same},
        {"nothing", "", Marc8Evidence::Same},
        // MARC-8 only.
        {"an escape sequence, whatever follows", "\x1b$1!0!\x1b(B \xd1\xb8", Marc8Evidence::Marc8},
        {"a lone escape", "\x1bx \xc2\xb3", Marc8Evidence::Marc8},
        {"a letter with its mark before a blank (no GBK trail byte)", "Caf\xe2" "e \xb1 ", Marc8Evidence::Marc8},
        {"a special letter before the field terminator", "Micha\xb1\x1e", Marc8Evidence::Marc8},
        {"ʼā (AE E5): no common Chinese character, nor any GBK one", "Qur\xae\xe5\x61n", Marc8Evidence::Marc8},
        // Both read it, and GBK's reading has no common Chinese character:
        // every pair is a diacritic and its letter, or a non-sort mark and a
        // letter.
        {"é, à, ř", "Le Cygne \xe1\x61 l'\xe2\x65tang / Dvo\xe9r\xe2\x61k", Marc8Evidence::Marc8},
        {"non-sort marks", "\x88The \x89\x41nnals of M\xe8unchen", Marc8Evidence::Marc8},
        {"Łó: a GB2312 symbol, no Chinese character", "\xa1\xe2od\xe2z", Marc8Evidence::Marc8},
        {"镕 alone (E9 46): a GBK character that is Ě-like F in MARC-8", "\xe9\x46", Marc8Evidence::Marc8},
        // GBK only.
        {"鲁迅: D1 is no MARC-8 byte", "\xc2\xb3\xd1\xb8", Marc8Evidence::Gbk},
        {"GBK/3 敵 (94 B3): 94 is no MARC-8 byte", "\x94\xb3", Marc8Evidence::Gbk},
        {"a mark before a C1 control has no base", "\xe1\x88\x41", Marc8Evidence::Gbk},
        {"a mark at the very end has no base", "\xb3\xe4", Marc8Evidence::Gbk},
        // Both, with common Chinese characters.
        {"长江 (B3 A4 BD AD): đÞưƯ", "\xb3\xa4\xbd\xad", Marc8Evidence::Either},
        {"Vietnamese ễ, two marks before e", "Nguy\xe3\xe4\x65n", Marc8Evidence::Either},
        {"Polish łł: B1 B1", "Ko\xb1\xb1\xf1\x61taj", Marc8Evidence::Either},
        // Neither.
        {"Windows-1251 Cyrillic", "\xc1\xe8\xe1\xeb\xe8\xee\xf2\xe5\xea\xe0 1999 \xe3. \xcc\xe0\xff", Marc8Evidence::Neither},
        {"0xFF", "\xb3\xff", Marc8Evidence::Neither},
        {"a GBK lead byte before the subfield delimiter", "\xd1\x1f" "a", Marc8Evidence::Neither},
        {"D7 FA: a pair GBK leaves empty", "\xd7\xfa", Marc8Evidence::Neither},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Marc8EvidenceAgainstGbk(c.bytes.constData(), c.bytes.size()), c.evidence) << c.why;
}

// A MARC 21 record in GBK under a blank leader/09 in a file whose name says
// nothing: GBK where MARC-8 cannot read it, asked about where both can
// (once for the file: the answer is kept apart from the UTF-8 question's),
// MARC-8 on Yes as the leader says.  UTF-8 still comes first, and the
// program's own GBK names go by the name without a question.
TEST(RecordFileCharset, Marc21InGbkUnderABlankLeaderReadsAsGbkOrIsAskedAbout) {
    const QByteArray only = Fixture("marc21-gbk.mrc");
    const QByteArray both = Fixture("marc21-gbk-both.mrc");
    const QList<QByteArray> onlyRecords = only.split('\x1d'), bothRecords = both.split('\x1d');
    for (const char* name : {"r.mrc", "r.iso", "r.dat", "R"}) {
        SCOPED_TRACE(name);
        const RecordFileEncoding e = DetectRecordFileEncoding(QString::fromLatin1(name), only.left(3));
        // Both records of the file that MARC-8 cannot read, the second with a
        // GBK character whose trail byte is ASCII (镕).
        const QStringList onlyNames{QStringLiteral("鲁迅"), QStringLiteral("朱镕基")};
        for (int i = 0; i < 2; ++i) {
            const QByteArray record = onlyRecords[i] + '\x1d';
            EXPECT_EQ(RecordFileRecordCharset(e, "usmarc", record), "GBK");
            EXPECT_EQ(RecordFileRecordQuestion(e, "usmarc", record), RecordFileQuestion::None);
            Iso2709ReadResult read;
            const colfield parsed = ParseIso2709Record("GBK", "usmarc", 0, record, &read);
            EXPECT_TRUE(read.whole());
            EXPECT_EQ(SubfieldA(parsed, "100"), onlyNames[i]);
        }
        // Read both ways: asked; the UTF-8 answer does not answer it.
        const QByteArray record = bothRecords[0] + '\x1d';
        EXPECT_EQ(RecordFileRecordCharset(e, "usmarc", record), "");
        EXPECT_EQ(RecordFileRecordCharset(e, "usmarc", record, true), "");
        EXPECT_EQ(RecordFileRecordQuestion(e, "usmarc", record), RecordFileQuestion::Marc8OrGbk);
        RecordFileAnswers answers;
        answers.set(RecordFileQuestion::Utf8OrGbk, false);
        EXPECT_EQ(RecordFileRecordQuestion(e, "usmarc", record, answers), RecordFileQuestion::Marc8OrGbk);
        answers.set(RecordFileQuestion::Marc8OrGbk, false);
        EXPECT_EQ(RecordFileRecordQuestion(e, "usmarc", record, answers), RecordFileQuestion::None);
        EXPECT_EQ(RecordFileRecordCharset(e, "usmarc", record, answers), "GBK");
        EXPECT_EQ(SubfieldA(ParseIso2709Record("GBK", "usmarc", 0, record), "245"), QStringLiteral("长江"));
        answers.set(RecordFileQuestion::Marc8OrGbk, true);
        EXPECT_EQ(RecordFileRecordCharset(e, "usmarc", record, answers), "utf-8");
        Iso2709ReadResult read;
        const colfield asMarc8 = ParseIso2709Record("utf-8", "usmarc", 0, record, &read);
        EXPECT_EQ(read.charset, "MARC-8");
        EXPECT_EQ(SubfieldA(asMarc8, "245"), QStringLiteral("đÞưƯ"));
        // The same bytes as CNMARC are no question of MARC-8: GBK, as before.
        EXPECT_EQ(RecordFileRecordCharset(e, "cnmarc", record), "GBK");
    }
    // UTF-8 bytes that GBK reads and MARC-8 does not (中 E4 B8 AD, 文 E6 96
    // 87): UTF-8 first, as the reader decides.
    const QByteArray utf8 = Fixture("utf8-blank09.mrc");
    const RecordFileEncoding unnamed = DetectRecordFileEncoding("r.mrc", utf8.left(3));
    EXPECT_EQ(RecordFileRecordCharset(unnamed, "usmarc", utf8.left(utf8.indexOf('\x1d') + 1)), "utf-8");
    // Under the program's own GBK name the name decides, unasked.
    const RecordFileEncoding own = DetectRecordFileEncoding("r.usl", both.left(3));
    EXPECT_EQ(RecordFileRecordCharset(own, "usmarc", bothRecords[0] + '\x1d'), "GBK");
    EXPECT_EQ(RecordFileRecordQuestion(own, "usmarc", bothRecords[0] + '\x1d'), RecordFileQuestion::None);
}

// The question names what the name says: a GBK name against a Unicode
// leader, or a name and a record that say nothing.
TEST(RecordFileCharset, TheQuestionSaysWhatTheNameSays) {
    const QString own = RecordFileCharsetQuestion(DetectRecordFileEncoding("r.usl", {}), "r.usl", 1);
    EXPECT_EQ(own, Utf8OrGbkQuestion("r.usl", 1));
    const QString none = RecordFileCharsetQuestion(DetectRecordFileEncoding("r.dat", {}), "r.dat", 3);
    EXPECT_EQ(none, QStringLiteral("文件r.dat的第3记录：文件名和记录都没有说明编码，其字节按UTF-8和GBK都能读出。"
                                   "是否按UTF-8读入该文件中这样的记录？"));
    EXPECT_EQ(RecordFileCharsetQuestion(DetectRecordFileEncoding("r.dat", {}), RecordFileQuestion::Utf8OrGbk, "r.dat", 3),
              none);
    EXPECT_EQ(RecordFileCharsetQuestion(DetectRecordFileEncoding("r.mrc", {}), RecordFileQuestion::Marc8OrGbk, "r.mrc", 2),
              QStringLiteral("文件r.mrc的第2记录：记录头标（leader/09 为空格）说明是MARC-8编码，文件名没有说明编码，"
                             "其字节按MARC-8和GBK都能读出。是否按MARC-8读入该文件中这样的记录？"));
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
