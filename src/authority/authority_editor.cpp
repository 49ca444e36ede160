// Loading, display and the grid and tree events of the authority editor
// that are its own (the others are the shared cores').
#include "authority/authority_editor.h"

#include "authority/authority_window_commands.h"

#include "editor/editor_view.h"
#include "editor/key_codes.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/user_prompts.h"

namespace {

QString Label(int i) { return AppState().str_label.value(i); }

// Column widths of columns 0 to 5 in twips (column 6 stays hidden).
constexpr int kAuthorityColWidths[6] = {200, 2200, 500, 600, 600, 7000};

}  // namespace

EditorProfile AuthorityEditorProfile() {
    EditorProfile p;
    p.addedRowsByStatusWord = true;
    p.zdOnFieldRowsOnly = true;
    p.fieldRowsAtDefaultHeight = true;
    p.boldStatusRows = true;
    p.treeClickRowToTop = true;
    p.subfieldRowsInPlace = true;
    p.overlaidEditors = true;
    p.trimTrailingBlanksOnly = true;
    p.indicatorsAsTyped = true;
    p.newFieldFromRule = false;
    p.recodeByDeleteAndAdd = false;
    p.unfilledRowsIgnoreClicks = true;
    p.deletionSelectsHolder = true;
    p.commandsCheckEditRights = false;
    p.pastesAsRecorded = true;
    p.movesOnlyUntyped = true;
    p.arrowsStepEveryRow = true;
    p.gridKeyCommand = &AuthorityGridKeyCommand;
    return p;
}

QString AuthorityGridKeyCommand(int keyCode, bool editorOpen) {
    if (keyCode < 'A' || keyCode > 'Z') return {};
    // The grid's Ctrl keys are the window's; the text editors have their own.
    if (!editorOpen) return AuthorityEditorCommands().CtrlKeyCommand(QChar(keyCode), true);
    switch (keyCode) {
    case 'A': return QStringLiteral("pop_addzd");
    case 'D': return QStringLiteral("pop_delete");
    case 'S': return QStringLiteral("mnuFileSave");
    case 'T': return QStringLiteral("mnuSubmit");
    case 'Z': return QStringLiteral("pop_addsubzd");
    default: return {};
    }
}

AuthorityEditor::AuthorityEditor(EditorView* view, RecordGridColours colours) : m_view(view) {
    RecordGridContext context;
    context.record = &col_record;
    context.colours = colours;
    context.profile = AuthorityEditorProfile();
    m_grid.context() = context;
    m_editing = std::make_unique<EditorEditing>(m_grid, *this, view);
    m_events = std::make_unique<CellEvents>(m_grid, *this, view);
    // The authority window has no fold switch: a double-click always folds.
    flag_spansubfields = -1;
    TakeKind(QStringLiteral("gfcnmarc"));
    ResetGridAndTree();
    ClearStrip();
}

AuthorityEditor::~AuthorityEditor() = default;

// ---------------------------------------------------------------------------
// Loading

void AuthorityEditor::TakeKind(const QString& gfmarc) {
    str_gfmarc = gfmarc;
    const bool us = gfmarc == QLatin1String("gfusmarc");
    str_marctype = us ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
    Ms_marcstring = gfmarc;
    n_marcformat = us ? 0 : 1;
    m_grid.context().marcType = gfmarc;
}

void AuthorityEditor::SetAuthorityKind(const QString& name) {
    TakeKind(name.right(3).startsWith(QLatin1Char('u'), Qt::CaseInsensitive) ? QStringLiteral("gfusmarc")
                                                                              : QStringLiteral("gfcnmarc"));
}

void AuthorityEditor::ClearStrip() {
    CurrentRowHolder& h = m_grid.holder;
    h.maskedbox1.clear();
    h.maskedbox2.clear();
    h.maskedbox1Enabled = false;
    h.maskedbox2Enabled = false;
    h.rtx1.clear();
    h.rtx1Enabled = false;
    h.rtx1BackColor = CurrentRowHolder::kInactiveBorder;
}

