/*
 * Carries the marked rows of a search window, one record at a time, into the local database, an
 * export file or a print job. Start checks that nothing else is under way, opens the target and
 * requests the first marked row. The answer arrives later in OnRecord, which passes the bytes to
 * the handler for the mode and then requests the next marked row. The run finishes through Summary
 * when no marked row is left, or through End when it stops early, and both go through Close, which
 * releases the target and gives the window its commands back. The free functions at the top
 * prepare single records and take all they need as arguments.
 */
#include "searchwindow/transfer_run.h"

#include "config/record_settings.h"
#include "localdb/password_hash.h"
#include "localdb/record_export.h"
#include "localdb/record_export_file.h"
#include "localdb/record_import.h"
#include "localdb/record_store.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/runtime_error.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "records/field_lookup.h"
#include "records/file_type_choice.h"
#include "records/iso2709_announce.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "searchwindow/presented_records.h"
#include "searchwindow/result_grid.h"

#include <QFileInfo>
#include <QTimer>

namespace {

// The connection's reading of a record of `marctype` ("unicode(utf-8)" for
// USMARC from a UTF-8 union catalogue, else the connection's charset).
QString ReadingCharset(const TransferSource& source, const QString& marctype) {
    PresentingConnection connection;
    connection.charset = source.charset;
    connection.unionCatalogServer = source.unionCatalogServer;
    return PresentedReadingCharset(connection, marctype);
}

// The ending each filter of the export dialog gives a name, in the
// dialog's order.
struct ExportEnding {
    const char* filter;
    const char* ending;
};
// ExportFileFilter and IsExportFileName both read this table, so a format added here is offered in
// the dialog and also accepted as a held name. The charset comes from ChooseFileType, which is
// given the same filter text.
const ExportEnding kEndings[] = {
    {"simple GBK Text (*.opl)", ".opl"},
    {"unicode(UCS-2) Text (*.opu)", ".opu"},
    {"unicode(UTF-8) Text (*.opf)", ".opf"},
};

}  // namespace

// What the status line says of an export that stopped.
const QString kExportStopped = QStringLiteral("导出已停止，文件没有改动");

// ---- the record steps

RecordToSave PrepareRecordToSave(const QByteArray& bytes, const TransferSource& source) {
    RecordToSave out;
    out.marctype = DecidePresentedMarcType(bytes, source.charset);
    out.editmarc = bytes;
    // A union catalogue sends UTF-8 MARC 21 records whose leader/09 may be
    // blank; stored as they came they would read as MARC-8 later.
    const bool unionUtf8 = source.charset == QLatin1String("utf-8") && source.unionCatalogServer;
    // The bytes stay as they came unless the record is USMARC from a UTF-8 union catalogue and
    // leader/09 is not yet 'a', the MARC 21 mark for Unicode. The size test has to come before
    // at(9), which needs at least ten bytes.
    if (out.marctype != QLatin1String("usmarc") || !unionUtf8 || bytes.size() <= 9 || bytes.at(9) == 'a') return out;
    colfield record = ParseIso2709Record(QStringLiteral("unicode(utf-8)"), QStringLiteral("usmarc"), -1, bytes);
    // The leader must be the first field, counted from 1, and long enough for index 4 to exist. A
    // record that fails this is refused, and HandleSave then stops the run.
    if (record.count() == 0 || record.Item(1).id != QLatin1String("000") || record.Item(1).content.size() < 5) {
        out.ok = false;
        return out;
    }
    QString& leader = record.Item(1).content;
    // The leader's content starts after the five digits of the record length, so leader/09 is
    // index 9 - 5 = 4 here. The reference above makes this change the record itself.
    leader[4] = u'a';
    Iso2709WriteResult written;
    out.editmarc = WriteIso2709Record(source.charset, QStringLiteral("usmarc"), record, &written);
    // An empty result counts as a failure even when the writer reports success, so no empty record
    // is stored.
    out.ok = written.ok && !out.editmarc.isEmpty();
    return out;
}

