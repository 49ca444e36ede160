// The authority window's field commands, record files and template commands:
// the popup, edit-menu, file-menu and template-menu items reach the core
// commands (authority/authority_field_commands.h, authority/authority_files.h)
// here, with the dialogs they need, and the window shows the result.
#include "aids/ui/formedit.h"
#include "authority/authority_files.h"
#include "authority/ui/Formgf.h"
#include "editorwindow/template_chooser.h"
#include "editorwindow/ui/Formselmodule.h"
#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "shell/ui/window_openers.h"

#include <QAction>
#include <QComboBox>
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

void Formgf::InstallFieldCommands() {
    fieldCommands = std::make_unique<AuthorityFieldCommands>(*editor);
    AuthorityFieldCommands& c = *fieldCommands;
    c.settleCellEdit = [this] {
        if (editor->view && editor->view->TextEditorVisible()) editor->Txt1LostFocus();
    };
    c.focusTagBox = [this] {
        if (maskedbox1->isVisible()) maskedbox1->setFocus();
    };
    c.focusCodeBox = [this] {
        if (maskedbox2->isVisible()) maskedbox2->setFocus();
    };
    c.editCodedData = [this](const QString& code, const QString& value, int type) {
        CodedFieldRequest request;
        request.code = code;
        request.value = value;
        request.type = type;
        request.marc = QStringLiteral("usmarc");
        return RunCodedFieldEditor(this, request);
    };

    // The toolbar keys show images; the captions stay as tooltips.
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Toolbar1->setIconSize(QSize(20, 20));
    for (QAction* a : Toolbar1->actions()) {
        if (a->objectName().isEmpty()) continue;
        a->setIcon(style()->standardIcon(KeyImage(a->objectName())));
        if (a->toolTip() == a->objectName()) a->setToolTip(QString());
    }
}

bool Formgf::RunFieldCommand(const QString& name) {
    using Command = void (AuthorityFieldCommands::*)();
    static const QHash<QString, Command> field = {
        {QStringLiteral("pop_addzd"), &AuthorityFieldCommands::pop_addzd_Click},
        {QStringLiteral("mnuEditInsertWord"), &AuthorityFieldCommands::pop_addzd_Click},
        {QStringLiteral("pop_addsubzd"), &AuthorityFieldCommands::pop_addsubzd_Click},
        {QStringLiteral("mnuEditInsertSubword"), &AuthorityFieldCommands::pop_addsubzd_Click},
        {QStringLiteral("pop_delete"), &AuthorityFieldCommands::pop_delete_Click},
        {QStringLiteral("mnuEditDelete"), &AuthorityFieldCommands::pop_delete_Click},
        {QStringLiteral("pop_edit"), &AuthorityFieldCommands::pop_edit_Click},
        {QStringLiteral("mnueditedit"), &AuthorityFieldCommands::pop_edit_Click},
        {QStringLiteral("pop_cut"), &AuthorityFieldCommands::pop_cut_Click},
        {QStringLiteral("mnuEditCut"), &AuthorityFieldCommands::pop_cut_Click},
        {QStringLiteral("pop_copy"), &AuthorityFieldCommands::pop_copy_Click},
        {QStringLiteral("mnuEditCopy"), &AuthorityFieldCommands::pop_copy_Click},
        {QStringLiteral("pop_paste"), &AuthorityFieldCommands::pop_paste_Click},
        {QStringLiteral("mnuEditPaste"), &AuthorityFieldCommands::pop_paste_Click},
    };
    using WindowCommand = void (Formgf::*)();
    static const QHash<QString, WindowCommand> window = {
        {QStringLiteral("mnuFileSave"), &Formgf::mnuFileSave_Click},
        {QStringLiteral("mnuFileSaveAs"), &Formgf::mnuFileSaveAs_Click},
        {QStringLiteral("mnuFileLoad"), &Formgf::mnuFileLoad_Click},
        {QStringLiteral("mnumoduleload"), &Formgf::mnumoduleload_Click},
        {QStringLiteral("mnumoduleChg"), &Formgf::mnumoduleChg_Click},
        {QStringLiteral("mnumoddefault"), &Formgf::mnumoddefault_Click},
    };
    if (const auto w = window.constFind(name); w != window.cend()) {
        (this->*(*w))();
        return true;
    }
    const auto f = field.constFind(name);
    if (f == field.cend()) return false;
    AuthorityEditor& e = *editor;
    // Copy, cut and edit take the strip's text as it stands, typed or not.
    if (e.flag_gridedit == 0 && (*f == &AuthorityFieldCommands::pop_copy_Click ||
                                 *f == &AuthorityFieldCommands::pop_cut_Click ||
                                 *f == &AuthorityFieldCommands::pop_edit_Click))
        e.controls.rtx1 = rtx1->toPlainText();
    const QStringList codesBefore = fieldCommands->Combo2List;
    ((*fieldCommands).*(*f))();
    ShowStrip();
    if (fieldCommands->Combo2List != codesBefore || *f == &AuthorityFieldCommands::pop_addsubzd_Click) {
        Combo2->clear();
        Combo2->addItems(fieldCommands->Combo2List);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Record files

void Formgf::mnuFileSaveAs_Click() {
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
    try {
        if (MsgBox(Message(37), vbOKCancel, ProductTitle()) != vbOK) return;
        // A chooser with its Cancel button.
        if (!ShowTemplateChooser(this, QStringLiteral("gf"))) return;
        const TemplateChooser& chooser = SharedTemplateChooser();
        if (chooser.trans_material == kChooserCancelled || chooser.Trans_lan == kChooserLanguageCancelled) return;
        QString path = str_template;
        if (chooser.trans_material == kChooserCustom) {
            const auto chosen = Prompts().OpenFileName(Message(27), CustomAuthorityTemplateFilter(chooser.Trans_lan),
                                                       AppState().str_apppath + QStringLiteral("module"));
            if (!chosen) return;
            path = *chosen;
        } else if (const QString builtIn = BuiltInAuthorityTemplate(chooser.Trans_lan, chooser.trans_material);
                   !builtIn.isEmpty()) {
            path = AppState().str_apppath + builtIn;
        }
        if (editor->SwitchTemplate(path)) ShowStrip();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void Formgf::mnumoddefault_Click() { SetDefaultAuthorityTemplate(*editor); }
