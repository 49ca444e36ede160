#pragma once
// The changes the editors of the record's text make, each taken where the
// editor made it (editor/typed_text.h): the grid's line editor by its caret
// and selection before the change and its caret after, the text boxes by
// what their document says it changed.  A change no caret explains is
// handed on as a null change beside the editor's text, for the caller to
// take as a text it did not follow.
//
// Their undo and redo are the edit's own (TypedText), which give back what
// each character stood for: the editors' own undo would give back text
// that only looks the same.
#include "editor/typed_text.h"

#include <QDropEvent>
#include <QEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>
#include <QLineEdit>
#include <QObject>
#include <QTextCursor>
#include <QValidator>
#include <QTextDocument>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenu;

// A document's text as its editor shows it: its block and line breaks as
// "\n", every other character as it stands (a no-break space stays one,
// where QTextDocument::toPlainText would make it a blank).
QString EditorPlainText(const QTextDocument* document);

// A short box's text as whole characters: a change that leaves half of a
// character outside the basic plane (a line editor's room, counted in
// UTF-16 units, cutting what comes to it) is not taken, and the box keeps
// the text it had.
class WholeCharacterValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// An input method's replacement held to whole characters of the text it
// acts on (WholeCharacterReplacement): `text` and `caret` are the editor's
// as the event comes, with its selection (`selectionStart`, -1 for none,
// and `selectionLength`), which an event that brings or replaces text
// takes away first.  True, with the range to use, when the event's own
// range would split a character.
bool WholeCharacterInputMethod(const QInputMethodEvent& e, const QString& text, int caret, int selectionStart,
                               int selectionLength, int* replacementStart, int* replacementLength);

// A line editor that says where each of its changes was made: the
// cataloguer's typing, pasting, cutting, deleting and an input method's
// text are heard with the editor's text before and after the change, each
// taken from the caret and selection the editor stood at when the key,
// the input method's text, the drop or the menu's command came (a line
// editor moves its caret before it says its text changed, for an input
// method's text).  A text the program sets is no change.
class TrackedLineEdit : public QLineEdit {
public:
    using Handler = std::function<void(const LineChange& change, const QString& before, const QString& now)>;
    explicit TrackedLineEdit(QWidget* parent = nullptr);
    void SetChangeHandler(Handler changed) { m_changed = std::move(changed); }

protected:
    bool event(QEvent* e) override;

private:
    // What an input method's event asks for, while the editor carries it out.
    struct InputMethodText {
        QString commit;
        int replacementStart = 0;
        int replacementLength = 0;
    };
    void Snapshot();
    // The input method's event being carried out made `now`: its changes,
    // where the event put them, are handed on one by one.  False when they
    // do not make it.
    bool InputMethodChanged(const QString& now);
    Handler m_changed;
    int m_handling = 0;  // events of the editor's own being handled
    std::optional<InputMethodText> m_inputMethod;
    QString m_text;
    int m_caret = 0;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
};

