// The search window as an authority lookup: its set-up (default_process),
// its toolbar, the three ends of a lookup and the lookup's query dialog.
// What a lookup decides is AuthorityLookup's; the window reaches its lookup
// editor through a small adapter over the editor window.
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/editor_open_request.h"
#include "editorwindow/editor_window_context.h"
#include "platform/error_reporter.h"
#include "platform/user_prompts.h"
#include "search/search_session.h"
#include "searchwindow/authority_lookup.h"
#include "searchwindow/ui/formtxt.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "shell/window_tables.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <exception>

namespace {

// The lookup editor: the editor window that started the lookup, held by a
// guarded pointer and reached through its editor window context.  An editor
// that is gone or unloaded (the program ending) holds no heading and is left
// alone.  While disabled it waits on the lookup window: the frame shows that
// window instead of the disabled editor.
class EditorWindowLookupEditor : public LookupEditor {
public:
    EditorWindowLookupEditor(MdiChildForm* editor, MdiChildForm* lookupWindow)
        : m_window(editor), m_context(dynamic_cast<EditorWindowContext*>(editor)), m_lookupWindow(lookupWindow) {}
    colfield* aatempfield() override { return Live() ? &m_context->FormState().aatempfield : nullptr; }
    void ModifyNode() override {
        if (Live() && EditorServices().modifyNode) EditorServices().modifyNode(*m_context);
    }
    void SetEnabled(bool enabled) override {
        if (!Live()) return;
        m_window->setEnabled(enabled);
        m_window->waitingOn = enabled ? nullptr : m_lookupWindow;
        if (!enabled) return;
        // Given back, the editor comes to the front once the lookup window
        // has gone.
        QTimer::singleShot(0, m_window, [window = m_window] {
            auto* sub = window && window->IsLoaded() ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
            if (sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
        });
    }

private:
    bool Live() const { return m_window && m_context && m_window->IsLoaded(); }
    QPointer<MdiChildForm> m_window;
    EditorWindowContext* m_context;  // the same window; used only while m_window stands
    QPointer<MdiChildForm> m_lookupWindow;
};

}  // namespace

void frmqueryresult::default_process(const QString& marctype) {
    if (!IsAuthorityLookupMode(winstate)) return;
    m_lookup = std::make_unique<AuthorityLookup>(std::make_unique<EditorWindowLookupEditor>(lookupEditor.data(), this),
                                                 winstate, marctype);
    m_lookup->Begin();
    flag_lookuppending = -1;
    // A lookup searches one fixed host: no host tree.
    treserver->hide();
    m_session->str_marctype = marctype;

    // Every check is made, and said, before anything connects.
    const AuthorityHostSettings host = ReadAuthorityHostSettings(winstate, marctype, n_dispcols());
    for (int code : host.failures) ShowConfigError(code);
    const bool tagsOk = ReadLookupTags(marctype);
    if (!host.ok() || !tagsOk) {
        CloseWindow();
        return;
    }
    m_rows.authority = m_lookup.get();
    SetupRecordGrid(true);
    SetupAuthorityToolbar();
    m_session->StartAuthoritySearch(host);
}

bool frmqueryresult::ReadLookupTags(const QString& marctype) {
    m_lookup->groups = ReadAuthorityTagGroups(marctype);
    if (m_lookup->groups.found) return true;
    MsgBox(QStringLiteral("注册表中规范内容出错"), vbOKOnly, ProductTitle());
    return false;
}

void frmqueryresult::SetupAuthorityToolbar() {
    for (const char* key : {"connect", "query", "search", "colorexp", "defaulthost", "dbhost"})
        if (QAction* b = Button(QLatin1String(key))) b->setVisible(false);
    for (const char* key : {"newgf", "gfok", "gfcancel"})
        if (QAction* b = Button(QLatin1String(key))) b->setVisible(true);
    // Accepting goes through the menu item "确认", which reads the record view.
    if (QAction* b = Button(QStringLiteral("gfok"))) b->setEnabled(false);
    if (QAction* b = Button(QStringLiteral("gfcancel"))) b->setEnabled(true);
}

void frmqueryresult::AcceptAuthorityHeading() {
    if (!m_lookup || !IsAuthorityLookupMode(winstate)) return;
    const HeldRecord* shown = n_currecord >= 1 && n_currecord <= m_rows.HeldCount() ? &m_rows.Held(n_currecord) : nullptr;
    if (m_lookup->AcceptAuthorityHeading(shown ? &shown->record : nullptr) != AcceptOutcome::Accepted) return;
    flag_lookuppending = 0;
    UnloadSelf();
}

void frmqueryresult::MarkHeadingUnmatched() {
    if (m_lookup) m_lookup->MarkHeadingUnmatched();
}

void frmqueryresult::GiveUpLookup() {
    if (!m_lookup || !IsAuthorityLookupMode(winstate)) return;
    m_lookup->GiveUp();
    flag_lookuppending = 0;
    UnloadSelf();
}

void frmqueryresult::StartNewAuthorityRecord() {
    if (!IsAuthorityLookupMode(winstate)) return;
    try {
        EditorOpenRequest request = EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate);
        request.newAuthorityRecord = true;
        if (!OpenAuthorityEditorWindow(request)) return;
        // The new window is the frame's current child.  When it closes while
        // the lookup is still pending, the lookup ends as a closed lookup
        // window ends it: the heading is marked as not found and the editor
        // is given back.
        MDIMainForm* frame = MainFrame();
        QMdiSubWindow* sub = frame ? frame->mdiArea()->currentSubWindow() : nullptr;
        auto* opened = sub ? qobject_cast<MdiChildForm*>(sub->widget()) : nullptr;
        if (!opened || opened == this) return;
        connect(opened, &MdiChildForm::unloaded, this, [this] {
            if (IsLoaded() && m_lookup && m_lookup->pending()) UnloadSelf();
        }, Qt::QueuedConnection);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void frmqueryresult::EndLookup() {
    if (!m_lookup) return;
    m_rows.authority = nullptr;
    m_lookup->End();
    flag_lookuppending = 0;
}

// ---- SearchWindowHost: the lookup's side of the session

std::optional<AuthorityQueryChoice> frmqueryresult::ShowAuthorityQueryDialog() {
    formtxt dlg(this);
    dlg.exec();
    if (dlg.trans_txt == QLatin1String("||||")) return std::nullopt;
    return MakeAuthorityQuery(dlg.trans_txt, dlg.trans_databasetype, dlg.trans_marctype);
}

bool frmqueryresult::AuthorityQueryChanged(const QString& newWinstate, const QString& marctype) {
    winstate = newWinstate;
    if (!m_lookup) return false;
    m_lookup->winstate = newWinstate;
    m_lookup->marctype = marctype;
    return ReadLookupTags(marctype);
}

void frmqueryresult::AuthorityConnectFailed() {
    // The window closes when its editor waits for the heading; the close
    // marks it as not found.  Closed after the connection's event has run.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (IsLoaded() && m_lookup && m_lookup->EditorHoldsHeading()) UnloadSelf();
        },
        Qt::QueuedConnection);
}

void frmqueryresult::CloseWindow() { UnloadSelf(); }