void AuthorityEditor::LoadRecord(const colfield* record, const QString& marcType) {
    // Every editing state of the window's previous use starts afresh; the
    // window and the shared clipboard stay.
    EditorView* const windowView = view;
    const FieldClipboard* const sharedClipboard = clipboard;
    static_cast<CellEditState&>(*this) = CellEditState();
    view = windowView;
    clipboard = sharedClipboard;
    flag_spansubfields = -1;
    TakeKind(marcType == QLatin1String("usmarc") ? QStringLiteral("gfusmarc") : QStringLiteral("gfcnmarc"));
    m_grid.holder = CurrentRowHolder();
    ClearStrip();
    m_grid.node_lastsub = nullptr;
    col_record = colfield();
    col_origrecord = colfield();
    col_record.submarclen = 1;
    col_origrecord.submarclen = 1;
    if (record) {
        // Each field with its subfields as they stand: a "|" in their data
        // (a data bar read from a file or a server, the fill character of
        // coded data) is data, which the display content cannot tell from a
        // subfield mark.  Only the embedded fields of a record that is no
        // authority record by its leader (a CNMARC bibliographic linking
        // field) are split at every bar of their display content.
        const MarcRecordKind kind = RecordKindOf(*record, marcType);
        for (int i = 1; i <= record->count(); ++i) {
            const field& f = record->Item(i);
            if (EmbedsFields(marcType, kind, f.id)) {
                col_record.append(f.id, f.indicator, f.content, str_gfmarc, QStringLiteral("nothing"));
                col_origrecord.append(f.id, f.indicator, f.content, str_gfmarc, QStringLiteral("nothing"));
            } else {
                AppendFieldAsItStands(col_record, f, str_gfmarc);
                AppendFieldAsItStands(col_origrecord, f, str_gfmarc);
            }
        }
    }
    // Fields placed later (add, paste) are ordered and parsed by the record's
    // MARC type, as GetFieldOrdinal counts them.  The record as handed over
    // keeps the type it came in: a reset rebuilds it as that type.
    col_record.marctype = str_marctype;
    col_origrecord.marctype = str_marctype;
    ShowRecord();
}

void AuthorityEditor::ResetRecord() {
    // Built as at load, under the authority kind: under the bibliographic
    // CNMARC type the 4xx would be read as embedded linking fields and the
    // reset record would differ from the one handed over.
    col_record = colfield();
    col_record.submarclen = 1;
    // Each field with its subfields as they stand (a data bar is data).
    for (int i = 1; i <= col_origrecord.count(); ++i)
        AppendFieldAsItStands(col_record, col_origrecord.Item(i), str_gfmarc);
    // The record is of the type it was handed over in; an upload refuses it
    // should that not be the window's kind.
    col_record.marctype = col_origrecord.marctype.isEmpty() ? str_marctype : col_origrecord.marctype;
    ShowRecord();
}

// ---------------------------------------------------------------------------
// Display

void AuthorityEditor::ResetGridAndTree() {
    m_grid.SetupEditorGrid(-1);
    for (int c = 0; c < 6; ++c) m_grid.SetColWidth(c, kAuthorityColWidths[c]);
    m_grid.SetColWidth(6, 0);
}

void AuthorityEditor::ShowRecord() {
    CloseEditorsOfShownRows();
    ShowRecordRows();
    // Told after the rebuild, when the tree has its nodes.
    const GridNode* root = m_grid.Root();
    if (root && !root->children.empty()) m_grid.MakeNodeVisible(root->children.front());
}

void AuthorityEditor::CloseEditorsOfShownRows() {
    // The rows go, and with them every edit made on them: no row waits, no
    // cell is being edited, and an editor laid over a row is closed with
    // what was typed into it given up, as are the strip's boxes (left open,
    // the editor took keys for a row that no longer stands, or for the
    // field drawn in its place).
    NoRowWaits();
    n_newrow = 0;
    fieldAdded = nullptr;
    subfieldAdded = nullptr;
    if (m_grid.Row() >= 0 && m_grid.Row() < m_grid.Rows()) m_grid.SetCellEditMark(m_grid.Row(), m_grid.Col(), 0);
    if (!txt1Tag.isEmpty()) txt1Tag = QStringLiteral("0");
    ForgetStripTyping();
    if (m_view) {
        m_view->HideTextEditor();
        m_view->HideCodeList();
    }
}

