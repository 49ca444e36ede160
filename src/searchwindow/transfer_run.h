#pragma once
// Transfers of marked result rows: saving them into the local temporary
// database (table_marc), exporting them to a record file (.opl GBK, .opu
// UCS-2, .opf UTF-8) or printing them.  The rows of a remote search do not
// hold their records, so a run is a chain of single-record fetches:
//
//   command -> Start: checks, first marked row fetched ("fa", count 1)
//   present response (n_presentmode >= 1) -> OnRecord: the record is stored,
//     written or printed, then the next marked row is fetched
//   no marked row left -> summary; the window browses as before
//
// A run starts only when no request of the window is out, so that no answer
// of another request can be taken for a marked record; a record arriving on
// any connection but the one the run waits on is not the run's.
//
// Every end of a run (the summary, a cancelled file dialog, a connection that
// cannot be reopened, a connection closed by the user or by the idle timer,
// an error answer, a failure while a record is handled)
// sets n_presentmode back to 0, commits the export file (records written
// before a stop stay in it), ends the print job and gives the window its
// commands back.  While a run is out the window keeps the search, query,
// batch, jump, refresh and result-set commands disabled, so no other answer
// can be taken for a marked record and the grid cannot change under
// n_transferindex.
#include "records/holdings_filter.h"
#include "search/search_session.h"
#include "records/record_model.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class LocalRecordStore;
class RecordExportFile;

// The destinations of a run, as n_presentmode holds them.
enum class TransferMode { None = 0, Save = 1, Export = 2, Print = 3 };

// The connection a transferred record came on.
struct TransferSource {
    QString charset;                  // str_conncharset of the connection
    bool unionCatalogServer = false;  // UnionCatalogServer of its component
    QString hostAddress;
    QString databaseName;
};

// ---- the record steps

// A record as table_marc keeps it: the bytes as they came (UCS-2: UTF-16LE
// without the mark), except that a USMARC record from a UTF-8 union-catalogue
// connection whose leader/09 is not "a" is written again in UTF-8 with
// leader/09 "a".  The type is decided by the record itself (field 245).
struct RecordToSave {
    QByteArray editmarc;
    QString marctype;  // "usmarc" or "cnmarc"
    bool ok = true;    // false when the record could not be written again
};
RecordToSave PrepareRecordToSave(const QByteArray& bytes, const TransferSource& source);

// A record converted for an export file of `targetCharset`, with its 001.
struct RecordToExport {
    QByteArray bytes;   // empty when the conversion failed (not announced: see error)
    QString controlnum;
    QString marctype;
    // When the conversion failed: the record was read and the target
    // character set cannot hold it (else it could not be read), and why,
    // naming the field and the character.
    bool failedInTarget = false;
    QString error;
};
RecordToExport PrepareRecordToExport(const QByteArray& bytes, const TransferSource& source,
                                     const QString& targetCharset, const HoldingsFilter& holdings);

// The record to print (foreign holdings removed as the filter says; a
// damaged reading is announced) and its header: "host:database", a line
// feed, "  第" + the row's number + "条".
colfield PrepareRecordToPrint(const QByteArray& bytes, const TransferSource& source,
                              const HoldingsFilter& holdings, QString* marctype = nullptr);
QString TransferPrintHeader(const TransferSource& source, const QString& shownNumber);

// ---- export files

// The three filters of the export dialog, in Qt's form.
QString ExportFileFilter();
// Whether a path ends in "opl", "opu" or "opf" (any case): an export file
// name; any other name counts as none.
bool IsExportFileName(const QString& path);
// The character set of an export file name (ChooseFileType over the
// dialog's three types: ".opl" GBK, ".opu" ucs-2, ".opf" utf-8; a name
// without any of them is of the first type).
QString ExportTargetCharset(const QString& path);
// A chosen name with the ending of the chosen filter when it has none of
// the three (ChooseFileType; an unknown or empty filter stands for the
// dialog's first one).
QString ExportPathWithEnding(const QString& path, const QString& chosenFilter);

// ---- the run

