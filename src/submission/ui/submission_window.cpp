#include "submission/ui/submission_window.h"

#include "editor/field_edits.h"
#include "editor/record_grid.h"
#include "editorwindow/data_check.h"
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/editor_window_context.h"
#include "editorwindow/record_files.h"
#include "editorwindow/template_chooser.h"
#include "editorwindow/ui/Formselmodule.h"
#include "platform/process_state.h"
#include "platform/ui/plain_text.h"
#include "shell/ui/frmLogin.h"
#include "localdb/local_save.h"
#include "platform/command_registry.h"
#include "records/marc_view.h"
#include "search/notification_service.h"
#include "submission/submission_session.h"
#include "submission/ui/FormRepDlg.h"
#include "submission/ui/duplicate_download.h"
#include "submission/ui/frmuploadstatus.h"
#include "submission/ui/submission_commands.h"
#include "update/notifications.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The editor window as the upload session sees it.
class EditorSubmissionHost : public SubmissionHost {
public:
    explicit EditorSubmissionHost(EditorWindowContext& w) : m_w(w), m_rows(w.Grid(), w.Record()) {
        // The connection icon shows from the window's start.
        ShowIcon(QStringLiteral("ravozo.ico"));
    }

    colfield& WorkingRecord() override { return m_w.Record(); }
    colfield& ServerRecord() override { return m_w.FormState().col_serverrecord; }
    colfield& OriginalRecord() override { return m_w.FormState().col_origrecord; }
    QString MarcFormat() const override { return m_w.FormState().Ms_marcstring; }
    int& Language() override { return m_w.FormState().n_language; }
    int& Material() override { return m_w.FormState().n_material; }
    int& Subtype() override { return m_w.FormState().n_subm; }
    QString& CheckReport() override { return m_w.FormState().str_checkreport; }
    bool Overwritten() override { return m_w.FormState().flag_overwritten == -1; }
    void EndGridEditing() override { m_w.FormState().flag_editing = 0; }
    void NoteRecordSubmitted() override { NoteRecordSaved(m_w.FormState()); }
    void SetSubmitControls(bool enabled) override {
        m_w.SetMenuItemVisible(QStringLiteral("mnuSubmit"), enabled);
        for (const char* key : {"submit", "login"}) m_w.SetToolButtonEnabled(QString::fromLatin1(key), enabled);
    }
    void SetViewNotifyEnabled(bool enabled) override { m_w.SetToolButtonEnabled(QStringLiteral("viewnotify"), enabled); }
    // Panel 1 (the state) is the window's status text; panel 2 (the link)
    // is the status bar's link panel.
    void SetStatusText(int panel, const QString& text) override {
        if (panel == 1) m_w.SetStatusText(text);
        else m_w.SetLinkStatusText(text);
    }
    void ShowIcon(const QString& fileName) override { m_w.ShowLinkIcon(fileName); }
    void FocusGrid() override { m_w.FocusGrid(); }
    // 001 and 099 take the number through the editor's field edits, so grid,
    // tree and record agree and the rows are marked as updated.  A record
    // without 001 gets it at the first field after the leader; without 099
    // at the first field from tag 100 on.
    void SetControlNumber(const QString& number) override {
        RecordGrid& g = m_w.Grid();
        GridNode* root = g.Root();
        if (!root) return;
        GridNode *n001 = nullptr, *n099 = nullptr, *after000 = nullptr, *firstData = nullptr;
        for (GridNode* n : root->children) {
            if (!n001 && n->Tag == QLatin1String("001")) n001 = n;
            if (!n099 && n->Tag == QLatin1String("099")) n099 = n;
            if (!after000 && n->Tag != QLatin1String("000")) after000 = n;
            if (!firstData && !n->Tag.isEmpty() && n->Tag.at(0) >= QLatin1Char('1') && n->Tag.at(0) <= QLatin1Char('9'))
                firstData = n;
            if (n001 && n099) break;
        }
        FieldEdits edits(g, m_w.FormState());
        auto makeCurrent = [&](GridNode* node) {
            g.node_curfield = node;
            edits.ClickNode(node);
            if (g.node_current) g.n_editrow = g.FindNodeRow(g.node_current->Key());
        };
        GridNode* at001 = n001 ? n001 : after000;
        GridNode* at099 = n099 ? n099 : firstData;
        if (at001) {
            makeCurrent(at001);
            edits.SetFieldValue(QStringLiteral("001"), QString(), number, QStringLiteral("controlnumber"), 1, at001->Key(),
                                QString());
        }
        if (!at099) return;
        makeCurrent(at099);
        const colfield& record = m_w.Record();
        if (!MarcRecordView(record).field("099")) {
            edits.SetFieldValue(QStringLiteral("099"), QStringLiteral("|a"), number, QStringLiteral("addnewfield"), 1,
                                at099->Key(), QStringLiteral("  "));
            return;
        }
        edits.SetFieldValue(QStringLiteral("099"), QString(), ControlNumber099(record, number),
                            QStringLiteral("controlnumber"), 1, at099->Key(), QStringLiteral("  "));
    }
    // The local save shows the shared upload options dialog; its answers
    // count only when it was confirmed in this run of the save.
    std::optional<UploadOptionsAnswer> SaveToLocalDb() override {
        frmuploadstatus& dialog = frmuploadstatus::Instance();
        dialog.okflag = false;
        EditorCommandRegistry().RunOrSayNotAvailable(QStringLiteral("savetodb"), m_w, QStringLiteral("保存到本地库"));
        if (!dialog.okflag) return std::nullopt;
        const LocalSaveChoice choice =
            LocalSaveChoiceOf(dialog.opbeditstatusflag, dialog.opbfinishstatusflag, dialog.opblanguageflag);
        return UploadOptionsAnswer{choice.updateAction, choice.charset};
    }
    std::optional<std::pair<QString, QString>> AskRemoteLogin(const QString& caption, const QString& user) override {
        frmLogin& dlg = frmLogin::Instance();
        dlg.Load(LoginMode::Remote);
        AppState().str_remoteuser.clear();
        AppState().str_remotepassword.clear();
        dlg.txtUserName()->setText(user);
        dlg.txtPassword()->clear();
        ShowPlainLine(dlg.Label1(), caption);
        if (!dlg.ShowModal(LoginMode::Remote).connected) return std::nullopt;
        return std::make_pair(AppState().str_remoteuser, AppState().str_remotepassword);
    }
    SourceFieldsWindow SourceWindow() override { return SourceFieldsWindowOf(m_w); }
    void FinishCellEdit() override { m_w.FinishCellEdit(); }
    // Every $a of the field becomes $z through the editor's field edits; the
    // field's node is the current one afterwards.
    void MoveInvalidIsbnToZ(int occurrence, const QString& tag) override {
        RecordGrid& g = m_w.Grid();
        GridNode* node = g.NodeByKey(g.GetTagNodeKey(tag, occurrence));
        if (!node) return;
        FieldEdits edits(g, m_w.FormState());
        g.node_lastsub = node;
        edits.ClickNode(node);
        const int row = g.FindNodeRow(node->Key());
        if (row <= 0) return;
        g.n_editrow = row;
        // The field as the record holds it, in the edit form the field edits
        // take (a bar in data is the grid's data bar, so no "|a" in data is
        // taken for a code), never as its row shows it: a TAB and the
        // non-sort marks there are signs.
        QString text = g.RecordedStandsAt(row, 5);
        text.replace(QLatin1String("|a"), QLatin1String("|z"));
        QString indicators = g.TextMatrix(row, 3);
        indicators.replace(QLatin1Char('_'), QLatin1Char(' '));
        edits.SetFieldValue(tag, QString(), TrimTrailingBlanks(TrimLeadingBlanks(text)), QStringLiteral("addnewfield"),
                            occurrence, node->Key(), indicators);
    }
    std::optional<ChooserAnswer> ChooseTemplate(int language, int material, int subtype,
                                                 const QString& operateflag) override {
        TemplateChooser& chooser = SharedTemplateChooser();
        chooser.Trans_lan = language;
        chooser.trans_material = material;
        chooser.trans_subm = subtype;
        chooser.operateflag = operateflag;
        Formselmodule dlg(m_w.DialogParent(), &chooser);
        dlg.Choose();
        if (chooser.IsCancelled()) return std::nullopt;
        return ChooserAnswer{chooser.Trans_lan, chooser.trans_material, chooser.trans_subm};
    }
    int UploadEditStatus() override { return m_w.FormState().opbeditstatusflag; }
    ValidationRows& CheckRows() override { return m_rows; }
    void ShowCheckReport(const QString& report) override { m_w.ShowCheckReport(report); }
    DuplicateChoice AskDuplicate(const QString& question, const QList<DuplicateDialogRow>& rows) override {
        return FormRepDlg::Ask(m_w.DialogParent(), question, rows);
    }
    void OpenDownloadedRecord(colfield record, const QString& hostAddress, const QString& database) override {
        OpenDownloadedDuplicate(std::move(record), MarcFormat(), hostAddress, database);
    }
    // The merged record stands in the window: nothing is being edited, the
    // grid shows it from its first row, and it counts as a record from outside.
    void RecordReplaced() override {
        RecordGrid& g = m_w.Grid();
        g.n_editcol = 0;
        g.n_rowkind = 0;
        if (g.Row() >= 0 && g.Row() < g.Rows()) g.SetCellEditMark(g.Row(), g.Col(), 0);
        g.ShowRecord(0);
        m_w.FormState().flag_haverecord = -1;
        m_w.AfterRecordLoaded();
    }

private:
    EditorWindowContext& m_w;
    GridValidationRows m_rows;
};

