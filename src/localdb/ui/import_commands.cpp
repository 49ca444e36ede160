#include "localdb/ui/import_commands.h"

#include "localdb/record_import.h"
#include "searchwindow/local_records_pages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

void mnuimportfile_Click(SearchWindowContext& window) {
    // The event loop runs between batches: the window (and its status line)
    // may be closed meanwhile.
    QPointer<QWidget> alive = window.DialogParent();
    SearchWindowContext* w = &window;
    RecordImportOptions options;
    options.status = [alive, w](const QString& text) {
        if (alive) w->SetStatusText(text);
    };
    options.afterBatch = [](int) { QCoreApplication::processEvents(); };
    RunImportFileCommand(options);
    // A local-records list shows the records just imported.
    if (alive && w->mode() == SearchWindowMode::LocalRecords) w->Attached<LocalRecordsPages>().ListAgain();
}
