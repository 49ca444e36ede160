// The editor window's menus, toolbar and Ctrl keys, its dispatch table, and
// the commands that live on the window: new windows, logins, the rights
// check before the user manager, the memo, help, the notification link and
// the update-submit.
#include "config/ui/config_help.h"
#include "config/ui/frmDbhost.h"
#include "config/ui/Formset.h"
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/editor_window_commands.h"
#include "editorwindow/ui/Formbm.h"
#include "editorwindow/ui/record_file_commands.h"
#include "editorwindow/ui/record_printer.h"
#include "editorwindow/ui/template_commands.h"
#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"
#include "records/field_lookup.h"
#include "search/zclient.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmLogin.h"
#include "shell/ui/frmcolor.h"
#include "shell/ui/window_openers.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSizePolicy>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

void Formbm::NameMenus() {
    // The separators the window names: before the last-file entry, and the
    // lines before the local save and the submission.
    if (QAction* sep = SeparatorBefore(QStringLiteral("mnulastfile1"))) {
        sep->setObjectName(QStringLiteral("mnulinefile"));
        mnulinefile = sep;
    }
    for (const char* item : {"mnuSubmit", "mnusavetodb"})
        if (QAction* sep = SeparatorBefore(QString::fromLatin1(item))) sep->setObjectName(QStringLiteral("mnuLine7"));
    mnuFile = Menu(QStringLiteral("mnuFile"));
    mnuedit = Menu(QStringLiteral("mnuedit"));
    mnumoduleedit = Menu(QStringLiteral("mnumoduleedit"));
    mnuOption = Menu(QStringLiteral("mnuOption"));
    mnuset = Menu(QStringLiteral("mnuset"));
    mnuWindow = Menu(QStringLiteral("mnuWindow"));
    mnuhelp = Menu(QStringLiteral("mnuhelp"));
    mnuClose = MenuItem(QStringLiteral("mnuClose"));
    mnulastfile1 = MenuItem(QStringLiteral("mnulastfile1"));
    mnucolor = MenuItem(QStringLiteral("mnucolor"));
    mnuabout = MenuItem(QStringLiteral("mnuabout"));
    mnu_replace = MenuItem(QStringLiteral("mnu_replace"));
    mnuSubmit = MenuItem(QStringLiteral("mnuSubmit"));
    mnuInsertS = MenuItem(QStringLiteral("mnuInsertS"));
    mnufullscreen = MenuItem(QStringLiteral("mnufullscreen"));
    // The window list follows the arrangement items.
    AttachWindowList(mnuWindow);
}

