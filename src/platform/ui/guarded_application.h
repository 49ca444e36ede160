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
//
// A handler that fails every time it runs without anyone asking (a paint, a
// timer, a queued call) would bring its box back as soon as the last one is
// closed, and keep the window behind boxes: the same error (same text) from
// the same place (the same receiver and kind of event) is shown once, and
// its repeats are counted in the log (at the 1st, 2nd, 4th, 8th ...
// repeat, and how many in all when the application ends).  An error of an
// event a person gives (a key, a click, a wheel turn, a shortcut) is shown
// every time: each is an answer to what the person did.
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QString>

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    ~GuardedApplication() override;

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

    // Whether an event of this type, handled outside any other event's
    // handling, may have changed what a window shows of its data: what a
    // person gives (keys, input method text, clicks, the wheel, shortcuts,
    // drops), the focus and activation moving, a queued call or a socket's
    // notice.  Paints, timers, mouse moves and layout are not.
    static bool MayChangeData(QEvent::Type type);

signals:
    // An event that MayChangeData was handled: once the program is back in
    // its event loop, with no handler running and no box or dialog open in
    // one, the windows settle what they show (the editor grid draws its
    // record anew).  One call settles every event handled before it.
    void eventHandled();

private:
    void Report(const QObject* receiver, QEvent::Type type, const std::exception* error);

    // An error shown for an event nobody gave, by where it came from.
    struct Place {
        const QObject* receiver;  // compared, never followed: it may be gone
        QEvent::Type type;
        QString text;
        bool operator==(const Place&) const = default;
    };
    friend size_t qHash(const Place& p, size_t seed) { return qHashMulti(seed, p.receiver, int(p.type), p.text); }
    QHash<Place, qint64> m_repeats;  // repeats since it was shown

    int m_caught = 0;
    int m_reporting = 0;
    int m_depth = 0;  // events being handled, one inside another
    bool m_settlePending = false;  // a settle is posted and has not run yet
    bool m_settleOwed = false;     // a settle came inside a handler: posted when it returns
    bool m_settling = false;       // the event being handled is the settle's own
    void PostSettle();
    QString m_lastCaught;
};
