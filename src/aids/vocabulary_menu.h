#pragma once
// The controlled-vocabulary menu of a subfield (受控词表): the key a subfield
// is looked up by, and the menu its `controlledvol` rows give.  Choosable
// terms get the command ids 300, 301 ... in row order (submenu terms
// included), "自拟" (own term) id 1, a group caption none; `str_menuvalue`
// holds the text of id 300 + i at index i.
#include "aids/reference_store.h"

#include <QList>
#include <QString>
#include <QStringList>

// "1XX" for a tag beginning with "1", else the tag, followed by the
// subfield's code letter (the last character of "|e"): "336a", "1XXe".
QString VocabularyKey(const QString& tag, const QString& code);

struct VocabularyMenuEntry {
    QString text;
    int id = 0;                           // 0 for a submenu
    QList<VocabularyMenuEntry> children;  // a submenu's terms
};

struct VocabularyMenu {
    static constexpr int kOwnTerm = 1;    // "自拟"
    static constexpr int kFirstTerm = 300;
    static constexpr int kLastTerm = 999;
    QList<VocabularyMenuEntry> entries;
    QStringList str_menuvalue;  // the text of id 300 + i at index i
    bool isEmpty() const { return entries.isEmpty(); }
    // The text of a chosen id from 300 on; empty for any other id.
    QString ValueOf(int id) const;
};

VocabularyMenu BuildVocabularyMenu(const QList<VocabularyRow>& rows);
