#pragma once
// Menus of the frame's menu bar opened and chosen from with the mouse, as a
// cataloguer does.
#include "shell/ui/MDIMainForm.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace edinput {

// A click on the menu bar's title of `menu`; true when the menu opened.
inline bool OpenMenu(MDIMainForm& frame, QMenu* menu) {
    QMenuBar* bar = frame.menuBar();
    if (!bar || !menu) return false;
    const QRect at = bar->actionGeometry(menu->menuAction());
    if (!at.isValid()) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, at.center());
    QApplication::processEvents();
    return menu->isVisible();
}

// Opens `menu` from the menu bar and clicks its item captioned `caption`;
// false when the menu did not open or has no such enabled item.
inline bool ChooseMenuItem(MDIMainForm& frame, QMenu* menu, const QString& caption) {
    if (!OpenMenu(frame, menu)) return false;
    for (QAction* a : menu->actions()) {
        if (a->text() != caption || !a->isVisible() || !a->isEnabled()) continue;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        QApplication::processEvents();
        return true;
    }
    menu->hide();
    return false;
}

}  // namespace edinput
