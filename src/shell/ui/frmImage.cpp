/*
 * Shows a picture and hands over to the frame through a callback. The timer, a mouse press and a
 * key press all lead to Finish, which runs the callback and then closes the window.
 */
#include "shell/ui/frmImage.h"

#include "platform/process_state.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

QString frmImage::PicturePath(const QSize& screen) {
    const bool small = screen.width() == 800 && screen.height() == 600;
    return AppState().str_apppath + (small ? QStringLiteral("new1.jpg") : QStringLiteral("new.jpg"));
}

frmImage::frmImage(std::function<void()> showFrame, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_showFrame(std::move(showFrame)) {
    setObjectName(QStringLiteral("frmImage"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Without a primary screen this size applies, which selects new.jpg.
    QSize screen(1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
    const QPixmap picture(PicturePath(screen));
    // A picture that can't be loaded leaves the label empty; the timer still ends the splash.
    if (!picture.isNull()) Image1->setPixmap(picture);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(9000);
    connect(Timer1, &QTimer::timeout, this, &frmImage::Finish);
    Timer1->start();
}

void frmImage::Finish() {
    if (m_done) return;
    // Set before the callback runs, so a click or key handled during it can't show the frame
    // twice.
    m_done = true;
    Timer1->stop();
    if (m_showFrame) m_showFrame();
    close();
}

void frmImage::mousePressEvent(QMouseEvent*) { Finish(); }
void frmImage::keyPressEvent(QKeyEvent*) { Finish(); }
