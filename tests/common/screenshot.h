#pragma once
// Pictures of windows for a person to look at.  They go to
// $BRELMIO_SCREENSHOT_DIR when it is set (tools/screenshots.sh sets it to
// docs/screenshots/), else to the test's scratch folder, so that every test
// run draws them and checks that they show something.
#include "test_env.h"
#include "wait_limits.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

inline QString ScreenshotDir() {
    const QString dir = qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR");
    return dir.isEmpty() ? TestTempDir() : dir;
}

// The colours of a picture (of every second pixel of every second row).
inline int Colours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Waits until `w` draws more than `minColours` colours: a widget that draws
// its content later than it shows (a web page) is then on the picture.
inline bool WaitUntilDrawn(QWidget& w, int minColours = 4, int ms = kWaitLimitMs) {
    return QTest::qWaitFor([&] { return Colours(w.grab().toImage()) > minColours; }, ms);
}

// Saves a picture of `w` as `name` in ScreenshotDir(), with `popup` (a menu
// or list that floats over it) drawn in its place when it shows, and checks
// that the picture holds more than `minColours` colours: text and frames
// were drawn, not a blank box.  What the picture is for (a caption, the rows
// listed, the control with the focus) the test checks through the widgets.
inline void Snap(QWidget& w, const QString& name, QWidget* popup = nullptr, int minColours = 4) {
    QApplication::processEvents();
    QImage image = w.grab().toImage();
    ASSERT_FALSE(image.isNull());
    if (popup && popup->isVisible()) {
        QPainter p(&image);
        p.drawPixmap(w.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    EXPECT_GT(Colours(image), minColours) << name.toStdString();
    const QString path = QDir(ScreenshotDir()).filePath(name);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

// Draws the application in the Chinese font while it lives (when the font
// is installed), as a Chinese desktop shows the program.
class ChineseFont {
public:
    ChineseFont() {
        if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    }
    ~ChineseFont() { QApplication::setFont(m_old); }
    ChineseFont(const ChineseFont&) = delete;
    ChineseFont& operator=(const ChineseFont&) = delete;

private:
    QFont m_old = QApplication::font();
};
