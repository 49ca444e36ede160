#pragma once
// A loopback FTP server for the tests (common/ftp_server.py on Debian's
// pyftpdlib): serves a folder read-only to one user on a free port of
// 127.0.0.1, and stops with the object.  Connections to 127.0.0.1 bypass any
// proxy of the environment.
#include "wait_limits.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

class FtpTestServer {
public:
    // `bytesPerSecond` > 0 slows every download to that rate; `mode` makes
    // the server misbehave (see ftp_server.py: "no-size", "no-mlst",
    // "half:NAME", comma-separated).
    explicit FtpTestServer(const QString& root, const QString& user = QStringLiteral("qomb"),
                           const QString& password = QStringLiteral("qomb"), int bytesPerSecond = 0,
                           const QString& mode = {})
        : m_log(QDir(root).absoluteFilePath(QStringLiteral("../ftp-commands.log"))) {
        QByteArray noProxy = qgetenv("no_proxy");
        if (!noProxy.contains("127.0.0.1")) qputenv("no_proxy", noProxy.isEmpty() ? "127.0.0.1" : noProxy + ",127.0.0.1");
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(BRELMIO_SOURCE_DIR "/tests/common/ftp_server.py"), root, user, password,
                                m_log, QString::number(bytesPerSecond), mode});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(kWaitLimitMs)) return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(kWaitLimitMs)) {
        }
        m_port = m_process.readLine().trimmed().toInt();
    }
    ~FtpTestServer() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    int Port() const { return m_port; }
    bool Started() const { return m_port > 0; }
    // The commands the server was sent so far, one a line.
    QString CommandLog() const {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QProcess m_process;
    QString m_log;
    int m_port = 0;
};
