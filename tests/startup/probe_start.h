#pragma once
// The program's start routine as a real process (brelmio-probe), with the
// program folder and settings of an installed program.
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "seed/seed_defaults.h"
#include "test_env.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>
#include <memory>

class ProbeStartTest : public testing::Test {
protected:
    void SetUp() override {
        auto db = Database::Create(ProgramFolder() + kLocalDbFile);
        CreateLocalDatabaseSchema(*db);
        db->Close();
        // The settings of an installed program (display columns, hosts ...):
        // a start without them rightly shows "注册表为空" boxes.
        SeedSettings({});
        m_runtime = TestTempDir() + "/run";
        QDir().mkpath(m_runtime);
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Starts `program` (its path in the build tree) with the folders of the
    // test; `more` adds to the environment or overrides it; `prepare` sees
    // the process before it starts (StartObeyingFilePermissions, say).
    std::unique_ptr<QProcess> Start(const QString& program = QStringLiteral("tests/startup/brelmio-probe"),
                                    const QProcessEnvironment& more = {},
                                    const std::function<void(QProcess&)>& prepare = {}) {
        auto p = std::make_unique<QProcess>();
        if (prepare) prepare(*p);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("BRELMIO_HOME", TestHome());
        env.insert("XDG_CONFIG_HOME", TestConfigHome());
        env.insert("XDG_RUNTIME_DIR", m_runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        env.insert(more);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(BuildPath(program), {});
        EXPECT_TRUE(p->waitForStarted(kWaitLimitMs));
        return p;
    }

    // Reads the output until `line` appears (or the process ends).  A start
    // that writes the default settings anew takes a while on a busy machine.
    static QString WaitForLine(QProcess& p, const QString& line) {
        QString out;
        QDeadlineTimer deadline(kWaitLimitMs);
        while (!out.contains(line) && !deadline.hasExpired()) {
            if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning) break;
            out += QString::fromUtf8(p.readAllStandardOutput());
        }
        return out + QString::fromUtf8(p.readAllStandardOutput());
    }

    QString m_runtime;
};
