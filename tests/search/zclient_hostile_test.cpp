// Servers that send what no well-behaved server sends: strings in constructed
// encoding that YAZ's decoder cannot take, answers in indefinite-length BER
// (framed in linear time, the event loop never stalled), large answers
// (read a slice per turn of the loop), floods of records
// nobody asked for, and the test server's modes for later window work
// (an unanswered fetch, hit counts at the limits of an int).
#include "large_answer_peer.h"
#include "query/term_quoting.h"
#include "search/z_transport.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace ztest;

namespace {

QString HugoQuery() { return QuoteTerm(QStringLiteral("Hugo")) + QStringLiteral("/1003"); }

}  // namespace

// Twenty bytes of init response, or ten of Close (which a server may send
// at any time), holding an empty string in constructed encoding: the
// client refuses the APDU before YAZ decodes it, says why, and drops the
// connection; nothing crashes.
TEST(ZClientHostile, EmptyConstructedStringsAreRefusedWithAClearStatus) {
    for (const QString& mode : {QStringLiteral("init-empty-string"), QStringLiteral("close-empty-string")}) {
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
// elements, arriving in pieces: the transport frames it with one look at
// each header, at most a bounded piece per turn of the event loop; a
// message of the same size with a definite length likewise (its header is
// all the framing looks at).  The counts say it: the turns the reads took,
// the bytes read and looked at in each and in all, the message handed on
// once and whole.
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
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        QObject owner;
        qint64 received = -1;
        int messages = 0;
        QEventLoop loop;
        ZTransport transport(&owner, ZTransport::Handler{
                                         [] {}, [](ZTransport::Failure, const QString&) {},
                                         [&](QByteArray& m) {
                                             received = m.size();
                                             ++messages;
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
        // A deadline that only ends a hang.
        bool hung = false;
        QTimer::singleShot(120000, &loop, [&] {
            hung = true;
            loop.quit();
        });
        write();
        loop.exec();
        ASSERT_FALSE(hung) << "the message was never handed on; sent " << sent;
        EXPECT_EQ(received, message->size());
        EXPECT_EQ(messages, 1);
        const ZTransport::ReadCounts& counts = transport.readCounts();
        EXPECT_EQ(counts.messages, 1);
        EXPECT_EQ(counts.read, message->size());
        // The reads were spread over turns, none reading more than its share.
        EXPECT_LE(counts.mostReadInTurn, ZTransport::kReadPerTurn + 65536);
        EXPECT_GE(counts.turns, message->size() / (ZTransport::kReadPerTurn + 65536));
        // One look at each header: for the indefinite form the two header
        // bytes of every element and the end-of-contents, a header cut by a
        // read looked at again (a few bytes per turn); for the definite form
        // its six header bytes.
        const qint64 headers = message == &indefinite ? 2 + 2 * qint64(kElements) + 2 : 6;
        EXPECT_GE(counts.examined, headers);
        EXPECT_LE(counts.examined, headers + 8 * counts.turns);
        EXPECT_LE(counts.mostExaminedInTurn, counts.mostReadInTurn + 8);
    }
}

// A search answer of 16 MB (16,384 records of 1 KB) from a peer that
// writes it as fast as the socket takes it: its records are read a slice
// per turn of the event loop, between which the loop turns (a timer of the
// test ticks between any two slices), none reading much more than a
// slice's bytes; then every record is handed over once, in order, with the
// answer's events in their order.  Said in counts, not times.
TEST(ZClientHostile, ALargeAnswerIsReadInSlicesBetweenWhichTheLoopTurns) {
    constexpr int kRecords = 16384;
    constexpr int kRecordBytes = 1024;
    LargeAnswerPeer peer(kRecords, kRecordBytes);
    ASSERT_GT(peer.port(), 0);
    ASSERT_GT(peer.answerBytes(), qint64(kRecords) * kRecordBytes);
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, peer.port()));
    rec.clear();
    // Which slice the loop was at each time the timer ticked.
    std::vector<int> ticks;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(z.AnswerSliceCounts().slices); });
    ticker.start(0);
    ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo"), HugoQuery()));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("RecordsDelivered"), 120000))
        << "no records were handed over; events: " << rec.names().join(' ').toStdString();
    ticker.stop();
    const ZClient::SliceCounts counts = z.AnswerSliceCounts();
    EXPECT_EQ(counts.answers, 1);
    EXPECT_EQ(counts.records, kRecords);
    // Each slice reads about a slice's bytes: one record more at most.
    EXPECT_LE(counts.mostBytesInSlice, ZClient::kSlicedAnswerBytes + kRecordBytes + 64);
    EXPECT_LE(counts.mostRecordsInSlice, ZClient::kSlicedAnswerBytes / kRecordBytes + 1);
    EXPECT_GE(counts.slices, int(peer.answerBytes() / (ZClient::kSlicedAnswerBytes + kRecordBytes + 64)));
    // The loop turned between any two slices: the timer saw every slice.
    for (int k = 1; k < counts.slices; ++k)
        EXPECT_TRUE(std::find(ticks.begin(), ticks.end(), k) != ticks.end()) << "no turn of the loop after slice " << k;
    // The answer's events in order, every record once, in order.
    EXPECT_EQ(rec.names(), (QStringList{QStringLiteral("SearchResponse"), QStringLiteral("RecordsDelivered")}));
    EXPECT_EQ(rec.events[0].i(1), kRecords);
    EXPECT_EQ(rec.events[1].i(0), kRecords);
    int n = 0;
    bool inOrder = true;
    do {
        const QByteArray r = CurrentRecord(z);
        ++n;
        if (r.size() != kRecordBytes || r.left(8).toInt() != n) inOrder = false;
    } while (z.NextRecord());
    EXPECT_EQ(n, kRecords);
    EXPECT_TRUE(inOrder);
}

