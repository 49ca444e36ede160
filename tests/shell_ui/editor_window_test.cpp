// The editor window's record file writing: the last-file menu entry, the
// window's file name and the focus.
#include "editorwindow/ui/Formbm.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"
#include "ui_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// Runs WriteRecordFile on a real editor inside a loaded frame, once on a path that can be written
// and once in a folder that is missing. SetUp creates the local database before the frame loads,
// then hands the editor a two-field record. The frame owns the windows, so the raw editor pointer
// is valid until TearDown resets the frame. Scripted prompts collect the messages, so nothing
// waits for a user.
class EditorFiles : public testing::Test {
protected:
    void SetUp() override {
        auto db = Database::Create(ProgramFolder() + kLocalDbFile);
        CreateLocalDatabaseSchema(*db);
        frame = ShowLoadedFrame();
        ASSERT_TRUE(frame);
        auto rec = std::make_shared<colfield>();
        rec->append("000", "", "nam a a", "usmarc", "nothing");
        rec->append("245", "10", "|aTitle", "usmarc", "nothing");
        editor = OpenEditorWindow(EditorOpenRequest::HandedOver(rec, "usmarc"));
        ASSERT_TRUE(editor);
        QApplication::processEvents();
    }
    void TearDown() override { frame.reset(); }
    std::unique_ptr<MDIMainForm> frame;
    Formbm* editor = nullptr;
};

TEST_F(EditorFiles, SuccessfulWriteShowsTheLastFile) {
    EXPECT_FALSE(editor->mnulastfile1->isVisible());
    EXPECT_FALSE(editor->mnulinefile->isVisible());
    const QString path = TestTempDir() + "/r.usf";
    ScopedScriptedPrompts prompts;
    // Focus is put on another control first; otherwise the later check on fg3 could pass without
    // the write having moved it.
    editor->tvwdb->setFocus();
    ASSERT_TRUE(editor->WriteRecordFile(path, 0, false));
    EXPECT_EQ(prompts.messages(), QStringList{"保存到" + path});
    EXPECT_EQ(editor->mnulastfile1->text(), "&1 " + path);
    EXPECT_TRUE(editor->mnulastfile1->isVisible());
    EXPECT_TRUE(editor->mnulinefile->isVisible());
    EXPECT_EQ(editor->state.str_filename, path);
    EXPECT_EQ(QApplication::focusWidget(), editor->fg3);
    EXPECT_EQ(GetSetting(kAppMy, "lastfile", "lastfile1"), path);

    // The next editor shows the last file from its load step.
    Formbm* next = OpenEditorWindow(EditorOpenRequest::HandedOver(std::make_shared<colfield>(), "usmarc"));
    // This editor has written nothing itself, so its entry can come only from what the first write
    // stored.
    ASSERT_TRUE(next);
    EXPECT_EQ(next->mnulastfile1->text(), "&1 " + path);
    EXPECT_TRUE(next->mnulastfile1->isVisible());
}

TEST_F(EditorFiles, FailedWriteChangesNothing) {
    ScopedScriptedPrompts prompts;
    editor->tvwdb->setFocus();
    // The folder "none" is not created here, so the write fails with one message and returns
    // false.
    EXPECT_FALSE(editor->WriteRecordFile(TestTempDir() + "/none/r.usf", 0, false));
    EXPECT_EQ(prompts.messages(), QStringList{"路径没找到"});
    EXPECT_FALSE(editor->mnulastfile1->isVisible());
    EXPECT_TRUE(editor->state.str_filename.isEmpty());
    // The focus goes to fg3 after a failed write too.
    EXPECT_EQ(QApplication::focusWidget(), editor->fg3);
}

}  // namespace
