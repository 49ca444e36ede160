// ZClient against the test union catalogue server: rights and notification
// texts, logins, close, result-set deletion, scan, Explain, record updates,
// character sets and the CONNECT proxy.
#include "query/term_quoting.h"
#include "search/z_charset.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

using namespace ztest;

namespace {

// Builds one query operand. The first field after the term is the use attribute, for example /4
// for title or /1003 for author.
QString Q(const QString& term, const QString& fields) { return QuoteTerm(term) + fields; }

// Searches and returns the SearchResponse.
Event SearchNow(ZClient& z, Recorder& rec, const QString& set, const QString& dbs, const QString& query) {
    // The ASSERT macros need a function returning void, so a failure here is recorded with EXPECT
    // and the function goes on to return an empty Event.
    EXPECT_TRUE(z.Search(QStringLiteral("s1"), set, dbs, query));
    const Event* e = rec.waitFor(QStringLiteral("SearchResponse"));
    // Returned by value, so the caller can keep it while the recorder collects further events or
    // is cleared.
    return e ? *e : Event{};
}

// Gives a fresh list on each call, so a test can append its own options with << without affecting
// another test.
QStringList DemoArgs() { return {QStringLiteral("--demo")}; }

}  // namespace

// Logs in step by step instead of through ConnectAndInit, in order to pass the purpose, the 2 at
// the end of Init, and look for it in the server's output.
TEST(ZClientServer, InitCarriesRightsAndNotificationTexts) {
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--empty-db"), QStringLiteral("books"), QStringLiteral("--user"),
                              QStringLiteral("cat:secret:cataloger 3"), QStringLiteral("--notice"),
                              QStringLiteral("系统维护通知|http://example.org/n1"), QStringLiteral("--notice"),
                              QStringLiteral("新版本|")}));
    ZClient z;
    Recorder rec(&z);
    z.setHostAddress(QStringLiteral("127.0.0.1"));
    z.setPort(server.port());
    ASSERT_TRUE(z.Connect());
    // Init has to wait for this event: Connect returning true means the attempt has begun, not
    // that the connection stands.
    ASSERT_TRUE(rec.waitFor(QStringLiteral("ConnectDone")));
    ASSERT_TRUE(z.Init(QStringLiteral("cat"), QStringLiteral("secret"), QString(), true, 2));
    const Event* init = rec.waitFor(QStringLiteral("InitResponse"));
    ASSERT_TRUE(init);
    // -1 means accepted, where the refused login below gives 0; the error code that follows is
    // then 0.
    EXPECT_EQ(init->i(7), -1);
    EXPECT_EQ(init->i(8), 0);
    // A unit separator divides the text of a notice from its link, and a record separator divides
    // two notices. The second notice has no link but keeps its unit separator, and nothing follows
    // the last one.
    const QString rs(QChar(0x1E)), us(QChar(0x1F));
    EXPECT_EQ(init->s(6), QStringLiteral("系统维护通知") + us + QStringLiteral("http://example.org/n1") + rs +
                              QStringLiteral("新版本") + us);
    // This is the part after the second colon of the --user option, handed through unchanged.
    EXPECT_EQ(z.UserInformation(), QStringLiteral("cataloger 3"));
    EXPECT_TRUE(z.UnionCatalogServer());
    EXPECT_EQ(init->s(1), QStringLiteral("brelmio-testserver"));
    // The purpose went with the init.
    EXPECT_TRUE(server.waitForLine(QStringLiteral("init user=cat")).endsWith(QLatin1String("purpose=2")));
}

TEST(ZClientServer, RefusedLoginGivesAcceptedZeroAndTheMessage) {
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--empty-db"), QStringLiteral("books"), QStringLiteral("--user"),
                              QStringLiteral("cat:secret:cataloger 3")}));
    const struct {
        QString user, password, message;
    } cases[] = {
        {QStringLiteral("cat"), QStringLiteral("wrong"), QStringLiteral("用户名或口令错误")},
        {QString(), QString(), QStringLiteral("需要用户名和口令")},  // no anonymous access here
    };
    // The server hangs up after a refusal, so the cases cannot share a connection and each takes a
    // new client.
    for (const auto& c : cases) {
        ZClient z;
        Recorder rec(&z);
        z.setHostAddress(QStringLiteral("127.0.0.1"));
        z.setPort(server.port());
        ASSERT_TRUE(z.Connect());
        ASSERT_TRUE(rec.waitFor(QStringLiteral("ConnectDone")));
        // Init returns true even for a login that will be refused; the refusal is read from the
        // InitResponse.
        ASSERT_TRUE(z.Init(c.user, c.password, QString(), true, 1));
        const Event* init = rec.waitFor(QStringLiteral("InitResponse"));
        ASSERT_TRUE(init);
        EXPECT_EQ(init->i(7), 0);
        // The refusal carries a code and, in argument 9, the server's own message, which differs
        // between a wrong password and a missing login.
        EXPECT_EQ(init->i(8), 1011);
        EXPECT_EQ(init->s(9), c.message);
        EXPECT_TRUE(z.UserInformation().isEmpty());
        EXPECT_FALSE(z.UnionCatalogServer());
        // The server hangs up after a refusal; that is no further event.
        Settle(300);
        // A hang-up reported as a lost association would add an AssociationState here.
        EXPECT_EQ(rec.names(), (QStringList{QStringLiteral("ConnectDone"), QStringLiteral("InitResponse")}));
        // After a refused init the client turns the search down itself, although the query is well
        // formed.
        EXPECT_FALSE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("books"), QStringLiteral("\"a\"/4")));
    }
}

