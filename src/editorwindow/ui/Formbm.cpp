#include "editorwindow/ui/Formbm.h"

#include "editorwindow/editor_command_registry.h"
#include "editorwindow/editor_window_commands.h"
#include "editorwindow/ui/check_report_panel.h"
#include "editorwindow/ui/record_file_commands.h"
#include "editorwindow/ui/template_commands.h"

#include "config/record_settings.h"
#include "editor/ui/record_grid_control.h"
#include "editorwindow/editor_window_kind.h"
#include "editorwindow/editor_window_memo.h"
#include "editorwindow/record_files.h"
#include "platform/error_reporter.h"
#include "platform/file_exists.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "platform/ui/plain_text.h"
#include "platform/user_prompts.h"
#include "search/zclient.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/window_tables.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

namespace {

int& LinkTimerIntervalMs() {
    static int ms = 60000;
    return ms;
}
}  // namespace

void Formbm::SetLinkTimerInterval(int ms) { LinkTimerIntervalMs() = ms; }

Formbm::Formbm(QWidget* parent) : EditorFrame(BibliographicEditorCommands(), parent) {
    setObjectName(QStringLiteral("Formbm"));
    setWindowTitle(EditorRecordCaption());

    BuildRecordPanes(state.grid, tvwdb, fg3);
    BuildMenus();
    NameMenus();
    BuildToolbar();
    FinishToolbar();
    BuildLayout();
    SetupGridEvents();
    SetupEditingCommands();

    ZClient1 = new ZClient(this);
    ZClient1->setObjectName(QStringLiteral("ZClient1"));
    ZClient2 = new ZClient(this);
    ZClient2->setObjectName(QStringLiteral("ZClient2"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(LinkTimerIntervalMs());
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(LinkTimerIntervalMs());

    BuildCommands();
    if (const auto& connectLinks = EditorServices().connectLinks) connectLinks(*this);
}

Formbm::~Formbm() {
    StopSettling();
    // Other subsystems' state of this window goes first; then the grid and
    // the tree stop calling into the editing objects, which go before the
    // widgets do.
    m_attachments.Clear();
    state.view = nullptr;
    if (RecordGridControl* grid = GridControl()) {
        grid->editable = false;
        disconnect(grid, nullptr, this, nullptr);
    }
    if (tvwdb) disconnect(tvwdb, nullptr, this, nullptr);
}

RecordFileCommands& Formbm::FileCommands() {
    if (!m_files) m_files = std::make_unique<RecordFileCommands>(*this, *this);
    return *m_files;
}

void Formbm::FinishCellEdit() { editing->FinishCellEdit(); }

QString Formbm::MemoText() const { return txtmemo->toPlainText(); }

UserPrompts& Formbm::Prompts() { return ::Prompts(); }

void Formbm::SetStatusText(const QString& text) { ShowStatusLine(StatusBar1, text); }

void Formbm::ShowCheckReport(const QString& report) { ::ShowCheckReport(*this, report); }

void Formbm::HideCheckReport() { picJian->hide(); }

void Formbm::SetMenuItemVisible(const QString& name, bool visible) {
    if (QAction* a = MenuItem(name)) a->setVisible(visible);
}

void Formbm::SetToolButtonEnabled(const QString& key, bool enabled) {
    if (QAction* a = ToolButton(key)) a->setEnabled(enabled);
}

// The icon stands at the right of the status bar, beside the link panel:
// the toolbar is wider than the window at every usual size, and its right
// end lies in the overflow menu, where a blinking icon would never be seen.
void Formbm::MakeLinkStatus() {
    if (m_linkPanel || !StatusBar1) return;
    m_linkPanel = new QLabel(StatusBar1);
    m_linkPanel->setObjectName(QStringLiteral("StatusPanel2"));
    StatusBar1->addPermanentWidget(m_linkPanel);
    m_linkIcon = new QLabel(StatusBar1);
    m_linkIcon->setObjectName(QStringLiteral("Image2"));
    m_linkIcon->setFixedSize(TwipsToPixels(375), TwipsToPixels(285));
    m_linkIcon->setScaledContents(true);
    StatusBar1->addPermanentWidget(m_linkIcon);
}

void Formbm::SetLinkStatusText(const QString& text) {
    MakeLinkStatus();
    if (m_linkPanel) ShowPlainLine(m_linkPanel, text);
}

// The picture is read from the program folder each time.
void Formbm::ShowLinkIcon(const QString& fileName) {
    MakeLinkStatus();
    if (!m_linkIcon) return;
    const QPixmap picture(AppState().str_apppath + fileName);
    if (picture.isNull()) return;
    m_linkIcon->setPixmap(picture);
    m_linkIcon->setProperty("iconFile", fileName);
}

bool Formbm::HasSpecialCharSets() {
    try {
        for (const SettingPair& p : GetAllSettings(QStringLiteral("d3950urodir"), QStringLiteral("SpecialChar\\Member")))
            if (!p.first.isEmpty()) return true;
    } catch (...) {
    }
    return false;
}

bool Formbm::ChooseStartFile(QString& file) {
    ProcessState& s = AppState();
    const QString section = QStringLiteral("defaultmodule\\defaultmodule");
    switch (m_request.start) {
    case EditorOpenRequest::Start::DefaultTemplate: {
        // The default template; a missing one falls back to the program's.
        const QString chosen = GetSetting(s.str_appname, section, QStringLiteral("filename"));
        if (!chosen.isEmpty() && FileExists(chosen)) {
            state.str_template = chosen;
        } else {
            state.str_template = s.str_apppath + QStringLiteral("module/cnbk0.cmu");
            SaveSetting(s.str_appname, section, QStringLiteral("Filename"), state.str_template);
        }
        file = state.str_template;
        return true;
    }
    case EditorOpenRequest::Start::ChosenTemplate: {
        const std::optional<QString> chosen = ChooseStartTemplate(*this);
        if (!chosen) return false;
        state.str_template = *chosen;
        file = state.str_template;
        return FileExists(file);
    }
    case EditorOpenRequest::Start::RecordFile: {
        const QString f = Message(30);
        auto chosen = ::Prompts().OpenFileName(
            Message(29),
            QStringLiteral("usmarc %1(*.usl);;cnmarc %1(*.csl);;usmarc unicode(UCS-2) %1(*.usu);;"
                           "cnmarc unicode(UCS-2)%1(*.csu);;usmarc unicode(UTF-8) %1(*.usf);;"
                           "cnmarc unicode(UTF-8)%1(*.csf)")
                .arg(f),
            s.str_apppath + QStringLiteral("temp"));
        if (!chosen) return false;
        state.str_filename = *chosen;
        file = state.str_filename;
        return true;
    }
    case EditorOpenRequest::Start::HandedOverRecord: break;
    }
    file.clear();
    return true;
}

void Formbm::Form_Load() {
    ProcessState& s = AppState();
    try {
        // The reset, the opener's request and, when a record is handed over,
        // the three record copies.  The window keeps no hold on the record.
        state.ReadOpenRequest(m_request);
        m_request.record.reset();

        // Special characters: disabled until a content cell is edited,
        // hidden without a registered set.
        const bool specials = HasSpecialCharSets();
        for (QAction* a : {ToolButton(QStringLiteral("special")), ToolButton(QStringLiteral("specialall")), mnuInsertS}) {
            a->setEnabled(false);
            if (!specials) a->setVisible(false);
        }
        ToolButton(QStringLiteral("viewnotify"))
            ->setEnabled(!GetSetting(QStringLiteral("D3950Urodir"), QStringLiteral("institution"), QStringLiteral("NotifyURL"))
                              .isEmpty());

        LoadMemo();

        if (m_request.HandsOverRecord()) {
            ShowCaption(this, EditorRecordCaption());
            DetectRecordKind(QString());
        } else {
            state.flag_forediting = -1;
            ShowCaption(this, EditorFileCaption());
            QString file;
            if (!ChooseStartFile(file)) {
                // A cancelled choice or a missing template: the window goes
                // at once, without the closing question.
                UnloadSelf();
                return;
            }
            if (m_request.start == EditorOpenRequest::Start::RecordFile) {
                // A record file whose name does not say its format is asked
                // about, as import asks; a file that gives no record leaves
                // no window.
                ::DetectRecordKind(state, state.flag_kindbyopener == -1, state.str_openertype, file, [&file]() -> QString {
                    return IsReadableRecordFileName(file) ? AskRecordFileFormat() : QString();
                });
                if (IsReadableRecordFileName(file) && !QFileInfo(file).isFile()) MsgBox(Message(9) + file);
                if (FileCommands().ReadRecordFile(file) != -1) {
                    UnloadSelf();
                    return;
                }
            } else {
                DetectRecordKind(file);
                if (!file.isEmpty()) FileCommands().ReadRecordFile(file);
            }
        }

        PlaceWindow();
        state.grid.n_rowkind = 0;
        AfterRecordLoaded();
        state.SyncGridContext();
        state.grid.ShowRecord(-1);

        const QString last = GetSetting(s.str_appname, QStringLiteral("lastfile"), QStringLiteral("lastfile1"));
        if (!last.isEmpty()) ShowLastFile(last);

        const bool cn = state.Ms_marcstring == QStringLiteral("cnmarc");
        ToolButton(QStringLiteral("createrelative"))->setVisible(cn);
        ToolButton(QStringLiteral("createrelative"))->setEnabled(cn);
        QFont f = fg3->font();
        f.setFamily(state.n_language == 3 ? QStringLiteral("Times New Roman") : QStringLiteral("宋体"));
        fg3->setFont(f);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void Formbm::LoadMemo() {
    // Only a record taken from a row of the local database has a memo; a
    // missing or failing database leaves the memo empty and the load goes on.
    const QString memo = ReadRecordMemo(state.db_record.get(), state.str_editid, state.n_recordid);
    if (!memo.isNull()) txtmemo->setPlainText(memo);
}

void Formbm::DetectRecordKind(const QString& file) {
    ::DetectRecordKind(state, state.flag_kindbyopener == -1, state.str_openertype, file);
}

QString Formbm::GetMaterialCode() const { return ::GetMaterialCode(state.n_material); }
QString Formbm::GetLanguageCode() { return ::GetLanguageCode(state); }
QString Formbm::GetMarcFormatName() const { return ::GetMarcFormatName(state.n_marcformat); }

void Formbm::AfterRecordLoaded() {
    DeriveMaterialAndLanguage(state);
    if (state.flag_gridedit == 0) mnufullscreen_Click();
    ShowCaption(this, CaptionWithKind(windowTitle(), QStringLiteral(" ") + GetMaterialCode() + QStringLiteral("-") + state.Ms_marcstring));
    PlacePicJian();
}

void Formbm::ShowLastFile(const QString& path) {
    mnulastfile1->setText(QStringLiteral("&1 ") + path);
    mnulastfile1->setVisible(true);
    mnulinefile->setVisible(true);
}

void Formbm::Form_Activate() {
    if (state.flag_closing == -1) return;
    // Back in the grid where the cataloguer left it: an edit of the tag,
    // indicator or code cell under the cursor begins from what it shows.
    RecordGrid& g = state.grid;
    if (g.Row() >= 2) {
        if (g.Col() == 5) fg3_Click();
        else if (g.Col() >= 2 && g.Col() <= 4) state.BeginEdit(g, g.Row(), g.Col());
        fg3->setFocus();
    }
    MDIMainForm* frame = MainFrame();
    if (frame) frame->activeChild = this;
    const bool unionRecord = IsUnionCatalogueRecord(state.str_sourcehost, state.str_sourcedb);
    mnu_replace->setVisible(!unionRecord);
    ToolButton(QStringLiteral("replace"))->setEnabled(!unionRecord);
    if (unionRecord && frame) frame->unionEditor = this;
}

bool Formbm::HasUnsavedEdits() {
    FinishCellEdit();
    return WorkingCopyEdited(state);
}

bool Formbm::ConfirmProgramEnd() {
    if (state.flag_closing == -1 || !HasUnsavedEdits()) return true;
    // The window in question comes to the front.
    BringForward();
    if (MsgBox(Message(35), vbOKCancel, ProductTitle()) == vbOK) return true;
    fg3->setFocus();
    return false;
}

bool Formbm::CommitBeforeSave() {
    RecordGrid& g = state.grid;
    const int row = g.Row(), col = g.Col();
    const bool pending = row >= 2 && row < g.Rows() && col >= 2 && col <= 5 && g.CellEditMark(row, col) == 1;
    if (pending) {
        RecordGridControl* gc = GridControl();
        const bool open = gc && gc->EditorVisible();
        const int changed = g.Edit().changed;
        if (CommitCellEdit(open ? 0 : -1, -1) == 0) {
            MsgBox(QStringLiteral("记录未保存：当前单元格的修改未通过检查，请改正后再保存。"), vbOKOnly, ProductTitle());
            // The refusal closed the cell's editor: it opens again on the
            // refused text, for the correction.
            if (gc && !gc->EditorVisible()) cellEvents->ReopenRefusedEdit(row, col, changed);
            return false;
        }
    }
    FinishCellEdit();
    return true;
}

bool Formbm::Form_QueryUnload() {
    state.flag_closing = -1;
    QString question;
    const auto& uploading = EditorServices().uploadInProgress;
    if (uploading && uploading(*this)) {
        question = QStringLiteral("现正在上载,是否退出");
    } else {
        // FinishCellEdit first; a window holding unsaved edits asks the
        // question of unsaved edits instead of the plain closing question.
        question = HasUnsavedEdits() ? Message(35) : Message(32);
    }
    // Closing the frame asks every window in turn: each asks over itself.
    BringForward();
    if (MsgBox(question, vbOKCancel, ProductTitle()) != vbOK) {
        state.flag_closing = 0;
        fg3->setFocus();
        return false;
    }
    return true;
}

void Formbm::Form_Unload() {
    state.grid.node_current = nullptr;
    // A window that closed during its own load step has no Tag yet: its
    // opener frees the slot it was opening.
    if (!Tag().isEmpty()) FreeEditorSlot(Tag().toInt());
    if (MDIMainForm* frame = MainFrame(); frame && frame->unionEditor == this) frame->unionEditor = nullptr;
    // A login to the union host that was not used goes with the window.
    const QString host = GetSetting(QStringLiteral("d3950urodir"), QStringLiteral("defaulthost1"), QStringLiteral("hostname"));
    const QString section = QStringLiteral("Hosts\\") + host;
    if (!host.isEmpty() && !GetSetting(QStringLiteral("D3950Urodir"), section, QStringLiteral("NewUser")).isEmpty()) {
        DeleteSetting(QStringLiteral("D3950Urodir"), section, QStringLiteral("NewUser"));
        DeleteSetting(QStringLiteral("D3950Urodir"), section, QStringLiteral("NewPasswd"));
    }
    state.n_vocabmenu = 0;
}

bool Formbm::WriteRecordFile(const QString& path, int append, bool asText) {
    const bool written = SaveRecordFile(state.Mcolfield_allRecord, state.Ms_marcstring, state.n_language, path, append, asText);
    if (written) {
        ShowLastFile(path);
        state.str_filename = path;
        NoteRecordSaved(state);
    }
    fg3->setFocus();
    return written;
}
