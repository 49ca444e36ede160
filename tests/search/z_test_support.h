#pragma once
// Helpers of the Z39.50 tests: peers on loopback (the test union catalogue
// server, yaz-ztest, the CONNECT proxy fixture) and a recorder of everything
// a ZClient signals.
#include "search/zclient.h"
#include "test_env.h"
#include "wait_limits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace ztest {

// Runs the event loop until `done` holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, int ms = kWaitLimitMs) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // `done` may hold on what another process or thread does, which
        // posts no event: the loop idles a millisecond between looks.
        QThread::msleep(1);
    }
    return true;
}

// Lets the event loop run for a while (to see that nothing more arrives).
inline void Settle(int ms = 200) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Idles a millisecond between turns rather than spinning.
        QThread::msleep(1);
    }
}

// One signal of a ZClient: its name and arguments.
struct Event {
    QString name;
    QVariantList args;
    int i(int n) const { return args.value(n).toInt(); }
    QString s(int n) const { return args.value(n).toString(); }
};

// Records every signal of a ZClient in the order they arrive.
class Recorder {
public:
    explicit Recorder(ZClient* z) {
        auto add = [this](const char* name, QVariantList args) { events.push_back({QString::fromLatin1(name), std::move(args)}); };
        QObject::connect(z, &ZClient::ConnectDone, z, [add](int c, const QString& t) { add("ConnectDone", {c, t}); });
        QObject::connect(z, &ZClient::InitResponse, z,
                         [add](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                               const QString& charset, const QString& info, int accepted, int code, const QString& msg) {
                             add("InitResponse", {a, b, c, d, e, charset, info, accepted, code, msg});
                         });
        QObject::connect(z, &ZClient::SearchResponse, z,
                         [add](const QString& ref, int hits, int returned, int status, int code, const QString& msg,
                               const QString& dbHits) { add("SearchResponse", {ref, hits, returned, status, code, msg, dbHits}); });
        QObject::connect(z, &ZClient::PresentResponse, z,
                         [add](const QString& ref, int count, int status, int code, const QString& msg) {
                             add("PresentResponse", {ref, count, status, code, msg});
                         });
        QObject::connect(z, &ZClient::ScanResponse, z,
                         [add](int status, int count, int code, const QString& msg) { add("ScanResponse", {status, count, code, msg}); });
        QObject::connect(z, &ZClient::UpdateResponse, z,
                         [add](int op, const QString& t1, int us, const QString& t2, int ts, const QString& t3) {
                             add("UpdateResponse", {op, t1, us, t2, ts, t3});
                         });
        QObject::connect(z, &ZClient::AssociationState, z,
                         [add](const QString& reason, int state) { add("AssociationState", {reason, state}); });
        QObject::connect(z, &ZClient::ErrorNotice, z, [add](int code, const QString& t) { add("ErrorNotice", {code, t}); });
        QObject::connect(z, &ZClient::RecordsDelivered, z,
                         [add](int n, int code, const QString& msg) { add("RecordsDelivered", {n, code, msg}); });
        QObject::connect(z, &ZClient::CredentialsRequested, z, [add](const QString& t) { add("CredentialsRequested", {t}); });
        QObject::connect(z, &ZClient::UnhandledResponse, z,
                         [add](int type, const QString& name, const QString& ref, int size, const QString& detail) {
                             add("UnhandledResponse", {type, name, ref, size, detail});
                         });
    }

    std::vector<Event> events;

    int count(const QString& name) const {
        int n = 0;
        for (const Event& e : events)
            if (e.name == name) ++n;
        return n;
    }
    // Waits for the next event called `name` after the first `from` events.
    const Event* waitFor(const QString& name, int ms = kWaitLimitMs) {
        const Event* found = nullptr;
        WaitFor([&] {
            for (size_t i = m_seen; i < events.size(); ++i)
                if (events[i].name == name) {
                    found = &events[i];
                    m_seen = i + 1;
                    return true;
                }
            return false;
        }, ms);
        return found;
    }
    QStringList names() const {
        QStringList out;
        for (const Event& e : events) out << e.name;
        return out;
    }
    void clear() {
        events.clear();
        m_seen = 0;
    }

private:
    size_t m_seen = 0;
};

