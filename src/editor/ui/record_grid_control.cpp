#include "editor/ui/record_grid_control.h"

#include "editor/field_rules.h"
#include "editor/key_codes.h"
#include "editor/ui/typed_editors.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QHeaderView>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A caret position in `text` that falls between the two halves of a
// character outside the Basic Multilingual Plane (an emoji, a rare Han
// character) moves past that character: text typed there would split it
// into two halves that no character set can write.
int CaretOnCharacter(const QString& text, int pos) {
    pos = std::clamp(pos, 0, int(text.size()));
    if (pos > 0 && pos < text.size() && text.at(pos - 1).isHighSurrogate() && text.at(pos).isLowSurrogate()) ++pos;
    return pos;
}

QColor FromBgr(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

int ButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// The indicator cell's editor: two positions, each a letter, a digit or a
// blank; a typed blank and "#" show as the blank "_".  A character typed
// with both positions filled takes the place of the one after the caret.
class IndicatorValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        for (QChar& c : input)
            if (c == QLatin1Char(' ') || c == QLatin1Char('#')) c = QLatin1Char('_');
        if (input.size() == 3 && pos >= 1 && pos < 3) input.remove(pos, 1);
        if (input.size() > 2) return Invalid;
        for (QChar c : input)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return Invalid;
        return Acceptable;
    }
};

}  // namespace

QString QtInputMask(const QString& gridMask) {
    if (gridMask.isEmpty()) return {};
    QString mask;
    for (QChar c : gridMask) {
        if (c == QLatin1Char('9')) mask += QLatin1Char('0');
        else if (c == QLatin1Char('a')) mask += QLatin1Char('n');
        else mask += c;
    }
    return mask + QStringLiteral(";_");
}

RecordGridControl::RecordGridControl(RecordGrid& grid, QWidget* parent) : RecordGridView(grid, parent) {
    setMouseTracking(true);
    setTabKeyNavigation(false);
    connect(adapter(), &RecordGridTableModel::gridEditCellRequested, this, [this](int, int) {
        if (editable && !m_editor && !m_opening) EditCell();
    });
    // The editing logic closed the edit (a command finished it, a row went
    // in or out under it): the widget closes too, its text not written back
    // over what the logic left in the cell.
    connect(adapter(), &RecordGridTableModel::gridEditCellClosed, this, [this] {
        if (m_editor && !m_opening) CloseCellEditor(false);
    });
    connect(qApp, &QApplication::focusChanged, this, &RecordGridControl::FocusChanged);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit Scroll(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit Scroll(); });
    // Rows and columns moving under an open editor move it with them.
    connect(adapter(), &QAbstractItemModel::layoutChanged, this, [this] { PlaceEditor(); });
    connect(adapter(), &QAbstractItemModel::rowsInserted, this, [this] { PlaceEditor(); });
    // The row an open editor is on taken out (an inserted row waiting for
    // its tag, dropped by a commit a command asked for): the editor goes
    // with it, its text with the row.  Left open, it would stand over the
    // row that moved up into its place and its typing would go there.
    connect(adapter(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        for (int t = first; m_editor && t <= last; ++t)
            if (adapter()->GridRowOf(t) == EditRow()) m_editorRowGone = true;
    });
    connect(adapter(), &QAbstractItemModel::rowsRemoved, this, [this] {
        if (std::exchange(m_editorRowGone, false) && m_editor && !m_opening) CloseCellEditor(false);
        PlaceEditor();
    });
    // So do column widths and row heights that change (a resize of the
    // window fits the content column to its width).
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceEditor(); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceEditor(); });
}

RecordGridControl::~RecordGridControl() {
    disconnect(qApp, &QApplication::focusChanged, this, &RecordGridControl::FocusChanged);
}

QString RecordGridControl::EditText() const { return grid() ? grid()->EditText : QString(); }

int RecordGridControl::EditSelStart() const {
    if (m_editor == m_line && m_line) return m_line->cursorPosition();
    return grid() ? grid()->EditSelStart : 0;
}

