// SearchSession against the test union catalogue server: from the set-up to
// the first batch listed and numbered, multi-database hosts, result-set names
// and references, and scan mode.
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "session_test_support.h"

#include <gtest/gtest.h>

using namespace stest;
using ztest::TestServer;
using ztest::WaitFor;

namespace {

// The attributes that follow the term of a title query. Comparing a stored query means comparing
// the quoted term with this ending.
const QString kTitle = QStringLiteral("/4////1/");

// Keeps the order of the log, so that tests can use the result to count requests and also to pick
// the first, second or third.
QStringList LinesStarting(const TestServer& server, const QString& prefix) {
    QStringList out;
    for (const QString& l : server.log())
        if (l.startsWith(prefix)) out << l;
    return out;
}

// Runs the query command with a new title query and waits for the answer of
// connection 0 (its rows or its "no records" text).
bool QueryAndWait(SearchSession& s, FakeHost& host, const QString& word, const QString& until) {
    host.SetTitleQuery(word);
    // An earlier answer can have left the same text as last status. Clearing the list makes sure
    // that the wait ends with this query and not at once.
    host.statuses.clear();
    s.mnuQueryBuilder_Click();
    // A hit shows in the count text and a miss only in the last status, so both are searched for
    // the expected words.
    return WaitFor([&] { return s.v_hitstext.contains(until) || host.lastStatus().contains(until); });
}

}  // namespace

TEST(SearchSessionSearch, OneHostFromSetUpToTheFirstBatch) {
    ScopedScriptedPrompts prompts;
    // This test also checks the search history, which is written to the local database, so it
    // creates one with its tables and hands it to the application state.
    auto db = Database::Create(TestTempDir() + QStringLiteral("/ravodad.mdb"));
    CreateLocalDatabaseSchema(*db);
    AppState().db_local = db;
    TestServer server;
    ASSERT_TRUE(StartUnionCN(server, QStringLiteral("数据库"), 25));
    FakeHost host;
    SearchSession s(host);
    ASSERT_TRUE(SetUpAndWait(s, 1));
    // The flag is -1, the value used for true, once the set-up has been completed.
    EXPECT_EQ(s.flag_initdone, -1);
    EXPECT_TRUE(host.isEnabled(SessionCommand::QueryBuilder));
    EXPECT_EQ(host.defaultHostReleases, 1);

    host.SetTitleQuery(QStringLiteral("数据库"));
    s.mnuQueryBuilder_Click();
    const QString piece = QStringLiteral("127.0.0.1返回10条/25条记录;");
    // The count text is the last status of the whole run. Waiting for it means that the connect,
    // the search and the present are all behind.
    ASSERT_TRUE(WaitFor([&] { return host.lastStatus() == piece; }));
    // The list was not cleared after the set-up, so it shows the full course: connect, login,
    // search, hits and first batch, each reported once and in this order.
    EXPECT_EQ(host.statuses, (QStringList{QStringLiteral("正在连接......"), QStringLiteral("127.0.0.1的demo_cn连接成功"),
                                          QStringLiteral("127.0.0.1的demo_cn初始化成功"), QStringLiteral("正在查询数据......"),
                                          QStringLiteral("127.0.0.1查找到25条记录"), piece}));
    EXPECT_EQ(host.batches.last(), piece);
    EXPECT_EQ(host.captions.last(), QStringLiteral("查找窗体： 题名=数据库"));
    ASSERT_EQ(host.rows.size(), 10);
    // With one database, the number within the database and the position in the result set are the
    // same, from 1 to 10.
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(host.rows[r].shown, r + 1);
        EXPECT_EQ(host.rows[r].position, QString::number(r + 1));
        EXPECT_EQ(host.rows[r].db, QStringLiteral("demo_cn"));
    }
    EXPECT_EQ(host.highlighted, 1);
    EXPECT_EQ(host.recordsShown, 1);
    EXPECT_TRUE(host.isEnabled(SessionCommand::NextBatch));
    EXPECT_TRUE(host.isEnabled(SessionCommand::Search));
    EXPECT_TRUE(host.isEnabled(SessionCommand::QueryBuilder));
    EXPECT_EQ(s.State(0), ConnState::ResultsPresent);
    // The timer guards a request that is out; with the batch listed there is nothing to wait for,
    // and a running timer would time out a healthy connection.
    EXPECT_FALSE(s.Timer(0)->isActive());
    EXPECT_EQ(s.Connection(0).Hits(1), 25);
    EXPECT_EQ(s.Connection(0).BatchFirst(0), 1);
    EXPECT_EQ(s.Connection(0).BatchLast(0), 10);
    EXPECT_FALSE(s.Connection(0).Forward(0));
    EXPECT_EQ(s.n_rows, 10);
    // One present brought all ten rows; they were not fetched one by one.
    EXPECT_EQ(LinesStarting(server, QStringLiteral("present")).size(), 1);
    // The search went into the history.
    auto rs = db->OpenRecordset("select sword from table_sHis");
    // The history stores the search word in hex form, so it has to be turned back into text before
    // the comparison.
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_EQ(HexToText(rs->Text("sword")), QStringLiteral("数据库"));
    // The application state outlives the test, so the database is taken out of it again for the
    // tests that follow.
    AppState().db_local.reset();
}

