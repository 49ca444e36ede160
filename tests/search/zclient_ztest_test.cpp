// ZClient against yaz-ztest, YAZ's own test server: the independent peer for
// connect, init, search and present.
#include "query/term_quoting.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

using namespace ztest;

namespace {

// Every method call leaves the recorder empty; the event loop then brings
// exactly the one answer.
void ExpectOneAnswer(Recorder& rec, const QString& name) {
    // This must be checked before waitFor gives the event loop a turn, since afterwards an event
    // signalled inside the call could not be told from one delivered later. Callers therefore
    // clear the recorder before the call they test.
    EXPECT_TRUE(rec.events.empty()) << "signalled inside the call: " << rec.names().join(' ').toStdString();
    ASSERT_TRUE(rec.waitFor(name)) << name.toStdString();
    // A further wait gives a second, unwanted event the time to arrive; counting as soon as the
    // first one came would miss it.
    Settle(100);
    EXPECT_EQ(rec.events.size(), 1u) << rec.names().join(' ').toStdString();
}

}  // namespace

// One connection carries the whole sequence, and each step relies on the one before: the search
// needs the finished init, and the present reads from Set1, which the search creates.
TEST(ZClientZtest, ConnectInitSearchPresent) {
    YazZtest server;
    ASSERT_TRUE(server.start());
    ZClient z;
    Recorder rec(&z);
    z.setHostAddress(QStringLiteral("127.0.0.1"));
    z.setPort(server.port());

    // True only says that the attempt was started. Its result comes as argument 0 of ConnectDone,
    // where 0 is success.
    ASSERT_TRUE(z.Connect());
    ExpectOneAnswer(rec, QStringLiteral("ConnectDone"));
    EXPECT_EQ(rec.events[0].i(0), 0);

    rec.clear();
    ASSERT_TRUE(z.Init(QString(), QString(), QString(), true, 1));
    ExpectOneAnswer(rec, QStringLiteral("InitResponse"));
    const Event& init = rec.events[0];
    EXPECT_EQ(init.i(7), -1);  // accepted
    EXPECT_EQ(init.i(8), 0);
    EXPECT_EQ(init.s(4), QStringLiteral("3"));
    EXPECT_EQ(z.Options().size(), 22);
    EXPECT_TRUE(z.Options().startsWith(QLatin1String("yyy")));  // search, present, delete result sets
    EXPECT_TRUE(z.NamedResultSets());
    EXPECT_FALSE(z.UnionCatalogServer());  // yaz-ztest sends no rights text

    // yaz-ztest makes as many hits as the term's number.
    rec.clear();
    ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("Default"),
                         QuoteTerm(QStringLiteral("25")) + QStringLiteral("/4////1/")));
    ExpectOneAnswer(rec, QStringLiteral("SearchResponse"));
    const Event& search = rec.events[0];
    EXPECT_EQ(search.s(0), QStringLiteral("s1"));
    EXPECT_EQ(search.i(1), 25);
    EXPECT_EQ(search.i(3), -1);
    EXPECT_EQ(search.i(4), 0);
    // One entry for each database: its name, its hits and the result set, parted by commas and
    // closed by a semicolon.
    EXPECT_EQ(search.s(6), QStringLiteral("Default,25,Set1;"));

    rec.clear();
    ASSERT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 10));
    ExpectOneAnswer(rec, QStringLiteral("PresentResponse"));
    const Event& present = rec.events[0];
    EXPECT_EQ(present.s(0), QStringLiteral("p1"));
    EXPECT_EQ(present.i(1), 10);
    EXPECT_EQ(present.i(2), 0);
    int records = 0;
    // The first record is already current when the response arrives, so it is read before
    // NextRecord is called. Calling NextRecord first would skip it and count 9.
    do {
        const QByteArray r = CurrentRecord(z);
        // A MARC leader alone takes 24 bytes, so a longer record has something after it. The check
        // also stops the test before back() is used on an empty array.
        ASSERT_GT(r.size(), 24);
        // 0x1D is the record terminator of ISO 2709; finding it last shows that the record was not
        // cut short.
        EXPECT_EQ(static_cast<unsigned char>(r.back()), 0x1Du);
        EXPECT_EQ(r.left(5).toInt(), r.size());  // the leader's length is the record's
        EXPECT_EQ(z.RecordDatabase(), QStringLiteral("Default"));
        ++records;
    } while (z.NextRecord());
    EXPECT_EQ(records, 10);
    // The failed NextRecord that ended the loop leaves no current record: the length is 0, and
    // another call fails again instead of starting over.
    EXPECT_EQ(z.RecordLength(), 0);
    EXPECT_FALSE(z.NextRecord());
    EXPECT_EQ(z.RecordByte(0), 0);  // nothing is read past the records
}

