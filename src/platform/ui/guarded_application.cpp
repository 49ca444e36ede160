#include "platform/ui/guarded_application.h"

#include "platform/error_reporter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtGlobal>

#include <exception>
#include <stdexcept>
#include <utility>

namespace {

// The events a person gives: an error of one is an answer to what the
// person did, shown each time.
bool GivenByAPerson(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

bool PowerOfTwo(qint64 n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

GuardedApplication::~GuardedApplication() {
    for (auto it = m_repeats.cbegin(); it != m_repeats.cend(); ++it)
        if (it.value() > 0 && !PowerOfTwo(it.value()))
            qWarning("error shown once, repeated %lld times in all: %s", it.value(), qPrintable(it.key().text));
}

GuardedApplication* GuardedApplication::guarded() { return qobject_cast<GuardedApplication*>(instance()); }

bool GuardedApplication::MayChangeData(QEvent::Type type) {
    if (GivenByAPerson(type)) return true;
    switch (type) {
    case QEvent::InputMethod:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::MetaCall:
    case QEvent::SockAct:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

namespace {

// Whether `w` is a text box, or the viewport a text box shows its text in
// (where its mouse events go).
bool IsTextBox(const QObject* w) {
    const auto box = [](const QObject* o) { return qobject_cast<const QTextEdit*>(o) || qobject_cast<const QPlainTextEdit*>(o); };
    return w && (box(w) || (w->isWidgetType() && box(w->parent()) && w->objectName() == QLatin1String("qt_scrollarea_viewport")));
}

// Qt 6.4's text boxes take the first of the pasted data's formats without
// asking whether there is one: a paste with nothing on the clipboard (Ctrl+V,
// Shift+Insert), or a middle click with no X selection, ended the program.
// Such a paste has nothing to put in: it is not given to the box.
bool PastesNothingIntoATextBox(const QObject* receiver, const QEvent* event) {
    QClipboard::Mode mode;
    if (event->type() == QEvent::KeyPress && static_cast<const QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        mode = QClipboard::Clipboard;
    } else if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress) &&
               static_cast<const QMouseEvent*>(event)->button() == Qt::MiddleButton) {
        mode = QClipboard::Selection;
    } else {
        return false;
    }
    if (!IsTextBox(receiver)) return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return false;
    const QMimeData* data = clipboard->mimeData(mode);
    return !data || data->formats().isEmpty();
}

}  // namespace

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    // Read before the handler runs: the event may be gone after its failure.
    const QEvent::Type type = event->type();
    if (PastesNothingIntoATextBox(receiver, event)) {
        event->accept();
        return true;
    }
    bool result = true;
    ++m_depth;
    try {
        result = QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Report(receiver, type, &e);
    } catch (...) {
        Report(receiver, type, nullptr);
    }
    --m_depth;
    // After an event that may have changed a window's data, the windows
    // settle once the program is back in its event loop (no handler is
    // running then, and no box or dialog is open inside one).  A settle that
    // came while a handler's box was open is owed until now: the handler
    // that opened the box has returned.
    if (m_depth == 0) {
        const bool owed = std::exchange(m_settleOwed, false);
        const bool settleOfItsOwn = std::exchange(m_settling, false);
        if (owed || (!settleOfItsOwn && MayChangeData(type))) PostSettle();
    }
    // An event whose handler failed was dealt with: reported, and handed to
    // no one else.
    return result;
}

void GuardedApplication::PostSettle() {
    if (m_settlePending) return;
    m_settlePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Inside a handler's box or dialog (or a handler's own turn of
            // the event loop): owed until the handler has returned.  It is
            // not posted again from here, as the box's loop would deliver it
            // at once, again and again, and never wait.
            if (m_depth > 1) {
                m_settlePending = false;
                m_settleOwed = true;
                return;
            }
            m_settlePending = false;
            // The event that delivers this call posts no settle of its own.
            m_settling = true;
            emit eventHandled();
        },
        Qt::QueuedConnection);
}

void GuardedApplication::Report(const QObject* receiver, QEvent::Type type, const std::exception* error) {
    ++m_caught;
    m_lastCaught = error ? QString::fromLocal8Bit(error->what()) : QStringLiteral("unknown exception");
    const Place place{receiver, type, m_lastCaught};
    const bool once = !GivenByAPerson(type);
    if (once) {
        if (auto it = m_repeats.find(place); it != m_repeats.end()) {
            const qint64 n = ++it.value();
            if (PowerOfTwo(n)) qWarning("error shown once, repeated %lld times so far: %s", n, qPrintable(m_lastCaught));
            return;
        }
    }
    // Another error thrown while the box of an earlier one is up goes to
    // the log: boxes would pile up without end.
    if (m_reporting > 0) {
        qCritical("error while an earlier error is shown: %s", qPrintable(m_lastCaught));
        return;
    }
    if (once) m_repeats.insert(place, 0);
    ++m_reporting;
    try {
        if (error) ShowErrorMessage(*error);
        else ShowErrorMessage(std::runtime_error("unknown exception"));
    } catch (...) {
        // The reporter throws nothing; whatever its box's own events throw
        // was caught by the notify() that delivered them.
    }
    --m_reporting;
}
