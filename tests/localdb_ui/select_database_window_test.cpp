// "设置客户端临时库路径" in the search window: enabled by the local database's
// set-up, its file dialog, and the switch it makes.
#include "../editorwindow_ui/editor_window_support.h"

#include "localdb/local_schema.h"
#include "localdb/ui/select_database_commands.h"
#include "platform/database.h"
#include "platform/settings_store.h"
#include "app/install_commands.h"
#include "searchwindow/ui/frmqueryresult.h"

#include <QAction>
#include <QDir>

namespace {

// The commands are registered ahead of the base set-up, whose frame holds the search window under
// test.
class SelectDatabaseWindowTest : public ewtest::EditorWindowTest {
protected:
    void SetUp() override {
        RegisterSearchWindowCommands();
        ewtest::EditorWindowTest::SetUp();
    }
    // Entry 1 is the window used, so the list needs at least two entries; otherwise the result is
    // null and the test stops at its first assertion.
    frmqueryresult* SearchWindow1() const {
        return frame->frm_querywin.size() > 1 ? frame->frm_querywin[1].data() : nullptr;
    }
};

TEST_F(SelectDatabaseWindowTest, MenuItemPicksACopyAndRefusesAnotherName) {
    frmqueryresult* q = SearchWindow1();
    ASSERT_TRUE(q);
    ASSERT_TRUE(q->mnuselectdb->isEnabled());
    // Holding a reference keeps the old database object alive, so a new one cannot get the same
    // address and the pointer comparisons below stay meaningful.
    const std::shared_ptr<Database> before = AppState().db_local;

    const QString folder = TestTempDir() + QStringLiteral("/copy");
    QDir().mkpath(folder);
    {
        // The block releases this handle before the window opens the file.
        std::shared_ptr<Database> copy = Database::Create(folder + QStringLiteral("/ravodad.mdb"));
        CreateLocalDatabaseSchema(*copy);
        // Record number 77 marks the copy: reading it back later proves that the switch reached
        // this file.
        copy->Execute(QStringLiteral("insert into table_marc (recordid, editid, marctype, language) values (77, '1', 'cnmarc', 'GBK')"));
        // Same contents under another name, so the refusal can only come from the name.
        QFile::copy(folder + QStringLiteral("/ravodad.mdb"), folder + QStringLiteral("/old_ravodad.mdb"));
    }

    // Cancelled: nothing said, nothing changed.
    {
        ScopedScriptedPrompts prompts;
        prompts.answerCancel();
        q->mnuselectdb->trigger();
        ASSERT_EQ(prompts.asked().size(), 1);
        EXPECT_EQ(prompts.asked().first().kind, AskedPrompt::OpenFile);
        EXPECT_EQ(prompts.asked().first().text, QStringLiteral("请选取数据库路径"));
        EXPECT_TRUE(prompts.asked().first().extra.contains(QStringLiteral("*.mdb")));
        EXPECT_EQ(AppState().db_local, before);
    }
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(folder + QStringLiteral("/old_ravodad.mdb"));
        q->mnuselectdb->trigger();
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("选择的文件有误，文件名必须为ravodad.mdb")});
        EXPECT_EQ(AppState().db_local, before);
    }
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(folder + QStringLiteral("/ravodad.mdb"));
        q->mnuselectdb->trigger();
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
    ProcessState& s = AppState();
    EXPECT_NE(s.db_local, before);
    EXPECT_EQ(s.db_local->Scalar(QStringLiteral("select max(recordid) from table_marc")).toInt(), 77);
    // The folder is kept with a closing slash and without the file name, both in the process state
    // and in the stored setting.
    EXPECT_EQ(s.str_dbpath, folder + QLatin1Char('/'));
    EXPECT_EQ(GetSetting(s.str_appname, QStringLiteral("dbpath"), QStringLiteral("dbpath")), folder + QLatin1Char('/'));
}

}  // namespace