// A peer that hangs up right after a large answer: the answer is handed
// over whole before the association's end is told, as for a small one.
TEST(ZClientHostile, AHangUpAfterALargeAnswerIsToldAfterTheAnswer) {
    LargeAnswerPeer peer(2048, 1024, true);
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, peer.port()));
    rec.clear();
    ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo"), HugoQuery()));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("AssociationState"), 120000))
        << "the end was never told; events: " << rec.names().join(' ').toStdString();
    EXPECT_GE(z.AnswerSliceCounts().slices, 2);
    EXPECT_EQ(rec.names(), (QStringList{QStringLiteral("SearchResponse"), QStringLiteral("RecordsDelivered"),
                                        QStringLiteral("AssociationState")}));
    EXPECT_EQ(rec.events[1].i(0), 2048);
    EXPECT_EQ(rec.events[2].i(1), ZClient::AssocClosedByServer);
}

// A large answer followed at once by megabytes of two-byte messages: those
// that come while the answer is sliced wait behind it, and holding them
// takes about their own bytes (the messages in a row, not a buffer each:
// one each cost some thirty bytes of memory per byte received).  The answer
// is handed over whole, then the first of them, no Z39.50 answer, ends the
// association.
TEST(ZClientHostile, TinyMessagesBehindALargeAnswerAreHeldInAboutTheirOwnBytes) {
    constexpr int kRecords = 16384;
    constexpr int kRecordBytes = 1024;
    constexpr qint64 kTrailing = 4 * 1024 * 1024;
    LargeAnswerPeer peer(kRecords, kRecordBytes, false, kTrailing);
    ASSERT_GT(peer.port(), 0);
    ASSERT_EQ(peer.trailingBytes(), kTrailing);
    ZClient z;
    Recorder rec(&z);
    ASSERT_TRUE(ConnectAndInit(z, rec, peer.port()));
    rec.clear();
    ASSERT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo"), HugoQuery()));
    const Event* state = rec.waitFor(QStringLiteral("AssociationState"), 120000);
    ASSERT_TRUE(state) << "events: " << rec.names().join(' ').toStdString();
    EXPECT_EQ(rec.names(), (QStringList{QStringLiteral("SearchResponse"), QStringLiteral("RecordsDelivered"),
                                        QStringLiteral("ErrorNotice"), QStringLiteral("AssociationState")}));
    EXPECT_EQ(rec.events[1].i(0), kRecords);
    EXPECT_EQ(state->i(1), ZClient::AssocProtocolError);
    const ZClient::SliceCounts counts = z.AnswerSliceCounts();
    EXPECT_EQ(counts.records, kRecords);
    // Messages did wait behind the answer (a megabyte at least: the client
    // reads up to a megabyte a turn and the answer takes 64 slices).
    EXPECT_GE(counts.mostHeldBytes, 1024 * 1024);
    EXPECT_LE(counts.mostHeldBytes, kTrailing);
    EXPECT_LE(counts.mostHeldMemory, 3 * counts.mostHeldBytes)
        << counts.mostHeldMemory << " bytes of memory held " << counts.mostHeldBytes << " bytes of messages";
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
    const Event* state = rec.waitFor(QStringLiteral("AssociationState"), kWaitLimitMs);
    ASSERT_TRUE(state) << "records delivered: " << rec.count(QStringLiteral("RecordsDelivered"));
    EXPECT_EQ(state->i(1), ZClient::AssocProtocolError);
    EXPECT_TRUE(state->s(0).contains(QLatin1String("records nobody asked for"))) << state->s(0).toStdString();
    EXPECT_EQ(rec.count(QStringLiteral("RecordsDelivered")), 0);
    Settle(200);
    EXPECT_EQ(rec.names(), (QStringList{QStringLiteral("SearchResponse"), QStringLiteral("ErrorNotice"),
                                        QStringLiteral("AssociationState")}));
    EXPECT_EQ(rec.events[1].i(0), ZClient::ErrFlooded);
    EXPECT_FALSE(server.waitForLine(QStringLiteral("segment flood ended"), kWaitLimitMs).isEmpty());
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
        EXPECT_FALSE(server.waitForLine(QStringLiteral("present left unanswered"), kWaitLimitMs).isEmpty());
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
