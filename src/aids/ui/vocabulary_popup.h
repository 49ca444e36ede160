#pragma once
// The controlled-vocabulary popup menu (受控词表): the menu of a
// VocabularyMenu shown at a screen position; the chosen entry's command id
// (300 up a term, 1 "自拟") comes back as the answer, 0 when nothing was
// chosen.
#include "aids/vocabulary_menu.h"

#include <QPoint>

class QMenu;
class QWidget;

// The menu with its submenus, each action carrying its id (QAction::data).
QMenu* BuildVocabularyPopup(const VocabularyMenu& menu, QWidget* parent);
int ExecVocabularyMenu(QWidget* parent, const VocabularyMenu& menu, const QPoint& globalPos);