// Runs a table of queries against one server. The rows vary the connection's character set, the
// form of the term (quoted, plain or hex) and the use attribute, and give the hits expected from
// the demo data.
TEST(ZClientServer, SearchesTheIndexedUseAttributesInEachCodePage) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs()));
    const QString hongloumeng = QStringLiteral("红楼梦");
    const struct {
        QString charset;   // the connection's character set as the settings name it
        QString dbs;
        // Operators follow their operands. The row ending in "not" takes the records by 罗贯中 and
        // removes those with 三国 in the title, which leaves 1.
        QString query;
        int hits;
        // Left empty in rows where the split by database is not checked.
        QString dbHits;
    } cases[] = {
        // quoted GBK text, title, on the GBK database
        {QStringLiteral("GBK"), QStringLiteral("demo_cn"), Q(hongloumeng, QStringLiteral("/4////1/")), 1, {}},
        // author, ISBN without hyphens, ISSN, control number, any
        {QStringLiteral("GBK"), QStringLiteral("demo_cn"), Q(QStringLiteral("鲁迅"), QStringLiteral("/1003////1/")), 2, {}},
        {QStringLiteral("GBK"), QStringLiteral("demo_cn"), Q(QStringLiteral("9787020002207"), QStringLiteral("/7////100/")), 1, {}},
        {QStringLiteral("GBK"), QStringLiteral("demo_cn"), Q(QStringLiteral("0254-4164"), QStringLiteral("/8////100/")), 1, {}},
        {QStringLiteral("GBK"), QStringLiteral("demo_cn"), Q(QStringLiteral("VSK 012005000003"), QStringLiteral("/12////100/")), 1, {}},
        {QStringLiteral("GBK"), QStringLiteral("demo_cn"), Q(QStringLiteral("人民文学出版社"), QStringLiteral("/1016")), 4, {}},
        // postfix operators
        {QStringLiteral("GBK"), QStringLiteral("demo_cn"),
         Q(QStringLiteral("罗贯中"), QStringLiteral("/1003")) + QStringLiteral(" ") + Q(QStringLiteral("三国"), QStringLiteral("/4")) +
             QStringLiteral(" not"),
         1, {}},
        // the authority form with plain text
        {QStringLiteral("GBK"), QStringLiteral("demo_gf"), QStringLiteral("鲁迅/1016/111"), 1, {}},
        // UTF-8 hex terms on a Unicode connection, on a UTF-8 and a MARC-8 database
        {QStringLiteral("utf-8"), QStringLiteral("demo_us"), zwire::EncodeHex(QByteArray("programming")) + QStringLiteral("/4////1/"), 2, {}},
        {QStringLiteral("utf-8"), QStringLiteral("demo_marc8"), zwire::EncodeHex(QStringLiteral("Süskind").toUtf8()) + QStringLiteral("/1003"), 1, {}},
        // GBK hex of a locale connection (the bare term's bytes)
        {QStringLiteral("2052"), QStringLiteral("demo_cn"),
         zwire::EncodeHex(zwire::EncodeTextLossy(hongloumeng, QStringLiteral("GBK"))) + QStringLiteral("/4////1/"), 1, {}},
        // two databases: hits per database in the order of the search
        {QStringLiteral("GBK"), QStringLiteral("demo_us,demo_cn"), Q(QStringLiteral("计算机"), QStringLiteral("/1016")) + QStringLiteral(" ") +
             Q(QStringLiteral("computer"), QStringLiteral("/1016")) + QStringLiteral(" or"),
         4, QStringLiteral("demo_us,2,Set1;demo_cn,2,Set1;")},
    };
    // A new client per row keeps the character set of one row from reaching the next.
    for (const auto& c : cases) {
        ZClient z;
        Recorder rec(&z);
        // Set before connecting, so the whole association runs with it.
        z.SetConnectionCharset(c.charset);
        ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
        const Event e = SearchNow(z, rec, QStringLiteral("Set1"), c.dbs, c.query);
        // Checked ahead of the hits, so that a failed search shows the server's error text and not
        // just a wrong count.
        EXPECT_EQ(e.i(4), 0) << c.query.toStdString() << " " << e.s(5).toStdString();
        EXPECT_EQ(e.i(1), c.hits) << c.query.toStdString();
        // The form is database, hits, set, with a semicolon after each group. For the two-database
        // row 2 + 2 gives the 4 hits expected above.
        if (!c.dbHits.isEmpty()) EXPECT_EQ(e.s(6), c.dbHits);
    }
}