TEST(ZClientZtest, SearchOverTwoDatabasesGivesTheBib1Diagnostic) {
    YazZtest server;
    ASSERT_TRUE(server.start());
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("Default,Other"),
                         QuoteTerm(QStringLiteral("water")) + QStringLiteral("/4////1/")));
    const Event* e = rec.waitFor(QStringLiteral("SearchResponse"));
    ASSERT_TRUE(e);
    // A refused search still arrives as a SearchResponse. It differs from a good one by no hits, 0
    // instead of -1 in argument 3, and the diagnostic's number and text in arguments 4 and 5.
    EXPECT_EQ(e->i(1), 0);
    EXPECT_EQ(e->i(3), 0);
    EXPECT_EQ(e->i(4), 23);
    EXPECT_TRUE(e->s(5).startsWith(QLatin1String("Combination of specified databases not supported"))) << e->s(5).toStdString();
    EXPECT_EQ(z.DatabaseName(), QStringLiteral("Default,Other"));
}

TEST(ZClientZtest, PresentWithRangesGivesOneAnswerCoveringThemAll) {
    YazZtest server;
    ASSERT_TRUE(server.start());
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    // With 40 hits, every range asked for below lies inside the set; the highest record wanted is
    // 32.
    ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("Default"),
                         QuoteTerm(QStringLiteral("40")) + QStringLiteral("/4")));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SearchResponse")));
    rec.clear();
    // The start and count give records 1 to 5, and the ranges, also written as start and count,
    // add 11 to 13 and 31 to 32: 5 + 3 + 2 = 10 records.
    ASSERT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 5, QStringLiteral("(11,3);(31,2)")));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("PresentResponse")));
    Settle(200);
    ASSERT_EQ(rec.events.size(), 1u) << rec.names().join(' ').toStdString();
    EXPECT_EQ(rec.events[0].i(1), 10);
    int n = 0;
    // The count includes the record that is current at the start, so nine successful moves and one
    // failed one give 10.
    do ++n;
    while (z.NextRecord());
    EXPECT_EQ(n, 10);
}

// No connection has been made, so Init, Search, Present and Close have nothing to send on and
// return false. Connect is refused for its empty host address.
TEST(ZClientZtest, MethodsRefuseWhatCannotBeSent) {
    ZClient z;
    Recorder rec(&z);
    EXPECT_FALSE(z.Init(QString(), QString(), QString(), true, 1));
    EXPECT_FALSE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("Default"), QStringLiteral("\"a\"/4")));
    EXPECT_FALSE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 10));
    EXPECT_FALSE(z.Close(QStringLiteral("aa"), 0));
    z.setHostAddress(QString());
    EXPECT_FALSE(z.Connect());
    // A refusal is told by the return value alone; the wait shows that no event was queued for it
    // either.
    Settle(100);
    EXPECT_TRUE(rec.events.empty());
}

TEST(ZClientZtest, EventsQueuedBeforeDropOrANewConnectAreDiscarded) {
    YazZtest server;
    ASSERT_TRUE(server.start());
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));

    // A query that cannot be put into RPN is answered by the component
    // itself: the answer is queued at once, and still only comes later.
    rec.clear();
    ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("Default"), QStringLiteral("unquoted/4")));
    EXPECT_TRUE(rec.events.empty());
    const Event* e = rec.waitFor(QStringLiteral("SearchResponse"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->i(4), 108);
    EXPECT_TRUE(e->s(5).startsWith(QLatin1String("Malformed query"))) << e->s(5).toStdString();

    // Queued, then Drop: never delivered.
    rec.clear();
    // The event loop must not run between this call and Drop, or the queued answer would be
    // delivered before Drop could discard it.
    ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("Default"), QStringLiteral("unquoted/4")));
    z.Drop();
    Settle(200);
    EXPECT_TRUE(rec.events.empty()) << rec.names().join(' ').toStdString();

    // Queued, then a new Connect: only the new connection's answer comes.
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    rec.clear();
    // The count of 0 makes the client queue a PresentResponse itself, so an event is waiting when
    // Connect is called on the open connection.
    ASSERT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 0));  // nothing to fetch: answered here
    ASSERT_TRUE(z.Connect());
    ASSERT_TRUE(rec.waitFor(QStringLiteral("ConnectDone")));
    Settle(200);
    // Comparing the whole list also catches a stale PresentResponse that came ahead of
    // ConnectDone.
    EXPECT_EQ(rec.names(), QStringList{QStringLiteral("ConnectDone")});
}

TEST(ZClientZtest, RefusedAndUnknownHostsGiveConnectDoneWithAnError) {
    ZClient z;
    Recorder rec(&z);
    z.setHostAddress(QStringLiteral("127.0.0.1"));
    z.setPort(FreePort());  // nobody listens there
    ASSERT_TRUE(z.Connect());
    const Event* e = rec.waitFor(QStringLiteral("ConnectDone"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->i(0), ZClient::ErrConnectFailed);
    EXPECT_FALSE(e->s(1).isEmpty());

    rec.clear();
    // The .invalid top-level domain is reserved and never resolves, so the name lookup itself has
    // to fail.
    z.setHostAddress(QStringLiteral("no-such-host.invalid"));
    z.setPort(210);
    ASSERT_TRUE(z.Connect());
    // The earlier event went with rec.clear(), so e has to be set anew before it is read.
    e = rec.waitFor(QStringLiteral("ConnectDone"), kWaitLimitMs);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->i(0), ZClient::ErrHostNotFound);
    Settle(100);
    EXPECT_EQ(rec.events.size(), 1u);
}
