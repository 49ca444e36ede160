// The editor window's record files without widgets: reading a file into the
// three record copies (byte-order marks, names the reader refuses, reads
// that change nothing), the names "save as" accepts, and restoring the
// working copy.
#include "config/record_settings.h"
#include "editorwindow/editor_form_state.h"
#include "editorwindow/record_files.h"
#include "platform/user_prompts.h"
#include "records/iso2709_writer.h"
#include "records/record_model.h"
#include "records/utf8_evidence.h"
#include "raw_marc21.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Chinese, Latin and a character outside the Basic Multilingual Plane
// (U+20000, CJK Extension B: a surrogate pair in UTF-16).
const QString kExtB = QString::fromUcs4(U"\U00020000");

// The positions matter to the tests: 200 is Item(3) and 701 is Item(4), counted from 1. The 200
// carries the character outside the Basic Multilingual Plane, which takes two UTF-16 units and
// four UTF-8 bytes, so an encoder or reader that treats it as one unit would spoil the round trip.
colfield CnRecord() {
    colfield r;
    r.marctype = "cnmarc";
    r.append("000", "", "nam0 22", "cnmarc", "nothing");
    r.append("001", "", "012005000001", "cnmarc", "nothing");
    r.append("200", "1 ", "|a红楼梦|eA novel|f曹雪芹" + kExtB + "著", "cnmarc", "nothing");
    r.append("701", " 0", "|a曹雪芹|4著", "cnmarc", "nothing");
    return r;
}

QString Path(const QString& name) { return TestTempDir() + "/" + name; }

// Gives the encoded bytes without writing a file, so a test can add a mark or change a byte first.
// The writer's result is dropped here, which means that an encoding problem shows only when the
// bytes are read back.
QByteArray Iso(const QString& charset, const QString& type, const colfield& r) {
    Iso2709WriteResult result;
    return EncodeIso2709Record(charset, type, r, &result);
}

// Sets the format the way an open window would have it. It has to come before a read, since
// ParseRecordBuffer is given only the character set and takes the format from the state. Any name
// but "usmarc" is given format 1.
void Prepare(EditorFormState& s, const QString& marc) {
    s.Ms_marcstring = marc;
    s.n_marcformat = marc == "usmarc" ? 0 : 1;
}

TEST(RecordFiles, SavedRecordReadsBackEqualInEveryUnicodeForm) {
    const colfield r = CnRecord();
    // Takes the place of the message boxes for as long as it is in scope and keeps their texts, so
    // a test can check what the cataloguer would have been told.
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(SaveRecordFile(r, "cnmarc", 0, Path("r.csu"), 0, false));
    ASSERT_TRUE(SaveRecordFile(r, "cnmarc", 0, Path("r.csf"), 0, false));
    // The reader takes the letter in either case.
    ASSERT_TRUE(QFile::copy(Path("r.csu"), Path("R.CSU")));
    for (const char* name : {"r.csu", "r.csf", "R.CSU"}) {
        SCOPED_TRACE(name);
        EditorFormState s;
        Prepare(s, "cnmarc");
        ASSERT_EQ(ReadRecordFileInto(s, Path(name)), RecordFileRead::Ok);
        EXPECT_TRUE(SameRecordFields(s.Mcolfield_allRecord, r));
        EXPECT_TRUE(SameRecordFields(s.col_origrecord, r));
        EXPECT_TRUE(SameRecordFields(s.col_serverrecord, r));
        EXPECT_TRUE(s.Mcolfield_allRecord.Item(3).content.contains(kExtB));
    }
    // The reader said nothing but the writer's "保存到".
    for (const QString& m : prompts.messages()) EXPECT_TRUE(m.startsWith("保存到")) << m.toStdString();
}

