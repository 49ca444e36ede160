// The one rule for a record file's character set: the program's own names
// by the name, any other name by what each record declares and its bytes,
// a question only where the bytes read both ways.  Each kind of record file
// found under names such as ".dat", ".mrc" and ".iso" (written in
// tests/data/charset_cases by make_fixtures.py, MARC-8 by Perl's
// MARC::Charset) reads as the text that was written.
#include "raw_marc21.h"
#include "records/code_pages.h"
#include "records/iso2709_reader.h"
#include "records/marc8_evidence.h"
#include "records/record_file_charset.h"
#include "records/text_evidence.h"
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

QByteArray Gbk(const QString& text) {
    QByteArray bytes;
    EXPECT_EQ(CodePageCodec::ForCodePage(936)->encode(text, bytes), -1) << text.toStdString();
    return bytes;
}

// The content of field `tag` (its subfields as "|a..."), composed.
QString FieldContent(const colfield& record, const QString& tag) {
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id == tag) return record.Item(i).content.normalized(QString::NormalizationForm_C);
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
        // Common Chinese characters in GBK's reading, but MARC-8's is words of
        // European languages: a special letter before a letter with its
        // diacritic (ł ó: B1 E2 6F), a special letter doubled.
        {"Główny: GBK's 扁 inside a Latin word", "G\xb1\xe2owny", Marc8Evidence::Marc8},
        {"Polish łł: B1 B1", "Ko\xb1\xb1\xf1\x61taj", Marc8Evidence::Marc8},
        // GBK only.
        {"鲁迅: D1 is no MARC-8 byte", "\xc2\xb3\xd1\xb8", Marc8Evidence::Gbk},
        {"GBK/3 敵 (94 B3): 94 is no MARC-8 byte", "\x94\xb3", Marc8Evidence::Gbk},
        {"a mark before a C1 control has no base", "\xe1\x88\x41", Marc8Evidence::Gbk},
        {"a mark at the very end has no base", "\xb3\xe4", Marc8Evidence::Gbk},
        // Both, with common Chinese characters.
        {"长江 (B3 A4 BD AD): đÞưƯ", "\xb3\xa4\xbd\xad", Marc8Evidence::Either},
        {"Vietnamese ễ, two marks before e", "Nguy\xe3\xe4\x65n", Marc8Evidence::Either},
        // GBK holds Chinese text (full-width punctuation only), and MARC-8's
        // reading is special letters side by side: "ŁœHamletŁʺĐð".
        {"《Hamlet》：", "\x1f" "a\xa1\xb6Hamlet\xa1\xb7\xa3\xba", Marc8Evidence::Either},
        // Neither.
        {"Windows-1251 Cyrillic", "\xc1\xe8\xe1\xeb\xe8\xee\xf2\xe5\xea\xe0 1999 \xe3. \xcc\xe0\xff", Marc8Evidence::Neither},
        {"0xFF", "\xb3\xff", Marc8Evidence::Neither},
        {"a GBK lead byte before the subfield delimiter", "\xd1\x1f" "a", Marc8Evidence::Neither},
        {"D7 FA: a pair GBK leaves empty", "\xd7\xfa", Marc8Evidence::Neither},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Marc8EvidenceAgainstGbk(c.bytes.constData(), c.bytes.size()), c.evidence) << c.why;
}