TEST(SearchSessionSearch, MultiDatabaseHostBesideGbkAndUtf8Hosts) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    // One server plays all three hosts: the host records differ in the databases they name and in
    // their settings, but share the port. The counts 25, 7, 0, 57 and 12 differ, so a mix-up would
    // show in the totals.
    ASSERT_TRUE(server.start({QStringLiteral("--db"), MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("数据库"), 25, 3),
                              QStringLiteral("--db"), MakeDatabase(QStringLiteral("demo_us"), QStringLiteral("数据库"), 7, 2, false),
                              QStringLiteral("--db"), MakeDatabase(QStringLiteral("A"), QStringLiteral("数据库"), 0, 3),
                              QStringLiteral("--db"), MakeDatabase(QStringLiteral("B"), QStringLiteral("数据库"), 57, 1),
                              QStringLiteral("--db"), MakeDatabase(QStringLiteral("C"), QStringLiteral("数据库"), 12, 0),
                              QStringLiteral("--anonymous=guest 3")}));
    WriteHost(QStringLiteral("UnionCN"), server.port(), QStringLiteral("demo_cn"));
    WriteHost(QStringLiteral("UnionUS"), server.port(), QStringLiteral("demo_us"),
              {{QStringLiteral("language"), QStringLiteral("unicode(UTF-8)")}});
    // With multiDB at True the three names share one connection and one result set. Database A has
    // no hits, which tests that an empty database does not upset the numbering of those after it.
    WriteHost(QStringLiteral("Union"), server.port(), QStringLiteral("A,B,C"), {{QStringLiteral("multiDB"), QStringLiteral("True")}});
    // The order fixes the connection numbers: UnionCN is 0, UnionUS is 1 and the host with three
    // databases is 2.
    WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("demo_cn")}},
                           {QStringLiteral("UnionUS"), {QStringLiteral("demo_us")}},
                           {QStringLiteral("Union"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}}});
    FakeHost host;
    SearchSession s(host);
    ASSERT_TRUE(SetUpAndWait(s, 3));
    host.SetTitleQuery(QStringLiteral("数据库"));
    s.mnuQueryBuilder_Click();
    // The three hosts answer in no fixed order, so the wait asks for three count texts, one of
    // them in the wording for several databases.
    ASSERT_TRUE(WaitFor([&] {
        return s.v_hitstext.contains(QStringLiteral("共返回")) && s.v_hitstext.count(QStringLiteral("条记录;")) == 3;
    })) << s.v_hitstext.toStdString();
    // The total is 0 + 57 + 12 = 69, and the 20 rows are ten from B and ten from C; A has none to
    // give.
    EXPECT_TRUE(s.v_hitstext.contains(QStringLiteral("127.0.0.1共返回20条/69条记录;")));
    EXPECT_TRUE(s.v_hitstext.contains(QStringLiteral("127.0.0.1返回10条/25条记录;")));
    EXPECT_TRUE(s.v_hitstext.contains(QStringLiteral("127.0.0.1返回7条/7条记录;")));
    EXPECT_TRUE(host.statuses.contains(QStringLiteral("127.0.0.1查找到69条记录其中A,0,Set1;B,57,Set1;C,12,Set1;")));
    EXPECT_EQ(Entries(s.Connection(2), &SearchConnection::Hits), (QList<int>{69, 0, 57, 12}));
    // One Present for the multi-database connection: B's first ten, then C's
    // range (58,10) in the combined set.
    QStringList presents;
    // Fields 2 and 3 of a log line are the start and the count. The other hosts also send
    // presents, but those begin at 1 and do not interest here, so only lines that can concern C's
    // range are looked at.
    for (const QString& l : LinesStarting(server, QStringLiteral("present")))
        if (l.contains(QLatin1String("start=58")) || l.contains(QLatin1String("ranges=")))
            presents << l.section(QLatin1Char(' '), 2, 3);
    EXPECT_TRUE(presents.contains(QStringLiteral("start=58 count=10"))) << presents.join(QLatin1Char('|')).toStdString();

    QList<int> shownB, posB, shownC, posC, shownCn;
    for (const auto& r : host.rows) {
        // The comma joins two appends into one statement, so both depend on the condition.
        if (r.db == QLatin1String("B")) shownB << r.shown, posB << r.position.toInt();
        if (r.db == QLatin1String("C")) shownC << r.shown, posC << r.position.toInt();
        if (r.db == QLatin1String("demo_cn")) shownCn << r.shown;
    }
    const QList<int> oneToTen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(shownB, oneToTen);
    EXPECT_EQ(posB, oneToTen);
    EXPECT_EQ(shownC, oneToTen);
    // C's rows follow the 57 of B in the combined set: number 1 in C is at 58 and number 10 at 67.
    EXPECT_EQ(posC, (QList<int>{58, 59, 60, 61, 62, 63, 64, 65, 66, 67}));
    EXPECT_EQ(shownCn, oneToTen);
    // 10 rows from demo_cn, 7 from demo_us and 20 from the host with three databases.
    EXPECT_EQ(host.rows.size(), 37);
    // Each host got the term in its own character set: UTF-8 on the Unicode
    // host (the log reads it back), GBK bytes elsewhere.
    const QStringList searches = LinesStarting(server, QStringLiteral("search set=Set1"));
    // Three connections give three searches: the host with several databases is asked once for all
    // of them.
    ASSERT_EQ(searches.size(), 3);
    // Both sides are yes or no, and they must agree: the word is readable in the line for demo_us
    // and in no other. A search sent in the wrong character set fails in either direction.
    for (const QString& l : searches)
        EXPECT_EQ(l.contains(QStringLiteral("数据库")), l.contains(QLatin1String("db=demo_us"))) << l.toStdString();
}

