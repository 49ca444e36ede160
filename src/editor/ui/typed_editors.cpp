#include "editor/ui/typed_editors.h"

#include "editor/cell_events.h"

#include <QAction>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTextDocument>

#include <optional>
#include <utility>

QString EditorPlainText(const QTextDocument* document) {
    if (!document) return {};
    QString text = document->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
    return text;
}

QValidator::State WholeCharacterValidator::validate(QString& input, int& /*pos*/) const {
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c.isHighSurrogate() && i + 1 < input.size() && input.at(i + 1).isLowSurrogate()) ++i;
        else if (c.isSurrogate()) return Invalid;
    }
    return Acceptable;
}

bool WholeCharacterInputMethod(const QInputMethodEvent& e, const QString& text, int caret, int selectionStart,
                               int selectionLength, int* replacementStart, int* replacementLength) {
    *replacementStart = e.replacementStart();
    *replacementLength = e.replacementLength();
    // Nothing goes in and nothing goes: the text stays as it is.
    if (e.commitString().isEmpty() && e.replacementLength() <= 0) return false;
    QString acted = text;
    if (selectionStart >= 0 && selectionLength > 0 && selectionStart + selectionLength <= acted.size()) {
        acted.remove(selectionStart, selectionLength);
        caret = selectionStart;
    }
    WholeCharacterReplacement(acted, caret, replacementStart, replacementLength);
    return *replacementStart != e.replacementStart() || *replacementLength != e.replacementLength();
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
        if (m_inputMethod && InputMethodChanged(now)) return;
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
    // An input method's text goes where the event says, counted from the
    // caret: it may replace what stands before the caret (its "delete
    // surrounding text"), which no caret explains.
    std::optional<InputMethodText> held = std::exchange(m_inputMethod, std::nullopt);
    // A replacement that would split a character outside the basic plane
    // takes the whole character.
    std::optional<QInputMethodEvent> whole;
    if (e->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(e);
        int start = 0;
        int length = 0;
        if (WholeCharacterInputMethod(*im, m_text, m_caret, hasSelectedText() ? m_selectionStart : -1, m_selectionLength,
                                      &start, &length)) {
            whole.emplace(im->preeditString(), im->attributes());
            whole->setCommitString(im->commitString(), start, length);
        }
        m_inputMethod = InputMethodText{im->commitString(), start, length};
    }
    ++m_handling;
    const bool result = QLineEdit::event(whole ? &*whole : e);
    if (whole) e->setAccepted(whole->isAccepted());
    --m_handling;
    m_inputMethod = std::move(held);
    if (m_handling == 0) Snapshot();
    return result;
}

bool TrackedLineEdit::InputMethodChanged(const QString& now) {
    const InputMethodText& im = *m_inputMethod;
    // A line editor takes the selection away when the input method brings
    // text, replaces some, or changes what it is composing; a composition
    // alone leaves the text as it was.
    for (const bool removesSelection : {true, false}) {
        QString made;
        const std::vector<LineChange> changes =
            InputMethodChanges(m_text, m_caret, m_selectionStart, m_selectionLength, removesSelection, im.commit,
                               im.replacementStart, im.replacementLength, &made);
        if (made != now) continue;
        m_inputMethod.reset();
        QString text = m_text;
        for (const LineChange& change : changes) {
            const QString before = std::exchange(text, QString(text).replace(change.position, change.removed, change.inserted));
            m_text = text;
            if (m_changed) m_changed(change, before, text);
        }
        m_text = now;
        m_caret = cursorPosition();
        m_selectionStart = -1;
        m_selectionLength = 0;
        return true;
    }
    return false;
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

void DropKeysKeptFromEditor(QMenu* menu, const std::function<bool(QKeyCombination)>& kept) {
    if (!menu || !kept) return;
    for (QAction* a : menu->actions()) {
        // Qt writes an item's key after a tab in its caption.
        const QString text = a->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab < 0) continue;
        const QKeySequence key = QKeySequence::fromString(text.mid(tab + 1), QKeySequence::NativeText);
        if (key.count() == 1 && kept(key[0])) a->setText(text.left(tab));
    }
}

bool WindowKeepsKey(QKeyCombination key) {
    const int code = int(key.key());
    return key.keyboardModifiers() == Qt::ControlModifier && code >= Qt::Key_A && code <= Qt::Key_Z &&
           CellEvents::CtrlKeyKeptFromEditor(code);
}
