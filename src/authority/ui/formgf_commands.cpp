// The authority window's field commands, record files and template commands:
// the popup, edit-menu, file-menu and template-menu items reach the core
// commands (the editor core's EditorEditing, authority/authority_files.h)
// here, with the dialogs they need, and the window shows the result.
#include "config/ui/config_help.h"
#include "authority/authority_files.h"
#include "authority/ui/Formgf.h"
#include "editor/ui/typed_editors.h"
#include "editorwindow/template_chooser.h"
#include "editorwindow/ui/Formselmodule.h"
#include "platform/command_registry.h"
#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "shell/ui/window_openers.h"

#include <QAction>
#include <QComboBox>
#include <QScopeGuard>
#include <QLineEdit>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>

#include <exception>

namespace {

// The image of each toolbar key.
QStyle::StandardPixmap KeyImage(const QString& key) {
    if (key == QLatin1String("edit")) return QStyle::SP_FileDialogDetailedView;
    if (key == QLatin1String("load")) return QStyle::SP_DialogOpenButton;
    if (key == QLatin1String("output")) return QStyle::SP_ArrowUp;
    if (key == QLatin1String("save")) return QStyle::SP_DialogSaveButton;
    if (key == QLatin1String("reset")) return QStyle::SP_BrowserReload;
    return QStyle::SP_FileIcon;
}

}  // namespace

void Formgf::ShowToolbarImages() {
    // The toolbar keys show images; the captions stay as tooltips.
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Toolbar1->setIconSize(QSize(20, 20));
    for (QAction* a : Toolbar1->actions()) {
        if (a->objectName().isEmpty()) continue;
        a->setIcon(style()->standardIcon(KeyImage(a->objectName())));
        if (a->toolTip() == a->objectName()) a->setToolTip(QString());
    }
}

void Formgf::BuildCommands() {
    using Field = void (EditorEditing::*)();
    const auto field = [this](Field command, bool takesStripText) {
        return [this, command, takesStripText] {
            RunFieldCommand([this, command] { ((editor->editing()).*command)(); }, takesStripText);
        };
    };
    // Each says what it is not yet: the window's hidden items.
    const auto notAvailable = [](const char* caption) {
        return [caption] { SayNotAvailable(QString::fromUtf8(caption)); };
    };

    // The field commands of the popup and the edit menu.
    // The add commands empty the strip's boxes for the new field or
    // subfield: the box being typed in is left first, as when it loses the
    // focus (its question and commit); a commit refused keeps the box and
    // adds nothing.
    const auto add = [this](Field command) {
        return [this, command] {
            if (!LeaveStripEdit()) return;
            RunFieldCommand([this, command] { ((editor->editing()).*command)(); }, false);
            // The boxes the add emptied hold nothing typed: a box another
            // row's refused edit left marked would give the add's empty
            // box for that row's typing once the add is left.
            if (editor->flag_gridedit == 0 && editor->flag_newrow == -1) editor->ForgetStripTyping();
        };
    };
    commands[QStringLiteral("pop_addzd")] = add(&EditorEditing::pop_addzd_Click);
    commands[QStringLiteral("mnuEditInsertWord")] = commands[QStringLiteral("pop_addzd")];
    commands[QStringLiteral("pop_addsubzd")] = add(&EditorEditing::pop_addsubzd_Click);
    commands[QStringLiteral("mnuEditInsertSubword")] = commands[QStringLiteral("pop_addsubzd")];
    commands[QStringLiteral("pop_delete")] = field(&EditorEditing::pop_delete_Click, false);
    commands[QStringLiteral("mnuEditDelete")] = commands[QStringLiteral("pop_delete")];
    // Copy, cut and the coded-data editor take the strip's text as it
    // stands, typed or not.
    commands[QStringLiteral("mnuEditCut")] = field(&EditorEditing::pop_cut_Click, true);
    commands[QStringLiteral("mnuEditCopy")] = field(&EditorEditing::pop_copy_Click, true);
    commands[QStringLiteral("mnuEditPaste")] = field(&EditorEditing::pop_paste_Click, false);
    const auto takeStripText = [this] {
        if (editor->flag_gridedit == 0) editor->grid().holder.rtx1 = EditorPlainText(rtx1->document());
        return true;
    };
    commands[QStringLiteral("mnueditedit")] = Registered(QStringLiteral("mnueditedit"), takeStripText);
    commands[QStringLiteral("pop_edit")] = commands[QStringLiteral("mnueditedit")];

    // File.
    commands[QStringLiteral("mnuOriginEdit")] = [] {
        EditorOpenRequest request;
        request.newAuthorityRecord = true;
        OpenAuthorityEditorWindow(request);
    };
    commands[QStringLiteral("mnuFileLoad")] = [this] { mnuFileLoad_Click(); };
    commands[QStringLiteral("mnuFileSave")] = [this] { mnuFileSave_Click(); };
    commands[QStringLiteral("mnuFileSaveAs")] = [this] { mnuFileSaveAs_Click(); };
    commands[QStringLiteral("mnuClose")] = [this] { CloseWindow(); };
    commands[QStringLiteral("mnuSubmit")] = [this] { mnuSubmit_Click(); };
    commands[QStringLiteral("mnuPrint")] = notAvailable("打印");
    commands[QStringLiteral("mnuPreview")] = notAvailable("打印预览");
    commands[QStringLiteral("mnuPrintSetup")] = notAvailable("打印设置");
    commands[QStringLiteral("mnuExit")] = [this] { mnuExit_Click(); };

    // Edit: the layouts and the reset.
    commands[QStringLiteral("mnufullscreen")] = [this] { mnufullscreen_Click(); };
    commands[QStringLiteral("mnuEditReset")] = [this] { mnuEditReset_Click(); };

    // Templates.
    commands[QStringLiteral("mnumoduleload")] = [this] { mnumoduleload_Click(); };
    commands[QStringLiteral("mnumodulesave")] = notAvailable("存储模板");
    commands[QStringLiteral("mnumodulesaveas")] = notAvailable("另存模板");
    commands[QStringLiteral("mnumoduleChg")] = [this] { mnumoduleChg_Click(); };
    commands[QStringLiteral("mnumoddefault")] = [this] { mnumoddefault_Click(); };

    // Help.
    commands[QStringLiteral("mnuhelptopic")] = [this] { ShowConfigHelp(this); };
}