TEST(SearchSessionSearch, NineSearchesTakeSet1ToSet8ThenSet1Again) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(StartUnionCN(server, QStringLiteral("alpha"), 3));
    FakeHost host;
    SearchSession s(host);
    ASSERT_TRUE(SetUpAndWait(s, 1));
    for (int k = 1; k <= 9; ++k) {
        // Each query has a word of its own, so the stored text tells which search a set belongs
        // to. Only the ninth finds records, and therefore the expected answer text changes with
        // it.
        const QString word = k == 9 ? QStringLiteral("alpha") : QStringLiteral("w%1").arg(k);
        ASSERT_TRUE(QueryAndWait(s, host, word, k == 9 ? QStringLiteral("条记录;") : QStringLiteral("未查询到记录"))) << k;
    }
    QStringList sets;
    for (const QString& l : LinesStarting(server, QStringLiteral("search set=")))
        sets << l.section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(sets, (QStringList{"set=Set1", "set=Set2", "set=Set3", "set=Set4", "set=Set5", "set=Set6", "set=Set7",
                                 "set=Set8", "set=Set1"}));
    EXPECT_EQ(s.Sets().Names(), (QStringList{"Set1", "Set2", "Set3", "Set4", "Set5", "Set6", "Set7", "Set8"}));
    // The ninth search has replaced the first under Set1, so "w1" is gone while Set2 still holds
    // the second query.
    EXPECT_EQ(s.Sets().GetResultSetRpnString(1, QStringLiteral("GBK")), QuoteTerm(QStringLiteral("alpha")) + kTitle);
    EXPECT_EQ(s.Sets().GetResultSetRpnString(2, QStringLiteral("GBK")), QuoteTerm(QStringLiteral("w2")) + kTitle);
    // There are eight sets and eight stored queries; the ninth search reuses a place and does not
    // add one.
    EXPECT_EQ(s.Sets().Queries().size(), 8);
    EXPECT_EQ(s.Sets().LastName(), QStringLiteral("Set1"));
}

TEST(SearchSessionSearch, SetReferencesAreExpandedForServersWithoutNamedSets) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(StartUnionCN(server, QStringLiteral("alpha"), 3, {QStringLiteral("--anonymous=guest 3"), QStringLiteral("--no-named-sets")}));
    FakeHost host;
    SearchSession s(host);
    ASSERT_TRUE(SetUpAndWait(s, 1));
    ASSERT_TRUE(QueryAndWait(s, host, QStringLiteral("alpha"), QStringLiteral("条记录;")));
    // This search finds nothing, but its query is stored as Set2 all the same and can be referred
    // to.
    ASSERT_TRUE(QueryAndWait(s, host, QStringLiteral("beta"), QStringLiteral("未查询到记录")));

    // "Set1 Set2 or" goes out as the two stored queries.
    host.dialog = {.search = true, .rpn = QStringLiteral("Set1 Set2 or"), .display = QStringLiteral("Set1 or Set2")};
    host.statuses.clear();
    s.mnuQueryBuilder_Click();
    ASSERT_TRUE(WaitFor([&] { return s.v_hitstext.contains(QStringLiteral("条记录;")); }));
    // The list is in the order of sending, so index 2 is the third search. If it is missing,
    // value() gives an empty string and the checks below fail without reading past the end.
    const QString third = LinesStarting(server, QStringLiteral("search set=")).value(2);
    EXPECT_TRUE(third.contains(QLatin1String("alpha")) && third.contains(QLatin1String("beta"))) << third.toStdString();
    EXPECT_FALSE(third.contains(QLatin1String("Set1"))) << third.toStdString();

    // A set that refers to itself goes out as it is and the server's
    // diagnostic shows.
    host.dialog = {.search = true, .rpn = QStringLiteral("Set4"), .display = QStringLiteral("Set4")};
    host.statuses.clear();
    s.mnuQueryBuilder_Click();
    ASSERT_TRUE(WaitFor([&] { return !prompts.messages().isEmpty(); }))
        << host.statuses.join(QLatin1Char('|')).toStdString() << server.log().join(QLatin1Char('|')).toStdString();
    const QString message = prompts.messages().last();
    // The message starts with a line naming the host, ended by a carriage return, and the text
    // from the server follows it. That text is the server's own, so only its presence is checked.
    const QString head = QStringLiteral("127.0.0.1返回错误消息：") + QChar(13);
    EXPECT_TRUE(message.startsWith(head)) << message.toStdString();
    EXPECT_GT(message.size(), head.size());
    // After the diagnostic the search still ends as one without records, and the command is given
    // back so that the user can try again.
    EXPECT_EQ(host.lastStatus(), QStringLiteral("127.0.0.1的demo_cn未查询到记录"));
    EXPECT_TRUE(host.isEnabled(SessionCommand::Search));
}

