// Exports every own edited record of today from a local database with
// "导出后删除", slowly: prints "written N" after each record and waits, so
// that a test can kill it in the middle of the run.
//   localdb-export-child <database> <target file> <today>
#include "localdb/record_export.h"
#include "platform/database.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) return 2;
    auto db = Database::Open(args[1]);
    LocalExportFilter filter;
    filter.todayDate = args[3];
    filter.userid = QStringLiteral("7");
    filter.type = LocalExportType::Edit;
    LocalExportOptions options;
    options.deleteAfter = true;
    options.progress = [](int written) {
        std::printf("written %d\n", written);
        std::fflush(stdout);
        // Slows the export so that the parent can kill it partway.
        QThread::msleep(200);
    };
    const LocalExportResult r = RunLocalExport(*db, filter, args[2], options);
    return r.ok ? 0 : 1;
}
