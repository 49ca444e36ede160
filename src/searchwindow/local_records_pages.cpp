#include "searchwindow/local_records_pages.h"

#include "config/record_settings.h"
#include "localdb/record_export.h"
#include "localdb/record_export_file.h"
#include "localdb/record_store.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "records/file_type_choice.h"
#include "records/holdings_filter.h"
#include "search/search_batches.h"
#include "search/search_session.h"
#include "searchwindow/search_rows.h"

namespace {

void Say(const QString& text) { MsgBox(text, vbOKOnly, ProductTitle()); }

const QString kMarkedExportFilter =
    QStringLiteral("Simple GBK Text (*.opl);;Unicode(UCS-2) Text (*.opu);;Unicode(UTF-8) Text (*.opf)");

}  // namespace

LocalRecordsPages::LocalRecordsPages(SearchWindowContext& window) : m_window(window) {}

LocalRecordsPages::~LocalRecordsPages() = default;

LocalListKind LocalRecordsPages::kind() const {
    return m_window.ownRecords() ? LocalListKind::Own : LocalListKind::Proof;
}

std::shared_ptr<Database> LocalRecordsPages::rowsDatabase() const {
    return m_list ? m_list->databaseHandle() : RequireLocalDatabase();
}

// ---- the list and its pages

void LocalRecordsPages::ListLocalRecords(std::shared_ptr<Database> from) {
    ProcessState& s = AppState();
    SearchRows& rows = m_window.rows();
    // The column mapping is loaded again by the first row.
    rows.mapping.SetDisplayColumns(rows.mapping.str_dispcols, false);
    m_list.reset();
    auto list = std::make_unique<LocalRecordList>(from ? std::move(from) : RequireLocalDatabase(), kind(),
                                                  QString::number(s.n_userid), LocalBatchSetting());
    if (!list->FirstPage()) {
        Say(QStringLiteral("没有记录"));
        m_window.SetupRecordGrid(true);
        m_window.SetBatchText(QString());
        return;
    }
    m_list = std::move(list);
    ShowLocalPage();
}

void LocalRecordsPages::ShowLocalPage() {
    m_window.SetupRecordGrid(true);
    SearchRows& rows = m_window.rows();
    rows.selectionBgr = AppState().n_selbackcolor;
    if (!m_list || m_list->pageRows() == 0) {
        m_window.SetBatchText(QString());
        return;
    }
    const QVector<int> ids = m_list->PageRecordIds();
    for (int id : ids) {
        // A failure of the database ends only its row, without a word unless
        // the row was deleted; the page goes on.
        try {
            ShowLocalRow(m_list->ReadRow(id));
        } catch (const RuntimeError& e) {
            if (e.number() == ErrNo::RecordDeleted) Say(QStringLiteral("记录被删除"));
        }
    }
    m_window.SetBatchText(m_list->RangeText());
    // The first row is selected and its record shown.
    if (rows.Record(1)) m_window.ShowRow(1);
}

void LocalRecordsPages::ShowLocalRow(const LocalListRow& row) {
    if (row.vanished) {
        Say(QStringLiteral("记录被删除"));
        return;
    }
    if (!row.hasRecord) return;
    // The record is read twice, as stored and as its own type; what the
    // second reading found is told, naming the row (never its illegal tags).
    TellStoredRecordRead(QStringLiteral("记录%1").arg(row.recordid), row.read);
    const int r = m_window.rows().AddLocalRow(row);
    if (r >= 1) m_window.rows().SetCurrent(r);
}

// ---- paging

bool LocalRecordsPages::BeginPaging() {
    // A pending download or jump is over once the page is turned.
    SearchSession& s = m_window.session();
    s.flag_download = 0;
    s.flag_jump = 0;
    return m_window.rows().kind() != RowsKind::None && m_list;
}

void LocalRecordsPages::NextPage() {
    if (!BeginPaging() || !m_list->NextPage()) return;
    ShowLocalPage();
}

void LocalRecordsPages::PreviousPage() {
    if (!BeginPaging() || !m_list->PreviousPage()) return;
    ShowLocalPage();
}

