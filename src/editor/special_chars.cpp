// Special characters inserted into the content cell being edited, through
// the installed picker, and the subfield fold switch.
#include "editor/cell_commit.h"
#include "editor/editor_view.h"

#include "platform/user_prompts.h"

#include <algorithm>

namespace {

// Where the caret at `pos` of `typed` stands in `committed`, the text the
// commit made of it: the commit only drops characters (blanks it trims, the
// blank after a subfield code), so the characters before the caret that
// are still there are counted.
int CaretInCommitted(const QString& typed, int pos, const QString& committed) {
    qsizetype j = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(pos, typed.size()) && j < committed.size(); ++i)
        if (typed[i] == committed[j]) ++j;
    return static_cast<int>(j);
}

}  // namespace

void EditorEditing::InsertSpecial(const QString& range) {
    if (!m_view) return;
    RecordGrid& g = G();
    SpecialCharRequest req;
    req.Ranges = range;
    req.sourceText = g.EditText;
    req.sourceSelStart = g.EditSelStart;
    req.sourceStands = g.EditFormOfEdit();
    if (!m_view->PickSpecialChar(req) || req.FormType != QLatin1String("OK")) return;
    const int row = g.Row();
    const int col = g.Col();
    if (row <= 0 || row >= g.Rows()) return;
    // The text comes back with what each character stands for, as the
    // picker's text box took each change: the cell holds it so.
    g.Edit().typed = TypedText(ShownText{req.ReturnString, req.ReturnStands.size() == req.ReturnString.size()
                                                                ? req.ReturnStands
                                                                : req.ReturnString});
    g.SetTextMatrix(row, col, req.ReturnString);
    g.Edit().changed = 1;
    g.SetCellEditMark(row, col, 1);
    g.CloseEditor();
    int show = -1;
    CommitCellEdit(-1, show);
    m_view->ProcessEvents();
    // The editor opens again with its caret after the inserted character,
    // in the text as committed.
    const int caret = CaretInCommitted(req.ReturnString, req.ReturnPos, g.TextMatrix(row, col));
    g.SetCursor(row, col);
    g.EditSelStart = caret;
    g.EditSelLength = 0;
    g.EditCell();
    g.EditSelStart = caret;
    g.EditSelLength = 0;
}

void EditorEditing::mnuInsertS_Click() { InsertSpecial(QStringLiteral("all")); }

void EditorEditing::InsertSpecialChar() { InsertSpecial(QStringLiteral("register")); }

void EditorEditing::mnuspansubfields_Click() {
    FinishCellEdit();
    int& flag = m_s.flag_spansubfields;
    flag = flag == -1 ? 0 : -1;
    if (m_view) m_view->CheckSpanSwitch(flag == -1);
    MsgBox(flag == -1 ? QStringLiteral("打开子字段展开功能") : QStringLiteral("关闭子字段展开功能"));
    Focus();
}
