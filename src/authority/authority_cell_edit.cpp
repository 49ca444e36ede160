// Typing into the authority editor: the in-grid editors (txt1 on its panel,
// Combo1), the editing strip (maskedbox1, maskedbox2, Combo2, rtx1), their
// changed markers, questions on leaving and commits.  The keys of the
// in-grid editors are the grid's shared cell-editor keys (CellEvents).
//
// Typed field content reaches the record in one form for both editors: a
// field without subfields (000-009, or a rule "nosubfieldflag" True) exactly
// as typed, blanks and "|" fill characters included; a field with subfields
// as ParseSubfieldText brings the typed text (each subfield's data trimmed by
// its "specialflag" rule), so "|a鲁迅|f1881-1936" stays so.
#include "authority/authority_cell_edit.h"

#include "authority/authority_editor.h"
#include "editor/editor_view.h"
#include "editor/key_codes.h"
#include "editor/subfield_text.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"

#include <algorithm>
#include <cmath>

namespace {

QString Label(int i) { return AppState().str_label.value(i); }

QString TrimBlanks(const QString& text) { return TrimLeadingBlanks(TrimTrailingBlanks(text)); }

constexpr int kShiftCtrl = 2;
constexpr int kOneLineRowHeight = 300;  // twips: CellEditRowHeight's height of one line

// The edit row becomes the current node's row: after a code list's
// choice, the subfield added or changed, or (no code, or a refused one)
// the row the edit goes on from -- the row that waited is gone, and the
// row standing where it stood is another field's.
void EditRowToCurrentNode(RecordGrid& grid) {
    if (GridNode* cur = grid.node_current) {
        const int row = grid.FindNodeRow(cur->Key());
        if (row >= 1) grid.n_editrow = row;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Pure rules

int CellCharsPerLine(int colWidthTwips) { return std::max(1, colWidthTwips / 190); }

int CellEditRowHeight(int contentChars, int captionChars, int contentColWidth, int captionColWidth) {
    const double lines = std::max(static_cast<double>(contentChars) / CellCharsPerLine(contentColWidth),
                                  static_cast<double>(captionChars) / CellCharsPerLine(captionColWidth));
    if (lines <= 1.0) return kOneLineRowHeight;
    if (lines > 10.0) return 3000;
    return 280 * (static_cast<int>(std::floor(lines)) + 1);
}

QString NormalizeDelimiters(const QString& input, const QString& /*tag*/) {
    if (input.size() < 2) return QString();
    QString text = input;
    // Positions count from 1, as the searches are described.
    qsizetype p = 1;
    while (p <= text.size()) {
        const qsizetype at = text.indexOf(QLatin1Char('|'), p - 1);
        if (at < 0) break;
        const qsizetype pos = at + 1;
        p = pos + 2;
        const QString code = text.mid(pos, 1);
        const QString after = TrimBlanks(text.mid(pos + 1));
        if (pos == 1) text = QLatin1Char('|') + code + QLatin1Char(' ') + after;
        else text = TrimBlanks(text.left(pos - 1)) + QStringLiteral(" |") + code + QLatin1Char(' ') + after;
    }
    return text;
}

int ContentBoxHeight(int chars) {
    const double lines = chars / 65.0;
    if (lines > 1.0) return (chars / 65 + 1) * 405;
    return 405;
}

bool IsInertKey(int keyCode) {
    return keyCode < 8 || (keyCode >= 9 && keyCode <= 31) || (keyCode >= 33 && keyCode <= 45) || keyCode == 47 ||
           (keyCode >= 112 && keyCode <= 128);
}

// ---------------------------------------------------------------------------
// Shared steps

QStringList AuthorityEditor::MemberCodes(const QString& tag) const {
    QStringList codes;
    const QString section = QStringLiteral("configuration\\") + str_gfmarc + QLatin1Char('\\') + tag + QStringLiteral("\\member");
    for (const SettingPair& kv : GetAllSettings(AppState().str_appname, section)) codes << ConvertSubfieldKey(-1, kv.first);
    return codes;
}

void AuthorityEditor::NoRowWaits() {
    // Both flags: a field-row flag left set would make the next waiting
    // subfield row read as a field row.
    flag_newrow = 0;
    flag_newrowgrid = 0;
}

void AuthorityEditor::RemovePendingRow(bool fieldRow) {
    if (flag_newrow != -1) return;
    if (fieldRow != (flag_newrowgrid == -1)) return;
    NoRowWaits();
    m_grid.RemoveWaitingRow(n_newrow);
}

// ---------------------------------------------------------------------------
// Placing the in-grid editor and moving it

void AuthorityEditor::PlaceCellEditor() {
    RecordGrid& g = m_grid;
    if (g.Rows() < 2) return;
    if (g.n_editrow > g.Rows() - 1) g.n_editrow = g.Rows() - 1;
    if (g.n_editrow < 1) return;
    const int row = g.n_editrow;
    // Text of more lines sizes the row to them; one line keeps the grid's
    // own row height, which is taller than the one-line height of 300 twips
    // (the editor laid over a lower row cuts its line off).
    const int height = CellEditRowHeight(static_cast<int>(g.TextMatrix(row, 5).size()),
                                         static_cast<int>(g.TextMatrix(row, 1).size()), g.ColWidth(5), g.ColWidth(1));
    g.SetRowHeight(row, height > kOneLineRowHeight ? height : -1);
    const int kind = g.n_rowkind;
    switch (g.n_editcol) {
    case 2:
    case 3:
        if (kind == 2 || (kind == 1 && flag_newrow == -1)) {
            g.SetCursor(row, g.n_editcol);
            if (m_view) m_view->ShowTextEditor(row, g.n_editcol, g.n_editcol == 2 ? 3 : 2, g.TextMatrix(row, g.n_editcol));
        }
        break;
    case 4:
        if (kind == 3 || (kind == 2 && flag_newrow == -1)) {
            g.SetCursor(row, 4);
            if (m_view) m_view->ShowCodeList(row);
        }
        break;
    case 5:
        g.SetCursor(row, 5);
        if (m_view) m_view->ShowTextEditor(row, 5, 0, g.TextMatrix(row, 5));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Code list Combo1

void AuthorityEditor::Combo1GotFocus() {
    QString tag;
    for (int r = m_grid.n_editrow; r >= 1 && r < m_grid.Rows(); --r) {
        if (!m_grid.TextMatrix(r, 2).isEmpty()) {
            tag = m_grid.TextMatrix(r, 2);
            break;
        }
    }
    const QStringList codes = tag.isEmpty() ? QStringList() : MemberCodes(tag);
    if (!codes.isEmpty()) {
        if (m_view) m_view->FillCodeList(codes);
        return;
    }
    if (m_view) m_view->HideCodeList();
    if (flag_newrow == -1) {
        NoRowWaits();
        m_grid.RemoveWaitingRow(n_newrow);
    }
    MsgBox(QStringLiteral("找不到该子字段设置"), vbOKOnly, ProductTitle());
}

void AuthorityEditor::Combo1KeyPress(int& keyAscii) {
    if (keyAscii != vk::Return) return;
    if (!m_grid.EditText.isEmpty()) {
        CommitChosenCode();
        if (m_view) m_view->HideCodeList();
        // The new or changed subfield's row is the one to fill.
        if (GridNode* cur = m_grid.node_current; cur && cur->Tag.startsWith(QLatin1Char('|')))
            m_grid.n_editrow = m_grid.n_currow;
    }
    RemovePendingRow(false);
    // The content opened is the current node's, never that of the field
    // now standing where a row waited, whose text a commit would give to
    // the current one.
    EditRowToCurrentNode(m_grid);
    m_grid.n_editcol = 5;
    m_grid.SetCursor(m_grid.Row(), 5);
    PlaceCellEditor();
    keyAscii = 0;
}

void AuthorityEditor::Combo1TakeChoiceBeforeMove() {
    if (m_grid.EditText.isEmpty()) return;
    CommitChosenCode();
    if (m_view) m_view->HideCodeList();
    // The move goes on from the subfield added or changed, or after a
    // refusal from the row it started on.  The cursor goes there too: a
    // move along the row (Alt+Right) starts from the cursor's row, which
    // after a refusal is the row that took the waiting row's place, another
    // field's, whose text the editor would then show and commit to the
    // current node.
    EditRowToCurrentNode(m_grid);
    if (m_grid.n_editrow >= 1 && m_grid.n_editrow != m_grid.Row()) m_grid.SetCursor(m_grid.n_editrow, m_grid.Col());
}

void AuthorityEditor::Combo1LostFocus() {
    if (m_view) m_view->HideCodeList();
    // Leaving the list never commits a code; a pending subfield row goes.
    if (flag_newrow == -1 && flag_newrowgrid == 0) {
        NoRowWaits();
        m_grid.RemoveWaitingRow(n_newrow);
    }
}

void AuthorityEditor::Fg3LeaveCell() {
    // A click on another cell while the list is still open takes the focus
    // from the list's popup, never from the list itself: the move off the
    // waiting row is what leaves it.  The grid's move finds the cell it
    // aimed at again below the row taken out.
    if (flag_gridedit == -1 && flag_newrow == -1 && flag_newrowgrid == 0) Combo1LostFocus();
}

// ---------------------------------------------------------------------------
// Text editor txt1

void AuthorityEditor::Txt1GotFocus() {
    m_grid.node_lastsub = m_grid.node_current;
    txt1Tag = QStringLiteral("0");
}

void AuthorityEditor::Txt1LostFocus() {
    if (txt1Tag.isEmpty()) return;
    RecordGrid& g = m_grid;
    if (txt1Tag == QLatin1String("0")) {
        RemovePendingRow(true);
        if (m_view) m_view->HideTextEditor();
        txt1Tag = QStringLiteral("0");
        return;
    }
    switch (g.n_editcol) {
    case 2:
        if (MsgBox(QStringLiteral("是否保存已修改字段"), vbOKCancel, QString()) != vbOK) {
            RemovePendingRow(true);
            txt1Tag = QStringLiteral("0");
            GridClick(false);
            if (m_view) m_view->HideTextEditor();
            return;
        }
        m_events->LeaveOverlaidEditor();
        if (m_view) m_view->HideTextEditor();
        return;
    case 3:
        if (MsgBox(QStringLiteral("是否保存已修改指示符"), vbOKCancel, QString()) != vbOK) {
            txt1Tag = QStringLiteral("0");
            GridClick(false);
            if (m_view) m_view->HideTextEditor();
            return;
        }
        // Refused, as for the content below: the editor keeps the text,
        // counted as unchanged, so the click that left it goes on and
        // what was typed here is never asked about again over another
        // field's cell.
        if (m_events->CommitOverlaidEditor() == 0) {
            txt1Tag = QStringLiteral("0");
            if (m_view) m_view->FocusTextEditor();
            return;
        }
        if (m_view) m_view->HideTextEditor();
        return;
    case 5:
        if (MsgBox(QStringLiteral("是否保存已修改内容"), vbOKCancel, QString()) != vbOK) {
            txt1Tag = QStringLiteral("0");
            if (m_view) m_view->HideTextEditor();
            GridClick(true);
            return;
        }
        // OK commits as Enter does, without the move; refused, the editor
        // keeps the text, counted as unchanged.
        if (m_events->CommitOverlaidEditor() == 0) {
            txt1Tag = QStringLiteral("0");
            if (m_view) m_view->FocusTextEditor();
            return;
        }
        if (m_view) m_view->HideTextEditor();
        return;
    default:
        if (m_view) m_view->HideTextEditor();
        return;
    }
}

// ---------------------------------------------------------------------------
// The strip: tag box maskedbox1

void AuthorityEditor::Maskedbox1GotFocus() {
    m_grid.node_lastsub = m_grid.node_current;
    maskedbox1Tag = QStringLiteral("0");
}

void AuthorityEditor::Maskedbox1KeyPress(int& keyAscii) {
    if (keyAscii == vk::Return) {
        keyAscii = 0;
        const bool refused = CommitStripTag();
        maskedbox1Tag = refused ? QStringLiteral("1") : QStringLiteral("0");
        if (m_view) {
            m_view->ShowStrip();
            if (!refused) m_view->FocusStrip(StripBox::Indicators);
        }
        return;
    }
    // Digits only; a tag is corrected by overtyping or with Delete.
    if (keyAscii < '0' || keyAscii > '9') keyAscii = 0;
}

bool AuthorityEditor::CommitStripTag() {
    // The box shows the current field's tag: with no add waiting, the
    // commit is that field's, whatever row kind the grid was left with
    // (switching to the strip leaves none, and the typed tag was then
    // given up unsaid).  The box takes keys in the strip layout alone (in
    // the grid layout the window gives its focus to the grid), so the
    // commit reads the strip's boxes.
    if (flag_newrow != -1) TakeShownRowKind();
    return CommitTypedTag();
}

void AuthorityEditor::TakeShownRowKind() {
    GridNode* cur = m_grid.node_current;
    if (cur && (cur->Kind() == 2 || cur->Kind() == 3)) m_grid.n_rowkind = cur->Kind();
}

bool AuthorityEditor::StripShowsLeaderTag() const { return flag_newrow != -1 && IsLeaderNode(m_grid.node_current); }

bool AuthorityEditor::CellIsLeaderTag(int row, int col) const {
    return col == 2 && flag_newrow != -1 && row >= 1 && row < m_grid.Rows() && IsLeaderNode(m_grid.NodeOfRow(row));
}

bool AuthorityEditor::StripShowsCodeBox() const { return m_grid.holder.Label3 == Label(10); }

void AuthorityEditor::Maskedbox1LostFocus() {
    if (maskedbox1Tag == QLatin1String("0")) {
        // Left with no tag typed, an add waiting in the strip is given up,
        // and with it what its content box holds for it (refused, it was
        // said so): the strip shows the current row again, never the add's
        // typing under that row's tag as the row's own.
        if (flag_gridedit == 0 && flag_newrow == -1) LeaveAddWaitingInStrip();
        else NoRowWaits();
        return;
    }
    if (MsgBox(QStringLiteral("是否保存已修改字段"), vbOKCancel, QString()) != vbOK) {
        maskedbox1Tag = QStringLiteral("0");
        GridClick(true);
        return;
    }
    maskedbox1Tag = CommitStripTag() ? QStringLiteral("1") : QStringLiteral("0");
    if (m_view) {
        m_view->ShowStrip();
        m_view->FocusStrip(StripBox::Tree);
    }
}

// ---------------------------------------------------------------------------
// The strip: indicator or code box maskedbox2

void AuthorityEditor::Maskedbox2GotFocus() {
    m_grid.node_lastsub = m_grid.node_current;
    maskedbox2Tag = QStringLiteral("0");
    if (StripShowsCodeBox() && m_view) {
        m_view->ShowStripCodeList(true);
        m_view->FocusStrip(StripBox::CodeList);
    }
}

bool AuthorityEditor::FieldWaitsInStripForItsTag() const {
    return flag_gridedit == 0 && flag_newrow == -1 && flag_newrowgrid == -1;
}

bool AuthorityEditor::RefuseTypingForWaitingField() {
    if (!FieldWaitsInStripForItsTag()) return false;
    MsgBox(Message(57), vbOKOnly, ProductTitle());
    if (m_view) m_view->FocusStrip(StripBox::Tag);
    return true;
}

bool AuthorityEditor::CommitMaskedbox2Indicators() {
    // Indicators typed for a field that waits for its tag belong to no
    // field yet: the current row is the one the add was given from.
    if (RefuseTypingForWaitingField()) return false;
    CurrentRowHolder& h = m_grid.holder;
    if (!m_editing->CommitTypedIndicators(m_grid.n_currow, h.maskedbox2, -1)) return false;
    // The box shows the pair as stored.
    h.maskedbox2 = IndicatorsTyped(m_grid.TextMatrix(m_grid.n_currow, 3));
    maskedbox2Tag = QStringLiteral("0");
    return true;
}

void AuthorityEditor::Maskedbox2KeyPress(int& keyAscii) {
    if (keyAscii != vk::Return) return;
    keyAscii = 0;
    if (m_grid.holder.Label3 != Label(9) || m_grid.holder.maskedbox1.isEmpty() || m_grid.n_rowkind != 2) return;
    if (!CommitMaskedbox2Indicators()) return;
    if (m_view) {
        m_view->ShowStrip();
        m_view->FocusStrip(StripBox::Content);
    }
}

void AuthorityEditor::Maskedbox2LostFocus() {
    if (maskedbox2Tag == QLatin1String("0") || m_grid.holder.Label3 != Label(9)) return;
    if (MsgBox(QStringLiteral("是否保存已修改指示符"), vbOKCancel, QString()) != vbOK) {
        maskedbox2Tag = QStringLiteral("0");
        GridClick(true);
        return;
    }
    if (!m_grid.holder.maskedbox1.isEmpty() && m_grid.n_rowkind == 2) {
        if (!CommitMaskedbox2Indicators()) {
            // A field still waiting for its tag has had the tag box given
            // the focus: the tag is what to correct.
            if (m_view && !FieldWaitsInStripForItsTag()) m_view->FocusStrip(StripBox::Indicators);
            return;
        }
        if (m_view) m_view->ShowStrip();
    }
    maskedbox2Tag = QStringLiteral("0");
}

// ---------------------------------------------------------------------------
// The strip: code list Combo2

void AuthorityEditor::Combo2GotFocus() {
    Combo2Tag = QStringLiteral("0");
    const QStringList codes = MemberCodes(m_grid.holder.maskedbox1);
    if (codes.isEmpty()) {
        if (m_view) m_view->ShowStripCodeList(false);
        NoRowWaits();
        MsgBox(QStringLiteral("找不到该子字段设置"), vbOKOnly, ProductTitle());
        return;
    }
    if (m_view) m_view->FillStripCodeList(codes);
}

void AuthorityEditor::Combo2KeyPress(int& keyAscii) {
    if (keyAscii != vk::Return) return;
    keyAscii = 0;
    if (!StripShowsCodeBox()) return;
    CommitChosenCode();
    if (m_view) {
        m_view->ShowStripCodeList(false);
        m_view->ShowStrip();
        m_view->FocusStrip(StripBox::Content);
    }
}

void AuthorityEditor::Combo2LostFocus() {
    if (m_view) m_view->ShowStripCodeList(false);
    NoRowWaits();
}

// ---------------------------------------------------------------------------
// The strip: content box rtx1

void AuthorityEditor::Rtx1GotFocus() { rtx1Tag = QStringLiteral("0"); }

bool AuthorityEditor::CommitRtx1Content() {
    RecordGrid& g = m_grid;
    GridNode* cur = g.node_current;
    // The box shows the current node's content: the commit is that row's,
    // whatever row the grid last sized its kind by (a code list closed by
    // a resize left it at none, and Enter then moved on, the typing
    // dropped unsaid).
    TakeShownRowKind();
    const int kind = g.n_rowkind;
    CurrentRowHolder& h = g.holder;
    // Content typed for a field that waits in the strip for its tag has
    // no field to go to, whether its tag box is still empty or holds a tag
    // the rules refused: refused until the tag is taken, the text kept in
    // the box.  The current node is still the field the add was given
    // from, which is not the typing's field; and moving on, the next row's
    // content would be taken for the typing.
    if (rtx1Tag == QLatin1String("1") && RefuseTypingForWaitingField()) return false;
    // The strip's content of a field with subfields begins with the bar as
    // it stands in the box: an emptied box, or blanks before the bar, are
    // refused, never stored as an empty field.
    if (kind == 2 && cur && !FieldKeepsBlanks(str_gfmarc, cur->Tag) && !h.rtx1.startsWith(QLatin1Char('|'))) {
        MsgBox(Message(46), vbOKOnly, ProductTitle());
        return false;
    }
    if (rtx1Tag != QLatin1String("1") || h.maskedbox1.isEmpty() || (kind != 2 && kind != 3) || !cur) return true;
    if (g.n_currow > g.Rows() - 1 || g.n_currow < 1) return false;
    // The shared commit reads the current row as the edited one.
    g.n_editrow = g.n_currow;
    if (m_editing->CommitTypedContent({h.rtx1, g.StripEditForm(cur)}, -1, -1) == 0) return false;
    rtx1Tag = QStringLiteral("0");
    rtx1Height = ContentBoxHeight(static_cast<int>(h.rtx1.size()));
    return true;
}

void AuthorityEditor::Rtx1KeyDown(int& keyCode, int shift) {
    if (shift == kShiftCtrl && m_events->KeyDownEditCtrl(keyCode)) return;
    if (keyCode == vk::Return && shift != kShiftCtrl) {
        keyCode = 0;  // the box never receives a line break
        // A field that waits for its tag cannot be gone on from, typed into
        // or not: moving on would show the next row's field in the strip
        // while the add still waits, and take what is typed next for the
        // add's.
        if (RefuseTypingForWaitingField()) return;
        if (!CommitRtx1Content()) return;
        if (m_view) m_view->ShowStrip();
        GridNode* cur = m_grid.node_current;
        if (!cur) return;
        const int r = m_grid.FindNodeRow(cur->Key());
        if (r + 1 <= m_grid.Rows() - 1) {
            if (GridNode* next = m_grid.NodeOfRow(r + 1)) {
                m_grid.node_lastsub = next;
                m_editing->tvwdb_NodeClick(next);
                if (m_view) m_view->ShowStrip();
            }
        }
        return;
    }
    if (IsInertKey(keyCode)) return;
    if (m_grid.n_rowkind == 2 && !m_events->IndicatorsAllowTyping(m_grid.n_currow, m_grid.holder.maskedbox2)) {
        keyCode = 0;
        return;
    }
    rtx1Tag = QStringLiteral("1");
}

void AuthorityEditor::Rtx1LostFocus() {
    if (rtx1Tag != QLatin1String("1")) return;
    if (MsgBox(QStringLiteral("是否保存已修改内容"), vbOKCancel, QString()) != vbOK) {
        rtx1Tag = QStringLiteral("0");
        GridClick(true);
        return;
    }
    // OK commits as Enter does, without moving on.
    if (CommitRtx1Content()) {
        rtx1Tag = QStringLiteral("0");
        if (m_view) m_view->ShowStrip();
    }
}

void AuthorityEditor::FitContentBox() {
    if (flag_gridedit == -1) return;
    rtx1Height = ContentBoxHeight(static_cast<int>(m_grid.holder.rtx1.size()));
}
