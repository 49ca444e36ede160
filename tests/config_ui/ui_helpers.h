#pragma once
// Helpers of the dialog tests: acting on a modal dialog once it shows, and
// clicking items of item views.
#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>

namespace uitest {

// Runs `act` on the next modal dialog of type T as soon as it is shown (the
// caller then starts the code that opens it).  A dialog that never shows
// stops the wait after about ten seconds.
template <typename T>
void WhenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
        if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget()); dlg && dlg->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(dlg);
            return;
        }
        if (++*ticks > 2000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// A mouse click in the middle of an item of a tree.
inline void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton) {
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), button, Qt::NoModifier, r.center());
}

inline void DoubleClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    // A double click is a click followed by the double-click event.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// The Chinese font of the screenshots.
inline void UseChineseFont() {
    if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
}

}  // namespace uitest