inline QString ServerPath() { return BuildPath(QStringLiteral("tools/testserver/brelmio-testserver")); }

// A child process that says "port N" on its first line of output.
class PeerProcess {
public:
    ~PeerProcess() { stop(); }

    bool start(const QString& program, const QStringList& args, int ms = kWaitLimitMs) {
        m_process = std::make_unique<QProcess>();
        // The peer's own complaints (sanitizer reports) go to the test's output.
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(program, args);
        if (!m_process->waitForStarted(ms)) return false;
        QByteArray out;
        QDeadlineTimer deadline(ms);
        while (!out.contains('\n')) {
            if (deadline.hasExpired() || m_process->state() != QProcess::Running) return false;
            m_process->waitForReadyRead(100);
            out += m_process->readAllStandardOutput();
        }
        const QList<QByteArray> words = out.left(out.indexOf('\n')).split(' ');
        if (words.size() < 2 || words[0] != "port") return false;
        m_port = words[1].trimmed().toInt();
        return m_port > 0;
    }
    void stop() {
        if (!m_process) return;
        m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }
    int port() const { return m_port; }

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// The test union catalogue server with its request log.
class TestServer : public PeerProcess {
public:
    bool start(const QStringList& args) {
        m_log = TestTempDir() + QStringLiteral("/server-%1.log").arg(++s_count);
        return PeerProcess::start(ServerPath(), QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                            QStringLiteral("--log"), m_log} + args);
    }
    QStringList log() const {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Waits until a log line starts with `prefix`; returns it (empty when none came).
    QString waitForLine(const QString& prefix, int ms = kWaitLimitMs) const {
        QString line;
        WaitFor([&] {
            for (const QString& l : log())
                if (l.startsWith(prefix)) {
                    line = l;
                    return true;
                }
            return false;
        }, ms);
        return line;
    }

private:
    QString m_log;
    static inline int s_count = 0;
};

inline int FreePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// yaz-ztest, YAZ's own test server, on a free loopback port.
class YazZtest {
public:
    ~YazZtest() {
        if (m_process) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    bool start() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = FreePort();
            m_process = std::make_unique<QProcess>();
            m_process->setProcessChannelMode(QProcess::MergedChannels);
            m_process->start(QStringLiteral("yaz-ztest"),
                             {QStringLiteral("-l"), TestTempDir() + QStringLiteral("/ztest.log"),
                              QStringLiteral("tcp:127.0.0.1:%1").arg(m_port)});
            if (!m_process->waitForStarted(kWaitLimitMs)) return false;
            const bool up = WaitFor([this] {
                if (m_process->state() != QProcess::Running) return true;
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
                return s.waitForConnected(100);
            });
            if (up && m_process->state() == QProcess::Running) return true;
            m_process->kill();
            m_process->waitForFinished(2000);
        }
        return false;
    }
    int port() const { return m_port; }

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// A client pointed at 127.0.0.1:port, connected and initialised.
inline bool ConnectAndInit(ZClient& z, Recorder& rec, int port, const QString& user = QString(),
                           const QString& password = QString(), const QString& charset = QString(), bool v3 = true) {
    z.setHostAddress(QStringLiteral("127.0.0.1"));
    z.setPort(port);
    if (!z.Connect()) return false;
    const Event* done = rec.waitFor(QStringLiteral("ConnectDone"));
    if (!done || done->i(0) != 0) return false;
    if (!z.Init(user, password, charset, v3, 1)) return false;
    const Event* init = rec.waitFor(QStringLiteral("InitResponse"));
    return init && init->i(7) == -1;
}

// The bytes of the current delivered record.
inline QByteArray CurrentRecord(const ZClient& z) {
    QByteArray b;
    const int n = z.RecordLength();
    b.reserve(n);
    for (int i = 0; i < n; ++i) b.append(static_cast<char>(z.RecordByte(i)));
    return b;
}

}  // namespace ztest
