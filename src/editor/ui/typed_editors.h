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

#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QTextCursor>
#include <QTextDocument>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QAction;
class QMenu;

// A document's text as its editor shows it: its block and line breaks as
// "\n", every other character as it stands (a no-break space stays one,
// where QTextDocument::toPlainText would make it a blank).
QString EditorPlainText(const QTextDocument* document);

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
    void Snapshot();
    Handler m_changed;
    int m_handling = 0;  // events of the editor's own being handled
    QString m_text;
    int m_caret = 0;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
};

// A text box (QTextEdit, QPlainTextEdit) that says where each change of
// its text was made, as TrackedLineEdit does: from the caret and selection
// it stood at when the key, the input method's text or the click came,
// and its caret after.  (Its document's own report of a change may span
// the whole text, for a change of formats alone or of a character beside
// the ones typed: the caret is what says where the typing went.)  A change
// of formats alone is no change; text the program puts in goes through
// Fill, which is no change either.
template <class Box>
class TrackedTextBox : public Box {
public:
    using Handler = std::function<void(const LineChange& change, const QString& before, const QString& now)>;
    explicit TrackedTextBox(QWidget* parent = nullptr) : Box(parent) {
        Snapshot();
        QObject::connect(this->document(), &QTextDocument::contentsChanged, this, [this] { Changed(); });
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

protected:
    bool event(QEvent* e) override { return Handle(e, [&] { return Box::event(e); }); }
    bool viewportEvent(QEvent* e) override { return Handle(e, [&] { return Box::viewportEvent(e); }); }

private:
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
               type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
    }
    void SnapshotCaret() {
        const QTextCursor c = this->textCursor();
        m_caret = c.position();
        m_selectionStart = c.hasSelection() ? c.selectionStart() : -1;
        m_selectionLength = c.hasSelection() ? c.selectionEnd() - c.selectionStart() : 0;
    }
    void Snapshot() {
        m_text = EditorPlainText(this->document());
        SnapshotCaret();
    }
    void Changed() {
        const QString now = EditorPlainText(this->document());
        const int caret = this->textCursor().position();
        if (now == m_text) {
            // Formats alone; or a selection typed or pasted over with text
            // that looks the same, which is a change of what the text
            // stands for: the selection went and the caret stands after
            // what took its place.
            const bool overSelection = m_selectionLength > 0 && !m_filling && !this->textCursor().hasSelection() &&
                                       caret == m_selectionStart + m_selectionLength;
            if (!overSelection) return;
            const LineChange change{m_selectionStart, m_selectionLength, now.mid(m_selectionStart, m_selectionLength)};
            m_caret = caret;
            m_selectionStart = -1;
            m_selectionLength = 0;
            if (m_changed) m_changed(change, now, now);
            return;
        }
        const QString before = std::exchange(m_text, now);
        if (m_filling) return;
        const LineChange change = LineEditChange(before, m_caret, m_selectionStart, m_selectionLength, now, caret);
        // Two changes in one event are taken one after the other.
        m_caret = caret;
        m_selectionStart = -1;
        m_selectionLength = 0;
        if (m_changed) m_changed(change, before, now);
    }
    Handler m_changed;
    int m_handling = 0;
    bool m_filling = false;
    QString m_text;
    int m_caret = 0;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
};

// An editor's own context menu (QLineEdit/QTextEdit::createStandardContextMenu)
// with its Undo and Redo taken over by the edit's: `undo` and `redo` run
// them, `canUndo` and `canRedo` say whether they are there.  `undoAction`
// and `redoAction` are the menu's own items.
void RouteMenuUndo(QAction* undoAction, QAction* redoAction, bool canUndo, bool canRedo, std::function<void()> undo,
                   std::function<void()> redo);
// The Undo and Redo items of a standard context menu: a QLineEdit's come
// first (as Qt builds it, for an editor that is not read-only), a text
// edit's carry the names "edit-undo" and "edit-redo".
QAction* MenuUndoAction(QMenu* menu, bool lineEdit);
QAction* MenuRedoAction(QMenu* menu, bool lineEdit);
