#include "searchwindow/ui/transfer_commands.h"

#include "platform/user_prompts.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "searchwindow/transfer_run.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/search_window_setups.h"
#include "submission/record_transfer_stat.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include <vector>

namespace {

// The window's side of its transfer runs: the grid's marks and key columns,
// the commands a run blocks, the save dialog and the print job.
class WindowTransfers : public QObject, public TransferSite {
public:
    explicit WindowTransfers(frmqueryresult& w) : QObject(&w), m_w(w), run(w.session(), *this) {
        setObjectName(QStringLiteral("transfers"));
    }

    frmqueryresult& m_w;
    TransferRun run;
    RecordPrintOptions printOptions;

    // ---- TransferSite
    int TransferRowCount() override { return m_w.Grid1->rowCount() - 1; }
    bool TransferRowMarked(int row) override { return Cell(row, m_w.Grid1->columnCount() - 1) == QLatin1String("*"); }
    QString TransferRowShown(int row) override { return Cell(row, 0); }
    int TransferRowConnection(int row) override { return m_w.ResultRowConnection(row); }
    QString TransferRowPosition(int row) override { return m_w.ResultRowPosition(row); }
    bool SearchCommandEnabled() override { return m_w.mnuSearch->isEnabled(); }
    void TransferStatus(const QString& text) override { m_w.SetStatusText(text); }
    void TransferDownloaded(const QString& controlnum, const QString& server) override {
        RecordTransferStat(controlnum, QStringLiteral("down"), server);
    }

    void TransferCommandsEnabled(bool enabled) override {
        if (!enabled) {
            m_blocked.clear();
            for (QAction* a : BlockedActions()) {
                m_blocked.push_back({a, nullptr, a->isEnabled()});
                a->setEnabled(false);
            }
            for (QWidget* wd : {static_cast<QWidget*>(m_w.txtjump), static_cast<QWidget*>(m_w.cmdjump)}) {
                m_blocked.push_back({nullptr, wd, wd->isEnabled()});
                wd->setEnabled(false);
            }
            WatchConnections();
            return;
        }
        for (QMetaObject::Connection& c : m_watches) QObject::disconnect(c);
        m_watches.clear();
        for (const Blocked& b : m_blocked) {
            if (b.action) b.action->setEnabled(b.was);
            if (b.widget) b.widget->setEnabled(b.was);
        }
        m_blocked.clear();
    }

    std::optional<ChosenFile> ChooseExportFile(const QString& title, const QString& filter,
                                               const QString& folder) override {
        QString selected;
        const auto path = Prompts().SaveFileName(title, filter, folder, &selected);
        if (!path) return std::nullopt;
        return ChosenFile{*path, selected};
    }

    bool PrintTransferRecord(const colfield& record, const QString& header, const QString& footer) override {
        if (!m_printer) {
            m_printer = std::make_unique<RecordPrinter>(printOptions);
            m_printer->SetPrinterFont();
        }
        return m_printer->PrintRecord(record, header, footer);
    }
    bool EndTransferPrint() override {
        if (!m_printer) return true;
        const bool ok = m_printer->EndDoc();
        m_printer.reset();
        return ok;
    }

    // ---- the commands
    void Command(TransferMode mode) {
        if (m_w.flag_localwin == -1) return;  // the local-records list serves its own rows
        run.str_exportfile = m_w.str_exportfile;
        run.Start(mode);
        m_w.str_exportfile = run.str_exportfile;
    }
    void OnRecord(int conn) {
        run.OnRecord(conn);
        if (!run.Running()) m_w.str_exportfile = run.str_exportfile;
    }

private:
    struct Blocked {
        QAction* action;
        QWidget* widget;
        bool was;
    };

    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = m_w.Grid1->item(row, column);
        return item ? item->text() : QString();
    }

    // The commands whose requests could be answered in the middle of a run
    // or would change the grid under it.
    QList<QAction*> BlockedActions() const {
        return {m_w.mnuSearch,    m_w.Button(QStringLiteral("search")), m_w.mnuQueryBuilder,
                m_w.Button(QStringLiteral("query")), m_w.mnuSearchAll, m_w.mnuNextBatch,
                m_w.Button(QStringLiteral("butdown")), m_w.mnuupbatch, m_w.Button(QStringLiteral("butup")),
                m_w.mnuJump,      m_w.mnurefresh, m_w.Button(QStringLiteral("refresh")), m_w.mnuhistory,
                m_w.Button(QStringLiteral("backscan"))};
    }

