// Runs the seeded random-input test of the editor windows for as long as
// asked and prints what it found:
//
//   monkey_editors [--seeds N] [--first S] [--events E] [--case NAME] [--trace]
//
// Every case (the bibliographic editor and the authority window, each on a
// CNMARC and a MARC 21 record) runs seeds S .. S+N-1 (default 1 .. 20) of E
// events each (default 2000), each seed in a fresh program folder with a
// fresh frame.  A seed that finds a fault prints the fault and the events
// that led to it; run it again with --first S --seeds 1 --case NAME --trace
// to see the grid after every event.  Ends with the figures: events sent,
// seeds run, faults found (by kind), and exits 1 when any was found.
#include "editor_monkey.h"

#include "app/app_wiring.h"
#include "app/window_openers.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/heap_tuning.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/ui/guarded_application.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The part of a fault's text that names its kind (numbers and texts cut).
QString FaultKind(const QString& fault) {
    QString kind = fault.section(QLatin1Char(':'), 0, 0);
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
    static const QRegularExpression bracketed(QStringLiteral("\\([^)]*\\)"));
    kind.replace(quoted, QStringLiteral("\"…\"")).replace(bracketed, QStringLiteral("(…)")).replace(digits, QStringLiteral("N"));
    return kind;
}

monkey::Report RunOne(const monkey::Case& c, quint32 seed, int events, bool trace) {
    QTemporaryDir dir;
    qputenv("BRELMIO_HOME", QFile::encodeName(dir.path() + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    QDir().mkpath(dir.path() + QStringLiteral("/home"));
    QDir().mkpath(dir.path() + QStringLiteral("/config"));
    SettingsStore::resetInstance();
    ResetAppState();
    SeedOptions options;
    options.passwordIterations = 1;
    SeedDefaults(options);
    {
        auto db = Database::Create(ProgramFolder() + kLocalDbFile);
        CreateLocalDatabaseSchema(*db);
    }
    WireApplication();
    monkey::Report report;
    {
        auto frame = std::make_unique<MDIMainForm>();
        frame->resize(1280, 800);
        frame->show();
        if (!frame->Load()) {
            report.seed = seed;
            report.fault = QStringLiteral("the frame did not load");
        } else {
            const QString folder = dir.path() + QStringLiteral("/files");
            QDir().mkpath(folder);
            if (trace) qputenv("MONKEY_TRACE", "1");
            report = monkey::RunCase(c, seed, events, folder);
        }
        ScriptedPrompts quiet;  // closing the windows asks; nobody answers
        UserPrompts* previous = SetPrompts(&quiet);
        frame.reset();
        QApplication::processEvents();
        SetPrompts(previous);
    }
    UnwireApplication();
    SettingsStore::resetInstance();
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brelmio-monkey"));
    InstallAppWindowOpeners();

    int seeds = 20, events = 2000;
    quint32 first = 1;
    QString only;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool more = i + 1 < argc;
        if (!std::strcmp(a, "--seeds") && more) seeds = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--events") && more) events = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--first") && more) first = quint32(std::strtoul(argv[++i], nullptr, 10));
        else if (!std::strcmp(a, "--case") && more) only = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(a, "--trace")) trace = true;
        else {
            std::fprintf(stderr, "usage: %s [--seeds N] [--first S] [--events E] [--case NAME] [--trace]\n", argv[0]);
            return 2;
        }
    }

    long long sent = 0;
    int runs = 0, faults = 0;
    QMap<QString, int> kinds;
    for (const monkey::Case& c : monkey::Cases()) {
        if (!only.isEmpty() && only != QLatin1String(c.name)) continue;
        for (quint32 seed = first; seed < first + quint32(seeds); ++seed) {
            const monkey::Report r = RunOne(c, seed, events, trace);
            sent += r.events;
            ++runs;
            std::printf("%s %s\n", c.name, qPrintable(r.Describe()));
            std::fflush(stdout);
            if (!r.ok()) {
                ++faults;
                ++kinds[QStringLiteral("%1: %2").arg(QLatin1String(c.name), FaultKind(r.fault))];
            }
        }
    }
    std::printf("\n%lld events, %d seeds run (%d per case), %d faults found\n", sent, runs, seeds, faults);
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) std::printf("  %4d  %s\n", it.value(), qPrintable(it.key()));
    return faults ? 1 : 0;
}