TEST(RecordFiles, ByteOrderMarkSkippedOnlyWhenThere) {
    const colfield r = CnRecord();
    const QByteArray ucs2 = Iso("ucs-2", "cnmarc", r);
    const QByteArray utf8 = Iso("utf-8", "cnmarc", r);
    // The cases below put the mark in front themselves. If the writer added one too, the "nomark"
    // cases would be marked and the marked ones would carry it twice.
    ASSERT_FALSE(ucs2.startsWith("\xFF\xFE"));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"mark.csu", QByteArray("\xFF\xFE") + ucs2},
        // Without the mark, the first two bytes are the leader's first digit.
        {"nomark.csu", ucs2},
        {"mark.csf", QByteArray("\xEF\xBB\xBF") + utf8},
        {"nomark.csf", utf8},
    };
    ScopedScriptedPrompts prompts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(Path(c.name), c.bytes));
        EditorFormState s;
        Prepare(s, "cnmarc");
        ASSERT_EQ(ReadRecordFileInto(s, Path(c.name)), RecordFileRead::Ok);
        EXPECT_TRUE(SameRecordFields(s.Mcolfield_allRecord, r));
        // The buffer must hold the record without the mark. Since the case bytes may start with
        // one, endsWith picks the matching plain form for marked and unmarked files alike.
        EXPECT_EQ(s.buf_record, c.bytes.endsWith(ucs2) ? ucs2 : utf8);
    }
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

TEST(RecordFiles, UsmarcUtf8FileWithBlankLeader09ReadsAsUtf8) {
    colfield r;
    r.marctype = "usmarc";
    r.append("000", "", "nam   a", "usmarc", "nothing");
    r.append("245", "10", "|aCafé 中文" + kExtB, "usmarc", "nothing");
    QByteArray bytes = Iso("utf-8", "usmarc", r);
    // In UTF-8 each leader character is one byte, so index 9 is leader/09. In a UCS-2 file the
    // same index would fall inside another character.
    bytes[9] = ' ';  // leader/09 blank: MARC-8 by the letter of the record
    ASSERT_TRUE(WriteFileBytes(Path("blank09.usf"), bytes));
    EditorFormState s;
    Prepare(s, "usmarc");
    ASSERT_EQ(ReadRecordFileInto(s, Path("blank09.usf")), RecordFileRead::Ok);
    EXPECT_EQ(s.Mcolfield_allRecord.Item(2).content, "|aCafé 中文" + kExtB);
    // The reader's name for UTF-8 depends on the format: usmarc gets "unicode(utf-8)" and cnmarc
    // the plain "utf-8". Passing the plain name for a usmarc record would not be the same request.
    EXPECT_EQ(RecordReaderCharset("utf-8", "usmarc"), "unicode(utf-8)");
    EXPECT_EQ(RecordReaderCharset("utf-8", "cnmarc"), "utf-8");
}