void RecordGridControl::SetEditSelStart(int pos) {
    if (grid()) grid()->EditSelStart = pos;
    if (m_editor == m_line && m_line) m_line->setCursorPosition(CaretOnCharacter(m_line->text(), pos));
}

bool RecordGridControl::EditorVisible() const { return m_editor != nullptr; }
QWidget* RecordGridControl::EditorWidget() const { return m_editor; }

bool RecordGridControl::Owns(QWidget* w) const {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p == this) return true;
    if (m_combo && w && m_combo->view() && w->window() == m_combo->view()->window()) return true;
    return false;
}

bool RecordGridControl::PopupPressDown() {
    const Qt::MouseButtons down = QApplication::mouseButtons();
    return down != Qt::NoButton && !(down & Qt::LeftButton);
}

void RecordGridControl::FocusChanged(QWidget* old, QWidget* now) {
    if (!editable) return;
    // The press of a button other than the left one on the viewport took
    // the focus from an editor laid over it (mousePressEvent gives it back).
    m_overlaidBeforePress = now == this && old && old != m_editor && old != viewport() && viewport()->isAncestorOf(old) &&
                                    PopupPressDown()
                                ? old
                                : nullptr;
    // It goes back at once: a press on a part of the grid that is not its
    // viewport (a scroll bar, where a middle click jumps) never reaches
    // mousePressEvent, and the editor, left unasked with its typing still
    // shown, lost that typing at the grid's next Enter.
    if (m_overlaidBeforePress && m_overlaidBeforePress->isVisible()) {
        m_overlaidBeforePress->setFocus(Qt::PopupFocusReason);
        return;
    }
    const bool had = old && Owns(old);
    const bool has = now && Owns(now);
    // A message box, dialog or menu that opens over the grid borrows the
    // focus and gives it back to the editor: the grid is not left.
    if (had && !has && (QApplication::activeModalWidget() || QApplication::activePopupWidget())) return;
    // The window losing its activation (another application taken up, or
    // the activation still on its way back after a box closed) is no
    // leaving of the cell: the editor keeps its typing, unstored and
    // unrefused, and has the focus again when the window is active again.
    if (had && !now && !isActiveWindow()) return;
    // A click on a part of the window that takes no focus (a toolbar key, a
    // label) hands the focus to the window around the grid: the cell being
    // edited keeps it, for the key's command to act on.
    // (The focus goes back once the window has finished taking it.)
    if (had && !has && m_editor && now && now->isAncestorOf(this)) {
        QTimer::singleShot(0, m_editor, [editor = QPointer<QWidget>(m_editor), this] {
            if (editor && editor == m_editor && !QApplication::activeModalWidget()) editor->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    if (had && !has) {
        CloseCellEditor(true);
        emit LostFocus();
    }
}

bool RecordGridControl::MoveCursorTo(int row, int col) {
    RecordGrid* g = grid();
    if (!g) return false;
    if (row < 0 || row >= g->Rows() || col < 0 || col >= kGridCols) return false;
    const int oldRow = g->Row(), oldCol = g->Col();
    // A commit may move the cursor on while the editor stays on the cell it
    // committed (a pinyin subfield added after its source takes the cursor
    // to its own row): that editor is done with, its text in the cell as
    // the commit left it, and the move leaves it even for the cell the
    // cursor already stands on.
    const bool strayEditor = m_editor && (EditRow() != oldRow || EditCol() != oldCol);
    if (row == oldRow && col == oldCol && !strayEditor) return true;
    if (m_editor) CloseCellEditor(!strayEditor);
    // Leaving the cell may take a row out (an inserted row left empty, or
    // one whose code the rules refused): the move still goes to the row it
    // aimed at, found again by its node.
    const int rowsBefore = g->Rows();
    const int aimedAt = g->RowData(row);
    int cancel = 0;
    emit BeforeRowColChange(oldRow, oldCol, row, col, cancel);
    if (cancel != 0) return false;
    emit LeaveCell();
    if (g->Rows() != rowsBefore) {
        const int found = aimedAt > 0 ? g->FindNodeRow(QStringLiteral("u") + QString::number(aimedAt)) : 0;
        row = found > 0 ? found : std::min(row, g->Rows() - 1);
        if (row < 1) return false;
    }
    g->SetCursor(row, col);
    emit EnterCell();
    return true;
}

void RecordGridControl::EditCell() {
    RecordGrid* g = grid();
    if (!g || !editable) return;
    const int row = g->Row(), col = g->Col();
    if (row < 1 || row >= g->Rows()) return;
    // Column 0 and the hidden status column hold no editable text.
    if (col < 1 || col > 5) {
        g->CloseEditor();
        return;
    }
    if (m_editor) CloseCellEditor(true);
    m_opening = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{m_opening};
    int cancel = 0;
    emit BeforeEdit(row, col, cancel);
    if (cancel != 0) {
        g->CloseEditor();
        return;
    }
    emit StartEdit(row, col, cancel);
    // A cell is edited where it can be seen: a folded row opens first.
    if (g->Row() >= 1 && g->Row() < g->Rows() && g->RowHeight(g->Row()) == 0) g->SetRowHeight(g->Row(), -1);
    OpenEditorWidget();
}

void RecordGridControl::OpenEditorWidget() {
    RecordGrid* g = grid();
    const int row = g->Row(), col = g->Col();
    ++m_openCount;
    // The before-edit handler may have changed the cell (the code cell's
    // default code): the editor starts from what the cell holds now.
    const QString text = g->TextMatrix(row, col);
    // The model's editor, on this cell: the edit is the cell's (it reports
    // back here once, ignored).
    if (g->EditorRow() != row || g->EditorCol() != col) g->EditCell();
    g->EditText = text;
    g->Edit().atOpen = text;
    m_settingText = true;
    if (col == 4) {
        if (!m_combo) {
            m_combo = new QComboBox(viewport());
            m_combo->setObjectName(QStringLiteral("fg3_combo"));
            m_combo->installEventFilter(this);
            m_combo->setMouseTracking(true);
            connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int i) {
                if (m_settingText || !m_combo || !grid()) return;
                grid()->EditText = m_combo->itemData(i).toString();
                emit ChangeEdit();
            });
            // An item chosen in the list is a choice even when it is the
            // one shown (the list opened on its first letter for a code it
            // does not offer).
            connect(m_combo, &QComboBox::activated, this, [this](int i) { ChooseCode(i); });
        }
        m_combo->clear();
        int current = -1;
        for (const QString& item : ColComboList.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            m_combo->addItem(item.left(1), item);
            if (item == text || (current < 0 && item.left(1) == text.left(1))) current = m_combo->count() - 1;
        }
        m_combo->setCurrentIndex(current);
        m_editor = m_combo;
    } else {
        if (!m_line) {
            auto* line = new TrackedLineEdit(viewport());
            m_line = line;
            m_line->setObjectName(QStringLiteral("fg3_edit"));
            m_line->setFrame(false);
            m_line->installEventFilter(this);
            m_line->setMouseTracking(true);
            // Each change is taken where the editor made it, so that what
            // every character stands for follows it (a sign beside a real
            // one that looks the same stays what it was).
            line->SetChangeHandler([this](const LineChange& change, const QString& before, const QString& now) {
                if (m_settingText || !grid()) return;
                grid()->EditorChanged(change, before, now);
                emit ChangeEdit();
            });
        }
        // The indicators have no input mask: a mask cannot hold a blank
        // position, and would drop "_" from the text it gives back.
        if (col == 3) {
            m_line->setInputMask(QString());
            if (!m_indicatorValidator) m_indicatorValidator = new IndicatorValidator(m_line);
            m_line->setValidator(m_indicatorValidator);
            m_line->setMaxLength(3);
        } else {
            m_line->setValidator(nullptr);
            m_line->setInputMask(col == 5 ? QString() : QtInputMask(EditMask));
            // No room of the editor's own: it would count UTF-16 units and
            // cut text coming to it (typed, pasted, dropped, an input
            // method's) between the two halves of a character outside the
            // basic plane.  A field's length is the record's to check.
            m_line->setMaxLength(std::numeric_limits<int>::max());
        }
        m_line->setText(text);
        g->EditText = m_line->text();
        g->StartTyping();
        // A content cell opens with its caret at EditSelStart, or with the
        // selection a command asked for (EditSelLength); a selection length
        // serves one opening only.
        if (col == 5 && g->EditSelLength <= 0) {
            m_line->setCursorPosition(CaretOnCharacter(m_line->text(), g->EditSelStart));
        } else {
            m_line->setSelection(CaretOnCharacter(m_line->text(), g->EditSelStart), g->EditSelLength);
        }
        g->EditSelLength = 0;
        QPalette pal = m_line->palette();
        pal.setColor(QPalette::Base, FromBgr(EditBackColor));
        m_line->setPalette(pal);
        m_editor = m_line;
    }
    m_settingText = false;
    PlaceEditor();
    m_editor->show();
    m_editor->setFocus();
}

int RecordGridControl::EditRow() const { return grid() ? grid()->Edit().Row() : -1; }

int RecordGridControl::EditCol() const { return grid() ? grid()->Edit().Col() : -1; }

void RecordGridControl::PlaceEditor() {
    emit CellsMoved();
    if (!m_editor || !grid()) return;
    // Over the cell it belongs to, wherever rows put in or taken out above
    // it moved its row.
    const int row = EditRow();
    if (row < 1 || row >= grid()->Rows()) return;
    const QRect r = visualRect(GridIndex(row, EditCol()));
    m_editor->setGeometry(r.adjusted(0, 0, -1, -1));
}

void RecordGridControl::updateGeometries() {
    RecordGridView::updateGeometries();
    PlaceEditor();
}

void RecordGridControl::scrollContentsBy(int dx, int dy) {
    RecordGridView::scrollContentsBy(dx, dy);
    PlaceEditor();
}

void RecordGridControl::CloseCellEditor(bool keep) {
    if (!m_editor) return;
    QWidget* editor = m_editor;
    m_editor = nullptr;
    RecordGrid* g = grid();
    const int row = EditRow(), col = EditCol();
    const bool hadFocus = editor->hasFocus();
    editor->hide();
    if (m_combo && editor == m_combo) m_combo->hidePopup();
    if (g) {
        // The editor's text goes into the cell while its edit is pending
        // (the cell unchanged since the editor opened, or marked), never
        // over what a commit wrote there in its own form.
        if (keep && row >= 1 && row < g->Rows() &&
            (g->TextMatrix(row, col) == g->Edit().atOpen || g->CellEditMark(row, col) == 1)) {
            // A field's indicators are always two positions.
            const bool indicators = col == 3 && !g->TextMatrix(row, 2).isEmpty() && g->TextMatrix(row, 4).isEmpty();
            g->SetTextMatrix(row, col, indicators ? IndicatorsForDisplay(g->EditText) : g->EditText);
        }
        g->CloseEditor();
    }
    if (hadFocus) setFocus();
    emit AfterEdit(row, col);
}

void RecordGridControl::CancelCellEdit() {
    if (!m_editor) return;
    RecordGrid* g = grid();
    const int row = EditRow(), col = EditCol();
    if (g && row >= 1 && row < g->Rows()) {
        // What a command committed while the editor stayed open (the cell
        // changed and no longer marked) stays: it is what the record holds.
        const bool committed = g->TextMatrix(row, col) != g->Edit().atOpen && g->CellEditMark(row, col) == 0;
        if (!committed) g->SetTextMatrix(row, col, g->Edit().atOpen);
        g->EditText = g->TextMatrix(row, col);
        // Nothing typed since is pending any more.
        g->SetCellEditMark(row, col, 0);
    }
    CloseCellEditor(false);
    emit CancelEdit(row, col);
}

bool RecordGridControl::focusNextPrevChild(bool next) {
    // Tab belongs to the grid's key handling.
    if (editable) return false;
    return RecordGridView::focusNextPrevChild(next);
}

// ---------------------------------------------------------------------------
// Keys

void RecordGridControl::keyPressEvent(QKeyEvent* event) {
    RecordGrid* g = grid();
    if (!editable || !g) {
        RecordGridView::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_editor && QApplication::focusWidget() == this && (EditRow() != g->Row() || EditCol() != g->Col())) {
        // A commit moved the cursor on while its editor stayed on the cell
        // it committed (a pinyin subfield added after its source): that
        // editor is done with, its cell as the commit left it.  The key is
        // the grid's, on the cell the cursor stands on; given to the old
        // editor it would mark the cursor's cell typed, and leaving would
        // commit that cell's text into the subfield the editor was on.
        CloseCellEditor(false);
    }
    if (m_editor && QApplication::focusWidget() == this) {
        // The grid took the focus while a cell's editor stayed open: the key
        // is the editor's, as if it had kept the focus.
        m_editor->setFocus(Qt::OtherFocusReason);
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                       ushort(event->count()));
        QApplication::sendEvent(m_editor, &copy);
        return;
    }
    if (m_editor) {
        // A key the open editor passed on and did not use: Up and Down
        // leave the editor for the row above or below.
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            const int row = g->Row() + (event->key() == Qt::Key_Up ? -1 : 1);
            if (row >= 1 && row < g->Rows()) MoveCursorTo(row, g->Col());
        }
        return;
    }
    VirtualKey k = VirtualKeyOf(event->key(), event->modifiers(), false, event->text());
    emit KeyDown(k.keyCode, k.shift);
    if (k.keyCode == 0) return;
    if (MoveByGridKey(event)) return;
    // What the grid does with a key the handler left: Enter and F2 open the
    // editor, and a character on a code cell opens it with that code.
    if (k.keyCode == vk::Return || k.keyCode == vk::F1 + 1) {
        EditCell();
    } else if (g->Col() == 4 && !event->text().isEmpty() && event->text().at(0).isLetterOrNumber()) {
        EditCell();
        if (m_combo && m_editor == m_combo) {
            const QString letter = event->text().left(1);
            for (int i = 0; i < m_combo->count(); ++i)
                if (m_combo->itemText(i) == letter) ChooseCode(i);
        }
    }
}

