#pragma once
// The openers of the child windows.  Each takes the lowest free slot of its
// window table, makes the window, assigns the slot to its Tag (which runs the
// window's load step), sets the caption ending in the slot number and shows
// the window in the frame.  Errors are reported through the error reporter
// and end the opener.
//
// The frame and the windows of every subsystem open each other through the
// functions below; the windows themselves are made by the application (the
// one place that knows every kind of window), which installs its openers at
// start-up (InstallWindowOpeners).  With no openers installed nothing opens
// and every function answers null.
//
// Before calling an opener the caller sets what the new window reads at its
// load step: flag_localmode and flag_localedit for a search window; the
// hand-over variables (col_openrecord, str_openmarctype, n_openmode,
// flag_openorigin, str_openhost, str_opendbname, n_openmarcclass,
// str_openeditid, n_openrecordid, flag_openedit, flag_opennewgf) for an
// editor.  The openers set flag_openrecord, flag_opentemplate and
// n_openindex themselves.
#include <QString>

class frmqueryresult;
class Formbm;
class Formgf;

class WindowOpeners {
public:
    virtual ~WindowOpeners() = default;
    virtual frmqueryresult* OpenSearchWindow(const QString& winstate, const QString& query,
                                             const QString& marctype) = 0;
    // Search window 1, opened by the frame's load step.
    virtual frmqueryresult* OpenFirstSearchWindow() = 0;
    virtual Formbm* OpenEditorWindow(int flagRecord, int flagTemplate) = 0;
    virtual Formgf* OpenAuthorityEditorWindow(int flagRecord, int flagTemplate) = 0;
    virtual frmqueryresult* SearchWindowAt(int slot) = 0;
    virtual Formbm* EditorWindowAt(int slot) = 0;
    virtual Formgf* AuthorityEditorWindowAt(int slot) = 0;
};

// The openers in use (null: none installed).  The caller keeps the object.
void InstallWindowOpeners(WindowOpeners* openers);
WindowOpeners* InstalledWindowOpeners();

// winstate: "select" for ordinary and local-records windows, "gf_default1"
// or "gf_default2" for an authority lookup.  Returns the new window, or null
// when it could not be opened.
frmqueryresult* OpenSearchWindow(const QString& winstate, const QString& query, const QString& marctype);

// flagRecord -1: a record waits in col_openrecord; 0: the window starts as
// n_openmode says (0 default template, 1 chosen template, 2 record file).
// Returns null when the window closed itself during its load step (a
// cancelled choice, a missing template) or could not be opened.
Formbm* OpenEditorWindow(int flagRecord, int flagTemplate);

// flagTemplate -1 opens a template-editing window.
Formgf* OpenAuthorityEditorWindow(int flagRecord, int flagTemplate);

// The window of a slot, or null (no frame, no such slot, window closed).
frmqueryresult* SearchWindowAt(int slot);
Formbm* EditorWindowAt(int slot);
Formgf* AuthorityEditorWindowAt(int slot);

// The window the frame's Tag names, read as a search window or as a
// bibliographic editor (the Tag carries no kind: each reader takes it as a
// slot of the table it expects).
frmqueryresult* SearchWindowOfFrameTag();
Formbm* EditorWindowOfFrameTag();