RecordToExport PrepareRecordToExport(const QByteArray& bytes, const TransferSource& source,
                                     const QString& targetCharset, const HoldingsFilter& holdings) {
    RecordToExport out;
    out.marctype = DecidePresentedMarcType(bytes, source.charset);
    // The type must be decided first, from the raw bytes, because the reading charset depends on
    // it.
    const QString reading = ReadingCharset(source, out.marctype);
    const colfield record = ParseIso2709Record(reading, out.marctype, -1, bytes);
    // The control number is taken from the source reading, so it is set even when the conversion
    // below fails.
    out.controlnum = GetFieldValue(record, QStringLiteral("find"), QStringLiteral("001"), out.marctype, -1,
                                   kNothing, -1, kNothing);
    ConvertRecordResult converted;
    // The conversion keeps quiet about a failure because HandleExport shows the one message for
    // it.
    out.bytes = ConvertRecordCharset(out.marctype, reading, targetCharset, bytes, holdings, &converted,
                                     /*announceFailure=*/false);
    if (!converted.ok || out.bytes.isEmpty()) {
        // Empty bytes are the sign of failure HandleExport tests, so any partial output is
        // dropped. The target charset is blamed only when the record could be read and held more
        // than its leader.
        out.bytes.clear();
        out.failedInTarget = !converted.readFailed() && !converted.nothingButLeader;
        out.error = converted.errorText;
    }
    return out;
}

colfield PrepareRecordToPrint(const QByteArray& bytes, const TransferSource& source, const HoldingsFilter& holdings,
                              QString* marctype) {
    const QString type = DecidePresentedMarcType(bytes, source.charset);
    if (marctype) *marctype = type;
    Iso2709ReadResult read;
    colfield record = ParseIso2709Record(ReadingCharset(source, type), type, -1, bytes, &read);
    // Trouble in reading is announced but does not hold the record back; what could be read is
    // still returned for printing.
    AnnounceIso2709Result(read);
    RemoveForeign920Fields(record, type, holdings);
    return record;
}

// Gives two lines: host and database joined by a colon, then the row's number, so number 12 makes
// the second line "  第12条".
QString TransferPrintHeader(const TransferSource& source, const QString& shownNumber) {
    return IsolatedText(source.hostAddress) + QLatin1Char(':') + IsolatedText(source.databaseName) + QLatin1Char('\n') + QStringLiteral("  第") +
           shownNumber + QStringLiteral("条");
}

// ---- export files

QString ExportFileFilter() {
    // Qt's file dialogs expect ";;" between filters.
    QStringList filters;
    for (const ExportEnding& e : kEndings) filters << QLatin1String(e.filter);
    return filters.join(QStringLiteral(";;"));
}

// Case is ignored, so "A.OPL" passes; an empty path does not.
bool IsExportFileName(const QString& path) {
    for (const ExportEnding& e : kEndings)
        if (path.endsWith(QLatin1String(e.ending), Qt::CaseInsensitive)) return true;
    return false;
}

QString ExportTargetCharset(const QString& path) {
    return ChooseFileType(path, ExportFileFilter(), {}).charset;
}

QString ExportPathWithEnding(const QString& path, const QString& chosenFilter) {
    return ChooseFileType(path, ExportFileFilter(), chosenFilter).path;
}

// ---- the run

TransferRun::TransferRun(SearchSession& session, TransferSite& site) : m_session(session), m_site(site) {}

TransferRun::~TransferRun() = default;