// A text box (QTextEdit, QPlainTextEdit) that says where each change of
// its text was made, whatever brought it.  Its document reports the range
// each step changed (QTextDocument::contentsChange): the change is taken
// there, narrowed to the caret's change where the report spans more (a
// document counts a change of formats or layout in its range).  Two kinds
// of step say more than the document does: an input method's event, whose
// text replaces what it says around the caret (the document reports its
// whole block), and text put in from a clipboard, the X selection (a
// middle click) or a drop, which goes in at the box's cursor as it stands
// when the text comes; a drop that moves text within the box takes it
// away first, a change of its own at the selection dragged.  A change of
// formats alone is no change; text the program puts in goes through Fill,
// which is no change either.
template <class Box>
class TrackedTextBox : public Box {
public:
    using Handler = std::function<void(const LineChange& change, const QString& before, const QString& now)>;
    explicit TrackedTextBox(QWidget* parent = nullptr) : Box(parent) {
        Snapshot();
        QObject::connect(this->document(), &QTextDocument::contentsChange, this,
                         [this](int position, int removed, int added) { Changed(position, removed, added); });
        QObject::connect(this, &Box::cursorPositionChanged, this, [this] {
            if (m_handling == 0 && !m_filling) SnapshotCaret();
        });
        QObject::connect(this, &Box::selectionChanged, this, [this] {
            if (m_handling == 0 && !m_filling) SnapshotCaret();
        });
    }
    void SetChangeHandler(Handler changed) { m_changed = std::move(changed); }
    // Sets the box's text without a change being heard.
    void Fill(const QString& text) {
        m_filling = true;
        this->setPlainText(text);
        m_filling = false;
        Snapshot();
    }
    // The box's text as last heard or filled.
    const QString& Text() const { return m_text; }
    // The most characters the box's text may hold (0: no limit): text put
    // in from a clipboard, the X selection or a drop is cut to the room left
    // before it goes in.  Cut after it went in, the box's text would be set
    // anew under the drop still being carried out, whose layout is then
    // gone.
    void SetMaxLength(int length) { m_maxLength = length; }

protected:
    bool event(QEvent* e) override { return Handle(e, [&] { return Box::event(e); }); }
    bool viewportEvent(QEvent* e) override {
        return Handle(e, [&] { return e->type() == QEvent::Drop ? DropHere(static_cast<QDropEvent*>(e)) : Box::viewportEvent(e); });
    }
    void inputMethodEvent(QInputMethodEvent* e) override {
        // The box takes its selection away when the input method brings
        // text, replaces some or changes what it is composing.
        const QTextLayout* layout = this->textCursor().block().layout();
        const bool removesSelection = !e->commitString().isEmpty() || e->replacementLength() > 0 ||
                                      (layout && e->preeditString() != layout->preeditAreaText());
        // A replacement that would split a character outside the basic
        // plane takes the whole character.
        const QTextCursor c = this->textCursor();
        int start = e->replacementStart();
        int length = e->replacementLength();
        const bool whole = WholeCharacterInputMethod(*e, EditorPlainText(this->document()), c.position(),
                                                     c.hasSelection() ? c.selectionStart() : -1,
                                                     c.selectionEnd() - c.selectionStart(), &start, &length);
        std::optional<InputMethodText> held = std::exchange(
            m_inputMethod, InputMethodText{e->commitString(), start, length, removesSelection});
        if (whole) {
            QInputMethodEvent wholeEvent(e->preeditString(), e->attributes());
            wholeEvent.setCommitString(e->commitString(), start, length);
            Box::inputMethodEvent(&wholeEvent);
            e->setAccepted(wholeEvent.isAccepted());
        } else {
            Box::inputMethodEvent(e);
        }
        m_inputMethod = std::move(held);
    }
    void insertFromMimeData(const QMimeData* source) override {
        // A drop that moves text within the box has taken it away already,
        // in the same step, at the selection dragged: that is a change of
        // its own, made before the text goes in.
        const QString now = EditorPlainText(this->document());
        if (now != m_text && !m_filling) {
            const QString before = std::exchange(m_text, now);
            const LineChange removal =
                LineEditChange(before, m_caret, m_selectionStart, m_selectionLength, now, this->textCursor().position());
            m_caret = this->textCursor().position();
            m_selectionStart = -1;
            m_selectionLength = 0;
            m_reportCounts = false;
            if (m_changed) m_changed(removal, before, now);
        }
        const QTextCursor c = this->textCursor();
        m_insertion = Insertion{c.selectionStart(), c.selectionEnd() - c.selectionStart()};
        if (m_maxLength > 0 && source && source->hasText()) {
            const int room = m_maxLength - int(EditorPlainText(this->document()).size()) + m_insertion->replaced;
            QString text = source->text();
            if (text.size() > room) {
                text.truncate(std::max(room, 0));
                // Never half a character outside the basic plane.
                if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
                if (text.isEmpty()) {
                    m_insertion.reset();
                    return;
                }
                QMimeData cut;
                cut.setText(text);
                Box::insertFromMimeData(&cut);
                return;
            }
        }
        Box::insertFromMimeData(source);
    }

private:
    // A drop, carried out as the box's own drop does it, but for its edit
    // block: the box's own puts the text in inside one and shows the caret
    // before the block ends, when the layout does not know the new text yet;
    // in a text longer than the box shows, that reads a line never laid out
    // and the program ends (Qt 6.4).  Text dragged within the box moves: the
    // selection dragged goes first.
    bool DropHere(QDropEvent* e) {
        const QMimeData* data = e->mimeData();
        if (this->isReadOnly() || !data || !this->canInsertFromMimeData(data)) return Box::viewportEvent(e);
        // The drop's mark and the drag's scrolling go, as when a drag leaves.
        QDragLeaveEvent leave;
        Box::viewportEvent(&leave);
        QTextCursor at = this->cursorForPosition(e->position().toPoint());
        if (e->dropAction() == Qt::MoveAction && e->source() == this->viewport()) {
            QTextCursor dragged = this->textCursor();
            dragged.removeSelectedText();
        }
        this->setTextCursor(at);
        this->insertFromMimeData(data);
        this->ensureCursorVisible();
        e->acceptProposedAction();
        return true;
    }
    struct InputMethodText {
        QString commit;
        int replacementStart = 0;
        int replacementLength = 0;
        bool removesSelection = false;
    };
    struct Insertion {
        int position = 0;
        int replaced = 0;
    };
    template <class Base>
    bool Handle(QEvent* e, Base base) {
        if (!ChangesText(e->type())) return base();
        // Where the box stands as the event comes: where its change is made.
        if (m_handling == 0) Snapshot();
        ++m_handling;
        const bool result = base();
        --m_handling;
        if (m_handling == 0) Snapshot();
        return result;
    }
    static bool ChangesText(QEvent::Type type) {
        return type == QEvent::KeyPress || type == QEvent::InputMethod || type == QEvent::MouseButtonPress ||
               type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove ||
               type == QEvent::Drop;
    }
    void SnapshotCaret() {
        const QTextCursor c = this->textCursor();
        m_caret = c.position();
        m_selectionStart = c.hasSelection() ? c.selectionStart() : -1;
        m_selectionLength = c.hasSelection() ? c.selectionEnd() - c.selectionStart() : 0;
    }
    void Snapshot() {
        m_text = EditorPlainText(this->document());
        m_insertion.reset();
        m_reportCounts = true;
        SnapshotCaret();
    }
    // The changes that made `now` from the text as last heard, in the order
    // made; `known` is false when nothing says where they were made.
    std::vector<LineChange> ChangesMade(int position, int removed, int added, const QString& now, bool* known) {
        *known = true;
        const QString& before = m_text;
        const int caret = this->textCursor().position();
        if (m_inputMethod) {
            QString made;
            const std::vector<LineChange> changes = InputMethodChanges(
                before, m_caret, m_selectionStart, m_selectionLength, m_inputMethod->removesSelection,
                m_inputMethod->commit, m_inputMethod->replacementStart, m_inputMethod->replacementLength, &made);
            if (made == now) {
                m_inputMethod.reset();
                return changes;
            }
        }
        if (m_insertion) {
            const Insertion at = *m_insertion;
            m_insertion.reset();
            if (LineChange c = ReportedChange(before, at.position, at.replaced, now); !c.IsNull()) return {c};
        }
        if (now == before) {
            // Formats alone; or a selection typed over with text that looks
            // the same, which is a change of what the text stands for: the
            // selection went and the caret stands after what took its place.
            const bool overSelection = m_selectionLength > 0 && !this->textCursor().hasSelection() &&
                                       caret == m_selectionStart + m_selectionLength && position <= m_selectionStart &&
                                       position + added >= caret;
            if (overSelection) return {{m_selectionStart, m_selectionLength, now.mid(m_selectionStart, m_selectionLength)}};
            return {};
        }
        // The document's report, narrowed to the caret's change where that
        // lies inside it.
        const LineChange reported = m_reportCounts ? ReportedChange(before, position, removed, now) : LineChange{};
        const LineChange byCaret = LineEditChange(before, m_caret, m_selectionStart, m_selectionLength, now, caret);
        if (!byCaret.IsNull() &&
            (reported.IsNull() || (byCaret.position >= reported.position &&
                                   byCaret.position + byCaret.removed <= reported.position + reported.removed)))
            return {byCaret};
        if (!reported.IsNull()) return {reported};
        *known = false;
        return {};
    }
    void Changed(int position, int removed, int added) {
        if (m_filling) return;
        const QString now = EditorPlainText(this->document());
        bool known = false;
        const std::vector<LineChange> changes = ChangesMade(position, removed, added, now, &known);
        const int caret = this->textCursor().position();
        QString text = m_text;
        m_text = now;
        // The next change in the same event is taken from where this one
        // left the box.
        m_caret = caret;
        m_selectionStart = -1;
        m_selectionLength = 0;
        m_reportCounts = true;
        if (!m_changed) return;
        if (!known) {
            if (text != now) m_changed(LineChange{}, text, now);
            return;
        }
        for (const LineChange& change : changes) {
            const QString before = std::exchange(text, QString(text).replace(change.position, change.removed, change.inserted));
            m_changed(change, before, text);
        }
    }
    int m_maxLength = 0;
    Handler m_changed;
    int m_handling = 0;
    bool m_filling = false;
    QString m_text;
    int m_caret = 0;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
    // An input method's event being carried out.
    std::optional<InputMethodText> m_inputMethod;
    // Where text from a clipboard, the X selection or a drop goes in, till
    // the document reports the change.
    std::optional<Insertion> m_insertion;
    // False after a change of the step was handed on before the document
    // reported the step: its report counts from the text before both.
    bool m_reportCounts = true;
};