// Page Up and Page Down left to the grid move the cursor by the rows the
// grid shows, Home and End to the first and the last column of the row, and
// with Ctrl to the first and the last row.  The editors over the grid keep
// their own keys.  The row the cursor lands on becomes the window's current
// row, as a click on it makes it (without opening its cell): a command that
// follows acts on the field the cataloguer sees.
bool RecordGridControl::MoveByGridKey(QKeyEvent* event) {
    RecordGrid* g = grid();
    if (!g || g->context().profile.overlaidEditors) return false;
    const int key = event->key();
    if (key != Qt::Key_PageUp && key != Qt::Key_PageDown && key != Qt::Key_Home && key != Qt::Key_End) return false;
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const int tableRows = model()->rowCount();
    if (tableRows <= 0) return true;
    int lastCol = kGridCols - 1;
    while (lastCol > 1 && g->ColWidth(lastCol) <= 0) --lastCol;
    int row = g->Row(), col = std::clamp(g->Col(), 1, lastCol);
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        QModelIndex from = GridIndex(row, col);
        if (!from.isValid()) from = model()->index(0, col);
        setCurrentIndex(from);
        const QModelIndex to =
            moveCursor(key == Qt::Key_PageDown ? MovePageDown : MovePageUp, event->modifiers() & ~Qt::ControlModifier);
        if (to.isValid()) row = adapter()->GridRowOf(to.row());
    } else if (ctrl) {
        row = adapter()->GridRowOf(key == Qt::Key_Home ? 0 : tableRows - 1);
        col = key == Qt::Key_Home ? 1 : lastCol;
    } else {
        col = key == Qt::Key_Home ? 1 : lastCol;
    }
    if (row < 1 || row >= g->Rows()) return true;
    const int oldRow = g->Row();
    if (!MoveCursorTo(row, col)) return true;
    scrollTo(GridIndex(g->Row(), g->Col()));
    if (g->Row() != oldRow) {
        m_mouseRow = m_mouseCol = -1;  // not the mouse's click
        emit Click();
    }
    return true;
}

