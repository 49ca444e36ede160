#pragma once
// The search window.  Any number of them can be open, each in a slot of the
// frame's search-window table, its Tag holding the slot number.
//
// This class holds what the rest of the program relies on from the start:
// the window mode, the query, the host tree, the load step's hand-over of
// the local-records flags, the activation that makes it the frame's current
// window and the unload that frees its slot.  The searching, the result list
// and the commands grow on it.
#include "config/host_chooser.h"
#include "shell/ui/mdi_child_form.h"

class QLineEdit;
class QListWidget;
class QSplitter;
class QTableWidget;
class QTreeWidget;

class frmqueryresult : public MdiChildForm {
    Q_OBJECT
public:
    explicit frmqueryresult(QWidget* parent = nullptr);
    ~frmqueryresult() override;

    // The window's current query in the program's postfix form; set by the
    // opener after the load step.
    QString str_RPN_Query;
    // The node collection of the host and database tree treserver; the window
    // points testnodes at it before it shows the host chooser, which fills it.
    HostTreeNodes treservernodes;
    HostTreeNodes* testnodes = nullptr;
    // The mode word, set by the opener before the load step: "select" for
    // ordinary and local-records windows, "gf_default1"/"gf_default2" for an
    // authority lookup, empty for search window 1.
    QString winstate;

    // Sets the window up as an authority lookup when winstate is
    // "gf_default1" or "gf_default2"; returns at once otherwise.
    void default_process(const QString& marctype);

    // -1 in a local-records window (copied from flag_localmode at load).
    int flag_localwin = 0;
    // -1: a local-records list of the user's own records (copied from
    // flag_localedit at load).
    int flag_ownrecords = 0;
    // The export file being written; empty after load.
    QString str_exportfile;
    // Number of connections; 1 after load.
    int n_connections = 0;

    // Controls.
    QLineEdit* TextBox1 = nullptr;     // display form of the current query
    QTableWidget* Grid1 = nullptr;     // result list
    QTreeWidget* treserver = nullptr;  // hosts and databases
    QTableWidget* ListBox1 = nullptr;  // record view
    QLineEdit* Textbox2 = nullptr;     // status line

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;
};