// A result set over two databases keeps track of where each record came from. The search finds 2
// records in demo_cn and 1 in demo_us, and the same order shows in the records presented.
TEST(ZClientServer, DeliversRecordsWithDatabaseAndClass) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs()));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    const Event e = SearchNow(z, rec, QStringLiteral("Set1"), QStringLiteral("demo_cn,demo_us"),
                              Q(QStringLiteral("鲁迅"), QStringLiteral("/1003")) + QStringLiteral(" ") +
                                  Q(QStringLiteral("Knuth"), QStringLiteral("/1003")) + QStringLiteral(" or"));
    // An ASSERT, because the Present below asks for records 1 to 3 and needs them to exist.
    ASSERT_EQ(e.i(1), 3);
    EXPECT_EQ(e.s(6), QStringLiteral("demo_cn,2,Set1;demo_us,1,Set1;"));
    ASSERT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 3));
    const Event* p = rec.waitFor(QStringLiteral("PresentResponse"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->i(1), 3);
    QStringList seen;
    // Reads the current record before moving on, since the response already stands on the first
    // one. The last part of the text is 1 when the record ends with the MARC record terminator
    // 0x1D.
    do seen << QStringLiteral("%1:%2:%3").arg(z.RecordDatabase()).arg(z.RecordClass()).arg(CurrentRecord(z).endsWith('\x1D'));
    while (z.NextRecord());
    // Records 1 and 2 belong to demo_cn and record 3 to demo_us, so the database and class change
    // in the middle of one Present.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("demo_cn:5:1"), QStringLiteral("demo_cn:5:1"), QStringLiteral("demo_us:0:1")}));
    // The GBK record comes as the bytes the server holds.
    EXPECT_TRUE(z.Fetch(QStringLiteral("fa"), QStringLiteral("Set1"), 1, 1));
    // Fetch is answered with the same event as Present.
    ASSERT_TRUE(rec.waitFor(QStringLiteral("PresentResponse")));
    // Compares GBK bytes, so a conversion to Unicode on the way would make this fail.
    EXPECT_TRUE(CurrentRecord(z).contains(zwire::EncodeTextLossy(QStringLiteral("鲁迅"), QStringLiteral("GBK"))));
}

TEST(ZClientServer, Ucs2RecordsComeAsFeFfAndBigEndian) {
    // Negotiated UCS-2: the server sends UTF-16; not negotiated with
    // EncodingCode 2: the server sends UTF-8 and the component converts.
    for (const bool negotiate : {true, false}) {
        TestServer server;
        QStringList args = DemoArgs();
        if (!negotiate) args << QStringLiteral("--no-charneg");
        ASSERT_TRUE(server.start(args));
        ZClient z;
        Recorder rec(&z);
        z.SetConnectionCharset(QStringLiteral("ucs-2"));
        ASSERT_TRUE(ConnectAndInit(z, rec, server.port(), QString(), QString(), QStringLiteral("ucs-2")));
        // The recorder has not been cleared: event 0 is ConnectDone and event 1 the InitResponse.
        const Event* init = &rec.events[1];
        // Argument 5 names the character set agreed on and is empty when the server did not
        // negotiate.
        EXPECT_EQ(init->s(5), negotiate ? QStringLiteral("UCS-2") : QString());
        // Without negotiation the client cannot learn the encoding from the server, so it is told
        // here, before any record is presented.
        if (!negotiate) z.setEncodingCode(2);
        // The term travels as the hex of its bytes, 48 75 67 6F for Hugo, as the Unicode
        // connections in the table above do.
        const Event e = SearchNow(z, rec, QStringLiteral("Set1"), QStringLiteral("demo_us"),
                                  zwire::EncodeHex(QByteArray("Hugo")) + QStringLiteral("/1003"));
        ASSERT_EQ(e.i(1), 1);
        ASSERT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
        ASSERT_TRUE(rec.waitFor(QStringLiteral("PresentResponse")));
        const QByteArray r = CurrentRecord(z);
        ASSERT_TRUE(r.startsWith("\xFE\xFF"));
        QString text;
        // Starts after the two bytes of the mark and joins pairs with the high byte first. The é
        // arrives as 00 E9 and becomes U+00E9; without the unsigned casts a signed char would turn
        // E9 into FFE9. The bound keeps r[i + 1] inside the array if the size is odd.
        for (qsizetype i = 2; i + 1 < r.size(); i += 2)
            text += QChar(static_cast<char16_t>((static_cast<unsigned char>(r[i]) << 8) | static_cast<unsigned char>(r[i + 1])));
        EXPECT_TRUE(text.contains(QStringLiteral("Les misérables"))) << negotiate;
        // The record terminator is widened to a 16-bit unit like the rest of the text.
        EXPECT_TRUE(text.endsWith(QChar(0x1D)));
    }
}