// Returns true only when the first request is out. Refusals before the mode is set leave no run
// behind; a failed first fetch has already been closed by FetchRow.
bool TransferRun::Start(TransferMode mode) {
    if (Running() || mode == TransferMode::None) return false;
    // A request of the window is out: its answer could be taken for a record.
    if (!m_site.SearchCommandEnabled() || m_session.RequestOut()) {
        // A print is refused here without a word, while saving and exporting tell the user.
        if (mode != TransferMode::Print) MsgBox(QStringLiteral("当前没有记录"), vbOKOnly, ProductTitle());
        return false;
    }
    n_transferindex = 0;
    n_transfercount = 0;
    n_firstsavedid = 0;
    n_lastsavedid = 0;
    const int first = NextMarkedRow(1);
    if (first < 1) {
        MsgBox(QStringLiteral("没有记录被选中"), vbOKOnly, ProductTitle());
        return false;
    }
    try {
        // Read once, so that every record of the run is filtered by the same holdings settings.
        m_holdings = HoldingsFilterFromSettings();
        if (mode == TransferMode::Save) {
            const std::shared_ptr<Database> db = RequireLocalDatabase();
            // The logged-in user is checked once; every row of the run is theirs.
            const std::optional<int> userid = CurrentLocalUserId(*db);
            if (!userid) {
                MsgBox(QStringLiteral("当前用户不在本地用户表中，不能存入临时库。"), vbOKOnly, ProductTitle());
                return false;
            }
            str_saveuserid = QString::number(*userid);
            rs_savetarget = std::make_unique<LocalRecordStore>(*db);
        }
        if (mode == TransferMode::Export) {
            // A cancelled dialog gives up without a message; nothing has been opened yet.
            if (!ChooseFile()) return false;
            // The charset follows from the file name, so the file must be chosen first.
            // HandleExport converts each record to this same charset, which keeps records and file
            // in step.
            m_exportCharset = ExportTargetCharset(str_exportfile);
            QString error;
            m_export = RecordExportFile::Begin(str_exportfile, m_exportCharset, &error);
            if (!m_export) {
                // A file that cannot be opened is not offered again.
                str_exportfile.clear();
                MsgBox(error, vbOKOnly, ProductTitle());
                return false;
            }
        }
    } catch (const std::exception& e) {
        // The mode is not set and the commands are not yet disabled at this point, so there is no
        // run to end, only a save target that may need releasing.
        rs_savetarget.reset();
        ShowErrorMessage(e);
        return false;
    }
    // This must come before FetchRow: a failed fetch calls End, which needs the mode to tell an
    // export from the rest and undoes these three settings through Close.
    m_mode = mode;
    m_session.n_presentmode = int(mode);
    m_site.TransferCommandsEnabled(false);
    return FetchRow(first);
}

// A name already held is used without asking if it has an export ending. Otherwise the dialog
// comes back until the user picks an existing file, agrees to a new one, or cancels, which returns
// false.
bool TransferRun::ChooseFile() {
    if (!IsExportFileName(str_exportfile)) str_exportfile.clear();
    if (!str_exportfile.isEmpty()) return true;
    const QString folder = AppState().str_apppath + QStringLiteral("download");
    for (;;) {
        const auto chosen = m_site.ChooseExportFile(QStringLiteral("下载"), ExportFileFilter(), folder);
        if (!chosen || chosen->path.isEmpty()) return false;
        // The ending is settled before the existence check, so the check and the question concern
        // the name that will really be written.
        const QString path = ExportPathWithEnding(chosen->path, chosen->filter);
        // A new file is made only when the user agrees.
        if (!QFileInfo::exists(path) &&
            MsgBox(path + QStringLiteral("\n该文件不存在。\n要创建该文件吗？"), vbYesNo + vbExclamation, QStringLiteral("下载")) !=
                vbYes)
            continue;
        str_exportfile = path;
        return true;
    }
}

// Scans upward from `from` itself, raised to 1 if lower, and gives -1 when no marked row is left.
// With rows 2 and 5 of 6 marked, 1 gives 2, 3 gives 5 and 6 gives -1. The site is asked anew on
// each call, so a mark changed during the run counts for rows still ahead.
int TransferRun::NextMarkedRow(int from) {
    const int rows = m_site.TransferRowCount();
    for (int row = from < 1 ? 1 : from; row <= rows; ++row)
        if (m_site.TransferRowMarked(row)) return row;
    return -1;
}

