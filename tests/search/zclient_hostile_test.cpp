// Servers that send what no well-behaved server sends: strings in constructed
// encoding that YAZ's decoder cannot take, answers in indefinite-length BER
// (framed in linear time, the event loop never stalled), floods of records
// nobody asked for, and the test server's modes for later window work
// (an unanswered fetch, hit counts at the limits of an int).
#include "query/term_quoting.h"
#include "search/z_transport.h"
#include "z_test_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

using namespace ztest;

namespace {

QString HugoQuery() { return QuoteTerm(QStringLiteral("Hugo")) + QStringLiteral("/1003"); }

// Processor time of the calling thread, in milliseconds.
qint64 ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

// Twenty bytes of init response, or ten of Close (which a server may send
// at any time), holding an empty string in constructed encoding: the
// client refuses the APDU before YAZ decodes it, says why, and drops the
// connection; nothing crashes.
TEST(ZClientHostile, EmptyConstructedStringsAreRefusedWithAClearStatus) {
    for (const QString mode : {QStringLiteral("init-empty-string"), QStringLiteral("close-empty-string")}) {
        SCOPED_TRACE(mode.toStdString());
        TestServer server;
        ASSERT_TRUE(server.start({QStringLiteral("--demo"), QStringLiteral("--misbehave"), mode}));
        ZClient z;
        Recorder rec(&z);
        z.setHostAddress(QStringLiteral("127.0.0.1"));
        z.setPort(server.port());
        ASSERT_TRUE(z.Connect());
        ASSERT_TRUE(rec.waitFor(QStringLiteral("ConnectDone")));
        ASSERT_TRUE(z.Init(QString(), QString(), QString(), true, 1));
        const Event* notice = rec.waitFor(QStringLiteral("ErrorNotice"));
        ASSERT_TRUE(notice) << rec.names().join(' ').toStdString();
        EXPECT_EQ(notice->i(0), ZClient::ErrProtocol);
        EXPECT_TRUE(notice->s(1).contains(QLatin1String("not a Z39.50 message"))) << notice->s(1).toStdString();
        EXPECT_TRUE(notice->s(1).contains(QLatin1String("constructed encoding"))) << notice->s(1).toStdString();
        const Event* state = rec.waitFor(QStringLiteral("AssociationState"));
        ASSERT_TRUE(state);
        EXPECT_EQ(state->i(1), ZClient::AssocProtocolError);
        EXPECT_FALSE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo_us"), HugoQuery()));
    }
}

// Every answer in indefinite-length form: the association works as with
// definite lengths.
TEST(ZClientHostile, IndefiniteLengthAnswersAreTaken) {
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--demo"), QStringLiteral("--misbehave"), QStringLiteral("indefinite-length,big-record")}));
    ZClient z;
    Recorder rec(&z);
    auto said = [&rec] {
        QStringList out;
        for (const Event& e : rec.events) out << e.name + QLatin1Char(' ') + e.s(0) + QLatin1Char(' ') + e.s(1);
        return out.join(QStringLiteral(" | ")).toStdString();
    };
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port())) << said();
    ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo_us"), HugoQuery()));
    const Event* s = rec.waitFor(QStringLiteral("SearchResponse"));
    ASSERT_TRUE(s) << said();
    EXPECT_EQ(s->i(1), 1);
    ASSERT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
    const Event* p = rec.waitFor(QStringLiteral("PresentResponse"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->i(1), 1);
    const QByteArray r = CurrentRecord(z);
    EXPECT_GT(r.size(), 90000);
    EXPECT_EQ(r.left(5).toInt(), r.size());
}

// The frame finder resumes where it stopped: what it has walked it never
// reads again, so a message that comes in pieces is framed in time
// proportional to its length however it is cut.  Between the calls the
// bytes already walked are overwritten with bytes that are no BER: a finder
// that walked from the start again would refuse them or miscount.
TEST(BerFrameFinder, WalksEachByteOnceHoweverTheMessageIsCut) {
    QByteArray elements;
    for (int i = 0; i < 3000; ++i) elements.append("\x04\x01", 2).append(char(i));
    // An indefinite-length message holding elements, then an inner
    // indefinite-length element holding more, each closed by end-of-contents.
    const QByteArray message = QByteArray("\xb6\x80", 2) + elements + QByteArray("\x30\x80", 2) + elements.left(600) +
                               QByteArray(4, '\0');
    for (const int piece : {1, 2, 3, 5, 64, 4096}) {
        SCOPED_TRACE(piece);
        BerFrameFinder finder;
        qint64 found = 0;
        qsizetype walked = 0;  // what the finder had been shown before this call
        for (qsizetype size = 0; found == 0 && size < message.size();) {
            size = std::min<qsizetype>(size + piece, message.size());
            QByteArray shown = message.left(size);
            // All but the outer header and the last element or two shown
            // before have been walked past.
            for (qsizetype i = 2; i < walked - 8; ++i) shown[i] = char(0xFF);
            found = finder.find(shown.constData(), shown.size());
            walked = size;
        }
        EXPECT_EQ(found, message.size());
    }
}

