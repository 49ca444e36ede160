// "Save as" from a real editor window: ISO 2709 and text in the three
// encodings, names the window refuses, replacing an existing file only when
// asked, and reading the files back (also one that yaz-marcdump wrote).
#include "record_files_support.h"

#include "file_dialog_answer.h"
#include "raw_marc21.h"
#include "wait_limits.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

using namespace rftest;

namespace {

using RecordFilesSave = RecordFilesWindow;

TEST_F(RecordFilesSave, UnicodeSavesReopenEqualAndTextHoldsALinePerField) {
    const colfield record = CnRecord();
    Formbm* w = Open(record, "cnmarc");
    ASSERT_TRUE(w);
    RecordingPrompts prompts;
    // The dialogs open in the seeded temp folder.
    ASSERT_TRUE(QFileInfo(Home() + "temp").isDir());
    ASSERT_TRUE(QFileInfo(Home() + "download").isDir());

    for (const QString name : {"hlm.csu", "hlm.csf"}) {
        SCOPED_TRACE(name.toStdString());
        prompts.clear();
        prompts.answerText(Temp(name)).answer(vbOK);
        commands->SaveRecordAs(0);
        ASSERT_EQ(prompts.messages(), QStringList{"保存到" + Temp(name)});
        EXPECT_EQ(w->mnulastfile1->text(), "&1 " + Temp(name));

        // Reopened into a window that holds another record.
        Formbm* other = w;
        other->state.Mcolfield_allRecord = UsRecord();
        other->state.col_origrecord = UsRecord();
        other->state.Ms_marcstring = "usmarc";
        other->state.grid.ShowRecord(-1);
        // As a window opened for original cataloguing with a handed-over record.
        w->state.flag_kindbyopener = -1;
        w->state.flag_origin = -1;
        commands->mnulastfile1_Click();
        EXPECT_EQ(w->state.flag_kindbyopener, 0);
        EXPECT_EQ(w->state.flag_origin, 0);
        EXPECT_EQ(w->state.Ms_marcstring, "cnmarc");
        EXPECT_TRUE(SameRecordFields(w->state.Mcolfield_allRecord, record));
        EXPECT_TRUE(SameRecordFields(w->state.col_origrecord, record));
        EXPECT_EQ(GridTags(*w), Tags(record));
        EXPECT_EQ(w->state.str_filename, Temp(name));
    }
    // yaz-marcdump reads the UTF-8 file and lists its fields.
    const QString dump = MarcDump({"-f", "utf-8", "-t", "utf-8", Temp("hlm.csf")});
    for (const QString& tag : {"001", "200", "210", "701"}) EXPECT_TRUE(dump.contains("\n" + tag + " ")) << tag.toStdString();
    EXPECT_TRUE(dump.contains("红楼梦")) << dump.toStdString();
    EXPECT_TRUE(dump.contains(kExtB)) << dump.toStdString();

    // The text form in UCS-2: a line per field, ending LF CR.
    prompts.clear();
    prompts.answerText(Temp("hlm.csu.txt")).answer(vbOK);
    commands->SaveRecordAs(1);
    const QByteArray bytes = ReadFileBytes(Temp("hlm.csu.txt"));
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    QStringList lines = text.split("\n\r");
    ASSERT_EQ(lines.takeLast(), "");
    ASSERT_EQ(lines.size(), record.count());
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split('\t');
        EXPECT_EQ(cells.at(cells.size() - 3), record.Item(i + 1).id);
        EXPECT_EQ(cells.last(), record.Item(i + 1).content);
    }
}

TEST_F(RecordFilesSave, GbkSaveRefusesTheCharacterItCannotHold) {
    Formbm* w = Open(CnRecord(), "cnmarc");
    ASSERT_TRUE(w);
    RecordingPrompts prompts;
    prompts.answerText(Temp("hlm.csl"));
    commands->SaveRecordAs(0);
    const QString said = prompts.messages().join('|');
    EXPECT_TRUE(said.contains(kExtB)) << said.toStdString();
    EXPECT_FALSE(said.contains("保存到"));
    EXPECT_FALSE(QFile::exists(Temp("hlm.csl")));
    EXPECT_FALSE(w->mnulastfile1->isVisible() && w->mnulastfile1->text().endsWith("hlm.csl"));
}