// Sends the request for one row's record and returns without waiting for the answer. Whenever it
// returns false it has already called End, so callers have nothing to clean up.
bool TransferRun::FetchRow(int row) {
    n_transferindex = row;
    const int c = m_site.TransferRowConnection(row);
    const QString positionText = m_site.TransferRowPosition(row);
    // Text that is not a number converts to 0 and a fraction is cut off, so "12" gives 12 and ""
    // gives 0, which the test below refuses.
    const int position = int(positionText.toDouble());
    ZClient* z = m_session.Client(c);
    if (!z || position < 1) {
        End();
        return false;
    }
    if (m_session.Connection(c).Version() == 2 && z->Tag() == ConnState::ClosedByServer) {
        // The server of a version-2 host kept the result set: the new
        // association fetches the record once its init is accepted.
        if (z->Connect()) {
            // The tag lets OnConnectionLost see that a reconnect is under way, and n_fetchpos
            // keeps the position until the record can be asked for.
            z->setTag(ConnState::RefetchPending);
            m_session.n_fetchpos = position;
        } else {
            m_site.TransferStatus(IsolatedText(z->HostAddress()) + QStringLiteral("的") + IsolatedText(m_session.GetConnectionDatabases(c)) +
                                  ResString(3516) + ResString(3517));
            z->setTag(ConnState::NoSession);
            End();
            return false;
        }
    } else if (!z->Fetch(QStringLiteral("fa"), m_session.Sets().LastName(), position, 1)) {
        m_site.TransferStatus(IsolatedText(z->HostAddress()) + QStringLiteral("的") + IsolatedText(m_session.GetConnectionDatabases(c)) +
                              ResString(3516) + ResString(3517));
        End();
        return false;
    }
    // Restarted so that the full interval counts from this request.
    if (QTimer* t = m_session.Timer(c)) {
        t->stop();
        t->start();
    }
    // OnRecord and OnConnectionLost compare against these two and ignore events of other
    // connections.
    m_awaiting = true;
    m_awaitConn = c;
    return true;
}

// Matters only for the connection whose answer is awaited. A failed connect ends the run, a
// pending reconnect is left to go on, a version-2 host is asked again for the same row, and any
// other loss ends the run.
void TransferRun::OnConnectionLost(int conn, bool connectFailed) {
    if (!Running() || !m_awaiting || conn != m_awaitConn) return;
    ZClient* z = m_session.Client(conn);
    if (!z) return End();
    if (connectFailed) {
        m_site.TransferStatus(IsolatedText(z->HostAddress()) + QStringLiteral("的") + IsolatedText(m_session.GetConnectionDatabases(conn)) +
                              ResString(3516) + ResString(3517));
        return End();
    }
    if (z->Tag() == ConnState::RefetchPending) return;  // the reconnect is under way
    // A version-2 server keeps its result sets beyond the association,
    // however the association ended under the fetch.
    const bool ended = z->Tag() == ConnState::ClosedByServer || z->Tag() == ConnState::NoSession;
    if (ended && m_session.Connection(conn).Version() == 2) {
        // FetchRow reconnects only from ClosedByServer, so NoSession is turned into it first.
        // n_transferindex still names the row, since its record never came.
        z->setTag(ConnState::ClosedByServer);
        FetchRow(n_transferindex);
        return;
    }
    End();
}

void TransferRun::OnConnectionEnded(int conn, SearchSession::ConnectionEnd why) {
    if (!Running()) return;
    // A close by the user ends the run whichever connection it was; any other end counts only for
    // the connection last asked.
    if (why == SearchSession::ConnectionEnd::ClosedByUser || conn == m_awaitConn) End();
}

void TransferRun::OnRecord(int conn) {
    if (!Running() || !m_awaiting || conn != m_awaitConn) return;
    // Lowered before the record is handled, so a second answer or a lost connection reported while
    // a handler shows a message is ignored.
    m_awaiting = false;
    ZClient* z = m_session.Client(conn);
    const QByteArray delivered = z ? CurrentRecordBytes(*z) : QByteArray();
    // Starts as true so that an empty answer moves on to the next marked row, uncounted.
    bool done = true;
    // An answer without a record transfers nothing for its row.
    if (!delivered.isEmpty()) {
        // The client cannot be null here, because without one the delivered bytes are empty.
        TransferSource source;
        source.charset = m_session.Connection(conn).Charset();
        source.unionCatalogServer = z->UnionCatalogServer();
        source.hostAddress = z->HostAddress();
        source.databaseName = z->DatabaseName();
        const QByteArray bytes = PresentedRecordBytes(delivered, source.charset);
        try {
            switch (m_mode) {
            case TransferMode::Save: done = HandleSave(bytes, source); break;
            case TransferMode::Export: done = HandleExport(bytes, source); break;
            case TransferMode::Print: done = HandlePrint(bytes, source); break;
            case TransferMode::None: break;
            }
        } catch (const std::exception& e) {
            // An exception from a handler stops the run just as a false return does.
            ShowErrorMessage(e);
            done = false;
        }
    }
    if (!done) {
        End();
        return;
    }
    FetchNextMarked();
}

