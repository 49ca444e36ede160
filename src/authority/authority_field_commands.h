#pragma once
// The commands of the authority editor that work on the selected field or
// subfield as a whole: add a field, add a subfield, delete, cut, copy, paste
// and edit coded data, on the field clipboard every editor window of the
// process shares (EditorClipboard(), editor/field_clipboard.h): rows copied
// in a bibliographic editor paste here and the other way round.
//
// Every change to the record goes through the editor core's ApplyFieldEdit;
// the commands decide where rows and nodes go, what reaches the clipboard
// and what is refused.  Nothing is asked; refusals are the editor's
// messages.  What they ask of the window (settling an edit of its editors,
// the focus in the strip) goes through the editor's view.
//
// The commands run on the window's selection (node_current, n_rowkind,
// n_currow of the grid) and leave the selection the window then shows:
//   add field, add subfield   unchanged (in-grid: the new row's tag or code cell)
//   delete, cut of a field with subfields   the root
//   delete, cut of anything else   the next sibling, else the root (a field)
//                                  or the field that held the subfield
//   paste   the pasted field or subfield
//   copy, edit coded data   unchanged
#include <QString>
#include <QStringList>

#include <optional>

class AuthorityEditor;
struct GridNode;
class field;

// What the coded-data editor is opened with: field code ("008"), value and
// material type.
struct CodedDataEdit {
    QString code;
    QString value;
    int type = 0;
};

class AuthorityFieldCommands {
public:
    explicit AuthorityFieldCommands(AuthorityEditor& editor) : m_ed(editor) {}

    // The subfield codes the strip's code list offers after an add subfield
    // in the strip layout (the tag's "member" section, in its order).
    QStringList Combo2List;

    // True when a node is selected and it is not the root.
    bool IsEditableNode() const;
    bool IsLeaderNode() const;

    void pop_addzd_Click();     // add field
    void pop_addsubzd_Click();  // add subfield
    void pop_delete_Click();
    // Edit coded data (pop_edit): only a MARC 21 authority 008 has a
    // coded-data layout here.  What the coded-data editor is to edit, or
    // nullopt when the selection has none; ApplyCodedData stores the value
    // the editor gave back ("||||" and a cancelled editor change nothing).
    std::optional<CodedDataEdit> CodedDataToEdit() const;
    void ApplyCodedData(const QString& value);
    void pop_cut_Click();
    void pop_copy_Click();
    void pop_paste_Click();

    // Inserts what the clipboard holds at the selection: rows (a field with
    // its subfields), a single field, or a single subfield.  Nothing happens
    // while nothing has been copied.
    void PasteClipboard();

private:
    QString RepeatRuleOf(GridNode* node) const;
    bool CopySelection(bool checkStrip);
    void DeleteSelection(bool finalEditRow);
    void PasteRows();
    void PasteSingleSubfield();
    void PasteSingleField();
    // Puts a copied field with this tag into the record before the current
    // field (`action` "paste" or "pasteall"), after the checks a field paste
    // takes (a field selected, the tag known and repeatable); the field
    // taken, or nullptr when refused.
    field* PasteFieldIntoRecord(const QString& tag, const QString& action);
    void SettlePending();
    // Inserts the empty row an add in full-screen editing fills, at `row`,
    // marked "add", and opens the in-grid editor of column `col` on it
    // (2 the tag, 4 the subfield code).
    void InsertEmptyRow(int row, int col);
    // Shows a field the record just took (a paste) where the record put it: its row
    // and node, then a row and node per subfield, rows `subfieldRowHeight`
    // high (-1 the default, 0 folded).  The indicators get the record's
    // blanks.  The caption comes from the rules, else the copied one.
    GridNode* ShowPastedField(field& added, const QString& tag, const QString& copiedCaption, int subfieldRowHeight);
    GridNode* NewNodeBefore(GridNode* parent, GridNode* before, const QString& text, const QString& tag);

    AuthorityEditor& m_ed;
};
