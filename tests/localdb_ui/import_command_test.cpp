// The search window's "数据导入" item once the import commands are
// installed: enabled, and running the import with the window's status line.
#include "localdb/local_schema.h"
#include "localdb/record_store.h"
#include "localdb/ui/import_commands.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "app/install_commands.h"
#include "searchwindow/search_window_context.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "../localdb/import_records.h"
#include "test_env.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stores the "题名" display setting first, so it is in place when the window is built, then selects
// the "select" state, sets tag "1" and shows it. Events are processed once before the return, so
// the caller gets a window that is already on screen. A failing SetTag is recorded, but the window
// is still handed back.
std::unique_ptr<frmqueryresult> OpenSearchWindow() {
    SaveSetting(kAppMain, "lstcustomdisplay", "1", "题名");
    auto w = std::make_unique<frmqueryresult>();
    w->winstate = QStringLiteral("select");
    EXPECT_TRUE(w->SetTag(QStringLiteral("1")));
    w->show();
    QApplication::processEvents();
    return w;
}

TEST(ImportCommand, ItemImportsThroughTheWindowsStatusLine) {
    auto db = LocalDatabaseWithAdministrator(TestTempDir() + QStringLiteral("/ravodad.mdb"));

    {
        // Before start-up registers it, the item says so and imports nothing.
        SearchWindowCommandRegistry().Clear();
        auto before = OpenSearchWindow();
        ScopedScriptedPrompts prompts;
        before->mnuimportfile->trigger();
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("数据导入尚不可用。")});
        EXPECT_TRUE(prompts.asked().size() == 1);
    }
    // The registry was emptied above, so registration has to precede the second window, whose item
    // must be enabled.
    RegisterSearchWindowCommands();
    auto w = OpenSearchWindow();
    ASSERT_TRUE(w->mnuimportfile->isEnabled());

    QList<QByteArray> records;
    for (int n = 1; n <= 3; ++n) records << ImportTestRecord(QStringLiteral("GBK"), n);
    const QString path = TestTempDir() + QStringLiteral("/three.iso");
    ASSERT_TRUE(WriteFileBytes(path, ImportTestFile(records, "\r\n")));
    ScopedScriptedPrompts prompts;
    // Answers are used in order: the path for the file prompt, then No to the usmarc question.
    prompts.answerText(path).answer(vbNo);
    w->mnuimportfile->trigger();
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("是否是usmarc记录？"),
                                               QStringLiteral("共导入3记录,序号从1到3")}));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("Textbox2"))->text(), QStringLiteral("已导入3记录"));
    // records counts from 0, so records[2] is the one built with n = 3; the row holds its bytes
    // plus one closing zero byte.
    EXPECT_EQ(LocalRecordStore(*db).ReadRecord(3)->editmarc, records[2] + '\0');
    // Drops the process-wide reference so that later tests do not start with this database.
    AppState().db_local.reset();
}

}  // namespace
