// The program on a local temporary database it can only read (its start has
// said so, once), against the test catalogue server that sends a welcome
// notice with every init answer: connecting to the default hosts shows the
// notice once and says nothing more; a search is recorded for the
// submission's duplicate check; opening a record downloads it into an
// editor without a word.  The file keeps its bytes and nothing is left
// beside it.  The file's mode holds for root too (file_permissions.h).
#include "../searchwindow_ui/frmqueryresult_fixture.h"

#include "app/app_wiring.h"
#include "editorwindow/ui/Formbm.h"
#include "file_permissions.h"
#include "folder_snapshot.h"
#include "localdb/local_database.h"
#include "localdb/local_schema.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "submission/duplicate_search.h"
#include "update/notify_list_model.h"
#include "update/ui/FormNotify.h"
#include "modal_answer.h"
#include "wait_limits.h"

#include <QFile>
#include <QPushButton>

namespace {

using namespace swtest;

const QString kWord = QStringLiteral("红楼梦");
const QString kWelcome = QStringLiteral("欢迎使用联合目录");

class ReadOnlyLocalDatabase : public testing::Test, public SearchWindowWorld {
protected:
    void SetUp() override {
        if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
        Seed();
        AppState().db_local.reset();
        // The program's services: the search window hands its init answers
        // to the notification service, which shows the notification window.
        WireApplication();
        frame = std::make_unique<MDIMainForm>();
        AppState().str_username = LocalAdminName();
        path = ProgramFolder() + kLocalDbFile;
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
        {
            ThreadObeysFilePermissions obey;
            OpenLocalDatabase();
        }
        ASSERT_FALSE(AppState().db_local->Writable());
        bytes = ReadFileBytes(path);
        ASSERT_FALSE(bytes.isEmpty());
    }
    void TearDown() override {
        Close();
        frame.reset();
        UnwireApplication();
        if (!path.isEmpty()) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    std::unique_ptr<MDIMainForm> frame;
    QString path;
    QByteArray bytes;
};

TEST_F(ReadOnlyLocalDatabase, ConnectingShowsTheWelcomeNoticeOnceAndOpeningARecordSaysNothing) {
    ScopedScriptedPrompts prompts;
    int notices = 0;
    QStringList listed;
    ModalAnswer notice(QStringLiteral("通知"), [&](QWidget& d) {
        auto* w = qobject_cast<FormNotify*>(&d);
        ASSERT_TRUE(w) << "another window captioned 通知";
        ++notices;
        for (int r = 0; r < w->model().rowCount(); ++r) listed << w->model().Name(r);
        w->cmdOK->click();
    });

    // Two default hosts on the server: two init answers, each with the notice.
    ASSERT_NO_FATAL_FAILURE(ConnectGbkAndUtf8Hosts(
        kWord, 3, kWaitLimitMs, -1, {QStringLiteral("--notice"), kWelcome + QStringLiteral("|http://127.0.0.1:1/welcome")}));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(listed, QStringList{kWelcome});
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();

    // A search: the submission's duplicate check finds what was searched.
    AnswerTitleQuery(kWord);
    window->mnuQueryBuilder->trigger();
    ASSERT_TRUE(ztest::WaitFor([&] { return Rows() == 6; })) << statuses.join('|').toStdString();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(CheckDuplicateSearch(NewChineseBook(kWord), QStringLiteral("cnmarc"), 0));
    EXPECT_FALSE(CheckDuplicateSearch(NewChineseBook(QStringLiteral("西游记")), QStringLiteral("cnmarc"), 0));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();

    // Opening a row: the download question, then the editor, nothing more.
    prompts.answer(vbYes);
    ClickCell(*window, 1, 1);
    ClickCell(*window, 1, 1, Qt::LeftButton, true);
    ASSERT_TRUE(ztest::WaitFor([] { return EditorWindowAt(1) != nullptr; })) << prompts.messages().join('|').toStdString();
    ASSERT_TRUE(WaitIdle());
    QApplication::processEvents();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否下载记录？")});
    // The download counts in this run's statistics; the file holds none.
    EXPECT_EQ(AppState().db_local->Scalar("SELECT count(*) FROM table_stat WHERE status = 'down'").toInt(), 1);
    EXPECT_EQ(AppState().db_local->Scalar("SELECT count(*) FROM main.table_stat").toInt(), 0);
    EXPECT_EQ(notices, 1);

    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(NamesBeside(path), "ravodad.mdb");
}

}  // namespace
