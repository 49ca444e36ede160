// Opens the frame on the offscreen platform and saves a screenshot; the
// menu captions are Chinese and must render as glyphs, not as boxes.
#include "shell/ui/MDIMainForm.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QRawFont>

namespace {

QImage RenderText(const QFont& font, const QString& text) {
    QImage img(120, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

TEST(FrameSmoke, OpensWithChineseMenusAndSavesAScreenshot) {
    ASSERT_TRUE(QFontDatabase::families().contains("WenQuanYi Micro Hei"))
        << "fonts-wqy-microhei is not installed";
    QFont chinese("WenQuanYi Micro Hei", 10);
    QApplication::setFont(chinese);

    MDIMainForm frame;
    frame.resize(900, 600);
    frame.show();
    QApplication::processEvents();
    EXPECT_EQ(frame.windowTitle(), "Brelmio V3.3.9");

    QStringList captions;
    for (QAction* a : frame.menuBar()->actions()) captions << a->text();
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.first(), "文件");

    // The font in use has real glyphs for the captions: they render
    // differently from a character no font has.
    QRawFont raw = QRawFont::fromFont(chinese);
    for (QChar c : captions.join(QString()))
        EXPECT_TRUE(raw.supportsCharacter(c)) << QString(c).toStdString();
    EXPECT_NE(RenderText(chinese, "文件"), RenderText(chinese, QString(QChar(0xE000)) + QChar(0xE001)));

    const QString dir = BuildPath("screenshots");
    QDir().mkpath(dir);
    const QImage shot = frame.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(dir + "/frame-smoke.png"));
    // The menu bar holds dark text pixels (the captions drew something).
    const QImage bar = frame.menuBar()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < bar.height(); ++y)
        for (int x = 0; x < bar.width(); ++x) dark += qGray(bar.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
}

}  // namespace