    // While a run is out: an error answer ends it (the session has shown the
    // server's message), a connection lost while the run waits on it is
    // reopened (version 2) or ends the run, and a reconnect's accepted init
    // does not give the query command back before the run ends.
    void WatchConnections() {
        SearchSession& s = m_w.session();
        for (int i = 0; i < s.ElementCount(); ++i) {
            ZClient* z = s.Client(i);
            if (!z) continue;
            m_watches << connect(z, &ZClient::PresentResponse, this,
                                 [this](const QString&, int, int, int errorCode, const QString&) {
                                     if (errorCode != 0 && run.Running()) run.OnErrorAnswer();
                                 });
            m_watches << connect(z, &ZClient::AssociationState, this, [this, i](const QString&, int state) {
                if (state != ZClient::AssocOrderlyClose) run.OnConnectionLost(i, false);
            });
            m_watches << connect(z, &ZClient::ConnectDone, this, [this, i](int errorCode, const QString&) {
                if (errorCode != 0) run.OnConnectionLost(i, true);
            });
            m_watches << connect(z, &ZClient::InitResponse, this, [this] {
                if (!run.Running()) return;
                m_w.SetCommandEnabled(SessionCommand::QueryBuilder, false);
                m_w.SetCommandEnabled(SessionCommand::Search, false);
            });
        }
    }

    std::vector<Blocked> m_blocked;
    QList<QMetaObject::Connection> m_watches;
    std::unique_ptr<RecordPrinter> m_printer;
};

WindowTransfers* TransfersOf(frmqueryresult& w) {
    return w.findChild<WindowTransfers*>(QStringLiteral("transfers"), Qt::FindDirectChildrenOnly);
}

// The grid's popup item "下载" of a remote-search window: made here unless
// the window already has one.
QAction* PopDownload(frmqueryresult& w) {
    if (auto* a = w.findChild<QAction*>(QStringLiteral("popdownload"))) return a;
    auto* menu = new QMenu(&w);
    menu->setObjectName(QStringLiteral("mnupopresult"));
    QAction* a = menu->addAction(QStringLiteral("下载"));
    a->setObjectName(QStringLiteral("popdownload"));
    w.Grid1->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w.Grid1, &QWidget::customContextMenuRequested, menu, [&w, menu](const QPoint& at) {
        if (w.flag_localwin == -1) return;
        menu->popup(w.Grid1->viewport()->mapToGlobal(at));
    });
    return a;
}

void SetUpTransfers(frmqueryresult& w) {
    auto* t = new WindowTransfers(w);
    w.session().SetTransferHandler([t](SearchSession&, int conn, int, int) { t->OnRecord(conn); });
    QObject::connect(w.mnusavetodb, &QAction::triggered, t, [t] { t->Command(TransferMode::Save); });
    QObject::connect(w.mnuExport, &QAction::triggered, t, [t] { t->Command(TransferMode::Export); });
    QObject::connect(PopDownload(w), &QAction::triggered, t, [t] { t->Command(TransferMode::Export); });
    QObject::connect(w.mnuPrint, &QAction::triggered, t, [t] { t->Command(TransferMode::Print); });
    QObject::connect(w.Button(QStringLiteral("print")), &QAction::triggered, t, [t] { t->Command(TransferMode::Print); });
    for (QAction* a : {w.mnusavetodb, w.mnuExport, w.mnuPrint, w.Button(QStringLiteral("print"))}) a->setEnabled(true);
}

}  // namespace

void InstallTransferCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    AddSearchWindowSetup(SetUpTransfers);
}

TransferRun* WindowTransferRun(frmqueryresult& window) {
    WindowTransfers* t = TransfersOf(window);
    return t ? &t->run : nullptr;
}

void SetTransferPrintOptions(frmqueryresult& window, const RecordPrintOptions& options) {
    if (WindowTransfers* t = TransfersOf(window)) t->printOptions = options;
}
