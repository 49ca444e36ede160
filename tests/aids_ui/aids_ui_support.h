#pragma once
// The aids' dialogs over the seeded reference database, in the Chinese font
// when it is installed; pictures (screenshot.h) go to the test's scratch
// folder or to $BRELMIO_SCREENSHOT_DIR; typing and clicks as ui_input.h
// gives them.
#include "aids/reference_store.h"
#include "modal_answer.h"
#include "platform/process_state.h"
#include "screenshot.h"
#include "seed/seed_defaults.h"
#include "test_env.h"
#include "ui_input.h"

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

    // Runs `act` on the next modal dialog once it is shown (OnceFound).
    static void OnNextModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr) {
        OnceFound(
            nullptr,
            [notThis] {
                QWidget* w = QApplication::activeModalWidget();
                return w && w != notThis && w->isVisible() ? w : nullptr;
            },
            std::move(act));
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
