#include "localdb/ui/export_commands.h"

#include "config/record_settings.h"
#include "localdb/record_export.h"
#include "localdb/ui/frmoutput.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"
#include "records/file_type_choice.h"
#include "searchwindow/search_window_context.h"

#include <QApplication>
#include <QElapsedTimer>

namespace {

// The status line changes at most this often while records are written.
constexpr qint64 kStatusIntervalMs = 100;

}  // namespace

QString LocalExportFileFilter(const QString& charset, const QString& marctype) {
    QString head;
    QString letter;  // the extension's last letter names the charset
    if (charset == QLatin1String("ucs-2")) {
        head = QStringLiteral("Unicode(UCS-2) ");
        letter = QStringLiteral("u");
    } else if (charset == QLatin1String("utf-8")) {
        head = QStringLiteral("Unicode(UTF-8) ");
        letter = QStringLiteral("f");
    } else {
        head = QStringLiteral("GBK ");
        letter = QStringLiteral("l");
    }
    QString kind;
    QString first;  // the extension's first letter names the MARC type
    if (marctype == QLatin1String("cnmarc")) {
        kind = QStringLiteral("CNMARC ");
        first = QStringLiteral("c");
    } else if (marctype == QLatin1String("usmarc")) {
        kind = QStringLiteral("USMARC ");
        first = QStringLiteral("u");
    } else {
        first = QStringLiteral("s");
    }
    const QString ext = first + QStringLiteral("o") + letter;
    return QStringLiteral("%1%2Text (*.%3)").arg(head, kind, ext);
}

void mnuoutputdata_Click(SearchWindowContext& window) {
    frmoutput dlg(window.DialogParent());
    dlg.exec();
    if (!dlg.okflag) return;

    const QString charset = GetCodecCharset(dlg.Trans_lan);
    const std::shared_ptr<Database> db = RequireLocalDatabase();
    // The rows may have gone while the dialog closed.
    if (!LocalExportHasRows(*db, dlg.Trans_filter)) return;

    // The export appends to an existing file, so the dialog must not offer
    // to replace it (UserPrompts' save dialog asks nothing about it).
    const auto chosen = ChooseLocalExportFile(window.Prompts(),
                                              LocalExportFileFilter(charset, LocalExportMarcType(dlg.Trans_filter)),
                                              AppState().str_apppath + QStringLiteral("download"));
    if (!chosen) return;
    const QString path = chosen->path;
    window.exportFile() = path;

    LocalExportOptions options;
    // The dialog offers the one type of the chosen character set.
    options.targetCharset = chosen->charset;
    options.deleteAfter = dlg.DelFlag;
    options.holdings = HoldingsFilterFromSettings();
    QElapsedTimer shown;
    shown.start();
    options.progress = [&window, &shown](int written) {
        if (shown.elapsed() < kStatusIntervalMs) return;
        shown.restart();
        window.SetStatusText(QStringLiteral("已导出%1条记录").arg(written));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // A run that stops leaves the file as it was: the count shown while it
    // ran is taken back.
    const QString stopped = QStringLiteral("导出已停止，文件没有改动");
    LocalExportResult r;
    try {
        r = ExportLocalRecords(*db, dlg.Trans_filter, path, options);
    } catch (...) {
        window.SetStatusText(stopped);
        throw;
    }
    window.SetStatusText(r.ok ? QStringLiteral("已导出%1条记录").arg(r.written) : stopped);
    // A file that could not be written is not offered again.
    if (!r.ok && r.failedRecord == 0) window.exportFile().clear();
}
