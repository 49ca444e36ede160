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

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QTextDocument;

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

// Follows a QTextDocument (a QTextEdit's or QPlainTextEdit's).  Text the
// program puts in goes through Fill, which is no change.
class DocumentChanges : public QObject {
public:
    using Handler = std::function<void(const LineChange& change, const QString& before, const QString& now)>;
    DocumentChanges(QTextDocument* document, Handler changed);
    // Sets the document's text without a change being heard.
    void Fill(const QString& text);
    // The document's text as last heard or filled.
    const QString& Text() const { return m_text; }

private:
    QPointer<QTextDocument> m_document;
    Handler m_changed;
    QString m_text;
    bool m_filling = false;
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