void Formgf::RunFieldCommand(const std::function<void()>& command, bool takesStripText) {
    AuthorityEditor& e = *editor;
    if (takesStripText && e.flag_gridedit == 0) e.grid().holder.rtx1 = EditorPlainText(rtx1->document());
    command();
    ShowStrip();
}

// ---------------------------------------------------------------------------
// Record files

void Formgf::mnuFileSaveAs_Click() {
    // The save dialog hands the front back to this window.
    const auto front = qScopeGuard([this] { BringForwardLater(); });
    try {
        SaveRecordFileAs(*editor);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// The window keeps no file name: 保存 asks for one as 另存为 does.
void Formgf::mnuFileSave_Click() { mnuFileSaveAs_Click(); }

void Formgf::mnuFileLoad_Click() {
    // A further window: the last record handed to an authority window, else
    // a new record from the default authority template.
    const HandedOverAuthorityRecord last = LastHandedOverAuthorityRecord();
    if (last.record) {
        OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(last.record, last.marcType));
        return;
    }
    EditorOpenRequest request;
    request.newAuthorityRecord = true;
    OpenAuthorityEditorWindow(request);
}

// ---------------------------------------------------------------------------
// Templates

void Formgf::mnumoduleload_Click() {
    EditorOpenRequest request;
    request.templateEditing = true;
    OpenAuthorityEditorWindow(request);
}

void Formgf::mnumoduleChg_Click() {
    // The chooser and the rebuild that follows hand the front back to this
    // window (a rebuilt grid would otherwise pass it to the frame's next).
    const auto front = qScopeGuard([this] { BringForwardLater(); });
    try {
        if (MsgBox(Message(37), vbOKCancel, ProductTitle()) != vbOK) return;
        // A chooser with its Cancel button.
        if (!ShowTemplateChooser(this, QStringLiteral("gf"))) return;
        const TemplateChooser& chooser = SharedTemplateChooser();
        if (chooser.trans_material == kChooserCancelled || chooser.Trans_lan == kChooserLanguageCancelled) return;
        QString path = editor->str_template;
        if (chooser.trans_material == kChooserCustom) {
            const auto chosen = Prompts().OpenFileName(Message(27), CustomAuthorityTemplateFilter(chooser.Trans_lan),
                                                       AppState().str_apppath + QStringLiteral("module"));
            if (!chosen) return;
            path = *chosen;
        } else if (const QString builtIn = BuiltInAuthorityTemplate(chooser.Trans_lan, chooser.trans_material);
                   !builtIn.isEmpty()) {
            path = AppState().str_apppath + builtIn;
        }
        if (editor->SwitchToTemplate(path)) ShowStrip();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void Formgf::mnumoddefault_Click() { SetDefaultAuthorityTemplate(*editor); }
