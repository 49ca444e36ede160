#include "app/window_openers.h"

#include "authority/ui/Formgf.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/resource_strings.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "shell/window_tables.h"

namespace {

MDIMainForm& Frame() {
    MDIMainForm* frame = MainFrame();
    if (!frame) throw RuntimeError(ErrNo::ObjectNotSet, QStringLiteral("主窗体没有打开。"));
    return *frame;
}

// A window that has unloaded is on its way out (its frame deletes it later)
// and no longer counts as the slot's window.
template <class W>
W* At(const QVector<QPointer<W>>& table, int slot) {
    if (slot <= 0 || slot >= table.size()) return nullptr;
    W* w = table[slot].data();
    return w && w->IsLoaded() ? w : nullptr;
}

// Puts a new window into its slot; the table follows the free flags' size.
template <class W>
W* MakeWindow(QVector<QPointer<W>>& table, const QVector<int>& flags, int slot) {
    if (table.size() < flags.size()) table.resize(flags.size());
    if (W* existing = table[slot].data(); existing && !existing->Unloaded() && !existing->IsLoaded())
        return existing;
    W* w = new W;
    table[slot] = w;
    return w;
}

// After a failed opening: a window that never finished loading goes, and
// its slot is free again.
template <class W>
void DropUnloaded(QVector<QPointer<W>>& table, int slot, void (*freeSlot)(int)) {
    if (slot <= 0) return;
    W* w = slot < table.size() ? table[slot].data() : nullptr;
    if (w && w->IsLoaded()) return;
    if (w && !w->Unloaded() && !w->parentWidget()) delete w;  // made here, never shown
    freeSlot(slot);
}

// Hands a search window its request before its load step reads it.
void ApplySearchWindowRequest(frmqueryresult& w, SearchWindowRequest mode) {
    w.flag_localwin = mode.localRecords ? -1 : 0;
    w.flag_ownrecords = mode.ownRecords ? -1 : 0;
    w.lookupEditor = mode.lookupEditor;
}

// The window when it is of type W and still loaded.
template <class W>
W* LoadedAs(MdiChildForm* child) {
    W* w = qobject_cast<W*>(child);
    return w && w->IsLoaded() ? w : nullptr;
}

}  // namespace

frmqueryresult* AppWindowOpeners::OpenSearchWindow(const QString& winstate, const QString& query, const QString& marctype,
                                                   SearchWindowRequest mode) {
    ProcessState& s = AppState();
    int slot = 0;
    try {
        MDIMainForm& frame = Frame();
        slot = GetFreeSearchWindowSlot();
        if (slot == 0) throw RuntimeError(ErrNo::SubscriptOutOfRange, QStringLiteral("下标越界。"));
        const bool localRecords = mode.localRecords;
        frmqueryresult* w = MakeWindow(frame.frm_querywin, s.flag_querywinfree, slot);
        w->winstate = winstate;
        ApplySearchWindowRequest(*w, mode);
        if (!w->SetTag(QString::number(slot))) {
            delete w;
            return nullptr;
        }
        w->str_RPN_Query = query;
        w->setWindowTitle(SearchWindowCaption(winstate, localRecords, slot));
        frame.ShowChild(w);
        w->default_process(marctype);
        return w;
    } catch (const std::exception& e) {
        if (MainFrame()) DropUnloaded(MainFrame()->frm_querywin, slot, FreeSearchWindowSlot);
        ShowErrorMessage(e);
        return nullptr;
    }
}

Formbm* AppWindowOpeners::OpenEditorWindow(const EditorOpenRequest& request) {
    ProcessState& s = AppState();
    int slot = 0;
    try {
        MDIMainForm& frame = Frame();
        slot = GetFreeEditorSlot();
        Formbm* w = MakeWindow(frame.frm_bmwin, s.flag_bmwinfree, slot);
        w->SetOpenRequest(request);
        if (!w->SetTag(QString::number(slot))) {
            // It closed itself during its load step, before it had its Tag:
            // its slot is free again.
            delete w;
            FreeEditorSlot(slot);
            return nullptr;
        }
        w->setWindowTitle(w->windowTitle() + QString::number(slot));
        frame.ShowChild(w);
        return w;
    } catch (const std::exception& e) {
        if (MainFrame()) DropUnloaded(MainFrame()->frm_bmwin, slot, FreeEditorSlot);
        ShowErrorMessage(e);
        return nullptr;
    }
}

Formgf* AppWindowOpeners::OpenAuthorityEditorWindow(const EditorOpenRequest& request) {
    ProcessState& s = AppState();
    int slot = 0;
    try {
        MDIMainForm& frame = Frame();
        slot = GetFreeAuthorityEditorSlot();
        Formgf* w = MakeWindow(frame.frm_gfwin, s.flag_gfwinfree, slot);
        w->SetOpenRequest(request);
        if (!w->SetTag(QString::number(slot))) {
            // It closed itself during its load step, before it had its Tag:
            // its slot is free again.
            delete w;
            FreeAuthorityEditorSlot(slot);
            return nullptr;
        }
        w->setWindowTitle(AuthorityEditorCaption(request.templateEditing ? -1 : 0, slot));
        frame.ShowChild(w);
        return w;
    } catch (const std::exception& e) {
        if (MainFrame()) DropUnloaded(MainFrame()->frm_gfwin, slot, FreeAuthorityEditorSlot);
        ShowErrorMessage(e);
        return nullptr;
    }
}

frmqueryresult* AppWindowOpeners::SearchWindowAt(int slot) {
    MDIMainForm* frame = MainFrame();
    return frame ? At(frame->frm_querywin, slot) : nullptr;
}

Formbm* AppWindowOpeners::EditorWindowAt(int slot) {
    MDIMainForm* frame = MainFrame();
    return frame ? At(frame->frm_bmwin, slot) : nullptr;
}

Formgf* AppWindowOpeners::AuthorityEditorWindowAt(int slot) {
    MDIMainForm* frame = MainFrame();
    return frame ? At(frame->frm_gfwin, slot) : nullptr;
}

MdiChildForm* AppWindowOpeners::OpenFirstSearchWindow() {
    MDIMainForm* frame = MainFrame();
    if (!frame) return nullptr;
    CreateSearchWindowTable();
    frame->frm_querywin.resize(2);
    auto* w = new frmqueryresult;
    frame->frm_querywin[1] = w;
    // Window 1 lists the user's own records when it turns to the local ones.
    ApplySearchWindowRequest(*w, SearchWindowRequest{false, true});
    if (!w->SetTag(QStringLiteral("1"))) {
        delete w;
        return nullptr;
    }
    w->setWindowTitle(ResString(3103) + QStringLiteral("1"));
    frame->ShowChild(w);
    return w;
}

frmqueryresult* AppWindowOpeners::ActiveSearchWindow() {
    MDIMainForm* frame = MainFrame();
    return frame ? LoadedAs<frmqueryresult>(frame->activeChild.data()) : nullptr;
}

Formbm* AppWindowOpeners::ActiveEditorWindow() {
    MDIMainForm* frame = MainFrame();
    return frame ? LoadedAs<Formbm>(frame->activeChild.data()) : nullptr;
}
