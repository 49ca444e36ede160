/*
 * Makes lookup keys and menus, keeping ids and term texts in step so that ValueOf can turn an id
 * back into its text.
 */
#include "aids/vocabulary_menu.h"

QString VocabularyKey(const QString& tag, const QString& code) {
    const QString head = tag.startsWith(QLatin1Char('1')) ? QStringLiteral("1XX") : tag;
    return head + code.right(1);
}

QString VocabularyMenu::ValueOf(int id) const {
    if (id < kFirstTerm || id > kLastTerm) return {};
    return str_menuvalue.value(id - kFirstTerm);
}

VocabularyMenu BuildVocabularyMenu(const QList<VocabularyRow>& rows) {
    VocabularyMenu menu;
    int next = VocabularyMenu::kFirstTerm;
    // Appends one text for each id it uses, in the same order. A row "x" followed by a group "a,b"
    // gives 300, 301 and 302, and ValueOf(302) reads index 2, "b".
    const auto term = [&](const QString& text) {
        menu.str_menuvalue << text;
        return VocabularyMenuEntry{text, next++, {}};
    };
    for (const VocabularyRow& row : rows) {
        if (row.value == QString::fromUtf8("自拟")) {
            menu.entries << VocabularyMenuEntry{row.value, VocabularyMenu::kOwnTerm, {}};
        } else if (row.subvalue.isNull()) {
            menu.entries << term(row.value);
        } else {
            VocabularyMenuEntry group{row.value, 0, {}};
            for (const QString& piece : row.subvalue.toString().split(QLatin1Char(','))) group.children << term(piece);
            menu.entries << group;
        }
    }
    return menu;
}
