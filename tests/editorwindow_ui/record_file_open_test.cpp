// 打开记录 from the editor window's File menu: a record file whose name
// does not say its format is asked about as import asks, and a file that
// gives no record leaves no window behind.
#include "record_files_support.h"
#include "../editor_ui/editor_input_support.h"

#include "config/record_settings.h"
#include "shell/window_tables.h"

#include <QFile>

using namespace rftest;

namespace {

// The CNMARC record of the record-file tests without its character outside
// the code page, so that it can be written as GBK.
colfield CnGbkRecord() {
    colfield r = CnRecord();
    field& title = r.Item(3);
    title.content.remove(kExtB);
    colfield out;
    out.marctype = "cnmarc";
    for (int i = 1; i <= r.count(); ++i) out.append(r.Item(i).id, r.Item(i).indicator, r.Item(i).content, "cnmarc", "nothing");
    return out;
}

class RecordFileOpen : public RecordFilesWindow {
protected:
    // 文件 › 打开记录 of the window, the file dialog answered with `path`,
    // a question after it with `answer`.
    void OpenRecordFile(Formbm& w, ScriptedPrompts& prompts, const QString& path, MsgResult answer = vbOK) {
        prompts.answerText(path).answer(answer);
        ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w.Menu("mnuFile"), "打开记录(&L)"));
        QApplication::processEvents();
    }
    // A record file written under a name that says its format, renamed.
    static void WriteRenamed(const colfield& record, const QString& type, const QString& written,
                             const QString& name) {
        ScopedScriptedPrompts quiet;
        ASSERT_TRUE(SaveRecordFile(record, type, 0, Temp(written), 0, false));
        QFile::remove(Temp(name));
        ASSERT_TRUE(QFile::rename(Temp(written), Temp(name)));
    }
    static QString CaptionOf(const Formbm& w, const QString& tag) {
        const RecordGrid& g = w.state.grid;
        for (int r = 2; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 2) == tag) return g.TextMatrix(r, 1);
        return {};
    }
};

}  // namespace

// rec.dat holds a CNMARC record, us.dat a MARC 21 one: the question comes
// before the record is shown, and the window shows it with the captions and
// the kind of the format answered.
TEST_F(RecordFileOpen, ANameThatDoesNotSayTheFormatIsAskedAbout) {
    WriteRenamed(CnGbkRecord(), "cnmarc", "cn.csl", "rec.dat");
    // A MARC 21 record in UTF-8, as its leader/09 "a" says.
    WriteRenamed(UsRecord(), "usmarc", "us.usf", "us.dat");
    Formbm* first = Open(UsRecord(), "usmarc");
    ASSERT_TRUE(first);

    const struct {
        QString file;
        MsgResult answer;
        QString format;
        QString tag;
        int slot;
    } cases[] = {
        {"rec.dat", vbNo, "cnmarc", "200", 2},
        {"us.dat", vbYes, "usmarc", "245", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ScopedScriptedPrompts prompts;
        // From the menu of the window in front.
        OpenRecordFile(*EditorWindowAt(c.slot - 1), prompts, Temp(c.file), c.answer);
        Formbm* w = EditorWindowAt(c.slot);
        ASSERT_TRUE(w);
        EXPECT_EQ(prompts.messages(), QStringList{"是否是usmarc记录？"});
        EXPECT_EQ(w->state.Ms_marcstring, c.format);
        EXPECT_TRUE(w->windowTitle().contains("-" + c.format)) << w->windowTitle().toStdString();
        EXPECT_FALSE(CaptionOf(*w, c.tag).isEmpty());
        EXPECT_EQ(GridTags(*w), Tags(c.format == "cnmarc" ? CnGbkRecord() : UsRecord()));
    }

    // A name that says the format is not asked about.
    WriteRenamed(CnGbkRecord(), "cnmarc", "cn.csl", "again.csl");
    ScopedScriptedPrompts prompts;
    OpenRecordFile(*EditorWindowAt(3), prompts, Temp("again.csl"));
    ASSERT_TRUE(EditorWindowAt(4));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
    EXPECT_EQ(EditorWindowAt(4)->state.Ms_marcstring, "cnmarc");
}

// A file that is no record (its name without a ".", its bytes no record,
// the file gone): what the reader says, and no window is left, nor asks at
// closing.
TEST_F(RecordFileOpen, AFailedOpenLeavesNoWindow) {
    ASSERT_TRUE(WriteFileBytes(Temp("norecord"), "no record here"));
    ASSERT_TRUE(WriteFileBytes(Temp("junk.csl"), "no record here"));
    Formbm* first = Open(UsRecord(), "usmarc");
    ASSERT_TRUE(first);
    const struct {
        QString file;
        QStringList said;
    } cases[] = {
        {"norecord", {"文件格式不对"}},
        {"gone.csl", {"找不到文件" + Temp("gone.csl")}},
        {"junk.csl", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ScopedScriptedPrompts prompts;
        OpenRecordFile(*first, prompts, Temp(c.file));
        QApplication::processEvents();
        const QStringList said = prompts.messages();
        if (!c.said.isEmpty()) EXPECT_EQ(said, c.said);
        EXPECT_FALSE(said.contains("是否要关闭窗口?"));
        EXPECT_EQ(EditorWindowAt(2), nullptr);
        EXPECT_EQ(AppState().flag_bmwinfree.value(2), -1);
    }
    // The one window left is the first.
    EXPECT_EQ(EditorWindowAt(1), first);
}
