#pragma once
// Test support: every test case runs with its own temporary program folder
// (BRELMIO_HOME) and configuration folder (XDG_CONFIG_HOME), a fresh
// settings store, a fresh process state and the silent prompts.
#include <QString>

// The current test's folders.
QString TestHome();        // BRELMIO_HOME, ends without '/'
QString TestConfigHome();  // XDG_CONFIG_HOME
QString TestTempDir();     // a scratch folder of the test
// The source tree's test data folder (tests/data).
QString TestDataDir();
// Path of a built program in the build tree (e.g. "tools/testserver/brelmio-testserver").
QString BuildPath(const QString& relative);
// Reads a whole file; empty on failure.
QByteArray ReadFileBytes(const QString& path);
// Writes a whole file; false on failure.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);
