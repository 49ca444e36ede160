#include "editoraids/ui/editor_aids_commands.h"

#include "aids/isbn_prefix.h"
#include "aids/ui/frmTable_ISBN.h"
#include "aids/ui/frmpyts.h"
#include "aids/ui/isbn_dialogs.h"
#include "editoraids/derived_fields.h"
#include "editoraids/editor_aids_window.h"
#include "editoraids/generated_fields.h"
#include "editoraids/heading_transfer.h"
#include "editoraids/pinyin_fields.h"
#include "editorwindow/editor_command_registry.h"
#include "searchwindow/search_window_context.h"
#include "shell/ui/mdi_child_form.h"
#include "shell/ui/window_openers.h"

#include <QCoreApplication>

namespace {

// The aids' view of one editor window for one command: its grid model and
// edit state, its commit and finish of a pending cell edit, and the dialogs
// over the window.  `chooser` and `dialogs` outlive the view.
EditorAidsWindow AidsOf(EditorWindowContext& w, PinyinChooser* chooser = nullptr,
                        IsbnPrefixDialogs* dialogs = nullptr) {
    EditorFormState& s = w.FormState();
    EditorAidsWindow a{s.grid, s};
    a.commitCellEdit = [&w] { return w.CommitCellEdit(0, -1); };
    a.finishCellEdit = [&w] { w.FinishCellEdit(); };
    a.doEvents = [] { QCoreApplication::processEvents(); };
    a.chooser = chooser;
    a.isbnDialogs = dialogs;
    return a;
}

// Runs `body` over the window with the pinyin chooser and the prefix dialog
// of the window.
// The top of the window's record grid within the window: the pinyin chooser
// opens a fixed distance below it.
int GridTopIn(QWidget* window) {
    QWidget* grid = window ? window->findChild<QWidget*>(QStringLiteral("fg3")) : nullptr;
    return grid ? grid->mapTo(window, QPoint(0, 0)).y() : 0;
}

template <class Body>
void WithDialogs(EditorWindowContext& w, Body&& body) {
    PinyinChooserDialog chooser(w.DialogParent(), GridTopIn(w.DialogParent()));
    IsbnPrefixDialogsQt dialogs(w.DialogParent());
    EditorAidsWindow a = AidsOf(w, &chooser, &dialogs);
    body(a);
}

// Ctrl+L on a row of an authority-controlled field: the heading goes into
// the window's aatempfield, the pending lookup into its state, and an
// authority lookup window opens on the heading's query.
void StartAuthorityLookup(EditorWindowContext& w) {
    EditorFormState& s = w.FormState();
    EditorAidsWindow a = AidsOf(w);
    const AuthorityLookupStart start = PrepareAuthorityLookup(a, s.aatempfield, s.str_authoritytag, s.n_authoritykind,
                                                              s.n_authorityocc, s.str_sourcehost);
    if (!start.open) return;
    // The lookup window keeps the editor window: the accepted heading goes
    // back to that editor, whichever window is active by then.
    SearchWindowRequest request;
    request.lookupEditor = qobject_cast<MdiChildForm*>(w.DialogParent());
    OpenSearchWindow(start.winstate, start.query, s.Ms_marcstring, request);
}

}  // namespace

void RegisterEditorAidsCommands() {
    EditorCommands& r = EditorCommandRegistry();
    r.Register(QStringLiteral("mnupy"), [](EditorWindowContext& w) { WithDialogs(w, [](auto& a) { mnupy_Click(a); }); });
    r.Register(QStringLiteral("addgc"), [](EditorWindowContext& w) {
        EditorAidsWindow a = AidsOf(w);
        AddHoldingsField(a);
    });
    r.Register(QStringLiteral("createrelative"), [](EditorWindowContext& w) {
        WithDialogs(w, [](auto& a) { CreateRelatedFields(a, QStringLiteral("all")); });
    });
    r.Register(QStringLiteral("mnusetlibcode"), [](EditorWindowContext& w) { ShowLibraryCodeDialog(w.DialogParent()); });
    r.Register(QStringLiteral("AuthorityLookup"), [](EditorWindowContext& w) { StartAuthorityLookup(w); });

    EditorWindowServices& services = EditorServices();
    services.createFieldPinyin = [](EditorWindowContext& w, GridNode* fieldNode) {
        int done = 0;
        WithDialogs(w, [&](auto& a) { done = CreateFieldPinyin(a, fieldNode); });
        return done != 0;
    };
    services.addPinyinSubfield = [](EditorWindowContext& w, const QString& tag, const QString& code, int flag) {
        WithDialogs(w, [&](auto& a) { AddPinyinSubfieldAfterCommit(a, tag, code, flag); });
    };
    services.createDependentFields = [](EditorWindowContext& w, int row, const QString& specialflag) {
        WithDialogs(w, [&](auto& a) { CreateDependentFields(a, row, specialflag); });
    };
    services.modifyNode = [](EditorWindowContext& w) {
        EditorFormState& s = w.FormState();
        EditorAidsWindow a = AidsOf(w);
        ModifyNode(a, s.aatempfield, s.str_authoritytag);
    };

    SearchWindowCommandRegistry().Register(QStringLiteral("corisbn"),
                                           [](SearchWindowContext& w) { ShowIsbnTableWindow(w.DialogParent()); });
}
