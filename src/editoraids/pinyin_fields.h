#pragma once
// The pinyin subfields of the editor: a subfield whose rule value
// `specialflag` is "P" gets, right after it, a subfield with the same code
// letter in upper case holding its pinyin in lower case (200 $a gives 200
// $A).  For one subfield after its commit, for one field, and for the whole
// record.  The pinyin database is opened once per command.
#include <QString>

struct EditorAidsWindow;
struct GridNode;
class PinyinLookup;

// Writes the pinyin subfield of the current subfield (node_current, a
// subfield node) of field `tag`.  The source is the subfield's data as the
// record holds it, whatever fromCell says (a commit stored it before):
// never the text its row or an editor shows, where a TAB and the non-sort
// marks are signs.  A field node current stands for its first subfield
// with the code.  A 701 $a loses
// a final ",".  A code whose letter is not a lower-case a-z gets no pinyin
// subfield.  Lookup failures throw RuntimeError.
void AddPinyinSubfield(EditorAidsWindow& w, PinyinLookup& pinyin, const QString& tag, const QString& code,
                       int fromCell);

// The follow-up of a committed "P" subfield (the editor core's
// addPinyinSubfield): opens the pinyin database and runs AddPinyinSubfield;
// a failure goes to ShowErrorMessage.
void AddPinyinSubfieldAfterCommit(EditorAidsWindow& w, const QString& tag, const QString& code, int fromCell);

// Pinyin subfields of every "P" subfield of one field, skipping the
// authority-controlled subfields of a linked heading.  -1 done, 0 an error
// occurred (reported through ShowErrorMessage).  Without `pinyin` the
// database is opened for this call.
int CreateFieldPinyin(EditorAidsWindow& w, GridNode* fieldNode, PinyinLookup* pinyin = nullptr);

// Every field of the record, each 0 of CreateFieldPinyin reported with
// "生成拼音出错" as the walk goes on.  -1 done, 0 the database could not be
// opened (reported through ShowErrorMessage).
int GenerateAllPinyin(EditorAidsWindow& w);

// "生成所有拼音" (`mnupy`, "createallpy", Ctrl+P): commits a pending cell
// edit; nothing more in a USMARC record; GenerateAllPinyin, a 0 shown as
// "生成拼音出错" with the focus back on the grid.
void mnupy_Click(EditorAidsWindow& w);

// The toolbar key "createpyzd": commits a pending cell edit; with a field
// node current, CreateFieldPinyin of it, a 0 shown as "生成拼音出错" with the
// focus back on the grid.
void CreateCurrentFieldPinyin(EditorAidsWindow& w);