void RecordGridControl::ChooseCode(int item) {
    if (!m_combo || item < 0 || item >= m_combo->count()) return;
    if (item != m_combo->currentIndex()) {
        m_combo->setCurrentIndex(item);  // reported by the list's change
        return;
    }
    if (m_settingText || !grid()) return;
    grid()->EditText = m_combo->itemData(item).toString();
    emit ChangeEdit();
}

bool RecordGridControl::EditorKey(QKeyEvent* event) {
    RecordGrid* g = grid();
    if (!g) return false;
    const int row = EditRow(), col = EditCol();
    VirtualKey k = VirtualKeyOf(event->key(), event->modifiers(), false, event->text());
    const int before = k.keyCode;
    const int opened = m_openCount;
    emit KeyDownEdit(row, col, k.keyCode, k.shift);
    if (k.keyCode == 0) return true;
    if (!m_editor) return true;  // the handler closed the editor (a move)
    // The handler moved the edit to another cell (a command added a row):
    // the key was the command's, not the new cell's.
    if (m_openCount != opened) return true;
    int ascii = KeyAsciiOf(event->key(), event->text());
    if (ascii != 0) {
        emit KeyPressEdit(row, col, ascii);
        if (ascii == 0) return true;
    }
    if (before == vk::Return) return true;  // Enter never reaches a cell
    if (m_editor == m_line && m_line && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))) {
        UndoTyping(event->matches(QKeySequence::Redo));
        return true;
    }
    // Esc the handler passed on is the grid's: the edit is cancelled.
    if (event->key() == Qt::Key_Escape) {
        CancelCellEdit();
        return true;
    }
    if (m_editor == m_combo && m_combo) {
        // Typing a code picks the item of exactly that letter: a lower- and
        // an upper-case code of one letter are different items.
        const QString t = event->text();
        if (!t.isEmpty() && t.at(0).isLetterOrNumber()) {
            for (int i = 0; i < m_combo->count(); ++i)
                if (m_combo->itemText(i) == t.left(1)) ChooseCode(i);
            return true;
        }
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            keyPressEvent(event);
            return true;
        }
    }
    return false;
}

