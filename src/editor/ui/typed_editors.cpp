#include "editor/ui/typed_editors.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTextDocument>

#include <utility>

QString EditorPlainText(const QTextDocument* document) {
    if (!document) return {};
    QString text = document->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
    return text;
}

TrackedLineEdit::TrackedLineEdit(QWidget* parent) : QLineEdit(parent) {
    Snapshot();
    // Between the editor's own events its caret and selection are followed
    // as they move; a change a command makes (cut, paste) comes before they
    // move.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        if (m_handling == 0) m_caret = now;
    });
    connect(this, &QLineEdit::selectionChanged, this, [this] {
        if (m_handling > 0) return;
        m_selectionStart = selectionStart();
        m_selectionLength = hasSelectedText() ? int(selectedText().size()) : 0;
    });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& now) {
        const LineChange change =
            LineEditChange(m_text, m_caret, m_selectionStart, m_selectionLength, now, cursorPosition());
        const QString before = std::exchange(m_text, now);
        // Two changes in one event are taken one after the other.
        m_caret = cursorPosition();
        m_selectionStart = -1;
        m_selectionLength = 0;
        if (m_changed) m_changed(change, before, now);
    });
    // Text the program sets is the base the next change is taken from.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) { m_text = now; });
}

bool TrackedLineEdit::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        break;
    default:
        return QLineEdit::event(e);
    }
    // Where the editor stands as the event comes: where its change is made.
    if (m_handling == 0) Snapshot();
    ++m_handling;
    const bool result = QLineEdit::event(e);
    --m_handling;
    if (m_handling == 0) Snapshot();
    return result;
}

void TrackedLineEdit::Snapshot() {
    m_text = text();
    m_caret = cursorPosition();
    m_selectionStart = selectionStart();
    m_selectionLength = hasSelectedText() ? int(selectedText().size()) : 0;
}

void RouteMenuUndo(QAction* undoAction, QAction* redoAction, bool canUndo, bool canRedo, std::function<void()> undo,
                   std::function<void()> redo) {
    if (undoAction) {
        undoAction->disconnect();
        undoAction->setEnabled(canUndo);
        QObject::connect(undoAction, &QAction::triggered, undoAction, [undo = std::move(undo)] {
            if (undo) undo();
        });
    }
    if (redoAction) {
        redoAction->disconnect();
        redoAction->setEnabled(canRedo);
        QObject::connect(redoAction, &QAction::triggered, redoAction, [redo = std::move(redo)] {
            if (redo) redo();
        });
    }
}

namespace {

QAction* MenuAction(QMenu* menu, bool lineEdit, int place, const char* name) {
    if (!menu) return nullptr;
    const QList<QAction*> actions = menu->actions();
    if (!lineEdit) {
        for (QAction* a : actions)
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    }
    return place < actions.size() && !actions.at(place)->isSeparator() ? actions.at(place) : nullptr;
}

}  // namespace

QAction* MenuUndoAction(QMenu* menu, bool lineEdit) { return MenuAction(menu, lineEdit, 0, "edit-undo"); }

QAction* MenuRedoAction(QMenu* menu, bool lineEdit) { return MenuAction(menu, lineEdit, 1, "edit-redo"); }
