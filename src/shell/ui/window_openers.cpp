#include "shell/ui/window_openers.h"

#include "platform/process_state.h"

namespace {
WindowOpeners*& Installed() {
    static WindowOpeners* openers = nullptr;
    return openers;
}
}  // namespace

void InstallWindowOpeners(WindowOpeners* openers) { Installed() = openers; }
WindowOpeners* InstalledWindowOpeners() { return Installed(); }

frmqueryresult* OpenSearchWindow(const QString& winstate, const QString& query, const QString& marctype) {
    WindowOpeners* o = Installed();
    return o ? o->OpenSearchWindow(winstate, query, marctype) : nullptr;
}

Formbm* OpenEditorWindow(int flagRecord, int flagTemplate) {
    WindowOpeners* o = Installed();
    return o ? o->OpenEditorWindow(flagRecord, flagTemplate) : nullptr;
}

Formgf* OpenAuthorityEditorWindow(int flagRecord, int flagTemplate) {
    WindowOpeners* o = Installed();
    return o ? o->OpenAuthorityEditorWindow(flagRecord, flagTemplate) : nullptr;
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

frmqueryresult* SearchWindowOfFrameTag() { return SearchWindowAt(AppState().frameTag.toInt()); }
Formbm* EditorWindowOfFrameTag() { return EditorWindowAt(AppState().frameTag.toInt()); }