void LocalRecordsPages::Jump() {
    const JumpNumber jn = ParseJumpNumber(m_window.JumpText());
    if (jn.kind == JumpNumber::Blank) return;
    if (jn.kind == JumpNumber::NotNumber) {
        Say(QStringLiteral("输入的序号不是数字"));
        return;
    }
    SearchSession& s = m_window.session();
    s.flag_download = 0;
    s.flag_jump = -1;
    // A number no row can have (below 1, past the largest) is not found.
    if (jn.kind != JumpNumber::Ok || !m_list || !m_list->JumpTo(jn.n)) {
        Say(QStringLiteral("没找到该记录"));
        return;
    }
    ShowLocalPage();
}

void LocalRecordsPages::Refresh() {
    if (!BeginPaging() || !m_list->CanRefresh()) return;
    // Rows added or deleted since the list was read show now.
    try {
        m_list->Reload();
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e);
        return;
    }
    ShowLocalPage();
}

void LocalRecordsPages::ListAgain() {
    if (!m_list) {
        auto list = std::make_unique<LocalRecordList>(RequireLocalDatabase(), kind(),
                                                      QString::number(AppState().n_userid), LocalBatchSetting());
        if (!list->FirstPage()) return;
        m_window.rows().mapping.SetDisplayColumns(m_window.rows().mapping.str_dispcols, false);
        m_list = std::move(list);
    } else {
        m_list->Reload();
    }
    ShowLocalPage();
}

// ---- export of marked rows

void LocalRecordsPages::ExportMarkedRows() {
    n_transfercount = 0;
    // The window's one export file name, shared with the remote export.
    QString& str_exportfile = m_window.exportFile();
    QString initial = str_exportfile;
    // The dialog proposes the last name without its ending: the chosen type gives it one.
    const QString ending = ChooseFileType(initial, kMarkedExportFilter, {}).ending;
    if (!initial.isEmpty() && initial.endsWith(ending, Qt::CaseInsensitive)) initial.chop(ending.size());
    if (initial.isEmpty()) initial = AppState().str_apppath + QStringLiteral("/download");
    const std::optional<FileTypeChoice> chosen = ChooseLocalExportFile(m_window.Prompts(), kMarkedExportFilter, initial);
    if (!chosen) return;
    str_exportfile = chosen->path;
    const QString target = chosen->charset;
    std::unique_ptr<RecordExportFile> file;
    const SearchRows& rows = m_window.rows();
    // Rows not written, and rows written without the fields of their
    // illegal tags: each named once, after the run.
    QStringList passedOver;
    QList<QPair<int, QStringList>> illegalFields;
    try {
        const std::shared_ptr<Database> db = rowsDatabase();
        LocalRecordStore store(*db);
        const HoldingsFilter holdings = HoldingsFilterFromSettings();
        QString runType;
        for (int r : rows.MarkedRows()) {
            const HeldRecord* held = rows.Record(r);
            if (!held) continue;
            const std::optional<LocalRecordRow> row = store.ReadOwnRecord(held->editid, held->recordid);
            if (!row) continue;
            if (runType.isEmpty()) {
                runType = row->marctype;
            } else if (row->marctype != runType &&
                       MsgBox(QStringLiteral("marc类型不同，是否停止导出"), vbYesNo, ProductTitle()) == vbYes) {
                break;
            }
            ConvertRecordResult result;
            const QByteArray converted =
                ConvertRecordCharset(row->marctype, NormalizeRecordCharset(row->language), target, row->editmarc,
                                     holdings, &result, /*announceFailure=*/false, /*announceIllegalTags=*/false);
            if (!result.ok || converted.isEmpty()) {
                const QString why = !result.read.writable()
                                        ? Iso2709UnwritableCodesText(result.read) + kIso2709UnwritableCodeReason
                                        : result.errorText;
                passedOver << QStringLiteral("记录%1（%2）").arg(held->recordid).arg(why);
                continue;
            }
            if (!result.read.illegalTags.isEmpty()) illegalFields.append({held->recordid, result.read.illegalTags});
            QString error;
            if (!file && !(file = RecordExportFile::Begin(str_exportfile, target, &error))) {
                // A file that cannot be opened is not offered again.
                str_exportfile.clear();
                throw RuntimeError(75, error);
            }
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
    if (!passedOver.isEmpty()) {
        QStringList shown = passedOver.mid(0, 20);
        if (passedOver.size() > shown.size()) shown << QStringLiteral("…（共%1条）").arg(passedOver.size());
        Say(shown.join(QStringLiteral("、")) + QStringLiteral("没有导出。"));
    }
    if (!illegalFields.isEmpty()) Say(IllegalFieldsMessage(illegalFields));
}