// The server answers the search first and then closes by itself, so the hit is checked before the
// state.
TEST(ZClientServer, ServerCloseGivesAssociationState2) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs() << QStringLiteral("--misbehave") << QStringLiteral("server-close")));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    const Event e = SearchNow(z, rec, QStringLiteral("Set1"), QStringLiteral("demo_us"), Q(QStringLiteral("Hugo"), QStringLiteral("/1003")));
    EXPECT_EQ(e.i(1), 1);
    const Event* a = rec.waitFor(QStringLiteral("AssociationState"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->i(1), ZClient::AssocClosedByServer);
    // The reason the server gave is passed on in the text.
    EXPECT_TRUE(a->s(0).contains(QLatin1String("lack of activity"))) << a->s(0).toStdString();
    // The end of the connection follows the server's Close; the pause shows that it does not raise
    // a second state event.
    Settle(300);
    EXPECT_EQ(rec.count(QStringLiteral("AssociationState")), 1);
    EXPECT_FALSE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
}

// Covers both ways an association ends at the client's wish: with a Close message where the
// protocol version has one, and by simply disconnecting where it has not.
TEST(ZClientServer, CloseSendsTheReasonAndEndsInAnOrderlyState) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs()));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    rec.clear();
    ASSERT_TRUE(z.Close(QStringLiteral("aa"), 0));
    // The state is not raised from inside Close; it comes later, while waitFor runs. The clear
    // above makes this check possible.
    EXPECT_TRUE(rec.events.empty());
    const Event* a = rec.waitFor(QStringLiteral("AssociationState"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->i(1), ZClient::AssocOrderlyClose);
    // The server's own log proves that the reason and the reference went over the wire.
    EXPECT_EQ(server.waitForLine(QStringLiteral("close")), QStringLiteral("close reason=0 ref=aa"));
    Settle(200);
    // The server's answer and the disconnect together give a single event.
    EXPECT_EQ(rec.events.size(), 1u);

    // A version-2 association has no Close message: the connection just ends.
    TestServer v2;
    ASSERT_TRUE(v2.start(DemoArgs() << QStringLiteral("--version2")));
    ZClient z2;
    Recorder rec2(&z2);
    ASSERT_TRUE(ConnectAndInit(z2, rec2, v2.port(), QString(), QString(), QString(), false));
    EXPECT_EQ(z2.ProtocolVersion(), 2);
    ASSERT_TRUE(z2.Close(QStringLiteral("aa"), 0));
    ASSERT_TRUE(rec2.waitFor(QStringLiteral("AssociationState")));
    Settle(200);
    // waitForLine returns an empty string when its time runs out, which is the expected result
    // here: no close line within 300 ms.
    EXPECT_TRUE(v2.waitForLine(QStringLiteral("close"), 300).isEmpty());
}

