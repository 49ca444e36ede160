#pragma once
// The frame window: a main window holding every child window in its MDI area.
#include <QMainWindow>

class QMdiArea;

class MDIMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIMainForm(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return m_mdi; }

    // "Brelmio V3.3.9".
    static QString FrameCaption();

private:
    QMdiArea* m_mdi = nullptr;
};