// One session a window, with its window side.
struct EditorSubmission {
    explicit EditorSubmission(EditorWindowContext& w)
        : host(w), session(host, LinksOf(w), RegisteredNotificationService()) {}
    static SubmissionLinks LinksOf(EditorWindowContext& w) {
        const EditorWindowLinks links = w.Links();
        return {links.upload, links.notification, links.uploadWatchdog, links.notificationWatchdog};
    }
    EditorSubmissionHost host;
    SubmissionSession session;
};

// 查看通知: the notification link to the remembered notification server;
// its password is the stored one or, when its host keeps none, the one held
// for this run.  Without a notification check the link is not opened.
void OpenNotificationLink(EditorWindowContext& w) {
    if (!RegisteredNotificationService()) {
        SayNotAvailable(QStringLiteral("查看通知"));
        return;
    }
    const NotifyServer server = ReadNotifyServer();
    SubmissionSessionOf(w).OpenNotificationLink(server.url, server.port.trimmed().toInt(),
                                                {server.userName, server.password});
}

}  // namespace

SubmissionSession& SubmissionSessionOf(EditorWindowContext& w) { return w.Attached<EditorSubmission>().session; }

void RegisterSubmitCommand() {
    EditorCommands& r = EditorCommandRegistry();
    r.Register(QStringLiteral("mnuSubmit"), [](EditorWindowContext& w) { SubmissionSessionOf(w).Submit(); });
    r.Register(QStringLiteral("mnulogremote"), [](EditorWindowContext& w) { SubmissionSessionOf(w).LogInRemote(); });
    r.Register(QStringLiteral("viewnotify"), [](EditorWindowContext& w) { OpenNotificationLink(w); });
    // The window's links answer to the session from the window's start.
    EditorServices().connectLinks = [](EditorWindowContext& w) { SubmissionSessionOf(w); };
    EditorServices().uploadInProgress = [](EditorWindowContext& w) {
        const EditorSubmission* s = w.FindAttached<EditorSubmission>();
        return s && s->session.Uploading();
    };
}
