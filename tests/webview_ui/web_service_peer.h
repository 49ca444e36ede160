#pragma once
// The demo web service of tools/demo_webservice.py on a free loopback port,
// with its request log (one JSON line per request), and the reading of a
// shown page, for the tests of the web page view and the web page window.
//
// The engine's sandbox cannot run as root, and the engine's own code trips
// the sanitizer's new/delete size check: a test program that shows pages
// includes this header once (BRELMIO_WEB_TEST_MAIN defined) to switch both
// off for itself.
#include "platform/ui/web_page_view.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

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
        // Debian's interpreter (scripts/deps.sh), as the other test servers
        // use: a "python3" found first on the path may be a version
        // manager's wrapper that takes seconds to start on a busy machine.
        return PeerProcess::start(QStringLiteral("/usr/bin/python3"), args);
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
    bool waitForRequests(int n, int ms = kWaitLimitMs) const {
        return ztest::WaitFor([&] { return requests().size() >= n; }, ms);
    }

private:
    QString m_log;
    static inline int s_count = 0;
};

// The answer of one probe of the page `view` shows: the value of the
// element `name` names (nullopt inside when the page has none), or nothing
// at all (the outer optional empty) when no answer came within `ms`.  The
// engine answers a page's probes in the order they were asked, so once this
// one is answered so is every probe asked before it.
inline std::optional<std::optional<QString>> ProbePage(WebPageView& view, const QString& name, int ms = 10000) {
    auto got = std::make_shared<std::optional<std::optional<QString>>>();
    view.ProbeElementValue(name, [got](std::optional<QString> v) { *got = v; });
    ztest::WaitFor([&] { return got->has_value(); }, ms);
    return *got;
}