bool RecordGridControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && m_editor) {
        if (event->type() == QEvent::KeyPress) return EditorKey(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::ShortcutOverride) {
            // The editor's keys are the grid's, not the window's shortcuts.
            event->accept();
            return false;
        }
        if (event->type() == QEvent::MouseMove) {
            // The mouse over the open editor is over the grid.
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint p = m_editor->mapTo(viewport(), me->position().toPoint());
            UpdateMouseCell(p);
            emit MouseMove(ButtonOf(Qt::MouseButton(int(me->buttons()) & 7)), ShiftStateOf(me->modifiers()), p.x(), p.y());
        }
        if (event->type() == QEvent::ContextMenu && m_editor == m_line && m_line) {
            ShowLineMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        if (event->type() == QEvent::InputMethod) {
            int code = vk::ProcessKey;
            emit KeyDownEdit(EditRow(), EditCol(), code, 0);
            if (code == 0) return true;
        }
    }
    return RecordGridView::eventFilter(watched, event);
}

void RecordGridControl::UndoTyping(bool redo) {
    RecordGrid* g = grid();
    if (!g || !m_line || m_editor != m_line) return;
    TypedText& typed = g->Edit().typed;
    if (typed.IsNull() || typed.Shown() != g->EditText) return;
    if (!(redo ? typed.Redo() : typed.Undo())) return;
    g->EditText = typed.Shown();
    m_settingText = true;
    m_line->setText(typed.Shown());
    m_line->setCursorPosition(CaretOnCharacter(typed.Shown(), typed.Caret()));
    m_settingText = false;
    // Given back by the cataloguer's undo: an edit of the cell as a key's.
    emit ChangeEdit();
}

