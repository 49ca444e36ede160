#pragma once
// The world of the window benchmarks: a fresh program folder and settings
// store under a temporary folder, seeded with the delivered defaults, and
// the main frame shown and loaded at 1280 x 800.  Made once per run (keep it
// with KeptUntilTearDown or in a world that the tear-down drops).
#include "platform/process_state.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"

#include <QTemporaryDir>

#include <memory>

struct SeededFrame {
    QTemporaryDir dir;
    std::unique_ptr<MDIMainForm> frame;

    SeededFrame() {
        qputenv("BRELMIO_HOME", (dir.path() + QStringLiteral("/home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
        ResetAppState();
        SeedDefaults();
        frame = std::make_unique<MDIMainForm>();
        frame->resize(1280, 800);
        frame->show();
        frame->Load();
    }
    // A path in the temporary folder.
    QString Path(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
};