TEST_F(RecordFilesSave, UsmarcWindowRefusesOtherNamesAndAsksBeforeReplacing) {
    Formbm* w = Open(UsRecord(), "usmarc");
    ASSERT_TRUE(w);
    RecordingPrompts prompts;
    // A name in upper case is refused (its letters are read exactly when
    // written), and the dialog shows again; then a good one.
    for (const char* bad : {"x.USL"}) prompts.answerText(Temp(bad)).answer(vbOK);
    prompts.answerText(Temp("x.usl")).answer(vbOK);
    commands->SaveRecordAs(0);
    int dialogs = 0;
    QStringList said;
    for (const AskedPrompt& p : prompts.asked()) {
        if (p.kind == AskedPrompt::SaveFile) {
            ++dialogs;
            EXPECT_EQ(p.extra, SaveAsFilter("usmarc", false));
        } else {
            said << p.text;
            EXPECT_EQ(p.title, "Brelmio");
        }
    }
    EXPECT_EQ(dialogs, 2);
    const QString wrong = "文件名有误，请重新选择！文件名应以 .usl、.usu、.usf 结尾。";
    EXPECT_EQ(said, (QStringList{wrong, "保存到" + Temp("x.usl")}));
    EXPECT_FALSE(QFile::exists(Temp("x.USL")));
    // The first dialog opens in temp/; the next proposes the file written.
    EXPECT_EQ(prompts.proposed.first(), Home() + "temp/");

    // An existing name: No keeps the file and shows the dialog again.
    const QByteArray before = ReadFileBytes(Temp("x.usl"));
    ASSERT_FALSE(before.isEmpty());
    w->state.Mcolfield_allRecord.append("500", "  ", "|aA note", "usmarc", "nothing");
    prompts.clear();
    prompts.proposed.clear();
    prompts.answerText(Temp("x.usl")).answer(vbNo).answerCancel();
    commands->SaveRecordAs(0);
    EXPECT_EQ(prompts.messages(), QStringList{"文件" + Temp("x.usl") + "已存在，是否替换？"});
    EXPECT_EQ(prompts.proposed.first(), Temp("x.usl"));
    EXPECT_EQ(ReadFileBytes(Temp("x.usl")), before);
    // Yes replaces it.
    prompts.clear();
    prompts.answerText(Temp("x.usl")).answer(vbYes).answer(vbOK);
    commands->SaveRecordAs(0);
    EXPECT_EQ(prompts.messages().last(), "保存到" + Temp("x.usl"));
    EXPECT_TRUE(ReadFileBytes(Temp("x.usl")).contains("A note"));
    // A new name is written without any question before it.
    prompts.clear();
    prompts.answerText(Temp("new.usf")).answer(vbOK);
    commands->SaveRecordAs(0);
    EXPECT_EQ(prompts.messages(), QStringList{"保存到" + Temp("new.usf")});
}

TEST_F(RecordFilesSave, MarcdumpUtf8FileWithBlankLeader09OpensAsUtf8) {
    Formbm* w = Open(UsRecord(), "usmarc");
    ASSERT_TRUE(w);
    const QString xml = Temp("in.xml");
    ASSERT_TRUE(WriteFileBytes(xml, QStringLiteral(
        "<record xmlns=\"http://www.loc.gov/MARC21/slim\"><leader>00000nam  2200000   4500</leader>"
        "<controlfield tag=\"001\">yaz1</controlfield>"
        "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><subfield code=\"a\">Café 中文 %1</subfield></datafield>"
        "</record>").arg(kExtB).toUtf8()));
    QProcess p;
    p.setStandardOutputFile(Temp("yaz.usf"));
    p.start("yaz-marcdump", {"-i", "marcxml", "-o", "marc", xml});
    ASSERT_TRUE(p.waitForFinished(kWaitLimitMs));
    const QByteArray bytes = ReadFileBytes(Temp("yaz.usf"));
    ASSERT_GT(bytes.size(), 24);
    ASSERT_EQ(bytes[9], ' ');

    ScopedScriptedPrompts prompts;
    ASSERT_EQ(commands->ReadRecordFileAs(Temp("yaz.usf")), -1);
    EXPECT_EQ(w->state.Ms_marcstring, "usmarc");
    ASSERT_EQ(w->state.Mcolfield_allRecord.count(), 3);
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(3).content, "|aCafé 中文 " + kExtB);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

