// The window side of the sessions' links: the query builder a search window
// opens offers that window's result sets (and only them), and the window's
// 退出 ends the program through the service registered at start-up.
#include "../query_ui/query_dialog_fixture.h"
#include "app/install_commands.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "search/search_session.h"
#include "search/ui/search_session_ui.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "shell/program_end.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/mdi_child_form.h"

#include <QAction>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(SearchSessionUi, QueryBuilderListsTheSetsOfTheWindowThatOpensIt) {
    SeedQuerySettings();
    const QList<QStringList> cases = {{QStringLiteral("Set1"), QStringLiteral("Set2")}, {QStringLiteral("Set1")}, {}};
    for (const QStringList& sets : cases) {
        QStringList offered;
        QTimer::singleShot(0, [&offered] {
            frmQuery& q = frmQuery::instance();
            for (int i = 0; i < q.cboresultset->count(); ++i) offered << q.cboresultset->itemText(i);
            q.cmdQueryCancel_Click();
        });
        const QueryDialogResult r = RunQueryBuilder(sets);
        EXPECT_EQ(offered, sets);
        EXPECT_FALSE(r.search);
        EXPECT_FALSE(r.scan);
    }
}

TEST(SearchSessionUi, ExitEndsTheProgramThroughTheRegisteredService) {
    SaveSetting(kAppMain, QStringLiteral("lstcustomdisplay"), QStringLiteral("1"), QStringLiteral("题名"));
    {
        // Without the service the window's 退出 goes no further than the session's steps.
        frmqueryresult w;
        ASSERT_TRUE(w.SetTag(QStringLiteral("1")));
        w.mnuExit->trigger();
        EXPECT_FALSE(ProgramEndRequested());
    }
    RegisterSearchWindowCommands();
    frmqueryresult w;
    ASSERT_TRUE(w.SetTag(QStringLiteral("1")));
    w.mnuExit->trigger();
    EXPECT_TRUE(ProgramEndRequested());
}

}  // namespace
