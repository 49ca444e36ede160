#pragma once
// The application's openers: the one place that makes every kind of child
// window (search windows, bibliographic and authority editors) and puts it
// into its slot of the frame's window tables.
#include "shell/ui/window_openers.h"

class AppWindowOpeners : public WindowOpeners {
public:
    frmqueryresult* OpenSearchWindow(const QString& winstate, const QString& query, const QString& marctype,
                                     SearchWindowRequest mode) override;
    MdiChildForm* OpenFirstSearchWindow() override;
    Formbm* OpenEditorWindow(const EditorOpenRequest& request) override;
    Formgf* OpenAuthorityEditorWindow(const EditorOpenRequest& request) override;
    frmqueryresult* SearchWindowAt(int slot) override;
    Formbm* EditorWindowAt(int slot) override;
    Formgf* AuthorityEditorWindowAt(int slot) override;
    frmqueryresult* ActiveSearchWindow() override;
    Formbm* ActiveEditorWindow() override;
};

// Installs the application's openers for the rest of the process (defined
// with the start-up wiring, app_wiring.cpp, which calls it).
void InstallAppWindowOpeners();
