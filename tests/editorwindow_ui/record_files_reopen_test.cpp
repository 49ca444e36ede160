// Restoring the record as opened and reopening the last file in a real
// editor window: both ask before dropping edits, a failed reopen changes
// nothing, the rebuild runs with painting stopped; and a cancelled record
// file dialog of "打开记录" closes the new window unasked.
#include "record_files_support.h"

#include "config/record_settings.h"
#include "shell/window_tables.h"

#include <QFile>

using namespace rftest;

namespace {

using RecordFilesReopen = RecordFilesWindow;

// An edit as the grid makes it: a field gone, a field changed.
void Edit(Formbm& w) {
    w.state.Mcolfield_allRecord.Delete(5);
    field& f = w.state.Mcolfield_allRecord.Item(2);
    f.content = "edited";
    w.state.grid.ShowRecord(-1);
}

TEST_F(RecordFilesReopen, RestoreAsksAndGivesBackTheFieldsAsOpened) {
    const colfield record = CnRecord();
    Formbm* w = Open(record, "cnmarc");
    ASSERT_TRUE(w);
    w->state.col_serverrecord.Item(2).content = "server";
    w->state.flag_overwritten = -1;
    int afterLoads = 0;
    bool paintedWhileRebuilding = true;
    steps->afterRecordLoaded = [&] {
        ++afterLoads;
        paintedWhileRebuilding = w->updatesEnabled();
    };
    Edit(*w);
    ScopedScriptedPrompts prompts;

    // Cancel changes no field but still runs the step after a load.
    prompts.answer(vbCancel);
    commands->mnurestore_Click();
    EXPECT_EQ(prompts.messages(), QStringList{"所有改动将丢失,是否继续?"});
    EXPECT_EQ(prompts.asked().first().style & 7, vbOKCancel);
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(2).content, "edited");
    EXPECT_EQ(afterLoads, 1);
    EXPECT_EQ(w->state.flag_overwritten, -1);

    prompts.clear();
    prompts.answer(vbOK);
    commands->mnurestore_Click();
    EXPECT_TRUE(SameRecordFields(w->state.Mcolfield_allRecord, record));
    EXPECT_EQ(GridTags(*w), Tags(record));
    EXPECT_EQ(w->state.col_serverrecord.Item(2).content, "server");
    EXPECT_EQ(w->state.flag_overwritten, 0);
    EXPECT_EQ(afterLoads, 2);
    EXPECT_FALSE(paintedWhileRebuilding);
    EXPECT_TRUE(w->updatesEnabled());
}

TEST_F(RecordFilesReopen, ReopenAsksBeforeDroppingEdits) {
    const colfield record = CnRecord();
    Formbm* w = Open(record, "cnmarc");
    ASSERT_TRUE(w);
    RecordingPrompts prompts;
    prompts.answerText(Temp("r.csf")).answer(vbOK);
    commands->SaveRecordAs(0);
    Edit(*w);
    bool paintedWhileRebuilding = true;
    steps->placeWindow = [&] { paintedWhileRebuilding = w->updatesEnabled(); };

    prompts.clear();
    prompts.answer(vbCancel);
    commands->mnulastfile1_Click();
    EXPECT_EQ(prompts.messages(), QStringList{"所有改动将丢失,是否继续?"});
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(2).content, "edited");

    prompts.clear();
    prompts.answer(vbOK);
    commands->mnulastfile1_Click();
    EXPECT_EQ(prompts.messages(), QStringList{"所有改动将丢失,是否继续?"});
    EXPECT_TRUE(SameRecordFields(w->state.Mcolfield_allRecord, record));
    EXPECT_EQ(GridTags(*w), Tags(record));
    EXPECT_FALSE(paintedWhileRebuilding);
    EXPECT_TRUE(w->updatesEnabled());
    EXPECT_EQ(w->state.flag_haverecord, 0);

    // Without edits nothing is asked.
    prompts.clear();
    commands->mnulastfile1_Click();
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(RecordFilesReopen, FailedReopenKeepsRecordKindAndName) {
    Formbm* w = Open(UsRecord(), "usmarc");
    ASSERT_TRUE(w);
    w->state.n_language = 1;
    w->state.n_material = 1;
    ScopedScriptedPrompts prompts;
    // A record file written as text, a record file since deleted, a file
    // whose bytes are no record.
    ASSERT_TRUE(SaveRecordFile(CnRecord(), "cnmarc", 0, Temp("t.csf.txt"), 0, true));
    ASSERT_TRUE(WriteFileBytes(Temp("junk.csl"), "no record here"));
    const struct {
        QString path;
        QString said;
    } cases[] = {
        {Temp("t.csf.txt"), "文件格式不对"},
        {Temp("deleted.csu"), "找不到文件" + Temp("deleted.csu")},
        {Temp("junk.csl"), ""},
    };
    w->state.str_filename = Temp("mine.usu");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompts.clear();
        w->ShowLastFile(c.path);
        commands->mnulastfile1_Click();
        const QString said = prompts.messages().join('|');
        if (!c.said.isEmpty()) EXPECT_EQ(said, c.said);
        EXPECT_TRUE(SameRecordFields(w->state.Mcolfield_allRecord, UsRecord()));
        EXPECT_TRUE(SameRecordFields(w->state.col_origrecord, UsRecord()));
        EXPECT_EQ(w->state.Ms_marcstring, "usmarc");
        EXPECT_EQ(w->state.n_marcformat, 0);
        EXPECT_EQ(w->state.n_language, 1);
        EXPECT_EQ(w->state.n_material, 1);
        EXPECT_EQ(w->state.str_filename, Temp("mine.usu"));
        EXPECT_EQ(GridTags(*w), Tags(UsRecord()));
    }
    EXPECT_FALSE(QFile::exists(Temp("deleted.csu")));
}

TEST_F(RecordFilesReopen, CancelledRecordFileDialogClosesTheNewWindowUnasked) {
    ScopedScriptedPrompts prompts;
    prompts.answerCancel();
    EXPECT_EQ(OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::RecordFile)), nullptr);
    QApplication::processEvents();
    ASSERT_EQ(prompts.asked().size(), 1);
    EXPECT_EQ(prompts.asked().first().kind, AskedPrompt::OpenFile);
    EXPECT_EQ(prompts.asked().first().text, "载入文件");
    EXPECT_FALSE(EditorWindowAt(1));
    // The slot is free again: the next editor takes it.
    Formbm* next = Open(CnRecord(), "cnmarc");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Tag(), "1");
}

}  // namespace
