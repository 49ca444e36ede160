#pragma once
// The splash window: a borderless picture ("new.jpg" from the program
// folder, "new1.jpg" on an 800 x 600 screen) that, after nine seconds or at a
// click or a key, shows the frame window and closes.  Start-up does not use
// it; it goes straight to the frame.
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

class frmImage : public QWidget {
    Q_OBJECT
public:
    // `showFrame` runs once, when the splash ends.
    explicit frmImage(std::function<void()> showFrame, QWidget* parent = nullptr);

    // The picture for a screen of the given size.
    static QString PicturePath(const QSize& screen);

    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr;  // nine seconds

    // Shows the frame and closes the splash.
    void Finish();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_showFrame;
    bool m_done = false;
};
