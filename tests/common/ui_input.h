#pragma once
// Input as a person gives it, for window tests: clicks on the items of a
// list, table or tree found by the text they show, and typing into the
// widget that has the keyboard focus.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QWindow>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>

// The text a keyboard sends with `key` pressed under `modifiers`, as the
// window system hands it to the program: Ctrl with a letter is the control
// character (Ctrl+Z is "\x1a", not "z"), Enter "\r", Esc "\x1b", Tab "\t",
// Backspace "\b"; keys that type nothing (arrows, function keys, Home, End)
// send no text.  QTest's own key clicks send the plain letter with Ctrl,
// which no keyboard does.
inline QString KeyboardText(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    const bool control = modifiers & Qt::ControlModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        if (control) return QString(QChar(char16_t(key - Qt::Key_A + 1)));
        const char16_t letter = char16_t(key - Qt::Key_A + ((modifiers & Qt::ShiftModifier) ? 'A' : 'a'));
        return QString(QChar(letter));
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Delete: return QStringLiteral("\x7f");
    case Qt::Key_Space: return QStringLiteral(" ");
    default: break;
    }
    if (key >= 0x21 && key <= 0x7E) return QString(QChar(char16_t(key)));
    return QString();
}

// Presses and releases `key` on `w` with the text a keyboard sends
// (KeyboardText), the modifier keys going down before it and up after it.
inline void PressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::sendKeyEvent(QTest::Click, w, key, KeyboardText(key, modifiers), modifiers);
}

// Clicks at `at` in `w` the way the window system delivers a person's
// clicks (1 a click, 2 a double click, -1 a right click): through the
// window, each press going to the open popup if one is up (which closes
// it), else to the widget under the pointer at that moment -- an editor
// the first click of a double click laid over a cell takes the second, as
// it does under a person's pointer.  Sent to `w` itself, the clicks reach
// it beneath an open editor or popup, by a way no person has.  `between`
// runs after the first click of a double click, once what it did is shown.
// `button`, given, is the button of a single click (the middle one's paste).
inline void ClickThroughWindow(QWidget* w, QPoint at, int clicks = 1, const std::function<void()>& between = {},
                               Qt::MouseButton button = Qt::NoButton) {
    QWidget* top = w->window();
    QWindow* window = top->windowHandle();
    if (!window) return;
    const QPoint p = w->mapTo(top, at);
    const QPointF global = top->mapToGlobal(QPointF(p));
    if (button == Qt::NoButton) button = clicks < 0 ? Qt::RightButton : Qt::LeftButton;
    // A press and its release; a second one within the double click
    // interval is the double click.
    const auto click = [&] {
        QTest::lastMouseTimestamp += 20;
        qt_handleMouseEvent(window, p, global, button, button, QEvent::MouseButtonPress, {}, QTest::lastMouseTimestamp);
        qt_handleMouseEvent(window, p, global, {}, button, QEvent::MouseButtonRelease, {}, QTest::lastMouseTimestamp);
        QApplication::processEvents();
    };
    click();
    if (clicks == 2) {
        if (between) between();
        click();
    }
    // The next click is a click of its own.
    QTest::lastMouseTimestamp += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
}

// The class and object name of the widget with the keyboard focus, for a
// test's messages.
inline std::string FocusedName() {
    const QWidget* w = QApplication::focusWidget();
    if (!w) return "no widget";
    return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
}

// The first item of `view` that shows `text`: row by row, each row's
// columns from left to right, the children of a tree's item after it.
// Invalid when there is none.
inline QModelIndex FindItemByText(const QAbstractItemView& view, const QString& text) {
    const QAbstractItemModel* m = view.model();
    if (!m) return {};
    std::function<QModelIndex(const QModelIndex&)> search = [&](const QModelIndex& parent) -> QModelIndex {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            for (int c = 0; c < m->columnCount(parent); ++c) {
                const QModelIndex i = m->index(r, c, parent);
                if (i.data(Qt::DisplayRole).toString() == text) return i;
            }
            const QModelIndex first = m->index(r, 0, parent);
            if (m->hasChildren(first))
                if (const QModelIndex found = search(first); found.isValid()) return found;
        }
        return {};
    };
    return search(view.rootIndex());
}

// Brings the item that shows `text` into sight (a tree opens its parents)
// and gives its middle; false when there is no such item or it stays out of
// sight.
inline bool ItemPoint(QAbstractItemView& view, const QString& text, QPoint* at) {
    const QModelIndex i = FindItemByText(view, text);
    if (!i.isValid()) return false;
    view.scrollTo(i);
    QApplication::processEvents();
    const QRect r = view.visualRect(i);
    if (!r.isValid() || !view.viewport()->rect().contains(r.center())) return false;
    *at = r.center();
    return true;
}

// A mouse click in the middle of the item of `view` that shows `text`;
// false when there is none to click.
inline bool ClickItemByText(QAbstractItemView& view, const QString& text, Qt::MouseButton button = Qt::LeftButton,
                            Qt::KeyboardModifiers modifiers = {}) {
    QPoint at;
    if (!ItemPoint(view, text, &at)) return false;
    QTest::mouseClick(view.viewport(), button, modifiers, at);
    return true;
}

// A double click on that item, as the mouse gives it: a click, then the
// double click.
inline bool DoubleClickItemByText(QAbstractItemView& view, const QString& text) {
    QPoint at;
    if (!ItemPoint(view, text, &at)) return false;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    return true;
}

// Types `text` into `w` one key at a time: ASCII characters as their keys
// (QTest's key clicks), every other one (Chinese, for one) as a key event
// that carries the character, as an input method hands it over.
inline void TypeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            QTest::keyClick(w, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Types `text` into whichever widget has the keyboard focus at each key, as
// a keyboard does (a box that hands the focus on takes the rest elsewhere),
// then presses `end` when one is given.  False when no widget had the focus.
inline bool TypeIntoFocus(const QString& text, Qt::Key end = Qt::Key_unknown) {
    for (const QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        if (!w) return false;
        TypeText(w, QString(c));
    }
    if (end != Qt::Key_unknown) {
        QWidget* w = QApplication::focusWidget();
        if (!w) return false;
        PressKey(w, end);
    }
    return true;
}
