#pragma once
// The bibliographic cataloguing window.  Any number of them can be open,
// each in a slot of the frame's editor table, its Tag holding the slot.
//
// This class holds what the rest of the program relies on from the start:
// the three record copies and the record's kind, the load step's hand-over
// (a record handed over by the opener, or the default template, a chosen
// template or a record file), the activation that makes it the frame's
// current window, the closing question, the unload that frees its slot, and
// the recent-file entry that the record file writer updates.  The grid,
// tree, editing and file commands grow on it.
#include "editor/record_grid.h"
#include "records/record_model.h"
#include "shell/ui/mdi_child_form.h"

#include <memory>

class QAction;
class QMenu;
class QTableView;
class QTreeView;

class Formbm : public MdiChildForm {
    Q_OBJECT
public:
    explicit Formbm(QWidget* parent = nullptr);
    ~Formbm() override;

    // Public members.
    QString Ms_marcstring;          // "usmarc", "cnmarc" or "mckmarc"
    colfield Mcolfield_allRecord;   // the working record
    colfield aatempfield;           // a field under authority lookup
    int MarcClass = 0;              // class of a handed-over record

    // The record as opened and as the union catalogue holds it.
    colfield col_origrecord;
    colfield col_serverrecord;

    // Record identity and kind.
    int n_marcformat = 0;           // 0 usmarc, 1 cnmarc, 2 mckmarc
    int n_language = 0;             // 0 Chinese, 1 Western, 2 Japanese, 3 Russian
    int n_material = 0;
    int n_subm = 0;
    int flag_haverecord = 0;        // -1 the record came from outside
    int flag_forediting = -1;       // -1 own record; 0 from the proofreading list
    QString str_editid;             // local-database row of the record
    int n_recordid = 0;
    QString str_sourcehost;         // host and database the record came from
    QString str_sourcedb;
    QString str_filename;           // record file opened from or last saved to
    QString str_template;           // template file of the window
    QString str_exportfile;         // export file (later exports append)
    int flag_closing = 0;           // -1 while the closing question is open

    // Writes the working record to a file (ISO 2709 or text, in the encoding
    // the extension names; append -1 adds to the end), then reports the file,
    // remembers it as the last file and shows it in the File menu.  The grid
    // takes the focus afterwards.  True when the file was written.
    bool WriteRecordFile(const QString& path, int append, bool asText);

    // Shows "&1 " + path in the File menu's last-file entry.
    void ShowLastFile(const QString& path);

    // The rows and nodes that the grid and tree show.
    std::unique_ptr<RecordGrid> recordGrid;

    // Controls.
    QTableView* fg3 = nullptr;      // record grid
    QTreeView* tvwdb = nullptr;     // field tree
    QMenu* mnuFile = nullptr;
    QAction* mnuClose = nullptr;
    QAction* mnulinefile = nullptr;
    QAction* mnulastfile1 = nullptr;
    QMenu* mnuset = nullptr;
    QAction* mnucolor = nullptr;
    QMenu* mnuWindow = nullptr;
    QMenu* mnuhelp = nullptr;
    QAction* mnuabout = nullptr;

    QList<QMenu*> OwnMenus() const override;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;

private:
    void ResetEditState();
    // The file the window starts from, by n_openmode; false when the user
    // cancelled the choice or the chosen template does not exist (the window
    // then closes itself).
    bool ChooseStartFile(QString& file);
};
