#pragma once
// Pictures of the search window for a person to look at: written to the
// test's scratch folder, or to $BRELMIO_SCREENSHOT_DIR when it is set
// (docs/screenshots/ holds the committed ones).
#include "frmqueryresult_fixture.h"
#include "screenshot.h"

#include <QDir>
#include <QImage>
#include <QSet>

namespace swtest {

// Saves a picture of the widget and checks that it shows something.

// The world of one picture, drawn in the Chinese font when it is installed.
struct ShotWorld : SearchWindowWorld {
    ShotWorld() {
        if (QFontDatabase::families().contains("WenQuanYi Micro Hei")) QApplication::setFont(QFont("WenQuanYi Micro Hei", 9));
        Seed();
    }
    ~ShotWorld() {
        Close();
        QApplication::setFont(m_oldFont);
    }
    QFont m_oldFont = QApplication::font();
};

}  // namespace swtest