TEST(ZClientServer, DeleteResultSetNamesTheSet) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs()));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    // Two sets, so that deleting one can be told from losing both.
    for (const QString& set : {QStringLiteral("Set1"), QStringLiteral("Set2")})
        SearchNow(z, rec, set, QStringLiteral("demo_us"), Q(QStringLiteral("Hugo"), QStringLiteral("/1003")));
    // Each character of the options stands for one Z39.50 option; the third is the one for
    // deleting result sets, so the server has agreed to it.
    EXPECT_EQ(z.Options().mid(2, 1), QStringLiteral("y"));
    // The searches' events would otherwise appear in the list compared at the end.
    rec.clear();
    ASSERT_TRUE(z.DeleteResultSet(QStringLiteral("Set2")));
    // No event reports a deletion, so the server's log is the evidence. Waiting for the line also
    // makes sure that the deletion has happened before the next Present.
    EXPECT_EQ(server.waitForLine(QStringLiteral("delete")), QStringLiteral("delete Set2"));
    // The set is gone on the server, the other one is not; no event comes for the deletion.
    ASSERT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set2"), 1, 1));
    const Event* p = rec.waitFor(QStringLiteral("PresentResponse"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->i(3), 30);  // result set does not exist
    ASSERT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
    p = rec.waitFor(QStringLiteral("PresentResponse"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->i(1), 1);
    // Two answers for two Present calls, and nothing in between for the deletion.
    EXPECT_EQ(rec.names(), (QStringList{QStringLiteral("PresentResponse"), QStringLiteral("PresentResponse")}));
}

// When the server knows just one unnamed set, the client sends "default" in place of the caller's
// name but keeps using that name towards the caller.
TEST(ZClientServer, ResultSetNamesBecomeDefaultWithoutNamedResultSets) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs() << QStringLiteral("--no-named-sets")));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    EXPECT_FALSE(z.NamedResultSets());
    const Event e = SearchNow(z, rec, QStringLiteral("Set3"), QStringLiteral("demo_us"), Q(QStringLiteral("Hugo"), QStringLiteral("/1003")));
    EXPECT_EQ(e.i(1), 1);
    // The caller sees Set3, the name it gave, although the server was sent another.
    EXPECT_EQ(e.s(6), QStringLiteral("demo_us,1,Set3;"));
    EXPECT_TRUE(server.waitForLine(QStringLiteral("search set=")).startsWith(QLatin1String("search set=default ")));
    // The name has to be replaced here as well: a server asked for Set3 would not find it.
    ASSERT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set3"), 1, 1));
    const Event* p = rec.waitFor(QStringLiteral("PresentResponse"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->i(1), 1);
}

// Scans an index by term and reads the entries as text, each made of the term, a space and its
// number of records.
TEST(ZClientServer, ScanGivesTermAndCount) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs()));
    // Position 2: the entry before the start term, then the start term.
    struct {
        QString charset, db, term;
        QStringList entries;
    } cases[] = {
        {QStringLiteral("GBK"), QStringLiteral("demo_cn"), QStringLiteral("鲁迅/1003"),
         {QStringLiteral("鲁迅 2"), QStringLiteral("鲁迅著 2")}},
        {QStringLiteral("utf-8"), QStringLiteral("demo_us"), QuoteTerm(QStringLiteral("Hugo")) + QStringLiteral("/1003"),
         {QStringLiteral("Hugo, Victor 1"), QStringLiteral("Kernighan, Brian W 1")}},
    };
    for (const auto& c : cases) {
        ZClient z;
        Recorder rec(&z);
        z.setTermCharset(c.charset);  // plain text, no hex
        ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
        // Asks for 10 entries with the start term in second place.
        ASSERT_TRUE(z.Scan(c.db, c.term, 0, 10, 2));
        const Event* s = rec.waitFor(QStringLiteral("ScanResponse"));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->i(2), 0);
        // An ASSERT, because entries 0 to 2 are read below; the server may give fewer than the 10
        // requested.
        ASSERT_GE(s->i(1), 3);
        EXPECT_FALSE(z.ScanEntry(0).isEmpty());
        // The start term need not be in the index itself. Hugo is not, so its place is taken by
        // the next entry, "Hugo, Victor 1".
        EXPECT_EQ(z.ScanEntry(1), c.entries[0]);
        EXPECT_EQ(z.ScanEntry(2), c.entries[1]);
        // Entries count from 0, so the index equal to their number is the first one past the end
        // and gives an empty string.
        EXPECT_TRUE(z.ScanEntry(s->i(1)).isEmpty());
    }
    // On a Unicode connection the whole entry is UTF-8 hex.
    ZClient z;
    Recorder rec(&z);
    z.SetConnectionCharset(QStringLiteral("utf-8"));
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port(), QString(), QString(), QStringLiteral("utf-8")));
    // Here the start term is asked for in first place, so it is entry 0.
    ASSERT_TRUE(z.Scan(QStringLiteral("demo_cn"), zwire::EncodeHex(QStringLiteral("鲁迅").toUtf8()) + QStringLiteral("/1003"), 0, 5, 1));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("ScanResponse")));
    // The space and the count are part of the hex too, so a caller has to decode the entry before
    // splitting it.
    EXPECT_EQ(z.ScanEntry(0), zwire::EncodeHex(QStringLiteral("鲁迅 2").toUtf8()));
}