bool AuthorityEditor::StripTexts(QString* tag, QString* second, QString* content) const {
    const GridNode* n = m_grid.node_current;
    const field* f = n ? m_grid.LiveField(n) : nullptr;
    if (!f || n->Kind() == 1) return false;
    *tag = f->id;
    if (n->Kind() == 2) {
        *second = IndicatorsTyped(m_grid.RecordCellText(*n, 3));
    } else {
        const subfield* s = m_grid.LiveSubfield(n);
        if (!s) return false;
        *second = s->subid;
    }
    *content = m_grid.RecordCellText(*n, 5);
    return true;
}

void AuthorityEditor::SettleStrip() {
    if (flag_newrow == -1) return;
    QString tag, second, content;
    if (!StripTexts(&tag, &second, &content)) return;
    CurrentRowHolder& h = m_grid.holder;
    if (maskedbox1Tag != QLatin1String("1")) h.maskedbox1 = tag;
    if (maskedbox2Tag != QLatin1String("1")) h.maskedbox2 = second;
    if (rtx1Tag != QLatin1String("1")) h.rtx1 = content;
}

void AuthorityEditor::ShowRecordRows() {
    // The views follow one reset, not thousands of single rows.
    RecordGrid::Batch batch(m_grid);
    m_grid.context().record = &col_record;
    ResetGridAndTree();
    LoadTemplateRecord();
    if (col_record.count() == 0) return;
    GridNode* root = m_grid.Root();
    // A record repeats its tags: each caption is read once per display.
    QHash<QString, QString> captions;
    const auto caption = [&](const QString& tag, const QString& code) {
        const QString key = tag + QLatin1Char('\x1f') + code;
        auto it = captions.constFind(key);
        if (it == captions.cend()) it = captions.insert(key, GetRuleValue(str_gfmarc, tag, QStringLiteral("caption"), code));
        return *it;
    };
    for (int i = 1; i <= col_record.count(); ++i) {
        field& f = col_record.Item(i);
        // The template build drew the fields of the template's tags.
        if (!col_template.isEmpty() && TemplateHasTag(f.id)) continue;
        GridNode* fieldNode = m_grid.AddNode(root, -1, f.id, f.id, QStringLiteral("closed"));
        m_grid.BindNode(fieldNode, &f);
        // The row's cells read the field.
        const int row = m_grid.AddItem(GridRowKind::Field, caption(f.id, {}));
        m_grid.SetRowData(row, fieldNode->number);
        if (!f.subfields) continue;
        colsubfield& subs = *f.subfields;
        for (int j = 1; j <= subs.count(); ++j) {
            subfield& s = subs.Item(j);
            if (s.subid.isEmpty()) continue;
            GridNode* subNode =
                m_grid.AddNode(fieldNode, -1, s.subid, ConvertSubfieldKey(0, s.subid), QStringLiteral("closed"));
            m_grid.BindNode(subNode, &f, &s);
            const int subRow = m_grid.AddItem(GridRowKind::Subfield, caption(f.id, s.subid));
            m_grid.SetRowData(subRow, subNode->number);
            m_grid.SetRowHeight(subRow, 0);
        }
    }
    // Indicators and contents read from the left, vertically centred.
    m_grid.SetColAlignment(3, 1);
    m_grid.SetColAlignment(5, 1);
    ClearStrip();
    m_grid.holder.Label1 = Label(0);
}

int AuthorityEditor::GetNodePosition(const GridNode* node) {
    if (!node || node->Tag.size() < 2 || !node->parent) return -1;
    const int index = node->IndexInParent();
    return index < 0 ? -1 : index + 1;
}

// ---------------------------------------------------------------------------
// Row status and repeatability

bool AuthorityEditor::IsRowBold(int row) const {
    // As the grid draws it: the row's status painted it bold.
    if (row < 2 || row >= m_grid.Rows()) return false;
    return m_grid.RowAt(row).cells[1].bold;
}

int AuthorityEditor::CheckRepeatable(const QString& repeat, const QString& value, const QString& fieldKey, int ownRow) {
    const RecordRuleGrid cells(m_grid);
    return FindRepeatConflict(RuleState(ownRow), cells, repeat, value, fieldKey, false, true) ? -1 : 0;
}

RuleWindowState AuthorityEditor::RuleState(int ownRow) const {
    RuleWindowState st = CellEditState::RuleState(m_grid);
    st.n_editrow = ownRow;
    return st;
}

