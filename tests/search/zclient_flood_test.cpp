// A hostile server that floods the association and never reads: the
// component drops the association once it holds more than it may, and what
// it holds meanwhile stays within the bounds.
#include "query/term_quoting.h"
#include "z_test_support.h"
#include "wait_limits.h"


#include <gtest/gtest.h>

using namespace ztest;

namespace {

// The bounds of zclient.h, and what one step past them can add.
constexpr int kMaxQueuedEvents = 1024;
constexpr qint64 kMaxQueuedOutput = 1024 * 1024;

// The highest queue sizes seen while the event loop ran.
struct Peak {
    int events = 0;
    qint64 bytes = 0;
    void sample(const ZClient& z) {
        events = std::max(events, z.QueuedEvents());
        bytes = std::max(bytes, z.QueuedOutputBytes());
    }
};

// How many APDUs the server's flood wrote before the client hung up ("flood
// ended after N APDUs" in its log), -1 when it did not end.
int FloodSize(const TestServer& server) {
    const QString line = server.waitForLine(QStringLiteral("flood ended"), kWaitLimitMs);
    if (line.isEmpty()) return -1;
    return line.section(QLatin1Char(' '), 3, 3).toInt();
}

struct FloodCase {
    const char* name;
    QStringList serverArgs;
    QString password;         // the access-control answer carries it
    const char* expectedWhy;  // in the ErrorNotice text
    int minFlood;             // APDUs the server got out at least before the drop
};

}  // namespace

TEST(ZClientFlood, TheAssociationIsDroppedAndItsQueuesStayBounded) {
    const QString bigPassword(64 * 1024, QLatin1Char('p'));
    const FloodCase cases[] = {
        // Unexpected APDUs as fast as the socket takes them: two events each.
        {"unexpected APDUs", {QStringLiteral("--misbehave"), QStringLiteral("flood-unexpected")}, QString(),
         "without waiting", kMaxQueuedEvents},
        // Access-control requests as fast as the socket takes them: an event
        // and an answer each.
        {"access-control requests", {QStringLiteral("--misbehave"), QStringLiteral("flood-access-control")}, QString(),
         "without waiting", kMaxQueuedEvents},
        // One access-control request a millisecond: few events wait at a
        // time, but the 64 KB answers pile up at a server that never reads.
        {"paced access-control requests with long answers",
         {QStringLiteral("--misbehave"), QStringLiteral("flood-access-control"), QStringLiteral("--flood-interval"),
          QStringLiteral("1")},
         bigPassword, "does not read", 16},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        ASSERT_TRUE(server.start(QStringList{QStringLiteral("--demo")} + c.serverArgs));
        ZClient z;
        Recorder rec(&z);
        ASSERT_TRUE(ConnectAndInit(z, rec, server.port(), QString(), c.password));
        rec.clear();
        ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo_us"),
                             QuoteTerm(QStringLiteral("Hugo")) + QStringLiteral("/1003")));

        Peak peak;
        // The wait ends a hang only: the drop comes from the bounds, checked
        // below, not from a time.
        const bool dropped = WaitFor([&] {
            peak.sample(z);
            return rec.count(QStringLiteral("AssociationState")) > 0;
        }, kWaitLimitMs);
        // What the association held never went past its bounds.
        EXPECT_LE(peak.events, kMaxQueuedEvents + 2);
        EXPECT_LE(peak.bytes, kMaxQueuedOutput + 2 * bigPassword.size());
        EXPECT_TRUE(dropped) << "the flooding server was never dropped: still connected after " << kWaitLimitMs / 1000 << " s";
        if (!dropped) continue;
        Settle(300);  // nothing more comes after the drop

        // The last two events say why, and nothing else follows them.
        const QStringList names = rec.names();
        ASSERT_GE(names.size(), 2);
        EXPECT_EQ(names.mid(names.size() - 2), (QStringList{QStringLiteral("ErrorNotice"), QStringLiteral("AssociationState")}));
        const Event& notice = rec.events[rec.events.size() - 2];
        EXPECT_EQ(notice.i(0), ZClient::ErrFlooded);
        EXPECT_TRUE(notice.s(1).contains(QLatin1String(c.expectedWhy))) << notice.s(1).toStdString();
        EXPECT_EQ(rec.events.back().i(1), ZClient::AssocProtocolError);
        EXPECT_EQ(rec.count(QStringLiteral("SearchResponse")), 0);
        // The server really sent more than the association may hold.
        EXPECT_GT(FloodSize(server), c.minFlood);
        // The server logged no answers: it never read them.
        for (const QString& line : server.log()) EXPECT_FALSE(line.startsWith(QLatin1String("access-control answer")));

        EXPECT_EQ(z.QueuedEvents(), 0);
        EXPECT_EQ(z.QueuedOutputBytes(), 0);
        EXPECT_FALSE(z.Search(QStringLiteral("s2"), QStringLiteral("Set1"), QStringLiteral("demo_us"),
                              QuoteTerm(QStringLiteral("Hugo")) + QStringLiteral("/1003")));
    }
}