// No connection is named, so an error answer reported here ends the whole run.
void TransferRun::OnErrorAnswer() {
    if (Running()) End();
}

// False stops the run, true lets it go on. A record that may not be stored is told to the user and
// skipped with true, without being counted.
bool TransferRun::HandleSave(const QByteArray& bytes, const TransferSource& source) {
    RecordToSave record = PrepareRecordToSave(bytes, source);
    if (!record.ok) return false;
    // The local table keeps only what every later path (the editor's save,
    // each export, a submission) can write back, as an import does; what is
    // left out is said once, naming the row, and the run goes on.
    const QString reading = ReadingCharset(source, record.marctype);
    // This parse is only for its findings, and it reads the prepared bytes, whose leader may have
    // been rewritten, not the ones received.
    Iso2709ReadResult read;
    (void)ParseIso2709Record(reading, record.marctype, -1, record.editmarc, &read);
    const QString named = QStringLiteral("第%1条记录").arg(m_site.TransferRowShown(n_transferindex));
    if (!read.writable()) {
        MsgBox(QStringLiteral("%1中%2%3，记录不能写出，不存入临时库")
                   .arg(named, Iso2709UnwritableCodesText(read), kIso2709UnwritableCodeReason),
               vbOKOnly, ProductTitle());
        return true;
    }
    if (!read.illegalTags.isEmpty()) {
        // The notice says the fields are lost: the row holds the record
        // without them.
        AnnounceIso2709Result(read, /*tellUndecoded=*/false, named);
        const QByteArray cut = RecordWithoutIllegalFields(reading, record.marctype, record.editmarc);
        if (cut.isEmpty()) {
            MsgBox(named + QStringLiteral("的非法字段不能从记录中去掉，不存入临时库"), vbOKOnly, ProductTitle());
            return true;
        }
        record.editmarc = cut;
    }
    LocalRecordRow row;
    row.editid = str_saveuserid;
    row.editmarc = record.editmarc;
    row.marctype = record.marctype;
    row.language = source.charset;
    // The id saved just before is passed along, 0 for the first record of the run.
    const int id = rs_savetarget->AddRecord(row, n_lastsavedid);
    if (id < 1) return false;
    ++n_transfercount;
    // 0 means nothing has been saved yet, so the first id is set once while the last moves on: ids
    // 41, 42 and 43 are reported as 41 to 43.
    if (n_firstsavedid == 0) n_firstsavedid = id;
    n_lastsavedid = id;
    m_site.TransferStatus(QStringLiteral("已存入") + QString::number(n_transfercount) + QStringLiteral("记录"));
    return true;
}

// One record that cannot be converted or appended stops the whole export, where saving would skip
// a row it cannot keep. End then closes without a commit.
bool TransferRun::HandleExport(const QByteArray& bytes, const TransferSource& source) {
    const RecordToExport record = PrepareRecordToExport(bytes, source, m_exportCharset, m_holdings);
    if (record.bytes.isEmpty()) {
        // The status line stops counting before the one message of the
        // stop, which names the row's record and why.
        m_site.TransferStatus(kExportStopped);
        MsgBox(ExportStopMessage(QStringLiteral("第%1条记录").arg(m_site.TransferRowShown(n_transferindex)),
                                 record.failedInTarget, m_exportCharset, record.error),
               vbOKOnly | vbExclamation, ProductTitle());
        return false;
    }
    QString error;
    if (!m_export->Append(record.bytes, &error)) {
        MsgBox(error, vbOKOnly, ProductTitle());
        return false;
    }
    ++n_transfercount;
    // A UCS-2 export logs nothing and leaves the status line as it was.
    if (m_exportCharset != QLatin1String("ucs-2")) {
        m_site.TransferDownloaded(record.controlnum, source.hostAddress + QLatin1Char(':') + source.databaseName);
        m_site.TransferStatus(QStringLiteral("已导出") + QString::number(n_transfercount) + QStringLiteral("条记录"));
    }
    return true;
}

