#pragma once
// The world of the benchmarks: a fresh program folder and settings store
// under a temporary folder, seeded with the delivered defaults; for the
// window benchmarks, with the main frame shown and loaded at 1280 x 800.
// Made once per run (keep it with KeptUntilTearDown or in a world that the
// tear-down drops).
#include "platform/process_state.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

// The program folder ("home") and settings ("config") under `dir`, seeded.
// Unless told otherwise the administrator's password is derived once: a
// benchmark is not a log-in (0: the program's own iteration count).
inline void SeedFreshHome(const QString& dir, int passwordIterations = 1) {
    qputenv("BRELMIO_HOME", QFile::encodeName(dir + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + QStringLiteral("/config")));
    QDir().mkpath(dir + QStringLiteral("/home"));
    QDir().mkpath(dir + QStringLiteral("/config"));
    ResetAppState();
    SeedOptions options;
    options.passwordIterations = passwordIterations;
    SeedDefaults(options);
}

struct SeededFrame {
    QTemporaryDir dir;
    std::unique_ptr<MDIMainForm> frame;

    SeededFrame() {
        SeedFreshHome(dir.path(), 0);
        frame = std::make_unique<MDIMainForm>();
        frame->resize(1280, 800);
        frame->show();
        frame->Load();
    }
    // A path in the temporary folder.
    QString Path(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
};