// What a reading looks like as text: Chinese in GBK (characters together,
// apart, or lone inside Latin words), and words of European languages in
// UTF-8 and MARC-8 (or what none of them writes).
TEST(RecordFileCharset, ChineseTextInGbkAndWordsOfEuropeanLanguages) {
    const struct {
        const char* why;
        QByteArray bytes;
        ChineseInGbk chinese;
    } gbk[] = {
        {"ASCII", "\x1f" "aPlain title", ChineseInGbk::None},
        {"MARC-8 à (E1 61): a rare character", "Voil\xe1\x61", ChineseInGbk::None},
        {"UTF-8 café: 茅 inside a word", "caf\xc3\xa9 au lait", ChineseInGbk::Lone},
        {"UTF-8 Dvořák: 谩 beside a rare character", "Dvo\xc5\x99\xc3\xa1k", ChineseInGbk::Lone},
        {"茅 after a subfield's code stands apart", "\x1f" "c\xc3\xa9 ; tr.", ChineseInGbk::Chinese},
        {"鲁迅: two together", "\x1f" "c\xc2\xb3\xd1\xb8", ChineseInGbk::Chinese},
        {"《Hamlet》: full-width symbols", "\xa1\xb6Hamlet\xa1\xb7", ChineseInGbk::Chinese},
    };
    for (const auto& c : gbk) EXPECT_EQ(ChineseTextInGbk(c.bytes.constData(), c.bytes.size()), c.chinese) << c.why;

    const struct {
        const char* why;
        QByteArray bytes;
        WordsEvidence words;
    } utf8[] = {
        {"a letter with its diacritic in a word", "\x1f" "aCaf\xc3\xa9", WordsEvidence::Words},
        {"Irish: a capital after a prefix", "na h\xc3\x89ireann", WordsEvidence::Words},
        {"a Cyrillic word", "\xd0\x92\xd0\xbe\xd0\xb9\xd0\xbd\xd0\xb0", WordsEvidence::Words},
        {"Chinese", "\xe4\xb8\xad\xe6\x96\x87", WordsEvidence::Words},
        {"é standing apart", "\x1f" "c\xc3\xa9 ; tr.", WordsEvidence::Unsure},
        {"a sign before digits", "\xc2\xa9" "2005", WordsEvidence::Unsure},
        {"鲁迅: a sign and a Cyrillic letter", "\xc2\xb3\xd1\xb8", WordsEvidence::Against},
        {"魏巍: a Greek capital after a small letter", "\xce\xba\xce\xa1", WordsEvidence::Against},
        {"袁枚: Cyrillic and Latin letters together", "\xd4\xac\xc3\xb6", WordsEvidence::Against},
        {"no vowel in a Cyrillic word", "\xd0\xb2\xd1\x81", WordsEvidence::Against},
        {"a Cyrillic letter inside a Latin word", "ab\xd0\xb2", WordsEvidence::Against},
        {"Hebrew letters", "\xd7\xa9\xd7\x9c", WordsEvidence::Against},
    };
    for (const auto& c : utf8) EXPECT_EQ(Utf8ReadsAsWords(c.bytes.constData(), c.bytes.size()), c.words) << c.why;

    const struct {
        const char* why;
        QByteArray bytes;
        WordsEvidence words;
    } marc8[] = {
        {"ł, then ó in a word", "G\xb1\xe2owny", WordsEvidence::Words},
        {"a special letter doubled", "Ko\xb1\xb1\xf1\x61taj", WordsEvidence::Words},
        {"é standing apart", "\xe2\x65 ; tr.", WordsEvidence::Unsure},
        {"《Hamlet》: special letters side by side", "\xa1\xb6Hamlet\xa1\xb7", WordsEvidence::Against},
        {"长江: đÞưƯ", "\xb3\xa4\xbd\xad", WordsEvidence::Against},
        {"a diacritic on a special letter", "\xe1\xbc", WordsEvidence::Against},
        {"two diacritics on a letter", "Nguy\xe3\xe4\x65n", WordsEvidence::Against},
    };
    for (const auto& c : marc8) EXPECT_EQ(Marc8ReadsAsWords(c.bytes.constData(), c.bytes.size()), c.words) << c.why;

    // Asked where GBK's reading is Chinese text and the other no words; a
    // lone character inside a Latin word only against what no word holds.
    const struct {
        ChineseInGbk chinese;
        WordsEvidence other;
        bool both;
    } both[] = {
        {ChineseInGbk::None, WordsEvidence::Against, false}, {ChineseInGbk::Lone, WordsEvidence::Against, true},
        {ChineseInGbk::Lone, WordsEvidence::Unsure, false},  {ChineseInGbk::Lone, WordsEvidence::Words, false},
        {ChineseInGbk::Chinese, WordsEvidence::Against, true}, {ChineseInGbk::Chinese, WordsEvidence::Unsure, true},
        {ChineseInGbk::Chinese, WordsEvidence::Words, false},
    };
    for (const auto& c : both)
        EXPECT_EQ(ReadsBothAsChineseAndOther(c.chinese, c.other), c.both) << int(c.chinese) << " " << int(c.other);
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

// Chinese names and titles in GBK in a MARC 21 record under a blank
// leader/09, whose bytes happen to read whole as UTF-8 or as MARC-8 too, are
// asked about: one answer for the file, whichever of the two questions its
// first such record raises; No reads them as GBK, Yes as the other reading.
// Names and titles of European languages in UTF-8 and in MARC-8, whose bytes
// often read as GBK too, are read without a question, and so is GBK that
// reads no other way.
TEST(RecordFileCharset, ChineseInGbkThatReadsAsUtf8OrMarc8IsAskedAboutAndEuropeanTextIsNot) {
    const QByteArray lyell = " ; translated by William A. Lyell.";
    const RecordFileQuestion utf8 = RecordFileQuestion::Utf8OrGbkUnderBlankLeader;
    const RecordFileQuestion marc8 = RecordFileQuestion::Marc8OrGbk;
    const RecordFileQuestion none = RecordFileQuestion::None;
    const struct {
        const char* why;
        QByteArray bytes;  // field 245 after its indicators
        RecordFileQuestion question;
        QString text;      // as written (GBK: what No reads)
        QString other;     // what Yes reads, or what is read unasked
        const char* fieldsIn;  // what Yes reads the fields in, or what they are read in unasked
    } cases[] = {
        // Names of two characters and of one, each well-formed UTF-8.
        {"鲁迅", "\x1f" "aCall to arms /\x1f" "c" + Gbk("鲁迅") + lyell, utf8,
         "|aCall to arms /|c鲁迅" + lyell, "|aCall to arms /|c³Ѹ" + lyell, "utf-8"},
        {"路遥", "\x1f" "aLife /\x1f" "c" + Gbk("路遥") + ".", utf8, "|aLife /|c路遥.", "|aLife /|c·ң.", "utf-8"},
        {"袁枚", "\x1f" "c" + Gbk("袁枚"), utf8, "|c袁枚", "|cԬö", "utf-8"},
        {"魏巍: Greek letters, a capital after a small one", "\x1f" "c" + Gbk("魏巍"), utf8, "|c魏巍", "|cκΡ", "utf-8"},
        {"叶挺", "\x1f" "c" + Gbk("叶挺") + " (1896-1946)", utf8, "|c叶挺 (1896-1946)", "|cҶͦ (1896-1946)", "utf-8"},
        {"韦庄", "\x1f" "c" + Gbk("韦庄"), utf8, "|c韦庄", "|cΤׯ", "utf-8"},
        {"茅: é standing alone", "\x1f" "aMidnight /\x1f" "c" + Gbk("茅") + lyell, utf8,
         "|aMidnight /|c茅" + lyell, "|aMidnight /|cé" + lyell, "utf-8"},
        {"谢: a Cyrillic letter alone", "\x1f" "c" + Gbk("谢") + ", Bingxin", utf8, "|c谢, Bingxin", "|cл, Bingxin", "utf-8"},
        {"卢: a sign alone", "\x1f" "c" + Gbk("卢"), utf8, "|c卢", "|c¬", "utf-8"},
        // Titles.
        {"原野", "\x1f" "a" + Gbk("原野") + " : a play", utf8, "|a原野 : a play", "|aԭҰ : a play", "utf-8"},
        {"小说", "\x1f" "a" + Gbk("小说"), utf8, "|a小说", "|aС˵", "utf-8"},
        {"医学", "\x1f" "a" + Gbk("医学"), utf8, "|a医学", "|aҽѧ", "utf-8"},
        // MARC-8 reads them: special letters side by side.
        {"长江: đÞưƯ", "\x1f" "a" + Gbk("长江"), marc8, "|a长江", "|ađÞưƯ", "MARC-8"},
        {"full-width punctuation only", "\x1f" "a" + Gbk("《Hamlet》：") + "\x1f" "bA tragedy" + Gbk("，"), marc8,
         "|a《Hamlet》：|bA tragedy，", "|aŁœHamletŁʺĐð|bA tragedyĐƠ", "MARC-8"},
        // GBK alone reads them.
        {"周树人", "\x1f" "c" + Gbk("周树人"), none, "", "|c周树人", "GBK"},
        {"呐喊", "\x1f" "a" + Gbk("呐喊") + " /\x1f" "c" + Gbk("鲁迅"), none, "", "|a呐喊 /|c鲁迅", "GBK"},
        // European languages in UTF-8, which GBK reads as rare characters,
        // lone common ones in Latin words, or Chinese words.
        {"French and German", "\x1f" "aCafé société /\x1f" "cMüller.", none, "", "|aCafé société /|cMüller.", "utf-8"},
        {"Czech", "\x1f" "aDvořák, Antonín", none, "", "|aDvořák, Antonín", "utf-8"},
        {"Polish, a word of letters beyond ASCII", "\x1f" "aŻółć i miód", none, "", "|aŻółć i miód", "utf-8"},
        {"Irish", "\x1f" "aStair na hÉireann", none, "", "|aStair na hÉireann", "utf-8"},
        {"Russian", "\x1f" "aВойна и мир", none, "", "|aВойна и мир", "utf-8"},
        {"Ukrainian", "\x1f" "aКиїв", none, "", "|aКиїв", "utf-8"},
        {"Greek", "\x1f" "aΕλληνική γλώσσα", none, "", "|aΕλληνική γλώσσα", "utf-8"},
        {"Ancient Greek", "\x1f" "aἸλιάς", none, "", "|aἸλιάς", "utf-8"},
        // European languages in MARC-8 (diacritics before their letters).
        {"Polish", "\x1f" "aG\xb1\xe2owny Urz\xf1" "ad Statystyczny", none, "", "|aGłówny Urząd Statystyczny", "MARC-8"},
        {"Polish łł", "\x1f" "aKo\xb1\xb1\xf1\x61taj, Hugo", none, "", "|aKołłątaj, Hugo", "MARC-8"},
        {"Icelandic", "\x1f" "a\xa4\xe2or\xbaur Gu\xbamundsson", none, "", "|aÞórður Guðmundsson", "MARC-8"},
        {"Danish", "\x1f" "aS\xb2ren Kierkegaard", none, "", "|aSøren Kierkegaard", "MARC-8"},
        {"French", "\x1f" "a\xa6uvres compl\xe1\x65tes", none, "", "|aŒuvres complètes", "MARC-8"},
        {"Serbian", "\x1f" "a\xa3or\xb3\x65 Bala\xe9sevi\xe2\x63", none, "", "|aĐorđe Balašević", "MARC-8"},
        {"Russian romanized", "\x1f" "aGor\xa7ki\xe6i, Maksim", none, "", "|aGorʹkiĭ, Maksim", "MARC-8"},
    };
    const RecordFileEncoding e = DetectRecordFileEncoding("r.mrc", "000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray record = RawMarc21Record(' ', {{"001", "t1"}, {"245", "10" + c.bytes}});
        EXPECT_EQ(RecordFileRecordQuestion(e, "usmarc", record), c.question);
        Iso2709ReadResult read;
        if (c.question == none) {
            const RecordFileReading reading = RecordFileRecordReading(e, "usmarc", record, {});
            EXPECT_FALSE(reading.answered());
            EXPECT_EQ(reading.question, none);
            const colfield parsed = ParseIso2709Record(reading.charset, "usmarc", 0, record, &read);
            EXPECT_EQ(read.charset, c.fieldsIn);
            EXPECT_EQ(FieldContent(parsed, "245"), c.other);
            EXPECT_TRUE(read.whole());
            continue;
        }
        // No: GBK, the text as written.
        RecordFileAnswers answers;
        answers.set(c.question, false);
        RecordFileReading reading = RecordFileRecordReading(e, "usmarc", record, answers);
        EXPECT_EQ(reading.charset, "GBK");
        EXPECT_TRUE(reading.answered());
        EXPECT_EQ(FieldContent(ParseIso2709Record(reading.charset, "usmarc", 0, record, &read), "245"), c.text);
        EXPECT_TRUE(read.whole());
        // Yes: the other reading.
        answers.set(c.question, true);
        reading = RecordFileRecordReading(e, "usmarc", record, answers);
        EXPECT_EQ(reading.charset, "utf-8");
        EXPECT_EQ(reading.question, c.question);
        EXPECT_EQ(FieldContent(ParseIso2709Record(reading.charset, "usmarc", 0, record, &read), "245"), c.other);
        EXPECT_EQ(read.charset, c.fieldsIn);
        EXPECT_EQ(read.utf8UnderBlankLeader, c.question == utf8);
        // The other question's answer is the same answer: a file is asked once.
        RecordFileAnswers other;
        other.set(c.question == utf8 ? marc8 : utf8, false);
        EXPECT_EQ(RecordFileRecordQuestion(e, "usmarc", record, other), none);
        EXPECT_EQ(RecordFileRecordCharset(e, "usmarc", record, other), "GBK");
        // The program's own GBK name reads GBK, unasked.
        const RecordFileEncoding own = DetectRecordFileEncoding("r.usl", "000");
        EXPECT_EQ(RecordFileRecordQuestion(own, "usmarc", record), none);
        EXPECT_EQ(RecordFileRecordCharset(own, "usmarc", record), "GBK");
    }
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
