#pragma once
// The aids' dialogs over the seeded reference database, in the Chinese font
// when it is installed; pictures go to the test's scratch folder or to
// $BRELMIO_SCREENSHOT_DIR.
#include "aids/reference_store.h"
#include "platform/process_state.h"
#include "seed/seed_defaults.h"
#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class AidsUiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (QFontDatabase::families().contains("WenQuanYi Micro Hei"))
            QApplication::setFont(QFont("WenQuanYi Micro Hei", 9));
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedSettings(o);
        SeedDatabases(o);
    }
    void TearDown() override { QApplication::setFont(m_font); }

    static QString ScreenshotDir() {
        const QString dir = qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR");
        return dir.isEmpty() ? TestTempDir() : dir;
    }
    // Saves a picture of the widget and checks that it shows something.
    static void Snap(QWidget& w, const QString& name) {
        QApplication::processEvents();
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 4);
        ASSERT_TRUE(image.save(QDir(ScreenshotDir()).filePath(name)));
    }
    // Runs `act` on the next modal dialog once it is shown (polling, at most
    // five seconds).
    static void OnNextModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr) {
        auto* timer = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [=] {
            QWidget* w = QApplication::activeModalWidget();
            if ((w && w != notThis && w->isVisible()) || ++*tries > 500) {
                timer->stop();
                timer->deleteLater();
                if (w && w != notThis) act(w);
            }
        });
        timer->start(10);
    }

    // Types `text` into the widget one character at a time, as key events
    // carrying the text (QTest's key clicks know ASCII only).
    static void TypeText(QWidget* w, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }

    // A double click at `at` in `w` as the mouse gives it: each click goes
    // to the widget under the mouse at that moment, so that a widget the
    // first click shows there takes the second.
    static void DoubleClickUnderMouse(QWidget* w, QPoint at) {
        const auto under = [&](QPoint* local) {
            QWidget* top = w->window();
            const QPoint p = w->mapTo(top, at);
            QWidget* c = top->childAt(p);
            if (!c) c = top;
            *local = c->mapFrom(top, p);
            return c;
        };
        QPoint p;
        QWidget* first = under(&p);
        QTest::mouseClick(first, Qt::LeftButton, {}, p);
        QWidget* second = under(&p);
        QTest::mouseDClick(second, Qt::LeftButton, {}, p);
    }

private:
    QFont m_font = QApplication::font();
};