void Formbm::FinishToolbar() {
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* spacer = new QWidget(Toolbar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Toolbar1->addWidget(spacer);
    pic2 = new QLabel(Toolbar1);
    pic2->setObjectName(QStringLiteral("pic2"));
    Toolbar1->addWidget(pic2);
}

bool Formbm::HasRegisteredCommand(const QString& id) const { return EditorCommandRegistry().Has(id); }

void Formbm::RunRegisteredCommand(const QString& id) {
    EditorCommandRegistry().Run(id, *static_cast<EditorWindowContext*>(this));
}

void Formbm::BuildCommands() {
    const auto finishFirst = [this] {
        FinishCellEdit();
        return true;
    };
    // Commands of other subsystems: each runs what is registered under its
    // id; those below first do what the window does before them.
    for (const EditorRegisteredCommand& c : EditorRegisteredCommands()) commands[c.id] = Registered(c.id);
    commands[QStringLiteral("mnuCheckData")] = Registered(QStringLiteral("mnuCheckData"), finishFirst);
    commands[QStringLiteral("savetodb")] = Registered(QStringLiteral("savetodb"), [this] { return CommitBeforeSave(); });
    commands[QStringLiteral("mnueditedit")] = Registered(QStringLiteral("mnueditedit"), finishFirst);
    // The aids that put rows into the grid (pinyin subfields, holdings,
    // linked fields) find the cell edit finished and its editor closed: an
    // editor left open would stand over another row once they are in, and
    // what is typed next would go into a subfield nobody chose.
    for (const char* id : {"mnupy", "addgc", "createrelative"})
        commands[QLatin1String(id)] = Registered(QLatin1String(id), finishFirst);
    commands[QStringLiteral("mnusavetodb")] = Registered(QStringLiteral("savetodb"), [this] { return AskSaveToLocalDb(); });
    commands[QStringLiteral("pop_edit")] = Registered(QStringLiteral("mnueditedit"));
    commands[QStringLiteral("USubmit")] = Registered(QStringLiteral("mnuSubmit"), [this] { return MarkUpdateSubmission(); });
    commands[QStringLiteral("mnuusermanage")] =
        Registered(QStringLiteral("mnuusermanage"), [this] { return HasUserManagerRight(); });

    // File.
    commands[QStringLiteral("mnunewquery")] = [this] { mnunewquery_Click(); };
    commands[QStringLiteral("mnudefault")] = [this] { mnudefault_Click(); };
    commands[QStringLiteral("mnuFileLoad")] = [this] { mnuFileLoad_Click(); };
    commands[QStringLiteral("load")] = [this] {
        FinishCellEdit();
        mnuFileLoad_Click();
    };
    commands[QStringLiteral("mnusaveas1")] = [this] { FileCommands().SaveRecordAs(0); };
    commands[QStringLiteral("mnusaveas2")] = [this] { FileCommands().SaveRecordAs(1); };
    commands[QStringLiteral("mnuexport")] = [this] { FileCommands().mnuexport_Click(); };
    commands[QStringLiteral("mnulastfile1")] = [this] { FileCommands().mnulastfile1_Click(); };
    commands[QStringLiteral("mnurestore")] = [this] { FileCommands().mnurestore_Click(); };
    commands[QStringLiteral("mnuClose")] = [this] { CloseWindow(); };
    commands[QStringLiteral("mnuPrint")] = [this] {
        FinishCellEdit();
        PrintWindowRecord(*this);
    };
    commands[QStringLiteral("mnuExit")] = [this] { mnuExit_Click(); };

    // Edit: the grid's editing commands.
    commands[QStringLiteral("mnuInsertS")] = [this] { mnuInsertS_Click(); };
    commands[QStringLiteral("special")] = [this] { InsertSpecialChar(); };
    commands[QStringLiteral("mnuEditCut")] = [this] { pop_cut_Click(); };
    commands[QStringLiteral("mnuEditCopy")] = [this] { pop_copy_Click(); };
    commands[QStringLiteral("mnuEditPaste")] = [this] { pop_paste_Click(); };
    commands[QStringLiteral("pop_delete")] = [this] { pop_delete_Click(); };
    commands[QStringLiteral("mnuEditDelete")] = commands[QStringLiteral("pop_delete")];
    commands[QStringLiteral("pop_addzd")] = [this] { pop_addzd_Click(); };
    commands[QStringLiteral("mnuEditInsertWord")] = commands[QStringLiteral("pop_addzd")];
    commands[QStringLiteral("pop_addsubzd")] = [this] { pop_addsubzd_Click(); };
    commands[QStringLiteral("mnuEditInsertSubword")] = commands[QStringLiteral("pop_addsubzd")];
    commands[QStringLiteral("mnuEditReset")] = [] {};
    commands[QStringLiteral("mnufullscreen")] = [this] {
        if (state.flag_gridedit == 0) mnufullscreen_Click();
    };

    // Templates.
    commands[QStringLiteral("mnuselect")] = [this] { mnuselect_Click(); };
    commands[QStringLiteral("mnutemplatesave")] = [this] { SaveTemplate(*this); };
    commands[QStringLiteral("mnusaveastemplate")] = [this] { SaveAsTemplate(*this); };
    commands[QStringLiteral("mnumoduleChg")] = [this] { ChangeTemplate(*this); };
    commands[QStringLiteral("mnumoddefault")] = [this] { SetDefaultTemplate(*this); };

    // Options.
    commands[QStringLiteral("mnuloglocale")] = [this] { mnuloglocale_Click(); };
    commands[QStringLiteral("mnumemo")] = [this] { mnumemo_Click(); };
    commands[QStringLiteral("createpyzd")] = [this] { createpyzd_Click(); };

    // Settings.
    commands[QStringLiteral("mnuOptionSetting")] = [this] {
        Formset dlg(this);
        dlg.exec();
    };
    commands[QStringLiteral("mnudbset")] = [this] {
        frmDbhost dlg(this);
        dlg.exec();
    };
    commands[QStringLiteral("mnucolor")] = [this] {
        frmcolor dlg(this);
        dlg.exec();
    };
    commands[QStringLiteral("mnusavecolwidth")] = [this] { mnusavecolwidth_Click(); };
    commands[QStringLiteral("mnudbpath")] = [] {};
    commands[QStringLiteral("mnuspansubfields")] = [this] { mnuspansubfields_Click(); };

    // Window and help.
    commands[QStringLiteral("mnuCascade")] = [] {
        if (MDIMainForm* f = MainFrame()) f->CascadeChildWindows();
    };
    commands[QStringLiteral("mnutile")] = [] {
        if (MDIMainForm* f = MainFrame()) f->mdiArea()->tileSubWindows();
    };
    commands[QStringLiteral("mnuarrange")] = [] {
        if (MDIMainForm* f = MainFrame()) f->mdiArea()->tileSubWindows();
    };
    commands[QStringLiteral("mnuhelptopic")] = [this] { mnuhelptopic_Click(); };
    commands[QStringLiteral("mnuabout")] = [this] {
        frmAbout box(this);
        box.exec();
    };
}

// ---- New windows.

void Formbm::mnunewquery_Click() {
    FinishCellEdit();
    OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"));
}

void Formbm::mnudefault_Click() {
    OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate, true));
}

