// Every field of a record cut in the editor window (a click on its tag
// cell, Ctrl+D), then 保存记录 › 2709格式 and 导出记录 chosen from the File
// menu: the record holds nothing an ISO 2709 record can hold besides its
// leader -- written, it would have no directory, and 打开记录 could not read
// it back -- so neither writes it, each saying why, and the files written
// before stay as they were.  A record file that an older save wrote so is
// named as such when it is opened.
#include "cut_field_by_keys.h"
#include "record_files_support.h"
#include "../editor_ui/editor_input_support.h"
#include "../searchwindow_ui/menu_input.h"

#include "editor/ui/record_grid_control.h"
#include "ui_input.h"

#include <QAction>
#include <QFile>

using namespace rftest;

namespace {

class RecordFilesCutToTheLeader : public RecordFilesWindow {
protected:
    static void CutField(Formbm* w, const QString& tag) { CutFieldByKeys(w, tag); }
    // The window's menu item `name` clicked through the frame's menu bar.
    void Choose(Formbm* w, const char* name) {
        QAction* item = w->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), item)) << name;
        QApplication::processEvents();
    }
};

TEST_F(RecordFilesCutToTheLeader, SaveAndExportRefuseTheLeaderAloneAndKeepTheFiles) {
    colfield cn = CnRecord();
    const struct {
        const char* what;
        colfield record;
        QString type;
        QString saved;     // the 保存 file (UTF-8: the records hold a character GBK has not)
        QString exported;  // the 导出记录 file
    } cases[] = {
        {"CNMARC", cn, "cnmarc", "cut.csf", "out.cof"},
        {"MARC 21", UsRecord(), "usmarc", "cut.usf", "out.uof"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Formbm* w = Open(c.record, c.type);
        ASSERT_TRUE(w);
        const QString saved = Temp(c.saved);
        const QString exported = Temp(c.exported);
        {
            // The whole record, saved and exported.
            ScopedScriptedPrompts prompts;
            prompts.answerText(saved);
            Choose(w, "mnusaveas1");
            prompts.answerText(exported);
            Choose(w, "mnuexport");
            ASSERT_EQ(prompts.messages(), (QStringList{"保存到" + saved, "保存到" + exported}));
        }
        const QByteArray savedBefore = ReadFileBytes(saved);
        const QByteArray exportedBefore = ReadFileBytes(exported);
        ASSERT_FALSE(savedBefore.isEmpty());
        ASSERT_FALSE(exportedBefore.isEmpty());

        {
            ScopedScriptedPrompts cutting;
            for (int i = c.record.count(); i >= 2; --i) CutField(w, c.record.Item(i).id);
            ASSERT_EQ(Tags(w->state.Mcolfield_allRecord), QStringList{"000"});
            EXPECT_TRUE(cutting.messages().isEmpty()) << cutting.messages().join('|').toStdString();
        }

        ScopedScriptedPrompts prompts;
        // 保存 over the file written before, Yes to replacing it.
        prompts.answerText(saved).answer(vbYes);
        Choose(w, "mnusaveas1");
        EXPECT_EQ(prompts.messages(),
                  (QStringList{"文件" + saved + "已存在，是否替换？", "记录中除记录头标外没有字段，没有保存。"}));
        EXPECT_EQ(ReadFileBytes(saved), savedBefore);
        // Under a new name: no file.
        prompts.clear();
        const QString fresh = Temp(QStringLiteral("new.") + c.saved.section('.', 1));
        prompts.answerText(fresh);
        Choose(w, "mnusaveas1");
        EXPECT_EQ(prompts.messages(), QStringList{"记录中除记录头标外没有字段，没有保存。"});
        EXPECT_FALSE(QFile::exists(fresh));
        // 导出记录 appends to the window's export file: nothing is added.
        prompts.clear();
        Choose(w, "mnuexport");
        EXPECT_EQ(prompts.messages(), QStringList{"记录中除记录头标外没有字段，没有导出。"});
        EXPECT_EQ(ReadFileBytes(exported), exportedBefore);
        // The window still holds its leader, and the last file named is the
        // one written before.
        EXPECT_EQ(Tags(w->state.Mcolfield_allRecord), QStringList{"000"});
        EXPECT_EQ(w->mnulastfile1->text(), "&1 " + exported);
        w->UnloadSelf();
        QApplication::processEvents();
    }
}

// A file an older save wrote of a record cut to its leader (the leader, an
// empty directory and the terminator): 打开记录 says that the record holds
// nothing besides its leader, and opens no window.
TEST_F(RecordFilesCutToTheLeader, OpeningALeaderAloneSaysSo) {
    ASSERT_TRUE(WriteFileBytes(Temp("old.csl"), QByteArray("00026nam0 2200025   450 \x1e\x1d")));
    Formbm* w = Open(UsRecord(), "usmarc");
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    prompts.answerText(Temp("old.csl"));
    ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w->Menu("mnuFile"), "打开记录(&L)"));
    QApplication::processEvents();
    EXPECT_EQ(prompts.messages(), (QStringList{"marc记录出错", "错误 5：记录中除记录头标外没有字段（记录没有目次）"}));
    EXPECT_EQ(EditorWindowAt(2), nullptr);
}

}  // namespace