// A MARC-8 record whose East Asian character is cut: the window opens it as
// read and names the field; "save as" then refuses to write the replacement
// marks in any encoding until the cataloguer has corrected the field.
TEST_F(RecordFilesSave, AFieldThatDidNotDecodeIsNamedOnOpenAndNotSavedUntilCorrected) {
    Formbm* w = Open(UsRecord(), "usmarc");
    ASSERT_TRUE(w);
    ASSERT_TRUE(WriteFileBytes(Temp("cut.usf"), RawMarc21Record(' ', {{"001", "cut-1"},
                                                                       {"245", "10\x1f" "a\x1b$1!Bs!C\x1b(B"}})));
    ScopedScriptedPrompts opened;
    ASSERT_EQ(commands->ReadRecordFileAs(Temp("cut.usf")), -1);
    EXPECT_EQ(opened.messages(),
              QStringList{"文件 cut.usf 中的记录的字段 245 不能以MARC-8编码读出，无法识别的字节显示为 \uFFFD。"});
    ASSERT_EQ(w->state.Mcolfield_allRecord.count(), 3);
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(3).content, QStringLiteral("|a日\uFFFD\uFFFD"));

    RecordingPrompts prompts;
    for (const QString name : {"cut-out.usf", "cut-out.usu", "cut-out.usl", "cut-out.usf.txt"}) {
        SCOPED_TRACE(name.toStdString());
        prompts.clear();
        prompts.answerText(Temp(name));
        commands->SaveRecordAs(name.endsWith(".txt") ? 1 : 0);
        EXPECT_EQ(prompts.messages(),
                  QStringList{"记录的字段 245 中有未能读出的字节（显示为 \uFFFD），不能保存；请先改正这些字段。"});
        EXPECT_FALSE(QFile::exists(Temp(name)));
    }
    // Corrected, it saves.
    field& title = w->state.Mcolfield_allRecord.Item(3);
    title.content = "|a日本史";
    title.subfields.reset();
    w->state.grid.ShowRecord(-1);
    prompts.clear();
    prompts.answerText(Temp("cut-out.usf")).answer(vbOK);
    commands->SaveRecordAs(0);
    EXPECT_EQ(prompts.messages(), QStringList{"保存到" + Temp("cut-out.usf")});
    EXPECT_FALSE(ReadFileBytes(Temp("cut-out.usf")).contains("\xEF\xBF\xBD"));
}

// 另存为 and 导出 through the shown dialog: a name without one of the
// offered endings takes the chosen type's (also a name with another dot in
// it), and the type decides the encoding (红楼梦 in GBK is BAEC C2A5 C3CE).
TEST_F(RecordFilesSave, TheTypeChosenInTheDialogGivesTheEndingAndTheEncoding) {
    colfield r;
    r.marctype = "cnmarc";
    r.append("000", "", "nam0 22", "cnmarc", "nothing");
    r.append("200", "1 ", "|a红楼梦", "cnmarc", "nothing");
    Formbm* w = Open(r, "cnmarc");
    ASSERT_TRUE(w);
    const QByteArray gbk("\xBA\xEC\xC2\xA5\xC3\xCE");
    const QByteArray utf8 = QStringLiteral("红楼梦").toUtf8();
    const QByteArray utf16("\xA2\x7E\x7C\x69\xA6\x68", 6);
    const struct {
        bool exportCommand;
        const char* typed;
        const char* type;
        const char* written;
        QByteArray head, text;
    } cases[] = {
        {false, "noext", "cnmarc unicode(UTF-8) Text (*.csf)", "noext.csf", "0", utf8},
        {false, "dotted.v2", "cnmarc unicode(UCS-2) Text (*.csu)", "dotted.v2.csu", QByteArray("\xFF\xFE", 2), utf16},
        {false, "kept.csl", "cnmarc unicode(UTF-8) Text (*.csf)", "kept.csl", "0", gbk},
        {true, "out", "cnmarc record unicode(UTF-8) (*.cof)", "out.cof", "0", utf8},
    };
    RecordingPrompts prompts;
    ShownSaveDialogs shown(prompts);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.clear();
        FileDialogSeen seen;
        AnswerSaveDialog(Temp(c.typed), c.type, &seen);
        if (c.exportCommand) {
            w->state.str_exportfile.clear();
            commands->mnuexport_Click();
        } else {
            commands->SaveRecordAs(0);
        }
        EXPECT_EQ(seen.shown, 1);
        EXPECT_EQ(seen.typeChosen, c.type);
        EXPECT_EQ(prompts.messages(), QStringList{"保存到" + Temp(c.written)});
        const QByteArray bytes = ReadFileBytes(Temp(c.written));
        EXPECT_TRUE(bytes.startsWith(c.head)) << bytes.left(8).toHex().toStdString();
        EXPECT_TRUE(bytes.contains(c.text)) << bytes.toHex().toStdString();
        EXPECT_FALSE(QFile::exists(Temp(c.typed)) && QString(c.typed) != QString(c.written));
    }
}

}  // namespace
