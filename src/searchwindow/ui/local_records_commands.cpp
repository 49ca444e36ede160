// The local-records commands of the search window: the two lists (own
// records; records to proof-read, with the re-login of a user whose right
// is too low), the export and print of marked local rows, the refusal to
// save local rows again, and the set-up that connects them to every new
// search window.
#include "config/record_settings.h"
#include "localdb/record_export_file.h"
#include "localdb/record_store.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"
#include "records/holdings_filter.h"
#include "records/iso2709_announce.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/local_records_window.h"
#include "searchwindow/ui/search_window_setups.h"
#include "shell/ui/frmLogin.h"
#include "shell/ui/window_openers.h"

#include <QAction>
#include <QGroupBox>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

void Say(const QString& text) { MsgBox(text, vbOKOnly, ProductTitle()); }

// The export file's record encoding, from the last letter of its path.
QString ExportCharsetOf(const QString& path) {
    if (path.endsWith(QLatin1Char('l'), Qt::CaseInsensitive)) return QStringLiteral("GBK");
    if (path.endsWith(QLatin1Char('f'), Qt::CaseInsensitive)) return QStringLiteral("utf-8");
    return QStringLiteral("ucs-2");
}

bool HasRecordFileEnding(const QString& path) {
    for (const char* ending : {".opl", ".opu", ".opf"})
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

// ---- the two lists

void LocalRecordsWindow::mnueditrecord_Click() {
    ProcessState& s = AppState();
    try {
        if (m_window.flag_localwin == -1) {
            flag_firstrow = -1;
            m_window.flag_ownrecords = -1;
            ListLocalRecords(0, 0);
            return;
        }
        if (!LocalRecordStore(*RequireLocalDatabase()).OwnerHasRecords(QString::number(s.n_userid))) {
            Say(QStringLiteral("没找到记录"));
            return;
        }
        OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"), SearchWindowMode{true, true});
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void LocalRecordsWindow::mnuCheckData_Click() {
    ProcessState& s = AppState();
    if (s.n_userright < 2) {
        if (MsgBox(QStringLiteral("权限不够，是否重新登录？"), vbYesNo, ProductTitle()) != vbYes) return;
        // A proof-reading login: the dialog refuses a right below 2.
        frmLogin& login = frmLogin::Instance();
        login.ShowModal(LoginMode::LocalProofreading);
        const bool loggedIn = login.okflag == QLatin1String("True");
        login.okflag.clear();
        if (!loggedIn) return;
    }
    try {
        if (m_window.flag_localwin == -1) {
            flag_firstrow = -1;
            m_window.flag_ownrecords = 0;
            ListLocalRecords(0, 0);
            return;
        }
        if (!LocalRecordStore(*RequireLocalDatabase()).HasRecords()) {
            Say(QStringLiteral("没找到记录"));
            return;
        }
        OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"), SearchWindowMode{true, false});
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// ---- marked rows

void LocalRecordsWindow::mnusavetodb_Click() { Say(QStringLiteral("本地记录不能被重新存入临时库。")); }

void LocalRecordsWindow::mnuExport_Click() {
    n_transfercount = 0;
    ProcessState& s = AppState();
    QString initial = str_exportfile;
    if (HasRecordFileEnding(initial)) initial.chop(4);
    if (initial.isEmpty()) initial = s.str_apppath + QStringLiteral("/download");
    const std::optional<QString> chosen = Prompts().SaveFileName(
        QStringLiteral("下载"),
        QStringLiteral("Simple GBK Text (*.opl);;Unicode(UCS-2) Text (*.opu);;Unicode(UTF-8) Text (*.opf)"), initial);
    if (!chosen || chosen->isEmpty()) return;
    str_exportfile = *chosen;
    const QString target = ExportCharsetOf(str_exportfile);
    std::unique_ptr<RecordExportFile> file;
    try {
        const std::shared_ptr<Database> db = RequireLocalDatabase();
        LocalRecordStore store(*db);
        const HoldingsFilter holdings = HoldingsFilterFromSettings();
        QString runType;
        for (int r : MarkedRows()) {
            const std::optional<LocalRecordRow> row = store.ReadOwnRecord(RowEditid(r), RowRecordid(r));
            if (!row) continue;
            if (runType.isEmpty()) {
                runType = row->marctype;
            } else if (row->marctype != runType &&
                       MsgBox(QStringLiteral("marc类型不同，是否停止导出"), vbYesNo, ProductTitle()) == vbYes) {
                break;
            }
            const QByteArray converted = ConvertRecordCharset(row->marctype, NormalizeRecordCharset(row->language),
                                                              target, row->editmarc, holdings);
            if (converted.isEmpty()) continue;
            QString error;
            if (!file && !(file = RecordExportFile::Begin(str_exportfile, target, &error)))
                throw RuntimeError(75, error);
            if (!file->Append(converted, &error)) throw RuntimeError(75, error);
            ++n_transfercount;
        }
        QString error;
        if (file && !file->Commit(&error)) throw RuntimeError(75, error);
    } catch (const std::exception& e) {
        // Nothing reaches the file unless the whole run was written.
        n_transfercount = 0;
        ShowErrorMessage(e);
        return;
    }
    if (n_transfercount > 0)
        Say(QStringLiteral("共导出") + QString::number(n_transfercount) + QStringLiteral("记录， 存入文件") +
            str_exportfile);
}

void LocalRecordsWindow::mnuPrint_Click() {
    n_transfercount = 0;
    ProcessState& s = AppState();
    RecordPrinter printer(printOptions);
    try {
        const std::shared_ptr<Database> db = RequireLocalDatabase();
        LocalRecordStore store(*db);
        for (int r : MarkedRows()) {
            const QString number = CellItem(m_window.Grid1, r, 0)->text();
            const std::optional<LocalRecordRow> row = store.ReadRecord(number.toInt());
            if (!row) continue;
            // The version the list shows: in the proof-reading list the
            // proof-read record once there is one.
            const LocalRecordText text = ShownRecordText(*row, kind());
            if (text.bytes.isEmpty()) continue;
            Iso2709ReadResult read;
            const colfield record = ParseIso2709Record(text.charset, row->marctype, 0, text.bytes, &read);
            AnnounceIso2709Result(read);
            printer.SetPrinterFont();
            if (!printer.PrintRecord(record, QStringLiteral("第") + number + QStringLiteral("条"),
                                     QStringLiteral("\r")))
                return;  // the printer told the user; the job is over
            ++n_transfercount;
            QApplication::processEvents();
            m_window.Textbox2->setText(QStringLiteral("已打印") + QString::number(n_transfercount) +
                                       QStringLiteral("记录"));
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return;
    }
    if (n_transfercount == 0) return;
    if (!printer.EndDoc()) return;
    Say(QStringLiteral("打印正确提交"));
    Say(QStringLiteral("共打印") + QString::number(n_transfercount) + QStringLiteral("记录"));
}

// ---- set-up

namespace {

void SetUpLocalRecords(frmqueryresult& w) {
    LocalRecordsWindow& local = LocalRecordsOf(w);
    LocalRecordsWindow* side = &local;
    // The two list commands work in every search window.
    QObject::connect(w.mnueditrecord, &QAction::triggered, side, &LocalRecordsWindow::mnueditrecord_Click);
    QObject::connect(w.mnuCheckData, &QAction::triggered, side, &LocalRecordsWindow::mnuCheckData_Click);
    QObject::connect(w.Button(QStringLiteral("edit")), &QAction::triggered, side,
                     &LocalRecordsWindow::mnueditrecord_Click);
    QObject::connect(w.Button(QStringLiteral("check")), &QAction::triggered, side,
                     &LocalRecordsWindow::mnuCheckData_Click);
    for (QAction* a : {w.mnueditrecord, w.mnuCheckData, w.Button(QStringLiteral("edit")),
                       w.Button(QStringLiteral("check"))})
        a->setEnabled(true);

    // The rest serves local-records windows only (the remote branches of
    // the same items belong to the search and the transfers).
    auto localOnly = [&w, side](void (LocalRecordsWindow::*command)()) {
        return [&w, side, command] {
            if (w.flag_localwin == -1) (side->*command)();
        };
    };
    QObject::connect(w.mnuNextBatch, &QAction::triggered, side, localOnly(&LocalRecordsWindow::NextPage));
    QObject::connect(w.mnuupbatch, &QAction::triggered, side, localOnly(&LocalRecordsWindow::PreviousPage));
    QObject::connect(w.mnuJump, &QAction::triggered, side, localOnly(&LocalRecordsWindow::Jump));
    QObject::connect(w.mnurefresh, &QAction::triggered, side, localOnly(&LocalRecordsWindow::Refresh));
    QObject::connect(w.mnusavetodb, &QAction::triggered, side, localOnly(&LocalRecordsWindow::mnusavetodb_Click));
    QObject::connect(w.mnuExport, &QAction::triggered, side, localOnly(&LocalRecordsWindow::mnuExport_Click));
    QObject::connect(w.mnuPrint, &QAction::triggered, side, localOnly(&LocalRecordsWindow::mnuPrint_Click));
    QObject::connect(w.Button(QStringLiteral("print")), &QAction::triggered, side,
                     localOnly(&LocalRecordsWindow::mnuPrint_Click));

    // The colour legend stands over the grid's rows: it hides what is under it.
    // and is tall enough for the three lines the label wraps the text into.
    w.Frame1->setAutoFillBackground(true);
    w.Frame1->resize(w.Frame1->width(), TwipsToPixels(1800));

    // The window's kind is known at its load step: a local-records window
    // enables its own commands there and lists its rows.
    w.ListLocalRecordsAtLoad = [&w, side] {
        for (QAction* a : {w.mnuNextBatch, w.mnuupbatch, w.mnuJump, w.mnurefresh, w.mnusavetodb, w.mnuExport,
                           w.mnuPrint, w.Button(QStringLiteral("butdown")), w.Button(QStringLiteral("butup")),
                           w.Button(QStringLiteral("refresh")), w.Button(QStringLiteral("print"))})
            a->setEnabled(true);
        try {
            side->flag_firstrow = -1;
            side->ListLocalRecords(0, 0);
        } catch (const std::exception& e) {
            ShowErrorMessage(e, QStringLiteral("error_load"));
        }
    };
}

}  // namespace

void InstallLocalRecordsCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    AddSearchWindowSetup(&SetUpLocalRecords);
}
