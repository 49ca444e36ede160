/*
 * Turns format, tag and subfield code into a settings path and reads it under the application name
 * in AppState(). GetRuleValue and RuleSubfieldMembers both build on RuleSection, so a field's rule
 * and its member list share one path.
 */
#include "platform/rule_tree.h"

#include "platform/process_state.h"
#include "platform/settings_store.h"

// The settings store folds case in paths, so "|A" and "|a" would share one section; the added 1
// keeps them apart. In mode 0 "|A1" converts to itself, and "|a" comes back unchanged.
QString ConvertSubfieldKey(int mode, const QString& code) {
    if (code.isEmpty()) return {};
    const QChar c = code.size() >= 2 ? code[1] : code[0];
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
        if (mode == -1) return QStringLiteral("|") + c;
        return QStringLiteral("|") + c + QLatin1Char('1');
    }
    return code;
}

QString RuleSection(const QString& marctype, const QString& tag, const QString& subfieldcode) {
    QString section = QStringLiteral("configuration\\") + marctype + QLatin1Char('\\') + tag;
    if (!subfieldcode.isEmpty()) section += QLatin1Char('\\') + ConvertSubfieldKey(0, subfieldcode);
    return section;
}

QString GetRuleValue(const QString& marctype, const QString& tag, const QString& key, const QString& subfieldcode) {
    const QString value = GetSetting(AppState().str_appname, RuleSection(marctype, tag, subfieldcode), key);
    // A value stored as empty reads as "False" too, not just an absent one.
    if (value.isEmpty() && key == QLatin1String("nosubfieldflag")) return QStringLiteral("False");
    return value;
}

static QStringList Values(const QString& section) {
    QStringList out;
    for (const auto& kv : GetAllSettings(AppState().str_appname, section)) out << kv.second;
    return out;
}

QStringList RuleFieldMembers(const QString& marctype) {
    return Values(QStringLiteral("configuration\\") + marctype + QStringLiteral("\\member"));
}

QStringList RuleSubfieldMembers(const QString& marctype, const QString& tag) {
    return Values(RuleSection(marctype, tag) + QStringLiteral("\\member"));
}

