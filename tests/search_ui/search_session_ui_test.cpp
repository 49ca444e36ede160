// The query builder lists the result-set names of the search window the frame
// points at, through the source a search window installs.
#include "../query_ui/query_dialog_fixture.h"
#include "platform/process_state.h"
#include "search/search_session.h"
#include "search/ui/search_session_ui.h"
#include "shell/program_end.h"

#include <gtest/gtest.h>

namespace {

// A window that shows nothing: only the sessions' set names matter here.
class QuietHost : public SearchWindowHost {
public:
    void SetStatusText(const QString&) override {}
    void SetBatchText(const QString&) override {}
    void SetStatusImage(const QString&) override {}
    void SetQueryText(const QString&) override {}
    void SetCaption(const QString&) override {}
    void SetCommandEnabled(SessionCommand, bool) override {}
    void ReleaseDefaultHostButton() override {}
    void SetRemoteMode() override {}
    void HostTreeChanged(const HostTreeNodes&) override {}
    // The calls that would ask a user something return at once with no choice and no login, so a
    // test never waits on a window.
    bool ChooseHosts(HostTreeNodes&) override { return false; }
    std::optional<HostLogin> AskLogin(const QString&, const QString&) override { return std::nullopt; }
    QueryDialogResult ShowQueryDialog() override { return {}; }
    QueryBuilderForms QueryForms() override { return {}; }
    int DisplayColumnCount() override { return 0; }
    void SetupRecordGrid(bool) override {}
    void SetupScanGrid() override {}
    int ShowPresentedRecords(int, ZClient&, int) override { return 0; }
    int ResultRowCount() override { return 0; }
    int ResultRowConnection(int) override { return -1; }
    QString ResultRowDatabase(int) override { return {}; }
    QString ResultRowPosition(int) override { return {}; }
    void NumberResultRow(int, int, int) override {}
    void HighlightRow(int) override {}
    void ShowCurrentRecord() override {}
    int CurrentScanRowConnection() override { return -1; }
};

}  // namespace

// The frame's tag picks the session with the same windowTag, and that session's set names fill the
// combo box. The two sessions hold different numbers of sets, so a mix-up shows.
TEST(SearchSessionUi, QueryBuilderListsTheSetsOfTheFramesSearchWindow) {
    SeedQuerySettings();
    InstallSearchSessionLinks();
    // The sessions are built on these hosts, so the hosts are declared first and destroyed last.
    QuietHost hostA, hostB;
    SearchSession a(hostA), b(hostB);
    a.windowTag = QStringLiteral("1");
    // Each session numbers its sets for itself: this one gets Set1, and the two calls on b give
    // Set1 and Set2.
    a.Sets().Take(QStringLiteral("a"), QString());
    b.windowTag = QStringLiteral("2");
    b.Sets().Take(QStringLiteral("b"), QString());
    b.Sets().Take(QStringLiteral("c"), QString());
    frmQuery q;
    const struct {
        QString frameTag;
        QStringList sets;
    } cases[] = {{QStringLiteral("2"), {QStringLiteral("Set1"), QStringLiteral("Set2")}},
                 {QStringLiteral("1"), {QStringLiteral("Set1")}},
                 {QStringLiteral("9"), {}}};
    // One form is loaded three times with 2, 1 and then 0 names expected, so entries left from an
    // earlier Load would show. No session has the tag 9, which gives an empty list.
    for (const auto& c : cases) {
        AppState().frameTag = c.frameTag;
        q.Load();
        QStringList items;
        for (int i = 0; i < q.cboresultset->count(); ++i) items << q.cboresultset->itemText(i);
        EXPECT_EQ(items, c.sets) << c.frameTag.toStdString();
    }
    // The source is static and would outlast this test's sessions, so it is taken out before later
    // tests can load a query form.
    frmQuery::SetResultSetSource(nullptr);
    // "退出" ends the program through the installed step.
    EXPECT_FALSE(ProgramEndRequested());
    // The request was checked to be unset just before, so it can only come from this click.
    a.mnuExit_Click();
    EXPECT_TRUE(ProgramEndRequested());
    SearchSession::SetProgramEnd(nullptr);
}