TEST(ZClientServer, ExplainListsTheDatabases) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs()));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    ASSERT_TRUE(z.ExplainSearch(QStringLiteral("aaa"), QStringLiteral("DatabaseInfo/1")));
    const Event* s = rec.waitFor(QStringLiteral("SearchResponse"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->i(3), -1);
    // An ASSERT, since this count is passed on as the number of records to present.
    ASSERT_EQ(s->i(1), 5);
    ASSERT_TRUE(z.ExplainPresent(QStringLiteral("aaa"), 1, s->i(1)));
    const Event* p = rec.waitFor(QStringLiteral("PresentResponse"));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->i(1), 5);
    QString all;
    // Joins the text of the five records, so the names can be looked for without relying on the
    // order in which the server lists them.
    do all += QString::fromUtf8(CurrentRecord(z));
    while (z.NextRecord());
    for (const char* db : {"demo_cn", "demo_us", "demo_marc8", "demo_gf", "cnmarc-authority"}) EXPECT_TRUE(all.contains(QLatin1String(db))) << db;
}

// The server interrupts the search to ask for credentials. The client answers with the account
// given at init, and the test itself never supplies it again.
TEST(ZClientServer, CredentialsRequestedAnswersWithTheAccount) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs() << QStringLiteral("--misbehave") << QStringLiteral("access-control")));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port(), QStringLiteral("demo"), QStringLiteral("demo")));
    const Event e = SearchNow(z, rec, QStringLiteral("Set1"), QStringLiteral("demo_us"), Q(QStringLiteral("Hugo"), QStringLiteral("/1003")));
    // The search completes after the interruption as if nothing had been asked.
    EXPECT_EQ(e.i(1), 1);
    ASSERT_EQ(rec.count(QStringLiteral("CredentialsRequested")), 1);
    // Events 0 and 1 are ConnectDone and InitResponse, so the request comes ahead of the
    // SearchResponse.
    EXPECT_EQ(rec.events[2].name, QStringLiteral("CredentialsRequested"));
    EXPECT_EQ(rec.events[2].s(0), QStringLiteral("请输入口令"));
    EXPECT_EQ(server.waitForLine(QStringLiteral("access-control")), QStringLiteral("access-control answer demo/demo"));
}

namespace {

// Sends `record` as an update and returns the UpdateResponse.
Event UpdateNow(ZClient& z, Recorder& rec, const QString& db, int action, const QByteArray& record) {
    // The length comes first, as it sets the size of the record that the loop below fills byte by
    // byte.
    z.SetRecordLength(static_cast<int>(record.size()));
    // The Z39.50 object identifier of the UNIMARC record syntax.
    z.setRecordSyntax(QStringLiteral("1.2.840.10003.5.1"));
    // The cast keeps bytes from 0x80 up positive: 0xBA is passed as 186 and not as -70 where char
    // is signed.
    for (int i = 0; i < record.size(); ++i) z.setRecordByte(i, static_cast<unsigned char>(record[i]));
    z.setUserInformation(QStringLiteral("01"));
    EXPECT_TRUE(z.Update(db, action));
    const Event* e = rec.waitFor(QStringLiteral("UpdateResponse"));
    return e ? *e : Event{};
}

// Returns record n, counted from 0, by hopping over the ones before it. Each starts with its
// length in five digits, so a record beginning 00850 moves pos on by 850. Past the end of the file
// the length reads as 0 and the result is empty.
QByteArray FixtureRecord(int n) {
    const QByteArray all = ReadFileBytes(BuildPath(QStringLiteral("tools/testserver/data/cnbib.mrc")));
    qsizetype pos = 0;
    for (int i = 0; i < n; ++i) pos += all.mid(pos, 5).toInt();
    return all.mid(pos, all.mid(pos, 5).toInt());
}

}  // namespace

