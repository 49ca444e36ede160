#pragma once
// The authority editor window.  Any number of them can be open, each in a
// slot of the frame's authority-editor table, its Tag holding the slot.
//
// This class holds what the rest of the program relies on from the start:
// the working record and its kind, the load step's reading of the opener's
// request (a record handed over, or a new record from the default authority
// template), the closing question and the unload that frees its slot.  The
// grid, tree, editing, templates and upload grow on it.
#include "editor/record_grid.h"
#include "editorwindow/editor_open_request.h"
#include "records/record_model.h"
#include "shell/ui/mdi_child_form.h"

#include <memory>

class QTableView;
class QTreeView;

class Formgf : public MdiChildForm {
    Q_OBJECT
public:
    explicit Formgf(QWidget* parent = nullptr);
    ~Formgf() override;

    // What the window's load step reads (the opener sets it before it gives
    // the window its Tag): a new record (newAuthorityRecord), else the record
    // handed over.
    void SetOpenRequest(EditorOpenRequest request) { m_request = std::move(request); }

    colfield col_record;       // the working authority record
    colfield col_origrecord;   // the record as handed over
    QString str_gfmarc;        // "gfusmarc" or "gfcnmarc"
    QString str_marctype;      // "usmarc" or "cnmarc"
    QString str_template;      // template file of the window
    QString str_filename;      // always empty in this window

    std::unique_ptr<RecordGrid> recordGrid;  // the rows and nodes of fg3 and tvwdb
    QTableView* fg3 = nullptr;
    QTreeView* tvwdb = nullptr;

protected:
    void Form_Load() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;

private:
    void SetAuthorityKind(const QString& templateFile);

    EditorOpenRequest m_request;
};
