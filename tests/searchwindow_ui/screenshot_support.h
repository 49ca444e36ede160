#pragma once
// Pictures of the search window for a person to look at: written to the
// test's scratch folder, or to $BRELMIO_SCREENSHOT_DIR when it is set
// (docs/screenshots/ holds the committed ones).
#include "frmqueryresult_fixture.h"

#include <QDir>
#include <QImage>
#include <QSet>

namespace swtest {

inline QString ScreenshotDir() {
    const QString dir = qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR");
    return dir.isEmpty() ? TestTempDir() : dir;
}

// Saves a picture of the widget and checks that it shows something.
inline void Snap(QWidget& w, const QString& name) {
    QApplication::processEvents();
    const QImage image = w.grab().toImage();
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    const QString path = QDir(ScreenshotDir()).filePath(name);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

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
