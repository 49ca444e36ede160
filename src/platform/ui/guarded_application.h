#pragma once
// The program's application object.  Every event of every window (keys,
// clicks, timers, socket notices, queued calls) is delivered through its
// notify(); an exception that a handler lets escape ends there.  It is
// reported as the shared error reporter reports a handler's error (a
// numbered run-time error by its number and text, any other by its text),
// and the event counts as dealt with (no other widget gets it); nothing is
// closed, reset or undone, so the window, its record and the local database
// stay as the handler left them and the program goes on.  Without it Qt carries the exception out of
// the event loop and the process ends with the unsaved work.
#include <QApplication>
#include <QString>

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The running application object, or null when the application is not
    // a GuardedApplication.
    static GuardedApplication* guarded();

    // How many exceptions the guard has caught since the start (or since
    // the last ResetCaught), and the text of the last one.
    int caughtCount() const { return m_caught; }
    const QString& lastCaught() const { return m_lastCaught; }
    void ResetCaught() {
        m_caught = 0;
        m_lastCaught.clear();
    }

private:
    void Report(const std::exception* error);

    int m_caught = 0;
    int m_reporting = 0;
    QString m_lastCaught;
};
