#include "platform/ui/guarded_application.h"

#include "platform/error_reporter.h"

#include <QtGlobal>

#include <exception>
#include <stdexcept>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

GuardedApplication* GuardedApplication::guarded() { return qobject_cast<GuardedApplication*>(instance()); }

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Report(&e);
    } catch (...) {
        Report(nullptr);
    }
    // The event was dealt with: reported, and handed to no one else.
    return true;
}

void GuardedApplication::Report(const std::exception* error) {
    ++m_caught;
    m_lastCaught = error ? QString::fromLocal8Bit(error->what()) : QStringLiteral("unknown exception");
    // An error thrown while the box of an earlier one is up (a handler that
    // fails on every paint, say) goes to the log: boxes would pile up
    // without end.
    if (m_reporting > 0) {
        qCritical("error while an earlier error is shown: %s", qPrintable(m_lastCaught));
        return;
    }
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
