/*
 * Ties a search window to its transfer run. A command starts the run, which calls back through the
 * TransferSite methods for marked rows, the export file, printing and the state of the window's
 * commands. Records and connection ends reach the run through handlers set on the session, while
 * client signals are watched only as long as the commands are blocked. The chosen export file is
 * copied from the window into the run before the start and back afterwards.
 */
#include "searchwindow/ui/transfer_commands.h"

#include "platform/user_prompts.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "searchwindow/search_rows.h"
#include "submission/record_transfer_stat.h"

#include <QObject>

#include <memory>
#include <vector>

namespace {

// The commands whose requests could be answered in the middle of a run or
// would change the rows under it; a run keeps them disabled.
const char* const kBlockedItems[] = {"mnuSearch",  "mnuQueryBuilder", "mnuSearchAll", "mnuNextBatch", "mnuupbatch",
                                     "mnuJump",    "mnurefresh",      "mnuhistory",   "backscan"};

// The window's side of its transfer runs: its marked rows, the commands a
// run blocks, the save dialog and the print job.
class WindowTransfers : public QObject, public TransferSite {
public:
    explicit WindowTransfers(SearchWindowContext& w) : m_w(w), run(w.session(), *this) {
        w.session().SetTransferHandler([this](SearchSession&, int conn, int, int) { OnRecord(conn); });
        w.session().SetConnectionEndHandler(
            [this](int conn, SearchSession::ConnectionEnd why) { run.OnConnectionEnded(conn, why); });
    }
    // The session's handlers capture this object, so they are replaced by empty ones before it
    // goes; a later answer would otherwise call into a destroyed object.
    ~WindowTransfers() override {
        m_w.session().SetTransferHandler({});
        m_w.session().SetConnectionEndHandler({});
    }

    SearchWindowContext& m_w;
    TransferRun run;
    RecordPrintOptions printOptions;

    // ---- TransferSite
    int TransferRowCount() override { return m_w.rows().RowCount(); }
    bool TransferRowMarked(int row) override { return m_w.rows().Marked(row); }
    QString TransferRowShown(int row) override { return m_w.rows().Shown(row); }
    int TransferRowConnection(int row) override { return m_w.rows().RowConnection(row); }
    QString TransferRowPosition(int row) override { return m_w.rows().RowPosition(row); }
    bool SearchCommandEnabled() override { return m_w.ItemEnabled(QStringLiteral("mnuSearch")); }
    void TransferStatus(const QString& text) override { m_w.SetStatusText(text); }
    void TransferDownloaded(const QString& controlnum, const QString& server) override {
        RecordTransferStat(controlnum, QStringLiteral("down"), server);
    }

    // Blocking saves each item's state and unblocking restores it, so an item that was already
    // disabled stays disabled after the run. The calls must alternate: a second block without an
    // unblock between would save the disabled states as the ones to restore and connect the
    // watches twice.
    void TransferCommandsEnabled(bool enabled) override {
        if (!enabled) {
            m_blocked.clear();
            for (const char* name : kBlockedItems) {
                const QString item = QLatin1String(name);
                m_blocked.push_back({item, m_w.ItemEnabled(item)});
                m_w.SetItemEnabled(item, false);
            }
            WatchConnections();
            return;
        }
        // Only the connections made for this run are dropped; other listeners on the same clients
        // keep theirs.
        for (QMetaObject::Connection& c : m_watches) QObject::disconnect(c);
        m_watches.clear();
        for (const Blocked& b : m_blocked) m_w.SetItemEnabled(b.item, b.was);
        m_blocked.clear();
    }

    std::optional<ChosenFile> ChooseExportFile(const QString& title, const QString& filter,
                                               const QString& folder) override {
        QString selected;
        const auto path = m_w.Prompts().SaveFileName(title, filter, folder, &selected);
        if (!path) return std::nullopt;
        return ChosenFile{*path, selected};
    }

    bool PrintTransferRecord(const colfield& record, const QString& header, const QString& footer) override {
        // The printer is made for the first record and kept for the following ones, so a run
        // prints as one job. The options are read here alone; a change made during a job counts
        // from the next one.
        if (!m_printer) {
            m_printer = std::make_unique<RecordPrinter>(printOptions);
            m_printer->SetPrinterFont();
        }
        return m_printer->PrintRecord(record, header, footer);
    }
    bool EndTransferPrint() override {
        // A run that printed no record has no job to end and counts as a success.
        if (!m_printer) return true;
        const bool ok = m_printer->EndDoc();
        // Dropping the printer makes the next print start a new job with the options of that time.
        m_printer.reset();
        return ok;
    }

    // ---- the commands
    void Command(TransferMode mode) {
        if (m_w.mode() == SearchWindowMode::LocalRecords) return;  // the local list serves its own rows
        run.str_exportfile = m_w.exportFile();
        run.Start(mode);
        // Start can return while the run is still waiting for records; OnRecord then copies the
        // file name again when the run has ended.
        m_w.exportFile() = run.str_exportfile;
    }
    void OnRecord(int conn) {
        run.OnRecord(conn);
        if (!run.Running()) m_w.exportFile() = run.str_exportfile;
    }

private:
    // One blocked menu item and whether it was enabled before the run.
    struct Blocked {
        QString item;
        bool was;
    };

    // While a run is out: an error answer ends it (the session has shown the
    // server's message), a connection lost while the run waits on it is
    // reopened (version 2) or ends the run, and a reconnect's accepted init
    // does not give the query command back before the run ends.
    void WatchConnections() {
        SearchSession& s = m_w.session();
        for (int i = 0; i < s.ElementCount(); ++i) {
            ZClient* z = s.Client(i);
            // A connection number without a client is skipped; the others keep their own number i,
            // which is what the run is told when a connection is lost.
            if (!z) continue;
            m_watches << connect(z, &ZClient::PresentResponse, this,
                                 [this](const QString&, int, int, int errorCode, const QString&) {
                                     if (errorCode != 0 && run.Running()) run.OnErrorAnswer();
                                 });
            m_watches << connect(z, &ZClient::AssociationState, this, [this, i](const QString&, int state) {
                // An orderly close is not reported as a loss here; other association states are
                // passed on for the run to judge.
                if (state != ZClient::AssocOrderlyClose) run.OnConnectionLost(i, false);
            });
            m_watches << connect(z, &ZClient::ConnectDone, this, [this, i](int errorCode, const QString&) {
                // Error code 0 means the connection was made; other codes are passed on with true,
                // which sets a failed connect apart from the lost association above.
                if (errorCode != 0) run.OnConnectionLost(i, true);
            });
            m_watches << connect(z, &ZClient::InitResponse, this, [this] {
                // Disabling the two items again leaves the saved states untouched, so the end of
                // the run still restores what held before it.
                if (!run.Running()) return;
                m_w.SetItemEnabled(QStringLiteral("mnuQueryBuilder"), false);
                m_w.SetItemEnabled(QStringLiteral("mnuSearch"), false);
            });
        }
    }

    std::vector<Blocked> m_blocked;
    QList<QMetaObject::Connection> m_watches;
    std::unique_ptr<RecordPrinter> m_printer;
};

}  // namespace

void StartTransfer(SearchWindowContext& window, TransferMode mode) { window.Attached<WindowTransfers>().Command(mode); }

TransferRun& WindowTransferRun(SearchWindowContext& window) { return window.Attached<WindowTransfers>().run; }

// Takes effect when the next printer is created, not in a job already under way.
void SetTransferPrintOptions(SearchWindowContext& window, const RecordPrintOptions& options) {
    window.Attached<WindowTransfers>().printOptions = options;
}