// One large message of indefinite length made of millions of small
// elements, arriving in pieces: the transport frames it in linear time and
// the event loop turns while it comes; a message of the same size with a
// definite length likewise.  The work is measured against the framing of
// the whole message in one call on the same thread, so that neither a
// sanitized build nor a busy machine moves the bounds: the loop's longest
// hold-up is at most that (the transport reads and frames a bounded piece
// per turn), and all the work of the receipt a few times that (framing
// that walked the message again on each read would be dozens of times it).
TEST(ZClientHostile, LargeIndefiniteLengthMessageIsFramedWithoutStallingTheLoop) {
    constexpr int kElements = 2 * 1000 * 1000;  // 6 MB of three-byte elements
    QByteArray body;
    body.reserve(qsizetype(kElements) * 3 + 16);
    for (int i = 0; i < kElements; ++i) body.append("\x04\x01", 2).append(char(i));
    QByteArray head("\xb6\x84", 2);
    for (int shift = 24; shift >= 0; shift -= 8) head.append(char((body.size() >> shift) & 0xFF));
    const QByteArray definite = head + body;
    const QByteArray indefinite = QByteArray("\xb6\x80", 2) + body + QByteArray(2, '\0');

    for (const QByteArray* message : {&indefinite, &definite}) {
        SCOPED_TRACE(message == &indefinite ? "indefinite" : "definite");
        // One framing of the whole message, in processor time of this thread:
        // the longest of three, as a busy machine makes the same work take
        // longer now and then.
        qint64 onePass = 0;
        for (int pass = 0; pass < 3; ++pass) {
            const qint64 framingStart = ThreadCpuMs();
            BerFrameFinder whole;
            ASSERT_EQ(whole.find(message->constData(), message->size()), message->size());
            onePass = std::max(onePass, ThreadCpuMs() - framingStart);
        }
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        QObject owner;
        qint64 received = -1;
        // The loop below waits without polling, so that the processor time
        // of this thread is the receipt's own work.
        QEventLoop loop;
        ZTransport transport(&owner, ZTransport::Handler{
                                         [] {}, [](ZTransport::Failure, const QString&) {},
                                         [&](char*, int len) {
                                             received = len;
                                             loop.quit();
                                         },
                                         [] {}, [](const QString&) {},
                                         [&](const QString& why) { ADD_FAILURE() << why.toStdString(); }});
        ZTransport::Target target;
        target.host = QStringLiteral("127.0.0.1");
        target.port = listener.serverPort();
        ASSERT_TRUE(transport.open(target));
        ASSERT_TRUE(WaitFor([&] { return listener.hasPendingConnections() || listener.waitForNewConnection(10); }));
        QTcpSocket* peer = listener.nextPendingConnection();
        ASSERT_TRUE(peer);
        // The peer writes in 64 KB pieces as its socket takes them.
        qsizetype sent = 0;
        const auto write = [&] {
            while (sent < message->size() && peer->bytesToWrite() < (1 << 20)) {
                const qsizetype n = std::min<qsizetype>(65536, message->size() - sent);
                peer->write(message->constData() + sent, n);
                sent += n;
            }
        };
        QObject::connect(peer, &QTcpSocket::bytesWritten, write);
        // A tick every 10 ms: the most processor time this thread spent
        // between two ticks is the longest the loop was held up by work (on
        // a loaded machine the wall-clock gaps also hold time the process
        // was not running at all).
        QElapsedTimer clock;
        clock.start();
        const qint64 receiptStart = ThreadCpuMs();
        qint64 lastTick = receiptStart;
        qint64 longest = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = ThreadCpuMs();
            longest = std::max(longest, now - lastTick);
            lastTick = now;
        });
        ticker.start(10);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // the deadline
        write();
        loop.exec();
        const qint64 receipt = ThreadCpuMs() - receiptStart;
        ASSERT_EQ(received, message->size()) << "sent " << sent;
        // Beside the framing, some milliseconds for the reads and writes.
        EXPECT_LE(longest, onePass + 50) << "the event loop worked " << longest
                                         << " ms without turning; one framing of the whole message takes " << onePass
                                         << " ms";
        EXPECT_LE(receipt, 4 * onePass + 300) << "the receipt took " << receipt
                                              << " ms of processor time; one framing of the whole message takes "
                                              << onePass << " ms";
        RecordProperty(message == &indefinite ? "indefinite_ms" : "definite_ms", int(clock.elapsed()));
    }
}