void Formbm::mnuFileLoad_Click() { OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::RecordFile)); }

void Formbm::mnuselect_Click() { OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::ChosenTemplate)); }

// ---- Local database and users.

bool Formbm::AskSaveToLocalDb() {
    if (!CommitBeforeSave()) return false;
    if (MsgBox(QStringLiteral("是否保存到本地库?"), vbYesNo, ProductTitle()) == vbYes) return true;
    fg3->setFocus();
    return false;
}

void Formbm::mnuloglocale_Click() {
    frmLogin::Instance().ShowModal(LoginMode::LocalEditing);
    frmLogin::Instance().okflag.clear();
}

bool Formbm::HasUserManagerRight() {
    ProcessState& s = AppState();
    auto tooLow = [&s] { return (s.str_username.isEmpty() && s.str_password.isEmpty()) || s.n_userright < 2; };
    if (!tooLow()) return true;
    if (MsgBox(QStringLiteral("权限不够，是否重新登录？"), vbYesNo, ProductTitle()) != vbYes) {
        fg3->setFocus();
        return false;
    }
    if (!LogInWithProofreadingRight()) {
        fg3->setFocus();
        return false;
    }
    return true;
}

// ---- Exit, memo, help.

void Formbm::mnuExit_Click() {
    // Unsaved edits of this window are asked about first (Cancel keeps the
    // program); then this window closes without its closing question and the
    // frame closes, which asks every other window.
    if (!ConfirmProgramEnd()) return;
    if (FrameWidget() != this) {
        state.flag_closing = -1;
        UnloadSelf();
    }
    if (MDIMainForm* f = MainFrame()) f->close();
}

void Formbm::mnumemo_Click() {
    if (txtmemo->isVisible()) {
        txtmemo->hide();
        return;
    }
    txtmemo->raise();
    txtmemo->move(TwipsToPixels(50), TwipsToPixels(450));
    txtmemo->show();
    txtmemo->setFocus();
}

void Formbm::mnuhelptopic_Click() { ShowConfigHelp(this); }

// ---- Pinyin of the current field and the update-submit.

void Formbm::createpyzd_Click() {
    const auto& createFieldPinyin = EditorServices().createFieldPinyin;
    if (!createFieldPinyin) {
        SayNotAvailable(QStringLiteral("生成拼音子字段"));
        return;
    }
    if (state.flag_newrow == -1) {
        // A new field's row waits for its tag: a tag the rules refuse stays
        // open for its correction and the pinyin waits (made now, it left
        // the row in the grid with no field and no longer waiting).
        if (editing->OpenCellRefused() || state.flag_newrow == -1) return;
    } else {
        CommitCellEdit(0, -1);
    }
    GridNode* node = state.grid.node_current;
    if (!node || state.grid.n_rowkind != 2) return;
    if (!createFieldPinyin(*this, node)) {
        MsgBox(QStringLiteral("生成拼音出错"), vbOKOnly, ProductTitle());
        fg3->setFocus();
    }
}

bool Formbm::MarkUpdateSubmission() {
    FinishCellEdit();
    colfield& rec = state.Mcolfield_allRecord;
    const int index = LocateFieldIndex(rec, QStringLiteral("099"), state.Ms_marcstring, -1, QString());
    if (index < 1) return false;
    field& f = rec.Item(index);
    if (f.subfields) {
        for (int i = f.subfields->count(); i >= 1; --i)
            if (f.subfields->Item(i).subid == QStringLiteral("|b")) f.subfields->Delete(i, true);
        f.subfields->append(QStringLiteral("|b"), QStringLiteral("u"));
        f.content = f.contentrefresh();
    }
    // The grid shows what the record now holds.
    RecordGrid& g = state.grid;
    for (int r = 2; r < g.Rows(); ++r) {
        if (g.FieldOfRow(r) != &f || g.TextMatrix(r, 2) != QStringLiteral("099")) continue;
        g.ReloadSubfieldRows(r, g.NodeOfRow(r));
        break;
    }
    return true;
}