// The editor opens a record that is not whole as it was read and tells the
// cataloguer what in it differs from the file: the fields that hold bytes
// their character set does not define, or a MARC 21 record read as UTF-8
// although leader/09 says MARC-8; a record under a GBK name whose leader
// says Unicode and whose bytes GBK cannot be a reading of is read as UTF-8,
// one whose bytes read alike in both after the cataloguer's answer.
TEST(RecordFiles, OpenNamesWhatInTheRecordIsNotAsTheFileHasIt) {
    auto marc21 = [](char leader09, const QByteArray& title) {
        // The literal is split after \x1f because a hex escape takes in all hex digits that
        // follow, and the subfield code "a" is one of them. Written in one piece it would no
        // longer be the delimiter followed by the code.
        return RawMarc21Record(leader09, {{"245", "10\x1f" "a" + title}});
    };
    const QByteArray chinese = QStringLiteral("中文书名测试").toUtf8();
    // The letters are written with a separate combining breve. In UTF-8 that mark is the bytes CC
    // 86, which also form a valid GBK pair, so the bytes alone cannot settle the character set and
    // the question is asked.
    const QByteArray breve = QStringLiteral("Chai\u0306kovskii\u0306").toUtf8();
    // whole and messages are independent. blank.usl brings a message although nothing was lost,
    // because only its leader disagreed with its content. In damaged.usf the last character has
    // two of its three bytes, and each of them becomes a U+FFFD of its own. An empty title means
    // that the text is not compared.
    const struct {
        const char* name;
        QByteArray bytes;
        MsgResult answer;      // to a question, when one is asked
        QStringList messages;  // what the cataloguer is told
        QString title;         // the record as the window holds it
        bool whole;
    } cases[] = {
        {"damaged.usf", marc21(' ', "\x1b$1!Bs!C\x1b(B"), vbOK,
         {"文件 damaged.usf 中的记录的字段 245 不能以MARC-8编码读出，无法识别的字节显示为 \uFFFD。"},
         QStringLiteral("|a日\uFFFD\uFFFD"), false},
        {"badutf8.usf", marc21('a', "\xD6\xD0"), vbOK,
         {"文件 badutf8.usf 中的记录的字段 245 不能以utf-8编码读出，无法识别的字节显示为 \uFFFD。"},
         QStringLiteral("|a\uFFFD\uFFFD"), false},
        {"cyrillic.usl", marc21(' ', "\xC1\xE8 \xFF"), vbOK,
         {"文件 cyrillic.usl 中的记录的字段 245 不能以GBK编码读出，无法识别的字节显示为 \uFFFD。"}, {}, false},
        {"chinese.usl", marc21('a', chinese), vbOK, {}, "|a" + QString::fromUtf8(chinese), true},
        {"blank.usl", marc21(' ', chinese), vbOK,
         {"文件 blank.usl 中的记录的记录头标（leader/09 为空格）说明是MARC-8编码，其内容却不是MARC-8而是UTF-8，"
          "已按UTF-8读出。"},
         "|a" + QString::fromUtf8(chinese), true},
        {"breve.usl", marc21('a', breve), vbYes,
         {Utf8OrGbkQuestion("breve.usl", 1)}, "|a" + QString::fromUtf8(breve).normalized(QString::NormalizationForm_C),
         true},
        {"breve-no.usl", marc21('a', breve), vbNo, {Utf8OrGbkQuestion("breve-no.usl", 1)}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(Path(c.name), c.bytes));
        ScopedScriptedPrompts prompts;
        // The answer is queued before the read, because the question comes up inside it. Cases
        // that ask nothing simply leave it unused.
        prompts.answer(c.answer);
        EditorFormState s;
        Prepare(s, "usmarc");
        Iso2709ReadResult read;
        ASSERT_EQ(ReadRecordFileInto(s, Path(c.name), &read), RecordFileRead::Ok);
        EXPECT_EQ(prompts.messages(), c.messages);
        EXPECT_EQ(read.undecodedFields.isEmpty(), c.whole);
        ASSERT_EQ(s.Mcolfield_allRecord.count(), 2);
        // Both sides are brought to composed form, so the check does not depend on whether the
        // reader keeps the breve as a separate character.
        if (!c.title.isEmpty()) EXPECT_EQ(s.Mcolfield_allRecord.Item(2).content.normalized(QString::NormalizationForm_C), c.title);
        EXPECT_TRUE(SameRecordFields(s.col_origrecord, s.Mcolfield_allRecord));
        // The buffer keeps the file's bytes exactly, even where decoding had to put U+FFFD in the
        // record. What could not be read is therefore still at hand.
        EXPECT_EQ(s.buf_record, c.bytes);
    }
}

