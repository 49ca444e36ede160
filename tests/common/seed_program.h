#pragma once
// brelmio-seed run as a program, as scripts/run.sh runs it before Brelmio:
// with the test's folders (BRELMIO_HOME, XDG_CONFIG_HOME), what it said and
// how it ended.  A test program that runs it depends on the brelmio-seed
// target.
#include "test_env.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <functional>

struct SeedRun {
    int exitCode = -1;  // -1: it did not end by itself
    QString out;
    QString err;
};

// `prepare` sees the process before it starts (StartObeyingFilePermissions,
// say).
inline SeedRun RunSeed(const QStringList& arguments, const std::function<void(QProcess&)>& prepare = {}) {
    QProcess p;
    if (prepare) prepare(p);
    p.start(BuildPath("seed/brelmio-seed"), arguments);
    SeedRun run;
    if (!p.waitForFinished(240000)) {
        ADD_FAILURE() << "brelmio-seed did not end";
        p.kill();
        p.waitForFinished(10000);
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}
