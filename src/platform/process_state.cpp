/*
 * Owns the single ProcessState, created on first use with its folder paths already filled in from
 * ProgramFolder. The local database handle starts out null, and RequireLocalDatabase turns that
 * into an error.
 */
#include "platform/process_state.h"

#include "platform/database.h"
#include "platform/runtime_error.h"

#include <QDir>
#include <QStandardPaths>

namespace {
std::unique_ptr<ProcessState> g_state;

void InitPaths(ProcessState& s) {
    s.str_apppath = ProgramFolder();
    s.str_dbpath = s.str_apppath;
}
}  // namespace

QString ProgramFolder() {
    QString home = qEnvironmentVariable("BRELMIO_HOME");
    if (home.isEmpty()) home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/brelmio");
    QDir().mkpath(home);
    home = QDir(home).absolutePath();
    // absolutePath ends without a slash except for the root folder, hence the test.
    if (!home.endsWith(QLatin1Char('/'))) home += QLatin1Char('/');
    return home;
}

ProcessState& AppState() {
    if (!g_state) {
        g_state = std::make_unique<ProcessState>();
        InitPaths(*g_state);
    }
    return *g_state;
}

void ResetAppState() {
    // The old object is destroyed here, so references taken from AppState earlier must not be used
    // afterwards.
    g_state = std::make_unique<ProcessState>();
    InitPaths(*g_state);
}

std::shared_ptr<Database> RequireLocalDatabase() {
    std::shared_ptr<Database> db = AppState().db_local;
    if (!db) throw RuntimeError(ErrNo::ObjectNotSet, QStringLiteral("本地临时库没有打开。"));
    return db;
}