// After the search, Segment APDUs with records nobody asked for, as fast as
// the socket takes them: none becomes a delivered record, and the
// association is dropped with a clear status.
TEST(ZClientHostile, RecordsNobodyAskedForAreDroppedAndTheFloodEndsTheAssociation) {
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--demo"), QStringLiteral("--misbehave"), QStringLiteral("segment-flood")}));
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
    rec.clear();
    ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo_us"), HugoQuery()));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SearchResponse")));
    const Event* state = rec.waitFor(QStringLiteral("AssociationState"), 20000);
    ASSERT_TRUE(state) << "records delivered: " << rec.count(QStringLiteral("RecordsDelivered"));
    EXPECT_EQ(state->i(1), ZClient::AssocProtocolError);
    EXPECT_TRUE(state->s(0).contains(QLatin1String("records nobody asked for"))) << state->s(0).toStdString();
    EXPECT_EQ(rec.count(QStringLiteral("RecordsDelivered")), 0);
    Settle(200);
    EXPECT_EQ(rec.names(), (QStringList{QStringLiteral("SearchResponse"), QStringLiteral("ErrorNotice"),
                                        QStringLiteral("AssociationState")}));
    EXPECT_EQ(rec.events[1].i(0), ZClient::ErrFlooded);
    EXPECT_FALSE(server.waitForLine(QStringLiteral("segment flood ended"), 10000).isEmpty());
}

// Modes of the test server for the window's own handling: a fetch that is
// never answered, and hit counts at the limits of an int.
TEST(ZClientHostile, ServerModesForStalledFetchesAndExtremeHitCounts) {
    {
        TestServer server;
        ASSERT_TRUE(server.start({QStringLiteral("--demo"), QStringLiteral("--misbehave"), QStringLiteral("stall-present")}));
        ZClient z;
        Recorder rec(&z);
        ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
        ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo_us"), HugoQuery()));
        ASSERT_TRUE(rec.waitFor(QStringLiteral("SearchResponse")));
        ASSERT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
        EXPECT_FALSE(server.waitForLine(QStringLiteral("present left unanswered"), 10000).isEmpty());
        Settle(500);
        EXPECT_EQ(rec.count(QStringLiteral("PresentResponse")), 0);
        EXPECT_EQ(rec.count(QStringLiteral("AssociationState")), 0);
    }
    struct Case {
        const char* mode;
        const char* databases;
        int hits;
        const char* perDatabase;  // empty: not checked
    };
    const Case cases[] = {
        {"hits-int-max", "demo_us", 2147483647, "demo_us,2147483647,Set1;"},
        {"hits-int-min", "demo_us", -2147483647 - 1, "demo_us,-2147483648,Set1;"},
        {"hits-negative", "demo_us", -5, "demo_us,-5,Set1;"},
        {"hits-two-db-huge", "demo_us,demo_cn", 0, "demo_us,2147483000,Set1;demo_cn,2147483000,Set1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TestServer server;
        ASSERT_TRUE(server.start({QStringLiteral("--demo"), QStringLiteral("--misbehave"), QString::fromLatin1(c.mode)}));
        ZClient z;
        Recorder rec(&z);
        ASSERT_TRUE(ConnectAndInit(z, rec, server.port()));
        ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QString::fromLatin1(c.databases), HugoQuery()));
        const Event* s = rec.waitFor(QStringLiteral("SearchResponse"));
        ASSERT_TRUE(s);
        if (c.hits != 0) EXPECT_EQ(s->i(1), c.hits);
        if (*c.perDatabase) EXPECT_EQ(s->s(6), QString::fromLatin1(c.perDatabase));
    }
}
