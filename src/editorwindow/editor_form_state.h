#pragma once
// The state of one bibliographic editor window (`Formbm`): its public members,
// the three copies of its record and the form-level variables that the
// window's handlers and the editing operations share, with the reset that
// starts each window and the load step's reading of the opener's request.
//
// Flags follow the program's convention: -1 true, 0 false.  The state owns
// the window's grid and tree model (RecordGrid), bound to its working copy;
// the window's views show that model.
//
// There is no form-wide loop index: every loop keeps its own, so an operation
// that loops and calls another that loops keeps its count.
#include "editor/cell_edit_state.h"
#include "editor/field_edits.h"
#include "editor/field_rules.h"
#include "editor/record_grid.h"
#include "editorwindow/editor_open_request.h"
#include "records/record_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Every variable of the window's state; a new window starts with these
// values, and the load step puts them back before it reads the request.
// The variables the edit operations hand to each other (pending indicators
// and content, the waiting inserted row, the edit mark, the field "find"
// located, the kept subfield place, the authority heading and its node), the
// record's kind (Ms_marcstring, n_marcformat, n_language, n_material) and
// the cell editing are those of CellEditState, so the state object is what
// the editing cores work on.
struct EditorFormVariables : CellEditState {
    // ---- Public members (other windows read them through the editor table;
    // Ms_marcstring is CellEditState's: "usmarc", "cnmarc" or "mckmarc").
    colfield Mcolfield_allRecord;  // the working record: what grid and tree show, what every edit changes
    colfield aatempfield;          // one field under authority lookup (a search window replaces it)
    int MarcClass = 0;             // class number of a handed-over record

    // ---- The other two record copies and the raw record buffer.
    colfield col_origrecord;    // the record as opened (read by restore)
    colfield col_serverrecord;  // the record as the union catalogue holds it
    // The working record as it stood at the last save to a file, to the
    // local database or to the union catalogue; none before the first save.
    // The question of edits to lose compares with it once there is one.
    std::optional<colfield> col_savedrecord;
    QByteArray buf_record;      // raw bytes of one record, template or downloaded record

    // ---- Record identity and kind.
    int n_subm = 0;               // material subtype index from a template name or the chooser
    int flag_haverecord = 0;      // -1 the record came from outside; 0 a template or a file
    int flag_forediting = 0;      // -1 the user's own record; 0 opened from the proof-reading list
    QString str_editid;           // editid of the local-database row the record came from
    int n_recordid = 0;           // recordid of that row; 0 for none
    // The local database file that row is in: the window's saves go there,
    // whichever file the program has chosen since the row was read.
    std::shared_ptr<Database> db_record;
    // The 新增记录/修改记录 choice (0/1) of "上载状态设置" as this window's
    // last local save left it: the upload's action is this window's own
    // answer, never one given in another window.  0 until then.
    int opbeditstatusflag = 0;
    QString str_sourcehost;       // URL of the host the record came from
    QString str_sourcedb;         // database of that host
    QString str_filename;         // record file opened from or last saved to
    QString str_template;         // template file of the window
    QString str_exportfile;       // export file; later exports append to it

    // ---- What the opener asked for, kept by this window (EditorOpenRequest).
    int flag_origin = 0;          // -1 opened for original cataloguing (原编)
    int flag_kindbyopener = 0;    // -1 while the record's kind comes from the opener's type word (a record
                                  // handed over); reading a record file or template into the window ends it
    QString str_openertype;       // the opener's type word ("usmarc", "usmarc-rus", "cnmarc" ...)

    // ---- Current selection and cell editing.  The current node and field
    // node, the node added last, the row kind, current row, edited cell and
    // saved colour belong to the grid model (grid.node_current,
    // grid.node_curfield, grid.node_lastsub, grid.n_rowkind, grid.n_currow,
    // grid.n_editrow, grid.n_editcol, grid.n_savedcolor), and the edit
    // under way to the grid's edit (grid.Edit()); the cell editing
    // and the pending authority lookup (flag_editing,
    // n_newrow, flag_droppingrow, col_rules, flag_gridedit (-1 in-grid
    // editing, 0 only between the reset and the switch to it),
    // flag_spansubfields, n_authoritykind, n_authorityocc, str_authoritytag)
    // to CellEditState.
    GridNode* node_added = nullptr;  // node just added by ShowRecord or paste

    // ---- Submission.  The upload conversation's own state belongs to the
    // submission (SubmissionState, attached to the window); the window keeps
    // what its own commands change.
    int flag_overwritten = 0;  // -1 after the overwrite command copied the target's control fields

    // ---- Reports.
    QString str_checkreport;  // text of the data-check report
    QString str_reporttext;   // text of a cataloguing-problem report

    // ---- Window.
    int flag_closing = 0;      // -1 from the start of the closing question until it is cancelled
    qintptr n_vocabmenu = 0;   // handle of the controlled-vocabulary popup menu
    QString str_pinyinbuf;     // working text of the pinyin generator
};

class EditorFormState : public EditorFormVariables {
public:
    EditorFormState();
    EditorFormState(const EditorFormState&) = delete;
    EditorFormState& operator=(const EditorFormState&) = delete;

    // The grid and tree of the working copy.  Its context names the window's
    // format, language and colours (SyncGridContext), which tags are edited
    // apart, and stamps the entry date through the shared clock
    // (SetEntryDateClock).
    RecordGrid grid;

    // Hands the window's current format and language and the colours of the
    // process state to the grid model; the load step calls it, and so does
    // whatever changes those.
    void SyncGridContext();

    // The window's state as the field rules and rights read it.
    RuleWindowState RuleState() const { return CellEditState::RuleState(grid); }

    // The edit operations on this window's grid and record.
    FieldEdits Edits() { return FieldEdits(grid, *this); }

    // Clears what every load clears first (the window may be one that served
    // an earlier window of its slot).
    void ResetEditState();

    // The load step's part in reading the opener's request: starts from a
    // cleared state (every variable at zero, empty text or nothing, as a new
    // window object), runs ResetEditState, takes the origin, the source, the
    // class, the editing flag and the local-database row from the request,
    // and, when a record is handed over, fills the three record copies from
    // it.  The window keeps no reference to the request.
    void ReadOpenRequest(const EditorOpenRequest& request);

    // The record's MARC type taken from the opener's type word: "usmarc" and
    // "cnmarc" stand as they are, and so does "usmarc" for "usmarc-rus" (a
    // USMARC record catalogued in Russian); any other word opens as "cnmarc".
    static QString MarcStringOfType(const QString& type);

    // A new record of the window's MARC type holding every field of `rec`,
    // each field's display content parsed into subfields of its own (fields
    // with a non-digit tag are dropped by append).
    colfield ParsedCopy(const colfield& rec) const;

private:
    // Makes each of the three copies a ParsedCopy of `rec`.
    void FillRecordCopies(const colfield& rec);
};