TEST(SearchSessionSearch, RpnChangeResultSetReadsTokensAndStopsAtLoops) {
    FakeHost host;
    SearchSession s(host);
    const QString a = QuoteTerm(QStringLiteral("alpha")) + QStringLiteral("/4");
    // A quoted term that contains a set name followed by a blank. Splitting the query at blanks
    // without regard to the quotes would take it for a reference.
    const QString spaced = QuoteTerm(QStringLiteral("Set1 x")) + QStringLiteral("/4");
    // Five searches store their queries under Set1 .. Set5.
    const QStringList stored = {a, QStringLiteral("Set1 ") + spaced + QStringLiteral(" and"), QStringLiteral("Set4 Set1 or"),
                                QStringLiteral("Set3"), QStringLiteral("Set5")};
    // Take() stores the query and returns the name it was given, so the check also ensures that
    // the names used in the cases below are the right ones.
    for (int k = 0; k < stored.size(); ++k)
        ASSERT_EQ(s.Sets().Take(stored[k], QString()), QStringLiteral("Set%1").arg(k + 1));
    // For Set3 the stored text is "Set4 Set1 or". Set4 leads to Set3, which is already being
    // expanded and so stays as a name, and Set1 becomes its term. The result is "Set3", the alpha
    // term and "or". In the second case Set1 is expanded twice, once directly and once inside
    // Set2: repeated use is not a loop.
    const struct {
        QString query, expected;
    } cases[] = {
        {QStringLiteral("Set1"), a},
        {QStringLiteral("Set1 Set2 or"), a + QLatin1Char(' ') + a + QLatin1Char(' ') + spaced + QStringLiteral(" and or")},
        // a quoted term holding "Set1" and a blank is a term, not a reference
        {spaced, spaced},
        // not "Set" plus digits only
        {QStringLiteral("set1 Set1x Sets"), QStringLiteral("set1 Set1x Sets")},
        // not stored (deleted): stays for the server to answer
        {QStringLiteral("Set7 Set1 and"), QStringLiteral("Set7 ") + a + QStringLiteral(" and")},
        // refers to itself, or back through another set: stays at the loop
        {QStringLiteral("Set5"), QStringLiteral("Set5")},
        {QStringLiteral("Set3"), QStringLiteral("Set3 ") + a + QStringLiteral(" or")},
        // the last token is examined too
        {a + QStringLiteral(" Set1"), a + QLatin1Char(' ') + a},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.Sets().RpnChangeResultSet(c.query, QStringLiteral("GBK")), c.expected) << c.query.toStdString();
}

TEST(SearchSessionSearch, ScanModeSendsTheQuotedTermAsItStands) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(StartUnionCN(server, QStringLiteral("alpha"), 3));
    FakeHost host;
    SearchSession s(host);
    ASSERT_TRUE(SetUpAndWait(s, 1));
    // Blanks, quotes and a slash all have a meaning in a query, so a term holding them shows
    // whether the quoting survives the whole way to the server.
    const QString term = QStringLiteral("say \"hi\" a/b");
    host.dialog = {.scan = true, .rpn = QuoteTerm(term) + QStringLiteral("/4/////"), .display = term};
    s.mnuQueryBuilder_Click();
    EXPECT_EQ(s.flag_scanmode, -1);
    // The scan term keeps the quoted term and its first attribute, "/4"; the empty places behind
    // it are cut off.
    EXPECT_EQ(s.str_scanterm, QuoteTerm(term) + QStringLiteral("/4"));
    // While the request is out the browse list is set up and searching waits;
    // checked before the event loop runs, so the answer cannot have come yet.
    EXPECT_EQ(host.scanGrids, 1);
    EXPECT_EQ(host.lastStatus(), QStringLiteral("正在查询数据......"));
    EXPECT_FALSE(host.isEnabled(SessionCommand::Search));
    // The log shows the term as the server understood it: without the outer quotes, with the inner
    // ones and the slash intact, and 4 as its use attribute.
    const QString line = server.waitForLine(QStringLiteral("scan db=demo_cn"));
    EXPECT_TRUE(line.contains(QStringLiteral("term=") + term + QStringLiteral(" use=4"))) << line.toStdString();
    // The answer gives the commands back.
    ASSERT_TRUE(WaitFor([&] { return host.isEnabled(SessionCommand::Search); }));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("127.0.0.1的demo_cn查找返回成功"));
    // Still 1: the answer fills the browse list that was set up with the request and does not set
    // it up a second time.
    EXPECT_EQ(host.scanGrids, 1);
}

