// Every field of an authority record cut in the window (a click on its tag
// cell, Ctrl+D), then 文件 › 保存, 另存为 and 提交 chosen from the menu bar:
// the record holds nothing besides its leader -- written, it would have no
// directory and could not be read back -- so nothing is written or sent,
// each saying why, and the file written before stays as it was.
#include "formgf_test_support.h"

#include "platform/user_prompts.h"
#include "test_env.h"

#include <QFile>

namespace {

using AuthorityCutToTheLeader = authtest::AuthorityInputTest;

TEST_F(AuthorityCutToTheLeader, SaveSaveAsAndSubmitRefuseTheLeaderAlone) {
    const struct {
        const char* what;
        std::shared_ptr<colfield> record;
        const char* type;
        const char* file;
    } cases[] = {
        {"CNMARC", LuXunRecord(), "cnmarc", "gf.csu"},
        {"MARC 21", TwainRecord(), "usmarc", "gf.usl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(c.record, QString::fromLatin1(c.type)));
        QApplication::processEvents();
        ASSERT_TRUE(w);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        const QString path = TestTempDir() + "/" + QString::fromLatin1(c.file);
        {
            // The whole record, saved: nothing is said.
            ScopedScriptedPrompts prompts;
            prompts.answerText(path);
            ClickMenuItem(*w, "mnuFileSave");
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
        }
        const QByteArray before = ReadFileBytes(path);
        ASSERT_FALSE(before.isEmpty());

        {
            // Each field but the leader: a click on its tag cell, Ctrl+D.
            ScopedScriptedPrompts cutting;
            for (int i = c.record->count(); i >= 2; --i) {
                GridNode* f = FieldNode(*w, c.record->Item(i).id);
                ASSERT_TRUE(f) << c.record->Item(i).id.toStdString();
                ClickCell(*w, w->recordGrid().FindNodeRow(f->Key()), 2);
                Key(*w, Qt::Key_D, Qt::ControlModifier);
            }
            ASSERT_EQ(RecordTags(*w), "000");
            EXPECT_TRUE(cutting.messages().isEmpty()) << cutting.messages().join('|').toStdString();
        }

        ScopedScriptedPrompts prompts;
        prompts.answerText(path).answer(vbYes);  // 保存 over the file, Yes to replacing it
        ClickMenuItem(*w, "mnuFileSave");
        EXPECT_EQ(prompts.messages(),
                  (QStringList{"文件" + path + "已存在，是否替换？", "记录中除记录头标外没有字段，没有保存。"}));
        EXPECT_EQ(ReadFileBytes(path), before);
        prompts.clear();
        const QString fresh = TestTempDir() + "/new." + QString::fromLatin1(c.file).section('.', 1);
        prompts.answerText(fresh);
        ClickMenuItem(*w, "mnuFileSaveAs");
        EXPECT_EQ(prompts.messages(), QStringList{"记录中除记录头标外没有字段，没有保存。"});
        EXPECT_FALSE(QFile::exists(fresh));
        // 提交: refused before anything is asked.
        prompts.clear();
        ClickMenuItem(*w, "mnuSubmit");
        EXPECT_EQ(prompts.messages(), QStringList{"记录中除记录头标外没有字段，没有提交。"});
        EXPECT_EQ(RecordTags(*w), "000");
        w->close();
        QApplication::processEvents();
    }
}

}  // namespace
