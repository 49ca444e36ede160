// The search window's requests on the union records marked in its result
// grid (merge, deletion) and the duplicate-search check over the history
// its searches leave, against the real test server and the demo web
// service.
#include "web_service_peer.h"

#include "../searchwindow_ui/frmqueryresult_fixture.h"

#include "submission/duplicate_search.h"
#include "submission/record_requests.h"
#include "submission/ui/FormNotify1.h"
#include "submission/ui/submission_commands.h"

#include "records/record_model.h"
#include "wait_limits.h"

namespace {

using ztest::WaitFor;

// Adds to the search window fixture what the requests need: the submission commands, scripted
// prompts and a demo web service, which a test starts itself. Each test fills the grid through
// SearchBoth.
class SearchWindowRequests : public swtest::SearchWindowFixture {
protected:
    void SetUp() override {
        swtest::SearchWindowFixture::SetUp();
        RegisterSubmissionCommands();
        SetPrompts(&prompts);
        // Ten minutes, so no tick of the page window comes while a test is still reading its
        // requests.
        FormNotify1::SetTimerInterval(600000);
    }
    void TearDown() override {
        // The page window goes first, while the frame and the settings under it still stand; the
        // base class tears those down last.
        if (FormNotify1* w = FormNotify1::Instance()) w->close();
        QApplication::processEvents();
        FormNotify1::SetTimerInterval(0);
        SetWebServiceBase({});
        // The prompts are a member of this fixture, so the global pointer must not outlive it.
        SetPrompts(nullptr);
        swtest::SearchWindowFixture::TearDown();
    }

    // demo_cn holds three records "<word> n" (001 demo_cn0001 ..), demo_gf
    // one (on its own host, not one of the union host's databases); both are
    // searched for the title `word`.
    void SearchBoth(const QString& word) {
        StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), word, 3, 0),
                    {QStringLiteral("--db"), stest::MakeDatabase(QStringLiteral("demo_gf"), word, 1, 0, false)});
        // The second host entry leads to the same server process and port; only the database name
        // differs.
        stest::WriteHost(QStringLiteral("UnionGF"), server.port(), QStringLiteral("demo_gf"),
                         {{QStringLiteral("language"), QStringLiteral("unicode(UTF-8)")}});
        stest::WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("demo_cn")}},
                                      {QStringLiteral("UnionGF"), {QStringLiteral("demo_gf")}}});
        OpenWindow();
        ConnectDefault(2);
        swtest::AnswerTitleQuery(word);
        window->mnuQueryBuilder->trigger();
        // 3 records from demo_cn and 1 from demo_gf make 4 rows. A failed ASSERT leaves only this
        // helper, so callers check HasFatalFailure() before going on.
        ASSERT_TRUE(WaitFor([&] { return Rows() == 4; }, kWaitLimitMs)) << statuses.join('|').toStdString();
    }

    ScriptedPrompts prompts;
    DemoWebService web;
};

TEST_F(SearchWindowRequests, MarkedUnionRecordsOnly) {
    ASSERT_TRUE(web.start());
    SetWebServiceBase(web.base());
    // These two settings come back below as the email and userid parameters; the space in "cat 01"
    // has to survive the URL encoding.
    SaveSetting(kAppMain, "institution", "Email", "a@lib.cn");
    SaveSetting(kAppMain, "hosts\\Union", "username", "cat 01");
    SearchBoth(QStringLiteral("红楼梦"));
    if (HasFatalFailure()) return;

    // Nothing marked.
    window->Button(QStringLiteral("MergeRecord"))->trigger();
    window->Button(QStringLiteral("DelRecord"))->trigger();
    EXPECT_EQ(prompts.messages(), (QStringList{"请选择要合并的记录!", "请选择要删除的记录!"}));
    EXPECT_EQ(FormNotify1::Instance(), nullptr);
    // Emptied so that the later isEmpty() check covers only the requests with marked rows.
    prompts.clear();

    // Marks all four rows, the demo_gf one included, so the ids show whether records of the other
    // host are left out.
    window->rows().MarkAll(true);
    QStringList cn;
    // Rows count from 1. The expected ids are gathered in grid order because the comparison of the
    // joined string depends on order.
    for (int r = 1; r <= Rows(); ++r)
        if (window->rows().Record(r)->database == QLatin1String("demo_cn"))
            cn << window->rows().Record(r)->record.Item(2).content;
    ASSERT_EQ(cn.size(), 3);
    window->Button(QStringLiteral("MergeRecord"))->trigger();
    ASSERT_TRUE(FormNotify1::Instance());
    // The first request must have arrived before the second click: both use the one page window,
    // and the requests are read by position.
    ASSERT_TRUE(web.waitForRequests(1));
    window->Button(QStringLiteral("DelRecord"))->trigger();
    ASSERT_TRUE(web.waitForRequests(2));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    const WebServiceRequest merge = web.requests().at(0);
    EXPECT_EQ(merge.path, QStringLiteral("/human/jsp/MergeRecord.jsp"));
    EXPECT_EQ(merge.names(), (QStringList{"ids", "email", "userid"}));
    EXPECT_EQ(merge.value("ids"), cn.join(','));
    EXPECT_EQ(merge.value("email"), QStringLiteral("a@lib.cn"));
    EXPECT_EQ(merge.value("userid"), QStringLiteral("cat 01"));
    const WebServiceRequest del = web.requests().at(1);
    EXPECT_EQ(del.path, QStringLiteral("/human/jsp/DelRecord.jsp"));
    // The same three parameters as the merge, but with userid before email.
    EXPECT_EQ(del.names(), (QStringList{"ids", "userid", "email"}));
    EXPECT_EQ(del.value("ids"), cn.join(','));
}

TEST_F(SearchWindowRequests, TheDuplicateCheckReadsWhatTheWindowSearched) {
    SearchBoth(QStringLiteral("红楼梦"));
    if (HasFatalFailure()) return;
    // Built afresh rather than taken from the grid, so the check can match it only through the
    // search history in db_local.
    const colfield searched = swtest::NewChineseBook(QStringLiteral("红楼梦"));
    const colfield other = swtest::NewChineseBook(QStringLiteral("西游记"));
    EXPECT_TRUE(CheckDuplicateSearch(*AppState().db_local, searched, QStringLiteral("cnmarc"), 0));
    // Same database and history, but a title nobody searched for.
    EXPECT_FALSE(CheckDuplicateSearch(*AppState().db_local, other, QStringLiteral("cnmarc"), 0));
    // The Western database was not searched: a Western record is refused.
    EXPECT_FALSE(CheckDuplicateSearch(*AppState().db_local, searched, QStringLiteral("cnmarc"), 1));
    EXPECT_EQ(DuplicateSearchRefusal(0), QStringLiteral("您没有在中文库中查重，请查重后再提交记录！"));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

}  // namespace