// One server stores a new record and then meets a duplicate; a second one is told to fail every
// update. The records are made from a held one by changing its control number and, for the new
// record, its ISBN.
TEST(ZClientServer, UpdateAnswersSuccessDuplicateAndFailure) {
    const QByteArray held = FixtureRecord(0);  // 红楼梦 as the demo holds it
    // Stops here if the fixture could not be read, since an empty array does not end with the
    // terminator.
    ASSERT_TRUE(held.endsWith('\x1D'));
    // Records of the cataloguer's own (their number in 001 and 099 is none
    // the demo holds): one with 红楼梦's ISBN, one with another.
    QByteArray known = held;
    // The new number is exactly as long as the old one, so the lengths and offsets stored inside
    // the MARC record stay right. The call replaces all occurrences, which covers both fields.
    known.replace(QByteArray("VSK 012005000001"), QByteArray("VSK 019999999999"));
    QByteArray fresh = known;
    // Made from known, so it has the changed control number as well; the ISBN is all that
    // separates the two. Again both strings have the same length.
    fresh.replace(QByteArray("978-7-02-000220-7"), QByteArray("978-7-99-999999-9"));

    {
        TestServer server;
        ASSERT_TRUE(server.start(DemoArgs()));
        ZClient z;
        Recorder rec(&z);
        ASSERT_TRUE(ConnectAndInit(z, rec, server.port(), QStringLiteral("demo"), QStringLiteral("demo")));
        rec.clear();
        const Event ok = UpdateNow(z, rec, QStringLiteral("demo_cn"), 1, fresh);
        EXPECT_EQ(ok.i(0), 1);
        // The message is a leading 1, the control number the server assigned, and the text.
        EXPECT_EQ(ok.s(1), QStringLiteral("1VSK 010000000001记录上载成功"));
        EXPECT_EQ(ok.i(2), 1);
        EXPECT_EQ(ok.i(4), 2);  // task complete
        // The stored record comes back with its new control number.
        EXPECT_TRUE(CurrentRecord(z).contains("VSK 010000000001"));
        // The client's database name now tells where the returned record is held.
        EXPECT_EQ(z.DatabaseName(), QStringLiteral("demo_cn"));
        // The logged length equals the size of the record, so it reached the server whole.
        EXPECT_EQ(server.waitForLine(QStringLiteral("update db=")),
                  QStringLiteral("update db=demo_cn action=1 syntax=1.2.840.10003.5.1 info=01 length=%1").arg(fresh.size()));
        // It can be found at once.
        const Event found = SearchNow(z, rec, QStringLiteral("Set1"), QStringLiteral("demo_cn"),
                                      Q(QStringLiteral("VSK 010000000001"), QStringLiteral("/12")));
        // Searched by the number the server assigned, not by the one in the record that was sent.
        EXPECT_EQ(found.i(1), 1);

        // Has a control number the demo does not hold but the ISBN of a held record, so the server
        // can recognise it by the ISBN alone.
        const Event dup = UpdateNow(z, rec, QStringLiteral("demo_cn"), 1, known);
        EXPECT_EQ(dup.i(0), 1);
        // The status values are the same as for the stored record. What marks a duplicate is the
        // message, which starts with 0 where success has 1.
        EXPECT_EQ(dup.i(2), 1);
        EXPECT_TRUE(dup.s(1).startsWith(QLatin1String("0")));
        // Names the record already held, with its own number, and not the number that was sent.
        EXPECT_TRUE(dup.s(1).contains(QStringLiteral("下载和维护库中的相同记录［VSK 012005000001］"))) << dup.s(1).toStdString();
    }
    {
        TestServer server;
        ASSERT_TRUE(server.start(DemoArgs() << QStringLiteral("--update") << QStringLiteral("failure")));
        ZClient z;
        Recorder rec(&z);
        ASSERT_TRUE(ConnectAndInit(z, rec, server.port(), QStringLiteral("demo"), QStringLiteral("demo")));
        // The same record that was stored above, so the failure comes from the server's option and
        // not from the data.
        const Event bad = UpdateNow(z, rec, QStringLiteral("demo_cn"), 1, fresh);
        EXPECT_EQ(bad.i(0), 3);
        EXPECT_EQ(bad.i(2), 3);
        EXPECT_EQ(bad.s(1), QStringLiteral("记录格式错误，上载失败"));
        // UpdateNow had loaded the outgoing record into the client; after a failure that record is
        // gone and none has come back.
        EXPECT_EQ(z.RecordLength(), 0);
    }
}

