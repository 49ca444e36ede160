/*
 * Hands tests their folder paths, held in globals that the runner sets before each test, and reads
 * or writes whole files.
 */
#include "test_env.h"

#include <QDir>
#include <QFile>

namespace testenv {
// Not static: test_main.cpp assigns these through its own extern declaration.
QString g_home, g_config, g_temp;
}

QString TestHome() { return testenv::g_home; }
QString TestConfigHome() { return testenv::g_config; }
QString TestTempDir() { return testenv::g_temp; }
QString TestDataDir() { return QStringLiteral(BRELMIO_TEST_DATA); }
QString BuildPath(const QString& relative) { return QStringLiteral(BRELMIO_BINARY_DIR "/") + relative; }

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened looks the same as an empty one.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}