void RecordGridControl::ShowLineMenu(const QPoint& globalPos) {
    const QPointer<QMenu> menu = m_line->createStandardContextMenu();
    RecordGrid* g = grid();
    const TypedText* typed = g ? &g->Edit().typed : nullptr;
    const bool follows = typed && !typed->IsNull() && typed->Shown() == g->EditText;
    RouteMenuUndo(MenuUndoAction(menu, true), MenuRedoAction(menu, true), follows && typed->CanUndo(),
                  follows && typed->CanRedo(), [this] { UndoTyping(false); }, [this] { UndoTyping(true); });
    DropKeysKeptFromEditor(menu, WindowKeepsKey);
    menu->exec(globalPos);
    delete menu;
}

// ---------------------------------------------------------------------------
// Mouse

void RecordGridControl::UpdateMouseCell(const QPoint& pos) {
    const QModelIndex i = indexAt(pos);
    m_mouseRow = i.isValid() ? adapter()->GridRowOf(i.row()) : -1;
    m_mouseCol = i.isValid() ? i.column() : -1;
}

void RecordGridControl::mousePressEvent(QMouseEvent* event) {
    if (!editable || !grid()) {
        RecordGridView::mousePressEvent(event);
        return;
    }
    UpdateMouseCell(event->position().toPoint());
    // A right click beside an open cell editor leaves the focus in it: the
    // keys that follow go on editing that cell.  So it does in an editor a
    // window lays over the viewport (the authority window's text editor and
    // code list), which the press handed the focus to the grid from: it
    // gets it back as from a popup, its edit not left (leaving it would
    // take a row that waits for its tag or code away under the popup the
    // click opens, whose commands would then act on the row beside it).
    const QPointer<QWidget> overlaid = std::exchange(m_overlaidBeforePress, nullptr);
    if (m_editor && event->button() != Qt::LeftButton) m_editor->setFocus(Qt::MouseFocusReason);
    else if (overlaid && event->button() != Qt::LeftButton && overlaid->isVisible()) overlaid->setFocus(Qt::PopupFocusReason);
    else setFocus();
    if (event->button() == Qt::LeftButton && m_mouseRow >= 1) MoveCursorTo(m_mouseRow, m_mouseCol);
    event->accept();
}

void RecordGridControl::mouseReleaseEvent(QMouseEvent* event) {
    if (!editable || !grid()) {
        RecordGridView::mouseReleaseEvent(event);
        return;
    }
    UpdateMouseCell(event->position().toPoint());
    const QPoint p = event->position().toPoint();
    emit MouseUp(ButtonOf(event->button()), ShiftStateOf(event->modifiers()), p.x(), p.y());
    if (event->button() == Qt::LeftButton) emit Click();
    event->accept();
}

void RecordGridControl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!editable || !grid()) {
        RecordGridView::mouseDoubleClickEvent(event);
        return;
    }
    UpdateMouseCell(event->position().toPoint());
    if (event->button() == Qt::LeftButton) emit DblClick();
    event->accept();
}

void RecordGridControl::mouseMoveEvent(QMouseEvent* event) {
    if (!editable || !grid()) {
        RecordGridView::mouseMoveEvent(event);
        return;
    }
    UpdateMouseCell(event->position().toPoint());
    const QPoint p = event->position().toPoint();
    emit MouseMove(ButtonOf(Qt::MouseButton(int(event->buttons()) & 7)), ShiftStateOf(event->modifiers()), p.x(), p.y());
}
