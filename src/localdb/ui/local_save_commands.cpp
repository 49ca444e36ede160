#include "localdb/ui/local_save_commands.h"

#include "editorwindow/editor_command_registry.h"
#include "editorwindow/record_files.h"
#include "localdb/local_save.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "submission/drop_empty_fields.h"
#include "submission/ui/frmuploadstatus.h"
#include "validation/rule_checker.h"

extern const QString kNotSavedAfterRuleCheck;
const QString kNotSavedAfterRuleCheck = QStringLiteral("记录未通过约束检查，没有存入客户端临时库。");

void SaveToLocalDb(EditorWindowContext& w) {
    ProcessState& s = AppState();
    EditorFormState& st = w.FormState();

    // A record from a row of the local database goes back into the file that
    // row is in, even when another file has been chosen since; any other
    // record goes into the file chosen now.  The save keeps the database it
    // began with, should the user switch files while the dialog is open.
    std::shared_ptr<Database> db = st.n_recordid != 0 ? st.db_record : nullptr;
    try {
        if (!db) db = RequireLocalDatabase();
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e);
        return;
    }
    LocalRecordStore store(*db);

    frmuploadstatus& dialog = frmuploadstatus::Instance();
    try {
        dialog.specialflag = UploadStatusPreset(store, st.n_recordid);
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e);
        return;
    }
    dialog.ShowModal();
    // Whatever closed the dialog, its choice is this window's from now on.
    st.opbeditstatusflag = dialog.opbeditstatusflag;
    if (!dialog.okflag) return;
    const LocalSaveChoice choice =
        LocalSaveChoiceOf(dialog.opbeditstatusflag, dialog.opbfinishstatusflag, dialog.opblanguageflag);

    // The rule checker has shown its report when it refuses the record; the
    // cataloguer is then told that nothing was stored, since the report
    // alone reads like a warning.
    if (CheckMarc(w.Record(), w.MarcType(), -1, QStringLiteral("00000")) == 0) {
        MsgBox(kNotSavedAfterRuleCheck, vbOKOnly, ProductTitle());
        return;
    }

    colfield copy = st.ParsedCopy(w.Record());
    if (!DropEmptyFields(copy)) {
        MsgBox(QStringLiteral("删除空字段出错"), vbOKOnly, ProductTitle());
        return;
    }
    const std::optional<QByteArray> bytes = EncodeLocalRecord(std::move(copy), w.MarcType(), choice.charset);
    if (!bytes) return;
    st.str_editid = QString::number(s.n_userid);

    LocalSaveRequest request;
    request.record = *bytes;
    request.marcString = w.MarcType();
    request.memo = w.MemoText();
    request.proofReader = st.flag_forediting == 0;
    request.recordid = st.n_recordid;
    request.userid = s.n_userid;
    request.choice = choice;
    const LocalSaveResult result = WriteLocalRecord(store, request);
    if (result.outcome == LocalSaveResult::Saved) {
        st.n_recordid = result.recordid;
        st.db_record = db;
        NoteRecordSaved(st);
    }
}

void RegisterLocalSaveCommands() {
    EditorCommandRegistry().Register(QStringLiteral("savetodb"), [](EditorWindowContext& w) { SaveToLocalDb(w); });
}
