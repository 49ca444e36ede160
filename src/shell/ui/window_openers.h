#pragma once
// The openers of the child windows.  Each takes the lowest free slot of its
// window table, makes the window, hands it what the caller asked for,
// assigns the slot to its Tag (which runs the window's load step), sets the
// caption ending in the slot number and shows the window in the frame.
// Errors are reported through the error reporter and end the opener.
//
// The frame and the windows of every subsystem open each other through the
// functions below; the windows themselves are made by the application (the
// one place that knows every kind of window), which installs its openers at
// start-up (InstallWindowOpeners).  With no openers installed nothing opens
// and every function answers null.
//
// What a new window is to be travels with the call: a search window's mode
// (SearchWindowRequest), an editor's request (EditorOpenRequest,
// editorwindow/editor_open_request.h).  Nothing is left in the process
// state for the next window to find.
#include "editorwindow/editor_open_request.h"

#include <QPointer>
#include <QString>

class frmqueryresult;
class Formbm;
class Formgf;
class MdiChildForm;

// A search window's mode besides its winstate, query and MARC type.
struct SearchWindowRequest {
    bool localRecords = false;  // a local-records window
    bool ownRecords = false;    // its list is the user's own records, not the proof-reading list
    QPointer<MdiChildForm> lookupEditor{};  // an authority lookup: the editor window whose heading it looks up (null none)
};

class WindowOpeners {
public:
    virtual ~WindowOpeners() = default;
    virtual frmqueryresult* OpenSearchWindow(const QString& winstate, const QString& query, const QString& marctype,
                                             SearchWindowRequest mode) = 0;
    // Search window 1, opened by the frame's load step.
    virtual MdiChildForm* OpenFirstSearchWindow() = 0;
    virtual Formbm* OpenEditorWindow(const EditorOpenRequest& request) = 0;
    virtual Formgf* OpenAuthorityEditorWindow(const EditorOpenRequest& request) = 0;
    virtual frmqueryresult* SearchWindowAt(int slot) = 0;
    virtual Formbm* EditorWindowAt(int slot) = 0;
    virtual Formgf* AuthorityEditorWindowAt(int slot) = 0;
    // The frame's active child (MDIMainForm::activeChild) when it is a
    // search window, a bibliographic editor; null otherwise.
    virtual frmqueryresult* ActiveSearchWindow() = 0;
    virtual Formbm* ActiveEditorWindow() = 0;
};

// The openers in use (null: none installed).  The caller keeps the object.
void InstallWindowOpeners(WindowOpeners* openers);
WindowOpeners* InstalledWindowOpeners();

// winstate: "select" for ordinary and local-records windows, "gf_default1"
// or "gf_default2" for an authority lookup.  Returns the new window, or null
// when it could not be opened.
frmqueryresult* OpenSearchWindow(const QString& winstate, const QString& query, const QString& marctype,
                                 SearchWindowRequest mode = {});

// A new bibliographic editor as the request says (a record handed over, or
// the default template, a chosen template or a record file).  Returns null
// when the window closed itself during its load step (a cancelled choice, a
// missing template) or could not be opened.
Formbm* OpenEditorWindow(const EditorOpenRequest& request);

// A new authority editor: the record handed over, or a new record from the
// default authority template (request.newAuthorityRecord); a template-
// editing window when request.templateEditing.
Formgf* OpenAuthorityEditorWindow(const EditorOpenRequest& request);

// The window of a slot, or null (no frame, no such slot, window closed).
frmqueryresult* SearchWindowAt(int slot);
Formbm* EditorWindowAt(int slot);
Formgf* AuthorityEditorWindowAt(int slot);

// The editor or search window activated last, as a search window or as a
// bibliographic editor: null when it is of the other kind, has closed, or
// there is none.
frmqueryresult* ActiveSearchWindow();
Formbm* ActiveEditorWindow();

// The Tag (slot number) of the editor or search window activated last;
// empty when there is none.
QString ActiveWindowTag();