TEST(RecordFiles, ReadsThatFindNoRecordChangeNothing) {
    ScopedScriptedPrompts prompts;
    const colfield r = CnRecord();
    ASSERT_TRUE(SaveRecordFile(r, "cnmarc", 0, Path("good.csf.txt"), 0, true));
    ASSERT_TRUE(WriteFileBytes(Path("empty.csl"), {}));
    // The file holds a byte-order mark and nothing else. It is not empty by size, but no text is
    // left once the mark is skipped, so it counts as holding no record.
    ASSERT_TRUE(WriteFileBytes(Path("two.csu"), "\xFF\xFE"));
    ASSERT_TRUE(WriteFileBytes(Path("junk.csl"), "this is not a MARC record at all"));
    ASSERT_TRUE(QDir().mkpath(Path("with.dot")));
    ASSERT_TRUE(WriteFileBytes(Path("with.dot/nodot"), Iso("utf-8", "cnmarc", r)));
    const struct {
        const char* name;
        RecordFileRead expected;
    } cases[] = {
        {"good.csf.txt", RecordFileRead::BadName},  // the text form has no reader
        {"with.dot/nodot", RecordFileRead::BadName},  // a dot in a folder name does not count
        {"gone.csu", RecordFileRead::Missing},
        {"empty.csl", RecordFileRead::NoRecord},
        {"two.csu", RecordFileRead::NoRecord},
        {"junk.csl", RecordFileRead::NoRecord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFormState s;
        Prepare(s, "cnmarc");
        // The state is filled with an older record first, so a failed read that cleared or half
        // replaced it would be noticed. The server copy is left empty and has to stay so.
        s.buf_record = "old";
        s.Mcolfield_allRecord = r;
        s.col_origrecord = r;
        EXPECT_EQ(ReadRecordFileInto(s, Path(c.name)), c.expected);
        EXPECT_EQ(s.buf_record, "old");
        EXPECT_TRUE(SameRecordFields(s.Mcolfield_allRecord, r));
        EXPECT_TRUE(SameRecordFields(s.col_origrecord, r));
        EXPECT_EQ(s.col_serverrecord.count(), 0);
    }
    // Looking for a missing file must not create it, as opening it for writing would.
    EXPECT_FALSE(QFile::exists(Path("gone.csu")));
}

TEST(RecordFiles, ThreeCopiesShareNothing) {
    EditorFormState s;
    Prepare(s, "cnmarc");
    // The bytes go straight into buf_record, which is where ParseRecordBuffer looks for them, so
    // no file is needed. The character set named in the next line has to match the one used for
    // encoding here.
    s.buf_record = Iso("utf-8", "cnmarc", CnRecord());
    ParseRecordBuffer(s, "utf-8");
    ASSERT_EQ(s.Mcolfield_allRecord.count(), 4);
    field& title = s.Mcolfield_allRecord.Item(3);
    title.subfields->Item(1).subcontent = "改";
    title.content = title.contentrefresh();
    s.Mcolfield_allRecord.Item(2).content = "changed";
    for (const colfield* copy : {&s.col_origrecord, &s.col_serverrecord}) {
        EXPECT_EQ(copy->Item(2).content, "012005000001");
        EXPECT_EQ(copy->Item(3).subfields->Item(1).subcontent, "红楼梦");
    }
    EXPECT_FALSE(SameRecordFields(s.Mcolfield_allRecord, s.col_origrecord));
}

TEST(RecordFiles, RestoreGivesBackTheRecordAsOpened) {
    EditorFormState s;
    Prepare(s, "cnmarc");
    s.buf_record = Iso("ucs-2", "cnmarc", CnRecord());
    // The reader calls this character set "unicode" while the writer calls it "ucs-2". Both names
    // stand for the same bytes here.
    ParseRecordBuffer(s, "unicode");
    // The server copy is made different from the other two. The last check can then tell that the
    // restore took the record as opened as its source and left the server copy untouched.
    s.col_serverrecord.Item(2).content = "server";
    // One field goes and another comes, so the count stays at 4 and only a comparison of the
    // fields themselves can find the change.
    s.Mcolfield_allRecord.Delete(4);
    s.Mcolfield_allRecord.append("300", "  ", "|a新字段", "cnmarc", "nothing");
    ASSERT_FALSE(SameRecordFields(s.Mcolfield_allRecord, s.col_origrecord));

    RestoreWorkingCopy(s);
    EXPECT_TRUE(SameRecordFields(s.Mcolfield_allRecord, CnRecord()));
    EXPECT_EQ(s.Mcolfield_allRecord.marctype, "cnmarc");
    // The display content is parsed again into subfields of its own.
    const field& title = s.Mcolfield_allRecord.Item(3);
    ASSERT_TRUE(title.subfields);
    EXPECT_EQ(title.subfields->Item(3).subcontent, "曹雪芹" + kExtB + "著");
    // Comparing addresses shows that the subfields are separate objects. Equal texts alone would
    // also be found if both copies shared one list, and the next edit would then change the record
    // as opened.
    EXPECT_NE(&title.subfields->Item(1), &s.col_origrecord.Item(3).subfields->Item(1));
    EXPECT_EQ(s.col_serverrecord.Item(2).content, "server");
}

TEST(RecordFiles, SaveNamesFitFormatAndKind) {
    // Unlike the reader, the save name is checked with regard to case, so x.USL is refused. The
    // .txt ending must be there for the text form and must be missing otherwise. mckmarc takes the
    // usmarc endings, x.cou is not accepted as a save name, and a name that is only ".csl" passes
    // because nothing is required before the dot.
    const struct {
        const char* marc;
        const char* name;
        bool asText;
        bool ok;
    } cases[] = {
        {"usmarc", "/a/x.usl", false, true},  {"usmarc", "/a/x.usu", false, true},
        {"usmarc", "/a/x.usf", false, true},  {"usmarc", "/a/x.USL", false, false},
        {"usmarc", "/a/x.csl", false, false}, {"usmarc", "/a/x.usl.txt", false, false},
        {"usmarc", "/a/x.usl.txt", true, true}, {"usmarc", "/a/x.usl", true, false},
        {"cnmarc", "/a/x.csf", false, true},  {"cnmarc", "/a/x.csu.txt", true, true},
        {"cnmarc", "/a/x.usl", false, false}, {"cnmarc", "/a/x.cou", false, false},
        {"mckmarc", "/a/x.usl", false, true}, {"mckmarc", "/a/x.csl", false, false},
        {"cnmarc", "/a/.csl", false, true},   {"cnmarc", "/a/csl", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidSaveName(c.name, c.marc, c.asText), c.ok) << c.marc << " " << c.name << " " << c.asText;

    // The entries are separated by ";;", as Qt's file dialogs expect. The last letter of each
    // ending stands for the character set: l for GBK, u for UCS-2 and f for UTF-8.
    EXPECT_EQ(SaveAsFilter("usmarc", false),
              "usmarc record GBK Text (*.usl);;usmarc unicode(UCS-2) Text (*.usu);;usmarc unicode(UTF-8) Text (*.usf)");
    EXPECT_EQ(SaveAsFilter("cnmarc", true),
              "cnmarc record GBK Text (*.csl.txt);;cnmarc unicode(UCS-2) Text (*.csu.txt);;"
              "cnmarc unicode(UTF-8) Text (*.csf.txt)");
    // mckmarc has no filter although IsValidSaveName accepts names for it, so a caller has to be
    // ready for an empty text.
    EXPECT_TRUE(SaveAsFilter("mckmarc", false).isEmpty());
    EXPECT_EQ(ExportFilter("cnmarc"),
              "cnmarc record simple Text (*.col);;cnmarc record unicode(UCS-2) (*.cou);;"
              "cnmarc record unicode(UTF-8) (*.cof)");
    EXPECT_TRUE(ExportFilter("mckmarc").isEmpty());
}

TEST(RecordFiles, NameGivesFormat) {
    // Only the extension of the file itself counts. The folder ends in .csf, which would say
    // cnmarc, but the u of .umu decides. An unknown extension such as .zzz gives back the format
    // passed in.
    EXPECT_EQ(RecordFileMarcString("/x.csf/usbk0.umu", "cnmarc"), "usmarc");
    EXPECT_EQ(RecordFileMarcString("/x/r.csl", "usmarc"), "cnmarc");
    EXPECT_EQ(RecordFileMarcString("/x/r.mml", "usmarc"), "mckmarc");
    EXPECT_EQ(RecordFileMarcString("/x/r.zzz", "usmarc"), "usmarc");
    // The backslash separates folders here too, so the dot in "a.b" belongs to a folder and does
    // not cut the name short.
    EXPECT_EQ(RecordFileBaseName("C:\\a.b\\c"), "c");
}

}  // namespace
