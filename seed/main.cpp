// brelmio-seed: writes the default configuration of Brelmio (settings, the
// local temporary database with its administrator, the reference and pinyin
// databases, and the default templates).  It never overwrites what the user
// has set; --force brings every default back.  A damaged settings file is
// set aside (said even with --quiet) and the defaults are written anew.
// --pending-update marks a version update as waiting, as the updater
// outside Brelmio does.
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "seed/seed_defaults.h"
#include "update/version_update.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brelmio-seed"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the default configuration of Brelmio."));
    parser.addHelpOption();
    QCommandLineOption force(QStringLiteral("force"),
                             QStringLiteral("Rewrite every default, also where the user changed it."));
    QCommandLineOption seedDir(QStringLiteral("seed-dir"),
                               QStringLiteral("Read the seed files from <folder> instead of the built-in copy."),
                               QStringLiteral("folder"));
    QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Print nothing when all goes well."));
    QCommandLineOption pendingUpdate(
        QStringLiteral("pending-update"),
        QStringLiteral("Mark a version update as waiting (the setting \"append\" of ConOnline\\Version), as the "
                       "updater outside Brelmio does: the next start installs the version server's files."));
    parser.addOption(force);
    parser.addOption(pendingUpdate);
    parser.addOption(seedDir);
    parser.addOption(quiet);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    SeedOptions options;
    options.force = parser.isSet(force);
    options.resourceDir = parser.value(seedDir);
    try {
        // A damaged settings file is set aside as the program sets it aside
        // at its start, and the defaults below fill the new one.  A file
        // that is only locked or out of reach throws and stays as it is.
        const QString aside = SettingsStore::openInstanceSetAsideDamaged();
        if (!aside.isEmpty())
            out << "The settings file could not be read (damaged); it was set aside as " << aside
                << " and the defaults are written in its place.\n";
        const SeedReport report = SeedDefaults(options);
        // Said even with --quiet; the run goes on, as the start command does.
        for (const QString& notice : report.notices) err << "brelmio-seed: " << notice << "\n";
        if (!parser.isSet(quiet)) {
            out << "Settings: " << SettingsStore::instance().fileName() << "\n";
            out << "Program folder: " << ProgramFolder() << "\n";
            out << report.settingsWritten << " settings written, " << report.settingsKept
                << " kept as the user set them\n";
            if (report.settingsRemoved > 0) out << report.settingsRemoved << " settings removed\n";
            for (const QString& f : report.created) out << "created " << f << "\n";
            for (const QString& f : report.updated) out << "updated " << f << "\n";
            for (const QString& f : report.madePrivate)
                out << "made private " << f << " (group and others lost their rights to it; nothing in it changed)\n";
            // What the seed could not check (said above) is not called complete.
            if (report.changedNothing())
                out << (report.notices.isEmpty() ? "The default configuration is complete; nothing changed.\n"
                                                 : "Nothing changed.\n");
        }
        if (parser.isSet(pendingUpdate)) {
            const SettingsStore& store = SettingsStore::instance();
            if (!store.readOnlyCause().isEmpty()) {
                err << "brelmio-seed: "
                    << QStringLiteral("设置库 %1 只能读取（%2），没有记下等待的版本更新")
                           .arg(store.fileName(), store.readOnlyCause())
                    << "\n";
                return 1;
            }
            SaveSetting(kAppMain, kUpdateVersionSection, QStringLiteral("append"), QStringLiteral("T"));
            if (!parser.isSet(quiet)) out << "A version update waits for the next start.\n";
        }
    } catch (const RuntimeError& e) {
        err << "brelmio-seed: " << e.description() << "\n";
        return 1;
    }
    return 0;
}