TEST(SearchSessionSearch, LocaleHostsGetTheirTermsConvertedOnceAndAnUnconvertibleTermIsReported) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--db"), MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("alpha"), 3, 1),
                              QStringLiteral("--anonymous=guest 3")}));
    WriteHost(QStringLiteral("JP"), server.port(), QStringLiteral("demo_cn"), {{QStringLiteral("language"), QStringLiteral("japanese")}});
    WriteDefaultSelection({{QStringLiteral("JP"), {QStringLiteral("demo_cn")}}});
    FakeHost host;
    SearchSession s(host);
    ASSERT_TRUE(SetUpAndWait(s, 1));
    // The language name in the host record has become a locale number, which is what makes this a
    // locale host. If it were not, the checks on conversion would test nothing.
    ASSERT_EQ(s.Connection(0).Charset(), QStringLiteral("1041"));
    // The plain form goes out with its terms in the locale's hex form.
    ASSERT_TRUE(QueryAndWait(s, host, QStringLiteral("alpha"), QStringLiteral("条记录;")));
    const QString sent = server.waitForLine(QStringLiteral("search set=Set1"));
    // The server reads the hex form back into text. The plain word in its log means one
    // conversion; a second one would have left hex digits there.
    EXPECT_TRUE(sent.contains(QLatin1String("alpha"))) << sent.toStdString();
    // A term the code page cannot hold ends the command with its error, and
    // nothing goes out.
    host.SetTitleQuery(QStringLiteral("库"));
    s.mnuQueryBuilder_Click();
    // No wait comes before this check: the conversion fails while the command is running, so the
    // message is there when it returns.
    ASSERT_EQ(prompts.messages().size(), 1);
    // Gives the event loop time to deliver a search that was sent by mistake. Without the pause
    // the check that follows would pass before such a search could arrive.
    ztest::Settle(100);
    EXPECT_TRUE(LinesStarting(server, QStringLiteral("search set=Set2")).isEmpty());
}

// The next page of a browse list over two connections: a term the first
// connection's code page cannot hold ends that connection's request with its
// error, and the second connection is still asked for its page.
TEST(SearchSessionSearch, AFailedPageRequestOnOneConnectionLeavesTheOthersAsked) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--db"), MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("alpha"), 3, 1),
                              QStringLiteral("--anonymous=guest 3")}));
    // Both hosts lead to the same database on the same server and differ in their character set,
    // so only the conversion can make one request fail and the other succeed.
    WriteHost(QStringLiteral("JP"), server.port(), QStringLiteral("demo_cn"), {{QStringLiteral("language"), QStringLiteral("japanese")}});
    WriteHost(QStringLiteral("UnionCN"), server.port(), QStringLiteral("demo_cn"));
    // JP has to come first: the failing connection is number 0, and the test is about what happens
    // to the one after it.
    WriteDefaultSelection({{QStringLiteral("JP"), {QStringLiteral("demo_cn")}},
                           {QStringLiteral("UnionCN"), {QStringLiteral("demo_cn")}}});
    // The browse list holds a term per connection; the first one's is one the
    // Japanese code page has no character for.
    struct ListHost : FakeHost {
        // Overrides the term that paging continues from. Connection 0 gets one it cannot convert
        // and connection 1 a plain word; the second argument makes no difference here.
        QString ScanTerm(int conn, bool) override { return conn == 0 ? QStringLiteral("库") : QStringLiteral("beta"); }
    } host;
    SearchSession s(host);
    ASSERT_TRUE(SetUpAndWait(s, 2));
    ASSERT_EQ(s.Connection(0).Charset(), QStringLiteral("1041"));
    host.dialog = {.scan = true, .rpn = QuoteTerm(QStringLiteral("alpha")) + QStringLiteral("/4/////"), .display = QStringLiteral("alpha")};
    s.mnuQueryBuilder_Click();
    // The first page goes through on both connections, because its term comes from the dialog and
    // can be converted by each of them.
    ASSERT_TRUE(WaitFor([&] {
        return s.State(0) == ConnState::ResultsPresent && s.State(1) == ConnState::ResultsPresent;
    })) << prompts.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(s.InScanList());
    ASSERT_EQ(LinesStarting(server, QStringLiteral("scan")).size(), 2);
    // Drops what the set-up and the first page may have shown, so that the single message below
    // belongs to the paging.
    prompts.clear();

    s.mnuNextBatch_Click();
    EXPECT_EQ(prompts.messages().size(), 1);
    // Only connection 1 has "beta" as its term, so this line proves that the loop went on after
    // the failure on connection 0.
    const QString line = server.waitForLine(QStringLiteral("scan db=demo_cn term=beta"));
    EXPECT_FALSE(line.isEmpty()) << server.log().join(QLatin1Char('|')).toStdString();
    ztest::Settle(100);
    // Two scans for the first page and one for the next: connection 0 sent nothing in its failed
    // turn.
    EXPECT_EQ(LinesStarting(server, QStringLiteral("scan")).size(), 3);
    // The failure does not leave the paging commands switched off, and the user can still go back.
    EXPECT_TRUE(host.isEnabled(SessionCommand::PreviousBatch));
}

