/*
 * Turns a VocabularyMenu into a QMenu, going down into submenus, runs it and returns the id stored
 * on the chosen action.
 */
#include "aids/ui/vocabulary_popup.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace {

void AddEntries(QMenu* menu, const QList<VocabularyMenuEntry>& entries) {
    for (const VocabularyMenuEntry& e : entries) {
        if (e.id == 0) {
            QMenu* sub = menu->addMenu(e.text);
            AddEntries(sub, e.children);
        } else {
            QAction* a = menu->addAction(e.text);
            a->setData(e.id);
        }
    }
}

}  // namespace

QMenu* BuildVocabularyPopup(const VocabularyMenu& menu, QWidget* parent) {
    auto* popup = new QMenu(parent);
    popup->setObjectName(QStringLiteral("vocabularymenu"));
    AddEntries(popup, menu.entries);
    return popup;
}

int ExecVocabularyMenu(QWidget* parent, const VocabularyMenu& menu, const QPoint& globalPos) {
    std::unique_ptr<QMenu> popup(BuildVocabularyPopup(menu, parent));
    const QAction* chosen = popup->exec(globalPos);
    // The action belongs to the popup, so its id is read before the unique_ptr deletes the menu.
    // Zero cannot be a chosen entry's id, as AddEntries takes it for a submenu.
    return chosen ? chosen->data().toInt() : 0;
}
