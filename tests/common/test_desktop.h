#pragma once
// A desktop of a test program's own: an X server (Xvfb) with a small window
// manager (openbox), for the window tests that need what a window manager
// does (frames, maximizing, focus and activation as a cataloguer's desktop
// has them) or input that goes through a real X server.
//
// A test runs on it when its suite name ends in "OnDesktop"
// (tests/CMakeLists.txt gives those tests the CTest label "desktop" and
// BRELMIO_TEST_DESKTOP=1; the test runner then starts the desktop before the
// application object, on QT_QPA_PLATFORM=xcb).  Each test program gets its
// own X server, so desktop tests run in parallel like the others.
// BRELMIO_TEST_DISPLAY=:N runs them on an X server that is already there
// instead (to watch them, for instance).
#include <QString>

#include <sys/types.h>

class TestDesktop {
public:
    TestDesktop() = default;
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // Starts Xvfb and openbox and waits until openbox manages the screen;
    // sets DISPLAY and QT_QPA_PLATFORM=xcb for this process.  False with the
    // reason in `why` when either program is missing or does not come up.
    bool Start(QString* why);
    // Ends openbox and the X server (after the application object is gone).
    void Stop();
    // Kills the X server at once, as a display that crashes goes: its
    // clients lose their connection.  The window manager is ended by Stop().
    void KillXServer();

    QString Display() const { return m_display; }

private:
    pid_t m_xserver = -1;
    pid_t m_windowManager = -1;
    QString m_display;
    QString m_scratch;  // holds the window manager's "ready" mark
};

// True when the tests of this program run on a desktop (BRELMIO_TEST_DESKTOP set).
bool DesktopWanted();