bool TransferRun::HandlePrint(const QByteArray& bytes, const TransferSource& source) {
    const colfield record = PrepareRecordToPrint(bytes, source, m_holdings);
    // Set before the print call, so that Close ends the print job even when this first record
    // fails.
    m_printing = true;
    const QString header = TransferPrintHeader(source, m_site.TransferRowShown(n_transferindex));
    if (!m_site.PrintTransferRecord(record, header, QStringLiteral("\r"))) return false;
    ++n_transfercount;
    m_site.TransferStatus(QStringLiteral("已打印") + QString::number(n_transfercount) + QStringLiteral("记录"));
    return true;
}

void TransferRun::FetchNextMarked() {
    // Starting one past the current row means the index only rises, so no row is handled twice in
    // a run.
    const int next = NextMarkedRow(n_transferindex + 1);
    if (next < 1) {
        Summary();
        return;
    }
    // The result can be ignored because FetchRow ends the run itself when it fails.
    FetchRow(next);
}

void TransferRun::Summary() {
    // Mode and path are copied first: Close resets the mode, and the held path is cleared so that
    // the next export asks for a file again.
    const TransferMode mode = m_mode;
    const QString count = QString::number(n_transfercount);
    const QString path = str_exportfile;
    if (mode == TransferMode::Export) str_exportfile.clear();
    // The job sent and the file in place before the user is told.
    if (!Close()) return;
    switch (mode) {
    case TransferMode::Save:
        MsgBox(QStringLiteral("临时库共存入") + count + QStringLiteral("记录,记录控制号从") +
                   QString::number(n_firstsavedid) + QStringLiteral("到") + QString::number(n_lastsavedid),
               vbOKOnly, ProductTitle());
        break;
    case TransferMode::Export:
        MsgBox(QStringLiteral("共导出") + count + QStringLiteral("记录， 存入文件") + path, vbOKOnly, ProductTitle());
        break;
    case TransferMode::Print:
        MsgBox(QStringLiteral("共打印") + count + QStringLiteral("记录"), vbOKOnly, ProductTitle());
        break;
    case TransferMode::None: break;
    }
}

void TransferRun::End() {
    // Must be read before Close, which sets the mode to None.
    const bool exporting = m_mode == TransferMode::Export;
    Close(/*commit=*/false);
    if (!exporting) return;
    str_exportfile.clear();
    m_site.TransferStatus(kExportStopped);
}

// The common ending of every run. All steps are carried out even when one fails, because the
// commands must come back in any case; the return value only reports whether the commit and the
// print job succeeded.
bool TransferRun::Close(bool commit) {
    bool ok = true;
    // A run that wrote nothing leaves the file as it was (a new one unmade).
    if (commit && m_export && m_export->Count() > 0) {
        QString error;
        if (!m_export->Commit(&error)) {
            MsgBox(error, vbOKOnly, ProductTitle());
            ok = false;
        }
    }
    m_export.reset();
    if (m_printing) {
        // Lowered before the call, so that a Close reached from within it would not end the job
        // twice.
        m_printing = false;
        if (!m_site.EndTransferPrint()) ok = false;
    }
    rs_savetarget.reset();
    // The run's state is reset before the commands are enabled again, so a new run started from
    // them does not meet the old one.
    m_mode = TransferMode::None;
    m_awaiting = false;
    m_session.n_presentmode = 0;
    m_site.TransferCommandsEnabled(true);
    return ok;
}
