// A record-file import in a process of its own, for the tests that kill an
// import or run two at once on one database file.
//
//   record-import-child <database> <record file> <records per batch> <pause ms>
//
// Logs in as the local administrator ("admin", "1"), imports the file as
// CNMARC and prints "committed <rows>" after every committed batch (then
// pauses, as a busy event loop would), and at the end "done <message>" for
// each message box the run showed.  Exits 0 when the run finished.
#include "localdb/record_import.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "import_records.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: record-import-child <database> <file> <records per batch> <pause ms>\n");
        return 2;
    }
    LogInLocalAdministrator();
    std::shared_ptr<Database> db = Database::Open(args[1]);
    ScriptedPrompts prompts;
    prompts.answer(vbNo);  // cnmarc
    SetPrompts(&prompts);
    const int pause = args[4].toInt();
    RecordImportOptions options;
    options.maxBatchRecords = args[3].toInt();
    options.batchMillis = 60000;
    options.afterBatch = [pause](int committed) {
        std::printf("committed %d\n", committed);
        std::fflush(stdout);
        // The pause leaves the parent time to kill this process between batches.
        if (pause > 0) QThread::msleep(pause);
    };
    const RecordImportResult r = ImportRecordFile(*db, args[2], options);
    for (const QString& m : prompts.messages()) std::printf("done %s\n", m.toUtf8().constData());
    std::fflush(stdout);
    SetPrompts(nullptr);
    return r.ran ? 0 : 1;
}