// An editor's own context menu (QLineEdit/QTextEdit::createStandardContextMenu)
// with its Undo and Redo taken over by the edit's: `undo` and `redo` run
// them, `canUndo` and `canRedo` say whether they are there.  `undoAction`
// and `redoAction` are the menu's own items.
void RouteMenuUndo(QAction* undoAction, QAction* redoAction, bool canUndo, bool canRedo, std::function<void()> undo,
                   std::function<void()> redo);
// The items of an editor's own context menu show no key that the window
// keeps from the editor (`kept`: a key its window runs a command of its own
// with, or refuses), which would not do what the item does: Undo's Ctrl+Z
// is the window's 增加子字段, Select All's Ctrl+A its 增加字段.
void DropKeysKeptFromEditor(QMenu* menu, const std::function<bool(QKeyCombination)>& kept);
// The window's keeping of its Ctrl keys (CellEvents::CtrlKeyKeptFromEditor),
// for DropKeysKeptFromEditor.
bool WindowKeepsKey(QKeyCombination key);
// The Undo and Redo items of a standard context menu: a QLineEdit's come
// first (as Qt builds it, for an editor that is not read-only), a text
// edit's carry the names "edit-undo" and "edit-redo".
QAction* MenuUndoAction(QMenu* menu, bool lineEdit);
QAction* MenuRedoAction(QMenu* menu, bool lineEdit);
