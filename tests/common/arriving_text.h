#pragma once
// Text that comes into an editor without a key at its caret, given as a
// person gives it: an input method's commit (which may replace text before
// the caret, as its "delete surrounding text" does), a drop from outside,
// a middle click that pastes the X selection, and selected text dragged
// with the mouse.  For the grid's line editor and the text boxes
// (QTextEdit, QPlainTextEdit).  The middle click and the drag need a real
// X server (a suite named *OnDesktop): the offscreen platform has neither
// an X selection nor drags.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace arriving {

// The widget an editor takes the mouse and drops on: a text box's
// viewport, a line editor itself.
inline QWidget* MouseTarget(QWidget* editor) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(editor)) return area->viewport();
    return editor;
}

inline void Press(QWidget* editor, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(editor, key, modifiers);
    QApplication::processEvents();
}

// The caret put `at` characters into the editor's text: Home, then Right.
inline void CaretTo(QWidget* editor, int at) {
    Press(editor, Qt::Key_Home);
    for (int i = 0; i < at; ++i) Press(editor, Qt::Key_Right);
}

// The point of MouseTarget(editor) where a click or a drop puts the caret
// `at` characters into its text: read with the caret there (put by keys),
// then the caret goes to the end of the text, away from it.
inline QPoint PointAt(QWidget* editor, int at) {
    CaretTo(editor, at);
    const QRect r = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    Press(editor, Qt::Key_End);
    return MouseTarget(editor)->mapFrom(editor, r.center());
}

// The input method commits `commit` in place of `length` characters from
// `from` counted from the caret (negative: before it), the caret put `caret`
// characters into the text first.  Sent to the editor with the focus, as an
// input method sends it.
inline void CommitReplacing(QWidget* editor, int caret, const QString& commit, int from, int length) {
    CaretTo(editor, caret);
    QInputMethodEvent e;
    e.setCommitString(commit, from, length);
    QApplication::sendEvent(editor, &e);
    QApplication::processEvents();
}

// `text` dragged in from another program and let go at the point `p` of
// MouseTarget(editor); true when the editor took it.
inline bool DropAtPoint(QWidget* editor, QPoint p, const QString& text) {
    QWidget* target = MouseTarget(editor);
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::NoButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(p, Qt::CopyAction, &data, Qt::NoButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(p), Qt::CopyAction, &data, Qt::NoButton, {});
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();
    return drop.isAccepted();
}

// `text` dragged in from another program and dropped `at` characters into
// the editor's text, the caret standing at its end; true when the editor
// took it.
inline bool DropFromOutside(QWidget* editor, int at, const QString& text) {
    return DropAtPoint(editor, PointAt(editor, at), text);
}

// `text` selected in another program (the X selection), then a middle
// click `at` characters into the editor's text, the caret standing at its
// end.
inline void MiddleClickPaste(QWidget* editor, int at, const QString& text) {
    const QPoint p = PointAt(editor, at);
    QApplication::clipboard()->setText(text, QClipboard::Selection);
    QTest::mouseClick(MouseTarget(editor), Qt::MiddleButton, {}, p);
    QApplication::processEvents();
}

// `length` characters from `from` selected (Shift+Right), pressed on with
// the mouse, dragged and let go `to` characters into the text as it stood.
// The drag runs its own loop while the mouse moves: the moves and the
// release that follow the start come from a timer inside it.
inline void DragSelection(QWidget* editor, int from, int length, int to) {
    const QPoint first = PointAt(editor, from);
    const QPoint last = PointAt(editor, from + length);
    const QPoint drop = PointAt(editor, to);
    QWidget* target = MouseTarget(editor);
    CaretTo(editor, from);
    for (int i = 0; i < length; ++i) Press(editor, Qt::Key_Right, Qt::ShiftModifier);
    const QPoint on((first.x() + last.x()) / 2, first.y());
    const int distance = QGuiApplication::styleHints()->startDragDistance() + 2;
    QTimer::singleShot(50, target, [target, drop] {
        QTest::mouseMove(target, drop + QPoint(0, 1));
        QTest::mouseMove(target, drop);
        QTest::mouseRelease(target, Qt::LeftButton, {}, drop);
    });
    QTest::mousePress(target, Qt::LeftButton, {}, on);
    QTest::mouseMove(target, on + QPoint(distance, 0));
    QTest::mouseMove(target, on + QPoint(2 * distance, 0));
    QTest::qWait(200);
    QApplication::processEvents();
}

}  // namespace arriving
