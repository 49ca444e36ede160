#pragma once
// A menu item chosen as a person chooses it: a click on its menu's title in
// the menu bar, then a click on the item in the menu that opens (a submenu's
// title on the way is pointed at and clicked too).
#include "wait_limits.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace menutest {

// The menu that holds `item` directly; null when none does.
inline QMenu* MenuOf(QAction* item) {
    for (QObject* o : item->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o)) return m;
    return nullptr;
}

// Clicks `item` through `bar`; false when it cannot be reached (its menu is
// not in the bar, a menu did not open, or the item is not shown).
inline bool ClickMenuItem(QMenuBar* bar, QAction* item) {
    QList<QMenu*> path;
    for (QMenu* m = MenuOf(item); m; m = MenuOf(m->menuAction())) path.prepend(m);
    if (!bar || path.isEmpty()) return false;
    const QRect title = bar->actionGeometry(path.first()->menuAction());
    if (!title.isValid()) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
    for (qsizetype i = 0; i < path.size(); ++i) {
        QMenu* open = path[i];
        if (!QTest::qWaitFor([open] { return open->isVisible(); }, kWaitLimitMs)) return false;
        QAction* next = i + 1 < path.size() ? path[i + 1]->menuAction() : item;
        const QRect at = open->actionGeometry(next);
        if (!at.isValid() || !next->isVisible()) return false;
        QTest::mouseMove(open, at.center());
        QTest::mouseClick(open, Qt::LeftButton, {}, at.center());
    }
    QApplication::processEvents();
    return true;
}

}  // namespace menutest