// Records that come with the search answer are the first of the batch: the
// first present starts after them and asks only for the rest (nothing when
// they fill the batch), every record is listed once, and the next batch
// follows on from the last one listed.
TEST(SearchSessionSearch, RecordsDeliveredWithTheAnswerAreNotAskedForAgain) {
    struct Case {
        const char* name;
        int batch;
        bool multiDatabase;
        QStringList firstPresents;  // "start=.. count=.." of the search's presents
        int rows;
        QString hitsText;
        // Left empty for the case that checks the search alone; the paging part of the loop is
        // then skipped.
        QString nextPresent;  // the next batch's first present
        int nextFirst;        // and the number of its first row
    };
    // The answer brings 3 records. For a batch of 10 the first present starts at 4 and asks for 10
    // - 3 = 7; for a batch of 3 there is nothing left to ask. With several databases the delivered
    // records belong to the main range, and C's range at 58 is asked for in full.
    const QList<Case> cases = {
        {"rest of the batch", 10, false, {QStringLiteral("start=4 count=7")}, 10,
         QStringLiteral("127.0.0.1返回10条/25条记录;"), QStringLiteral("start=11 count=10"), 11},
        {"batch already full", 3, false, {}, 3, QStringLiteral("127.0.0.1返回3条/25条记录;"),
         QStringLiteral("start=4 count=3"), 4},
        {"multi-database main range", 10, true,
         {QStringLiteral("start=4 count=7"), QStringLiteral("start=58 count=10")}, 20,
         QStringLiteral("127.0.0.1共返回20条/69条记录;"), QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedPrompts prompts;
        // Written before the session is created, so that the session works with the batch size of
        // this case.
        SaveSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch"), QString::number(c.batch));
        DeleteSetting(kAppMain, QStringLiteral("searchhost"));  // the previous case's hosts
        TestServer server;
        if (c.multiDatabase) {
            ASSERT_TRUE(server.start({QStringLiteral("--db"), MakeDatabase(QStringLiteral("A"), QStringLiteral("数据库"), 0, 3),
                                      QStringLiteral("--db"), MakeDatabase(QStringLiteral("B"), QStringLiteral("数据库"), 57, 1),
                                      QStringLiteral("--db"), MakeDatabase(QStringLiteral("C"), QStringLiteral("数据库"), 12, 0),
                                      QStringLiteral("--anonymous=guest 3"), QStringLiteral("--misbehave"),
                                      QStringLiteral("piggyback")}));
            WriteHost(QStringLiteral("Union"), server.port(), QStringLiteral("A,B,C"),
                      {{QStringLiteral("multiDB"), QStringLiteral("True")}});
            WriteDefaultSelection({{QStringLiteral("Union"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}}});
        } else {
            ASSERT_TRUE(StartUnionCN(server, QStringLiteral("数据库"), 25,
                                     {QStringLiteral("--anonymous=guest 3"), QStringLiteral("--misbehave"),
                                      QStringLiteral("piggyback")}));
        }
        FakeHost host;
        SearchSession s(host);
        ASSERT_TRUE(SetUpAndWait(s, 1));
        ASSERT_TRUE(QueryAndWait(s, host, QStringLiteral("数据库"), c.hitsText)) << s.v_hitstext.toStdString();
        // The helper may return as soon as the count text holds the expected words. Waiting for
        // the status as well makes sure that the batch has been fully reported.
        ASSERT_TRUE(WaitFor([&] { return host.lastStatus() == c.hitsText; })) << host.lastStatus().toStdString();
        // The condition is never true, so this runs the event loop for 100 ms. A superfluous
        // present would show up in the log by then.
        WaitFor([] { return false; }, 100);  // nothing more may come
        QStringList presents;
        for (const QString& l : LinesStarting(server, QStringLiteral("present")))
            presents << l.section(QLatin1Char(' '), 2, 3);
        EXPECT_EQ(presents, c.firstPresents);
        ASSERT_EQ(host.rows.size(), c.rows);
        for (int r = 0; r < c.rows; ++r) {
            // In the case with several databases rows 0 to 9 come from B and the rest from C, as A
            // is empty. Row 12 is number 12 - 9 = 3 in C and has position 57 + 3 = 60.
            const bool inC = c.multiDatabase && r >= 10;
            const int shown = inC ? r - 9 : r + 1;
            EXPECT_EQ(host.rows[r].shown, shown) << r;
            EXPECT_EQ(host.rows[r].position.toInt(), inC ? 57 + shown : shown) << r;
            QByteArray title;  // the GBK title ending its field
            CodePageCodec::ForCodePage(936)->encode(QStringLiteral("数据库 %1").arg(shown), title);
            // The byte 0x1E ends the field, so it must follow the number directly; without it, the
            // title with 1 would also be found in the record with 10. This shows that the record
            // itself matches the number shown, and that none is listed twice.
            EXPECT_TRUE(host.rows[r].record.contains(title + '\x1E')) << r;
        }
        EXPECT_EQ(s.n_rows, c.rows);
        EXPECT_EQ(s.State(0), ConnState::ResultsPresent);
        EXPECT_FALSE(s.Timer(0)->isActive());
        EXPECT_TRUE(host.isEnabled(SessionCommand::NextBatch));
        EXPECT_TRUE(host.isEnabled(SessionCommand::Search));
        EXPECT_TRUE(host.isEnabled(SessionCommand::QueryBuilder));
        EXPECT_EQ(host.highlighted, 1);
        if (c.nextPresent.isEmpty()) continue;
        // The log is not cleared between the two steps, so its present length is the index of the
        // first present sent by the next batch.
        const qsizetype before = LinesStarting(server, QStringLiteral("present")).size();
        s.mnuNextBatch_Click();
        // The rows of the old batch are still there at first. The number of the first row tells
        // the new list from the old one.
        ASSERT_TRUE(WaitFor([&] { return !host.rows.isEmpty() && host.rows[0].shown == c.nextFirst; }));
        const QStringList after = LinesStarting(server, QStringLiteral("present"));
        // Makes sure that a new line exists before it is read by its index.
        ASSERT_GT(after.size(), before);
        EXPECT_EQ(after[before].section(QLatin1Char(' '), 2, 3), c.nextPresent);
    }
    // Settings outlive the test, so the batch size is removed to give later tests the default
    // again.
    DeleteSetting(kAppMain, QStringLiteral("batch"));
}

// Counts at the int limits and below 0, as a hostile server claims them: a
// count below 0 is a malformed answer that leaves the window searching no
// more; counts and places near the limit are computed wide (the test build
// stops on a signed overflow).
TEST(SearchSessionSearch, HitCountsAtTheIntLimitsAndBelowZero) {
    struct Case {
        const char* mode;
        bool twoDatabases;
        QString status;  // the last status; empty: rows come
    };
    const Case cases[] = {
        {"hits-negative", false, QStringLiteral("127.0.0.1的demo_cn返回的记录数无效：-5")},
        {"hits-int-min", false, QStringLiteral("127.0.0.1的demo_cn返回的记录数无效：-2147483648")},
        {"hits-int-max", false, QString()},
        {"hits-two-db-huge", true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScopedScriptedPrompts prompts;
        // Takes away the hosts written by the case before, which would otherwise be selected
        // together with the new one.
        DeleteSetting(kAppMain, QStringLiteral("searchhost"));
        TestServer server;
        const QStringList options = {QStringLiteral("--anonymous=guest 3"), QStringLiteral("--misbehave"),
                                     QString::fromLatin1(c.mode)};
        if (c.twoDatabases) {
            ASSERT_TRUE(server.start(QStringList{QStringLiteral("--db"), MakeDatabase(QStringLiteral("A"), QStringLiteral("alpha"), 12, 0),
                                                 QStringLiteral("--db"), MakeDatabase(QStringLiteral("B"), QStringLiteral("alpha"), 12, 0)} +
                                     options));
            WriteHost(QStringLiteral("Union"), server.port(), QStringLiteral("A,B"), {{QStringLiteral("multiDB"), QStringLiteral("True")}});
            WriteDefaultSelection({{QStringLiteral("Union"), {QStringLiteral("A"), QStringLiteral("B")}}});
        } else {
            ASSERT_TRUE(StartUnionCN(server, QStringLiteral("alpha"), 12, options));
        }
        FakeHost host;
        SearchSession s(host);
        ASSERT_TRUE(SetUpAndWait(s, 1));
        host.SetTitleQuery(QStringLiteral("alpha"));
        s.mnuQueryBuilder_Click();
        // Waits until the server has logged the count it claims, so that what follows tests how
        // the answer is handled and not a search that never arrived.
        ASSERT_FALSE(server.waitForLine(QStringLiteral("search hits")).isEmpty());
        if (!c.status.isEmpty()) {
            ASSERT_TRUE(WaitFor([&] { return host.lastStatus() == c.status; })) << host.statuses.join(QLatin1Char('|')).toStdString();
            // The status must not only appear but stay: in this time nothing may follow that
            // overwrites it or asks for records.
            ztest::Settle(200);
            EXPECT_EQ(host.lastStatus(), c.status);
            EXPECT_TRUE(host.isEnabled(SessionCommand::Search));
            EXPECT_TRUE(host.isEnabled(SessionCommand::QueryBuilder));
            // A count below 0 offers no batch to move to, while searching is possible again. It is
            // reported in the status line, without a message box, and no present goes out.
            EXPECT_FALSE(host.isEnabled(SessionCommand::NextBatch));
            EXPECT_TRUE(LinesStarting(server, QStringLiteral("present")).isEmpty());
            EXPECT_FALSE(s.Timer(0)->isActive());
            EXPECT_TRUE(prompts.messages().isEmpty());
            continue;
        }
        if (c.twoDatabases) {
            // B's records begin at 2,147,483,001 of the combined set, which
            // the server (holding 24) refuses with its message.
            ASSERT_TRUE(WaitFor([&] { return LinesStarting(server, QStringLiteral("present")).size() == 2 && !prompts.messages().isEmpty(); }))
                << server.log().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(LinesStarting(server, QStringLiteral("present")),
                      (QStringList{QStringLiteral("present set=Set1 start=1 count=10 ranges=0"),
                                   QStringLiteral("present set=Set1 start=2147483001 count=10 ranges=0")}));
            // One refused range must not block the window; the commands come back although B's
            // records were never delivered.
            EXPECT_TRUE(host.isEnabled(SessionCommand::Search));
            EXPECT_TRUE(host.isEnabled(SessionCommand::QueryBuilder));
            continue;
        }
        // The claimed count is the largest int, but the first places exist on the server, so rows
        // arrive as usual.
        ASSERT_TRUE(WaitFor([&] { return !host.rows.isEmpty() && host.isEnabled(SessionCommand::Search); }))
            << host.statuses.join(QLatin1Char('|')).toStdString() << "\n"
            << server.log().join(QLatin1Char('|')).toStdString() << prompts.messages().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(WaitFor([&] { return host.isEnabled(SessionCommand::NextBatch); }))
            << host.statuses.join(QLatin1Char('|')).toStdString();
        // The last place typed into the jump box is asked for.
        host.jumpText = QStringLiteral("2147483647");
        s.mnuJump_Click();
        EXPECT_FALSE(server.waitForLine(QStringLiteral("present set=Set1 start=2147483647")).isEmpty())
            << server.log().join(QLatin1Char('|')).toStdString();
        // The answer to that present gives the search command back.
        EXPECT_TRUE(WaitFor([&] { return host.isEnabled(SessionCommand::Search); }))
            << host.statuses.join(QLatin1Char('|')).toStdString();
    }
}

// A set reference on a locale host without named result sets goes out as
// the stored query with its terms converted once.
TEST(SearchSessionSearch, SetReferencesOnALocaleHostAreConvertedOnce) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--db"), MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("alpha"), 3, 1),
                              QStringLiteral("--anonymous=guest 3"), QStringLiteral("--no-named-sets")}));
    WriteHost(QStringLiteral("JP"), server.port(), QStringLiteral("demo_cn"), {{QStringLiteral("language"), QStringLiteral("japanese")}});
    WriteDefaultSelection({{QStringLiteral("JP"), {QStringLiteral("demo_cn")}}});
    FakeHost host;
    SearchSession s(host);
    ASSERT_TRUE(SetUpAndWait(s, 1));
    // Confirms that the host is treated as a locale host, as the double conversion this test looks
    // for can only happen there.
    ASSERT_EQ(s.Connection(0).Charset(), QStringLiteral("1041"));
    // The first search stores the query that the reference will stand for, and its count gives the
    // result to compare with.
    ASSERT_TRUE(QueryAndWait(s, host, QStringLiteral("alpha"), QStringLiteral("返回3条/3条记录;")));

    host.dialog = {.search = true, .rpn = QStringLiteral("Set1"), .display = QStringLiteral("Set1")};
    // The expected last status is the same text as after the first search, so the old entries have
    // to go before the second one starts.
    host.statuses.clear();
    s.mnuQueryBuilder_Click();
    // Waits for the second search to be logged, so that index 1 below is the expanded reference.
    ASSERT_TRUE(WaitFor([&] { return LinesStarting(server, QStringLiteral("search set=")).size() == 2; }));
    const QString second = LinesStarting(server, QStringLiteral("search set=")).value(1);
    EXPECT_TRUE(second.contains(QLatin1String("alpha"))) << second.toStdString();
    // Expanding the set and converting the terms are two steps. If the stored query were already
    // converted, the second step would convert it again and the server would see hex digits in
    // place of the word.
    EXPECT_FALSE(second.contains(QLatin1String("616C706861"))) << second.toStdString();
    // The same 3 of 3 records as for the original query: the expanded form is not only readable
    // but finds the same result.
    EXPECT_TRUE(WaitFor([&] { return host.lastStatus() == QStringLiteral("127.0.0.1返回3条/3条记录;"); }))
        << host.statuses.join(QLatin1Char('|')).toStdString();
}