// Goes through a proxy that demands a login, first with the right password and then with a wrong
// one, and reads the proxy's log to see what the client sent.
TEST(ZClientServer, ProxyTunnelNamesTheTargetAndCarriesTheCredentials) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs()));
    PeerProcess proxy;
    const QString proxyLog = TestTempDir() + QStringLiteral("/proxy.log");
    ASSERT_TRUE(proxy.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(BRELMIO_CONNECT_PROXY), QStringLiteral("--auth"),
                                                                 QStringLiteral("puser:ppass"), QStringLiteral("--log"), proxyLog}));
    ZClient z;
    Recorder rec(&z);
    z.setProxyEnabled(true);
    z.setProxyServer(QStringLiteral("127.0.0.1"));
    z.setProxyPort(proxy.port());
    z.setProxyUserName(QStringLiteral("puser"));
    z.setProxyPassword(QStringLiteral("ppass"));
    // The port given here is that of the target server; the client reaches it through the proxy
    // set above.
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    const Event e = SearchNow(z, rec, QStringLiteral("Set1"), QStringLiteral("demo_us"), Q(QStringLiteral("Hugo"), QStringLiteral("/1003")));
    EXPECT_EQ(e.i(1), 1);
    // Read after the search, when the tunnel has been used and its request is in the log.
    const QString head = QString::fromLatin1(ReadFileBytes(proxyLog));
    EXPECT_TRUE(head.startsWith(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.0\n").arg(server.port()))) << head.toStdString();
    // Basic authentication sends user name and password joined by a colon, in Base64.
    EXPECT_TRUE(head.contains(QStringLiteral("Proxy-Authorization: Basic ") + QString::fromLatin1(QByteArray("puser:ppass").toBase64())));

    // Wrong credentials: the proxy refuses and ConnectDone says so.
    ZClient refused;
    Recorder rec2(&refused);
    refused.setProxyEnabled(true);
    refused.setProxyServer(QStringLiteral("127.0.0.1"));
    refused.setProxyPort(proxy.port());
    refused.setProxyUserName(QStringLiteral("puser"));
    refused.setProxyPassword(QStringLiteral("nope"));
    refused.setHostAddress(QStringLiteral("127.0.0.1"));
    refused.setPort(server.port());
    // Connect returns true although the proxy will refuse: its answer is not known yet and arrives
    // with ConnectDone.
    ASSERT_TRUE(refused.Connect());
    const Event* done = rec2.waitFor(QStringLiteral("ConnectDone"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->i(0), ZClient::ErrProxyFailed);
    // 407 is the HTTP status for required proxy authentication; it is kept in the text so that a
    // user can tell a bad login from an unreachable proxy.
    EXPECT_TRUE(done->s(1).contains(QLatin1String("407"))) << done->s(1).toStdString();
}

// The server sends both records along with the search answer, so they can be read without a
// Present.
TEST(ZClientServer, RecordsWithASearchAnswerComeAsRecordsDelivered) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs() << QStringLiteral("--misbehave") << QStringLiteral("piggyback")));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    rec.clear();
    const Event e = SearchNow(z, rec, QStringLiteral("Set1"), QStringLiteral("demo_cn"), Q(QStringLiteral("鲁迅"), QStringLiteral("/1003")));
    EXPECT_EQ(e.i(1), 2);
    // Argument 1 is the number of hits, argument 2 the number of records that came with the
    // answer.
    EXPECT_EQ(e.i(2), 2);
    const Event* d = rec.waitFor(QStringLiteral("RecordsDelivered"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->i(0), 2);
    EXPECT_EQ(d->i(1), 0);
    // The answer is announced before its records, so a handler knows the hits by the time the
    // records are reported.
    EXPECT_EQ(rec.names(), (QStringList{QStringLiteral("SearchResponse"), QStringLiteral("RecordsDelivered")}));
    EXPECT_EQ(z.RecordDatabase(), QStringLiteral("demo_cn"));
    EXPECT_TRUE(CurrentRecord(z).endsWith('\x1D'));
    // Two records: the first is current, one step reaches the second, and the next step finds
    // none.
    EXPECT_TRUE(z.NextRecord());
    EXPECT_FALSE(z.NextRecord());
}

TEST(ZClientServer, CloseEndsTheAssociationWhenTheServerDoesNotAnswer) {
    TestServer server;
    ASSERT_TRUE(server.start(DemoArgs() << QStringLiteral("--misbehave") << QStringLiteral("ignore-close")));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    rec.clear();
    // Limits the wait for the server's answer to 300 ms, as this server never gives one.
    z.setCloseTimeout(300);
    ASSERT_TRUE(z.Close(QStringLiteral("aa"), 1));
    EXPECT_FALSE(z.Close(QStringLiteral("aa"), 1));  // one Close at a time
    // While the Close is pending, new requests are refused as well, although the connection is
    // still up.
    EXPECT_FALSE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo_cn"), Q(QStringLiteral("x"), QStringLiteral("/4"))));
    // The Close did go out with its reason, so what is missing is the server's answer and not the
    // request.
    EXPECT_EQ(server.waitForLine(QStringLiteral("close")), QStringLiteral("close reason=1 ref=aa"));
    const Event* a = rec.waitFor(QStringLiteral("AssociationState"), kWaitLimitMs);
    ASSERT_TRUE(a);
    // Running into the timeout gives the same state as an answered Close, so a caller need not
    // treat a silent server differently.
    EXPECT_EQ(a->i(1), ZClient::AssocOrderlyClose);
    Settle(200);
    // Ending the connection after the timeout adds no second event.
    EXPECT_EQ(rec.events.size(), 1u);
}