// What a run needs of its window.  Rows are grid rows, 1 the first result.
class TransferSite {
public:
    virtual ~TransferSite() = default;
    virtual int TransferRowCount() = 0;                  // result rows (Grid1.Rows - 1)
    virtual bool TransferRowMarked(int row) = 0;         // its mark column holds "*"
    virtual QString TransferRowShown(int row) = 0;       // column 0
    virtual int TransferRowConnection(int row) = 0;      // -1 when the row has none
    virtual QString TransferRowPosition(int row) = 0;    // its place in the result set
    virtual bool SearchCommandEnabled() = 0;             // mnuSearch
    virtual void TransferStatus(const QString& text) = 0;  // the status line Textbox2
    // A record exported to a GBK or UTF-8 file: one "down" row of the
    // transfer statistics (control number, "host:database").
    virtual void TransferDownloaded(const QString& controlnum, const QString& server) = 0;
    // false: the run starts and the commands it blocks go off; true: the
    // run ended and they come back as they were.
    virtual void TransferCommandsEnabled(bool enabled) = 0;
    // The save dialog: title, filters, folder; the chosen path and filter,
    // nothing when cancelled.
    struct ChosenFile {
        QString path;
        QString filter;
    };
    virtual std::optional<ChosenFile> ChooseExportFile(const QString& title, const QString& filter,
                                                       const QString& folder) = 0;
    // The print job: one record printed (false after the failure was told),
    // and the end of the job (false when it did not go out).
    virtual bool PrintTransferRecord(const colfield& record, const QString& header, const QString& footer) = 0;
    virtual bool EndTransferPrint() = 0;
};

class TransferRun {
public:
    TransferRun(SearchSession& session, TransferSite& site);
    ~TransferRun();
    TransferRun(const TransferRun&) = delete;
    TransferRun& operator=(const TransferRun&) = delete;

    // The commands: save ("存入临时库"), export ("选择性导出记录") and print.
    // A refusal is told ("当前没有记录", "当前用户不在本地用户表中，不能存入
    // 临时库。", "没有记录被选中"); false when no fetch went out.
    bool Start(TransferMode mode);
    // A record of the run arrived on connection `conn` (the session hands
    // present responses over while n_presentmode is 1 or more).
    void OnRecord(int conn);
    // The session ended the run on an error answer (it showed the server's
    // message and set n_presentmode to 0): the run closes without a summary.
    void OnErrorAnswer();
    // The association of connection `conn` ended (its state already
    // written by the session), or its reconnect failed (`connectFailed`).
    // When the run waits for a record there: a version-2 host is
    // reconnected for it (the fetch went out on an association that ended
    // and gets no answer; the server kept the result set); otherwise the run
    // ends.
    void OnConnectionLost(int conn, bool connectFailed);
    // The session ended an association itself: "关闭所有连接" ends the run
    // whatever it waits for, the idle timer ends it when it waited on that
    // connection (the fetch is never answered).  The session's status says
    // why.
    void OnConnectionEnded(int conn, SearchSession::ConnectionEnd why);

    TransferMode Mode() const { return m_mode; }
    bool Running() const { return m_mode != TransferMode::None; }

    int n_transferindex = 0;    // grid row whose record is out or in hand
    int n_transfercount = 0;    // records stored, written or printed in this run
    int n_firstsavedid = 0;     // recordid of the first row this save run added (0 none yet)
    int n_lastsavedid = 0;      // recordid of the last row it added
    // The export file: kept from an earlier export of the window when it is
    // an export file name, emptied by the end of an export run (its summary,
    // or its stop, after which the next export asks for its file again).
    QString str_exportfile;
    // The store the save run adds its rows through, and the local user they
    // belong to (checked once when the run starts).
    std::unique_ptr<LocalRecordStore> rs_savetarget;
    QString str_saveuserid;

private:
    bool ChooseFile();
    bool FetchRow(int row);
    void FetchNextMarked();
    bool HandleSave(const QByteArray& bytes, const TransferSource& source);
    bool HandleExport(const QByteArray& bytes, const TransferSource& source);
    bool HandlePrint(const QByteArray& bytes, const TransferSource& source);
    int NextMarkedRow(int from);
    void Summary();
    // Every end: the export committed (`commit`) or given up, the print job
    // ended, n_presentmode 0 and the commands back; false when the file or
    // the job failed (told).
    bool Close(bool commit = true);
    // A run that stops before its summary.  An export is given up whole:
    // the file stays as it was, the status line says so
    // ("导出已停止，文件没有改动") and the next export asks for its file.
    void End();

    SearchSession& m_session;
    TransferSite& m_site;
    TransferMode m_mode = TransferMode::None;
    std::unique_ptr<RecordExportFile> m_export;
    QString m_exportCharset;
    bool m_printing = false;  // a print job holds records of this run
    bool m_awaiting = false;  // a fetch of the run is out on m_awaitConn
    int m_awaitConn = -1;
    HoldingsFilter m_holdings;
};