bool AuthorityEditor::IndicatorsAllowed(const QString& tag, const QString& typed) {
    const bool inGrid = flag_gridedit == -1;
    RecordRuleGrid cells(m_grid);
    if (!CheckIndicatorRule(RuleState(inGrid ? m_grid.n_editrow : -1), &cells, QStringLiteral("indicator"), tag,
                            typed, QString(), true))
        return false;
    CurrentRowHolder& h = m_grid.holder;
    if (!inGrid && h.maskedbox1 == tag) h.maskedbox2 = typed.size() == 2 ? typed : QString();
    return true;
}

// ---------------------------------------------------------------------------
// Grid and tree events

void AuthorityEditor::Fg3EnterCell() {
    // An unfinished edit in txt1 keeps its cell.
    if (txt1Tag == QLatin1String("1")) return;
    // An editor over another cell is left first, on its own cell, as when
    // it loses the focus: it never stays open over a cell the window left,
    // to store what is typed next into the cell entered.  Refused, it keeps
    // its cell.
    LeaveEditorOfAnotherCell();
    if (m_grid.EditorOpen()) return;
    m_events->EnterCell();
}

void AuthorityEditor::LeaveEditorOfAnotherCell() {
    RecordGrid& g = m_grid;
    const int row = g.EditorRow();
    if (row < 1 || !m_view || (row == g.Row() && g.EditorCol() == g.Col())) return;
    g.n_editrow = row;
    g.n_editcol = g.EditorCol();
    if (m_view->TextEditorVisible()) Txt1LostFocus();
    else if (m_view->CodeListVisible()) Combo1LostFocus();
    // Whatever the handler decided, nothing stays open on that cell but an
    // edit its commit refused.
    if (g.EditorOpen() && txt1Tag != QLatin1String("1") && !m_view->TextEditorVisible() && !m_view->CodeListVisible())
        g.CloseEditor();
}

void AuthorityEditor::ForgetStripTyping() {
    for (QString* marker : {&maskedbox1Tag, &maskedbox2Tag, &Combo2Tag, &rtx1Tag}) *marker = QStringLiteral("0");
}

void AuthorityEditor::LeaveAddWaitingInStrip() {
    // An add waits in the strip's emptied boxes, with no grid row of its
    // own: once the strip is taken to a row (a click, or the row shown again
    // after a question was cancelled) the add is left.  What was typed into
    // its boxes was asked about as they lost the focus.  Left waiting, a
    // later Enter in the tag box showing that row's tag added a field.
    if (flag_gridedit != 0 || flag_newrow != -1) return;
    NoRowWaits();
    // Its content box's typing goes with it: the box shows the row's own
    // content next, which no one typed.
    rtx1Tag = QStringLiteral("0");
    // The record's first row has no boxes to show: they are emptied and
    // closed as a click on it leaves them (the add had opened them).
    if (const GridNode* n = m_grid.node_current; n && n->Kind() == 1) ClearStrip();
}

void AuthorityEditor::GridClick(bool place) {
    LeaveAddWaitingInStrip();
    m_events->Click(place);
    if (m_view) m_view->ShowStrip();
}

PopupRequest AuthorityEditor::TreeMouseUp(int button) {
    PopupRequest p;
    if (button != 2) return p;
    const int kind = m_grid.n_rowkind;
    if (kind == 2) {
        p.addFieldEnabled = true;
        const QString tag = m_grid.node_current ? m_grid.node_current->Tag : QString();
        p.addSubfieldEnabled = GetRuleValue(str_gfmarc, tag, QStringLiteral("nosubfieldflag")).compare(
                                   QLatin1String("true"), Qt::CaseInsensitive) != 0;
        p.show = true;
    } else if (kind == 3) {
        p.addFieldEnabled = false;
        p.editVisible = true;
        p.show = true;
    }
    return p;
}

PopupRequest AuthorityEditor::GridMouseUp(int button) {
    PopupRequest p;
    if (button != 2 || flag_gridedit != -1) return p;
    const int kind = m_grid.n_rowkind;
    if (kind == 1) {
        p.addFieldEnabled = true;
        p.editVisible = false;
        p.show = true;
    } else if (kind == 2) {
        p = TreeMouseUp(button);
        p.editVisible = true;
    } else if (kind == 3) {
        p.addFieldEnabled = false;
        p.editVisible = true;
        p.show = true;
    }
    return p;
}

