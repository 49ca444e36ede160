#pragma once
// The demo web service of tools/demo_webservice.py on a free loopback port,
// with its request log (one JSON line per request), for the tests of the
// web page view and the web page window.
//
// The engine's sandbox cannot run as root, and the engine's own code trips
// the sanitizer's new/delete size check: a test program that shows pages
// includes this header once (BRELMIO_WEB_TEST_MAIN defined) to switch both
// off for itself.
#include "z_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#ifdef BRELMIO_WEB_TEST_MAIN
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_options() {
    return "suppressions=" BRELMIO_SOURCE_DIR "/tests/webview_ui/webengine.lsan.supp";
}
namespace {
// Before the application object exists (the engine reads it at start).
const bool g_webSandboxSet = [] {
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();
}  // namespace
#endif

// One request the service logged.
struct WebServiceRequest {
    QString path;
    QList<QPair<QString, QString>> params;  // form-decoded, in order
    QStringList names() const {
        QStringList out;
        for (const auto& p : params) out << p.first;
        return out;
    }
    QString value(const QString& name) const {
        for (const auto& p : params)
            if (p.first == name) return p.second;
        return {};
    }
};

class DemoWebService : public ztest::PeerProcess {
public:
    // mode "normal", "no-mess" or "never"; closeAfter < 0: the pages wait for 确认.
    bool start(const QString& mode = QStringLiteral("normal"), double closeAfter = -1) {
        m_log = TestTempDir() + QStringLiteral("/webservice-%1.log").arg(++s_count);
        QStringList args{QStringLiteral(BRELMIO_SOURCE_DIR "/tools/demo_webservice.py"),
                         QStringLiteral("--port"),
                         QStringLiteral("0"),
                         QStringLiteral("--log"),
                         m_log,
                         QStringLiteral("--mode"),
                         mode};
        if (closeAfter >= 0) args << QStringLiteral("--close-after") << QString::number(closeAfter);
        return PeerProcess::start(QStringLiteral("python3"), args);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QList<WebServiceRequest> requests() const {
        QList<WebServiceRequest> out;
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            WebServiceRequest r;
            r.path = o.value(QStringLiteral("path")).toString();
            for (const QJsonValue& p : o.value(QStringLiteral("params")).toArray())
                r.params.append({p.toArray().at(0).toString(), p.toArray().at(1).toString()});
            out.append(r);
        }
        return out;
    }
    bool waitForRequests(int n, int ms = 20000) const {
        return ztest::WaitFor([&] { return requests().size() >= n; }, ms);
    }

private:
    QString m_log;
    static inline int s_count = 0;
};
