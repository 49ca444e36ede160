// A program that keeps databases open past its application object: one in
// the process state and one in a static, both opened while the application
// stood.  It must end with exit code 0 (the
// databases are closed when the application ends, not at the program's exit
// after the SQL driver is gone).
//
//   database-past-app-child <folder>
#include "platform/database.h"
#include "platform/process_state.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {
std::shared_ptr<Database> g_kept;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    {
        QCoreApplication app(argc, argv);
        AppState().db_local = Database::Create(folder + QStringLiteral("/local.mdb"));
        g_kept = Database::Create(folder + QStringLiteral("/kept.mdb"));
        g_kept->Execute(QStringLiteral("CREATE TABLE t(x INTEGER)"));
        g_kept->Execute(QStringLiteral("INSERT INTO t VALUES(1)"));
        AppState().db_local->Execute(QStringLiteral("CREATE TABLE u(x INTEGER)"));
    }
    // The application is gone: what it left open was closed with it.
    if (g_kept->IsOpen() || AppState().db_local->IsOpen()) {
        std::puts("a database outlived the application");
        return 3;
    }
    std::puts("ok");
    return 0;
}
