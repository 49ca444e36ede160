// A server that misbehaves: the component reports it with a code and a text
// and never crashes, hangs or reads past what it received.
#include "query/term_quoting.h"
#include "z_test_support.h"

#include <gtest/gtest.h>

using namespace ztest;

namespace {

// A client on the demo catalogue of a server started with --misbehave MODE,
// after a search that found the one record by Hugo.
struct Misbehaving {
    // Members are destroyed in reverse order, so the recorder goes first, then the client it
    // points to, and the server last.
    TestServer server;
    ZClient z;
    Recorder rec{&z};

    // Stops at the first step that fails. True means the search was sent; its answer is left
    // unread, because some modes replace the SearchResponse with an error.
    bool start(const QString& mode) {
        if (!server.start({QStringLiteral("--demo"), QStringLiteral("--misbehave"), mode})) return false;
        if (!ConnectAndInit(z, rec, server.port())) return false;
        // Drops the connect and init events, so that event lists and indexes in the tests start
        // with what follows the search.
        rec.clear();
        return z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo_us"),
                        QuoteTerm(QStringLiteral("Hugo")) + QStringLiteral("/1003"));
    }
};

}  // namespace

// The search sent by start() is what draws the bad bytes, so no SearchResponse comes first.
TEST(ZClientMisbehave, GarbageGivesAProtocolErrorAndDropsTheConnection) {
    for (const QString& mode : {QStringLiteral("garbage"), QStringLiteral("junk")}) {
    SCOPED_TRACE(mode.toStdString());
    Misbehaving m;
    ASSERT_TRUE(m.start(mode));
    const Event* notice = m.rec.waitFor(QStringLiteral("ErrorNotice"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->i(0), ZClient::ErrProtocol);
    EXPECT_TRUE(notice->s(1).contains(QLatin1String("not a Z39.50 message"))) << notice->s(1).toStdString();
    const Event* state = m.rec.waitFor(QStringLiteral("AssociationState"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->i(1), ZClient::AssocProtocolError);
    // Lets late events arrive, since the next check compares the complete list and a second notice
    // or state would break it.
    Settle(200);
    EXPECT_EQ(m.rec.names(), (QStringList{QStringLiteral("ErrorNotice"), QStringLiteral("AssociationState")}));
    // With the connection dropped, the call itself returns false and no request goes out.
    EXPECT_FALSE(m.z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
    }
}

TEST(ZClientMisbehave, CloseInTheMiddleOfAPresentLosesTheAssociation) {
    Misbehaving m;
    ASSERT_TRUE(m.start(QStringLiteral("close-mid-present")));
    ASSERT_TRUE(m.rec.waitFor(QStringLiteral("SearchResponse")));
    // The request still goes out normally; the loss shows up later as an event and not as a false
    // return.
    ASSERT_TRUE(m.z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
    const Event* state = m.rec.waitFor(QStringLiteral("AssociationState"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->i(1), ZClient::AssocLost);
    EXPECT_TRUE(state->s(0).contains(QLatin1String("lost"))) << state->s(0).toStdString();
    // Without this pause the count of zero could pass merely because a late PresentResponse had
    // not been handled yet.
    Settle(200);
    EXPECT_EQ(m.rec.count(QStringLiteral("PresentResponse")), 0);
}

TEST(ZClientMisbehave, A90KilobyteRecordArrivesWhole) {
    Misbehaving m;
    ASSERT_TRUE(m.start(QStringLiteral("big-record")));
    ASSERT_TRUE(m.rec.waitFor(QStringLiteral("SearchResponse")));
    ASSERT_TRUE(m.z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
    const Event* p = m.rec.waitFor(QStringLiteral("PresentResponse"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->i(1), 1);
    const QByteArray r = CurrentRecord(m.z);
    EXPECT_GT(r.size(), 90000);
    // A MARC record starts with its own length as five decimal digits, so a match with the
    // received size shows that nothing was cut off or added. Five digits reach 99999, enough for a
    // record just over 90000 bytes.
    EXPECT_EQ(r.left(5).toInt(), r.size());
    EXPECT_EQ(static_cast<unsigned char>(r.back()), 0x1Du);
    // Valid indexes end at size - 1; the first one past the end yields 0.
    EXPECT_EQ(m.z.RecordByte(r.size()), 0);
}

TEST(ZClientMisbehave, AWrongCountIsReportedAndOnlyTheRecordsSentAreDelivered) {
    Misbehaving m;
    ASSERT_TRUE(m.start(QStringLiteral("wrong-count")));
    ASSERT_TRUE(m.rec.waitFor(QStringLiteral("SearchResponse")));
    ASSERT_TRUE(m.z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
    const Event* p = m.rec.waitFor(QStringLiteral("PresentResponse"));
    ASSERT_TRUE(p);
    // The count in the event is that of the records received, 1, and not the 4 the server claimed.
    EXPECT_EQ(p->i(1), 1);
    const Event* notice = m.rec.waitFor(QStringLiteral("ErrorNotice"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->i(0), ZClient::ErrRecordCount);
    EXPECT_TRUE(notice->s(1).contains(QLatin1String("reported 4 records and sent 1"))) << notice->s(1).toStdString();
    int n = 0;
    // The first record is already current after the response, so it is counted before NextRecord
    // is asked. With one record, n becomes 1 and NextRecord returns false.
    do ++n;
    while (m.z.NextRecord());
    EXPECT_EQ(n, 1);
}

TEST(ZClientMisbehave, AnUnexpectedApduIsReportedAndTheAnswerStillCounts) {
    Misbehaving m;
    ASSERT_TRUE(m.start(QStringLiteral("unexpected-apdu")));
    ASSERT_TRUE(m.rec.waitFor(QStringLiteral("SearchResponse")));
    ASSERT_TRUE(m.z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
    ASSERT_TRUE(m.rec.waitFor(QStringLiteral("PresentResponse")));
    // The stray message is reported twice, as an event of its own and as a notice, and both come
    // ahead of the real answer. The indexes below rely on this order.
    EXPECT_EQ(m.rec.names(), (QStringList{QStringLiteral("SearchResponse"), QStringLiteral("UnhandledResponse"),
                                          QStringLiteral("ErrorNotice"), QStringLiteral("PresentResponse")}));
    const Event& u = m.rec.events[1];
    EXPECT_EQ(u.i(0), 1);
    EXPECT_EQ(u.s(1), QStringLiteral("initRequest"));
    EXPECT_EQ(m.rec.events[2].i(0), ZClient::ErrUnexpectedApdu);
    EXPECT_EQ(m.rec.events[3].i(1), 1);
}
