// The second half of a conversation on the union link: after an update
// answer that reports a duplicate (mode "r1") or the first phase of a merge
// (mode "m2"), the session searches the control number and fetches the
// record.  A duplicate is shown in the duplicate dialog and either
// downloaded for maintenance ("r2") or answered by sending the own record
// again for manual handling ("r3"); a merged record replaces the window's
// record copies.
#include "platform/user_prompts.h"
#include "records/iso2709_announce.h"
#include "records/iso2709_reader.h"
#include "search/zclient.h"
#include "submission/drop_empty_fields.h"
#include "submission/duplicate_answer.h"
#include "submission/source_fields.h"
#include "submission/submission_session.h"
#include "validation/record_classification.h"
#include "validation/record_validator.h"

namespace {

const QString kUpload = QStringLiteral("upload");

bool ModeIs(const QString& mode, const char* m) { return mode == QLatin1String(m); }

}  // namespace

bool SubmissionSession::FetchLinkAlive() const {
    return state.flag_session1 != 0 && ZClient1->Tag() == QLatin1String("2");
}

void SubmissionSession::EndFetch(const QString& say) {
    ZClient1->Close(QStringLiteral("0"), 0);
    // The association is closed: the next submission connects again.
    ZClient1->setTag(QStringLiteral("0"));
    EndLink(1, true);
    if (!say.isEmpty()) MsgBox(say, vbOKOnly, ProductTitle());
    m_host.FocusGrid();
}

void SubmissionSession::OnSearchResponse1(int hits) {
    if (!FetchLinkAlive()) return;
    const bool duplicate = ModeIs(state.str_submitmode, "r1");
    if (hits == 0) {
        // A duplicate whose record cannot be found: the refusal itself is shown.
        EndFetch(duplicate ? m_duplicateAnswer : QString());
        return;
    }
    const bool asked = duplicate ? ZClient1->Present(kUpload, kUpload, 1, 1, QString())
                                 : ZClient1->Fetch(kUpload, kUpload, 1, 1);
    if (!asked) {
        EndFetch(QStringLiteral("连接失败"));
        return;
    }
    Timer1->start();
    m_host.SetStatusText(1, QStringLiteral("正在下载更新后的记录"));
}

void SubmissionSession::OnPresentResponse1(int count) {
    if (!FetchLinkAlive()) return;
    m_host.ShowIcon(QStringLiteral("ravozo.ico"));
    const QString format = m_host.MarcFormat();
    const QByteArray bytes = count > 0 ? DeliveredRecordBytes(*ZClient1) : QByteArray();
    const bool duplicate = ModeIs(state.str_submitmode, "r1");
    if (bytes.isEmpty()) {
        EndFetch(duplicate ? m_duplicateAnswer : QString());
        return;
    }
    const QString charset = DeliveredRecordCharset(format, state.str_hostcharset, ZClient1->UnionCatalogServer());

    if (ModeIs(state.str_submitmode, "m2")) {
        // A merged record that does not read whole replaces nothing: the
        // reader's message has been shown and the cataloguer keeps the record.
        if (const std::optional<colfield> merged = ReadMergedRecord(bytes, charset, format)) {
            m_host.WorkingRecord() = *merged;
            m_host.OriginalRecord() = *merged;
            m_host.ServerRecord() = *merged;
            m_host.RecordReplaced();
        }
        EndFetch();
        return;
    }

    Iso2709ReadResult read;
    colfield record = ParseIso2709Record(charset, format, -1, bytes, &read);
    AnnounceIso2709Result(read);
    // A record without a field besides its leader is no record.
    if (record.count() <= 1) {
        EndFetch(duplicate ? m_duplicateAnswer : QString());
        return;
    }
    if (ModeIs(state.str_submitmode, "r2")) {
        m_host.OpenDownloadedRecord(std::move(record), ZClient1->HostAddress(), ZClient1->DatabaseName());
        EndFetch();
        return;
    }
    if (duplicate) {
        AnswerDuplicate(record);
        return;
    }
    EndFetch();
}

void SubmissionSession::AnswerDuplicate(const colfield& duplicate) {
    n_repanswer = -1;
    str_repemail.clear();
    const DuplicateChoice choice = m_host.AskDuplicate(DuplicateQuestion(state.str_dupnumber), DuplicateDialogRows(duplicate));
    n_repanswer = choice.n_repanswer;
    if (n_repanswer == 0) str_repemail = choice.str_repemail;
    // The link may have gone while the dialog was open (its time-out or a
    // lost association said "连接失败" then): nothing is fetched or sent.
    if (!FetchLinkAlive()) return;
    if (n_repanswer == 1) {
        if (!ZClient1->Fetch(kUpload, kUpload, 1, 1)) {
            EndFetch(QStringLiteral("连接失败"));
            return;
        }
        state.str_submitmode = QStringLiteral("r2");
        // The interval starts again; the tick count goes on.
        Timer1->stop();
        Timer1->start();
        return;
    }
    if (n_repanswer == 0) {
        if (!PrepareResubmission(str_repemail)) {
            EndFetch();
            return;
        }
        state.str_submitmode = QStringLiteral("r3");
        SendUploadRecord(*ZClient1, 1);
        return;
    }
    EndFetch();
}

bool SubmissionSession::PrepareResubmission(const QString& email) {
    const QString format = m_host.MarcFormat();
    const colfield& working = m_host.WorkingRecord();
    colfield copy = CopyForResubmission(working, format);
    const QString level = GetCatalogLevel(working, format, m_host.Material(), m_host.Language());
    // The validator brings the leader into the union catalogue's form; its
    // findings do not stop a record that goes to manual handling.
    QString report;
    ValidationTarget target{copy, working, format, m_host.CheckRows(), report};
    ValidateRecord(target, m_host.Language(), m_host.Material(), m_host.Subtype(), level, true, false);
    if (m_host.Language() == 1) DropIsbnPrices(copy);
    AddSourceFields(copy, false, level, m_host.SourceWindow());
    if (!DropNonUpdatableFields(copy, format, m_host.Language())) return false;
    DropEmptyFields(copy);
    AppendManualHandlingField(copy, email, format);
    // A record the writer cannot encode has been reported by the writer.
    const QByteArray bytes = EncodeUploadRecord(state.str_hostcharset, format, copy);
    if (bytes.isEmpty()) return false;
    state.buf_upload = bytes;
    state.n_uploadlen = static_cast<int>(bytes.size());
    return true;
}
