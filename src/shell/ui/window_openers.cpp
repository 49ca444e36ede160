/*
 * Forwards window requests from any part of the program to a single WindowOpeners object reached
 * through a pointer. The object must be installed before the first request that is meant to have
 * an effect; until then the forwarding functions answer null. ActiveWindowTag goes another way: it
 * reads the frame directly and works without installed openers.
 */
#include "shell/ui/window_openers.h"

#include "shell/ui/MDIMainForm.h"
#include "shell/ui/mdi_child_form.h"

namespace {
// Returning a reference lets InstallWindowOpeners assign through the call. The pointer does not
// own its object, so whoever destroys the object must install null or a successor first.
WindowOpeners*& Installed() {
    static WindowOpeners* openers = nullptr;
    return openers;
}
}  // namespace

void InstallWindowOpeners(WindowOpeners* openers) { Installed() = openers; }
WindowOpeners* InstalledWindowOpeners() { return Installed(); }

frmqueryresult* OpenSearchWindow(const QString& winstate, const QString& query, const QString& marctype,
                                 SearchWindowRequest mode) {
    WindowOpeners* o = Installed();
    return o ? o->OpenSearchWindow(winstate, query, marctype, mode) : nullptr;
}

Formbm* OpenEditorWindow(const EditorOpenRequest& request) {
    WindowOpeners* o = Installed();
    return o ? o->OpenEditorWindow(request) : nullptr;
}

Formgf* OpenAuthorityEditorWindow(const EditorOpenRequest& request) {
    WindowOpeners* o = Installed();
    return o ? o->OpenAuthorityEditorWindow(request) : nullptr;
}

frmqueryresult* SearchWindowAt(int slot) {
    WindowOpeners* o = Installed();
    return o ? o->SearchWindowAt(slot) : nullptr;
}

Formbm* EditorWindowAt(int slot) {
    WindowOpeners* o = Installed();
    return o ? o->EditorWindowAt(slot) : nullptr;
}

Formgf* AuthorityEditorWindowAt(int slot) {
    WindowOpeners* o = Installed();
    return o ? o->AuthorityEditorWindowAt(slot) : nullptr;
}

frmqueryresult* ActiveSearchWindow() {
    WindowOpeners* o = Installed();
    return o ? o->ActiveSearchWindow() : nullptr;
}

Formbm* ActiveEditorWindow() {
    WindowOpeners* o = Installed();
    return o ? o->ActiveEditorWindow() : nullptr;
}

QString ActiveWindowTag() {
    MDIMainForm* frame = MainFrame();
    // Start-up without a frame and a frame without an active child both end in an empty string.
    return frame && frame->activeChild ? frame->activeChild->Tag() : QString();
}
