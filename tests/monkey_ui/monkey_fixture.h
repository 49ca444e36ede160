#pragma once
// The random-input check's window tests share this: a seeded program folder
// and local database, every command of the windows registered as the
// program registers them, a case's window alone in a frame of its own, and
// a seed run on a case's windows.
#include "editor_monkey.h"

#include "app/app_wiring.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "seed/seed_defaults.h"
#include "ui_frame.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>
#include <memory>
#include <optional>

class MonkeyWindowFixture : public testing::Test {
protected:
    void SetUp() override {
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedDefaults(o);
        auto db = Database::Create(ProgramFolder() + kLocalDbFile);
        CreateLocalDatabaseSchema(*db);
        // Every command of the windows as the program registers them.
        WireApplication();
    }
    void TearDown() override { UnwireApplication(); }

    static const monkey::Case* CaseNamed(const char* name) {
        for (const monkey::Case& c : monkey::Cases())
            if (QLatin1String(c.name) == QLatin1String(name)) return &c;
        return nullptr;
    }

    // One window of the named case, alone in a shown frame of its own
    // (`frame` keeps it); nothing when it did not open.
    static std::optional<monkey::Target> OpenAlone(const char* caseName, std::unique_ptr<MDIMainForm>* frame) {
        const monkey::Case* c = CaseNamed(caseName);
        if (!c) return std::nullopt;
        *frame = ShowLoadedFrame(QSize(1280, 800));
        if (!*frame) return std::nullopt;
        std::vector<monkey::Target> targets = monkey::OpenCaseWindows(*c, 1);
        if (targets.size() != 1) return std::nullopt;
        return targets.front();
    }

    // The folder a run's saves write their files into.
    static QString RunFolder() {
        const QString folder = ProgramFolder() + QStringLiteral("monkey");
        QDir().mkpath(folder);
        return folder;
    }

    // Runs `events` events of `seed` on the case's two windows in a fresh
    // frame; a fault fails the test with the seed and the events before it.
    // `arrivals` false: the seed draws no text that comes without a key.
    static void RunSeed(const monkey::Case& c, quint32 seed, int events, monkey::Mix mix = monkey::Mix::Wide,
                        bool arrivals = true) {
        SCOPED_TRACE(seed);
        const QString folder = RunFolder();
        auto frame = ShowLoadedFrame(QSize(1280, 800));
        ASSERT_TRUE(frame);
        const monkey::Report report = monkey::RunCase(c, seed, events, folder, nullptr, mix, arrivals);
        std::printf("%s %s\n", c.name, qPrintable(report.Describe().section(QLatin1Char('\n'), 0, 0)));
        EXPECT_TRUE(report.ok()) << c.name << ' ' << report.Describe().toStdString();
        EXPECT_GE(report.events, events);
    }
};
