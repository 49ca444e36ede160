#include "localdb/ui/import_commands.h"

#include "localdb/record_import.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/search_window_setups.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

void InstallImportCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    AddSearchWindowSetup([](frmqueryresult& window) {
        if (!window.mnuimportfile) return;
        window.mnuimportfile->setEnabled(true);
        QObject::connect(window.mnuimportfile, &QAction::triggered, &window, [w = &window] {
            // The event loop runs between batches: the window (and its
            // status line) may be closed meanwhile.
            QPointer<QLineEdit> statusLine = w->Textbox2;
            RecordImportOptions options;
            options.status = [statusLine](const QString& text) {
                if (statusLine) statusLine->setText(text);
            };
            options.afterBatch = [](int) { QCoreApplication::processEvents(); };
            RunImportFileCommand(options);
        });
    });
}
