#include "submission/tolerant_match.h"

#include "platform/runtime_error.h"
#include "platform/settings_store.h"

#include <QStringView>

namespace {

const QString kApp = QStringLiteral("d3950urodir");
const QString kMemberSection = QStringLiteral("SpecialRep\\Member");
const QString kFlatSection = QStringLiteral("SpecialRep");

[[noreturn]] void ThrowTypeMismatch() { throw RuntimeError(ErrNo::TypeMismatch, QStringLiteral("类型不匹配")); }
[[noreturn]] void ThrowSubscript() { throw RuntimeError(ErrNo::SubscriptOutOfRange, QStringLiteral("下标越界")); }

// A table text taken as a number, as the comparisons with a byte value take
// it; anything else is a type mismatch.
double AsNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) ThrowTypeMismatch();
    return value;
}

const QString& Item(const QStringList& list, qsizetype i) {
    if (i < 0 || i >= list.size()) ThrowSubscript();
    return list.at(i);
}

SpecialRepTables::Group ReadGroup(const QString& name, const QString& member) {
    const QString section = QStringLiteral("SpecialRep\\") + name;
    return {member, GetSetting(kApp, section, QStringLiteral("CharList")).split(QLatin1Char(',')),
            GetSetting(kApp, section, QStringLiteral("RepList")).split(QLatin1Char('|'))};
}

// The group's answer for the code unit with low byte `low`: nullopt when the
// group's range does not hold it; its replacement in lower case; or the
// text itself when the range holds it but no item is it.
std::optional<QString> LookUpInGroup(const SpecialRepTables::Group& g, int low, const QString& text) {
    const double first = AsNumber(Item(g.charList, 0));
    const double last = AsNumber(Item(g.charList, g.charList.size() - 2));
    if (!(first <= low && last >= low)) return std::nullopt;
    for (qsizetype d = 0; d < g.repList.size(); ++d)
        if (AsNumber(Item(g.charList, 2 * d)) == low) return g.repList.at(d).toLower();
    return text;
}

// Whether a group's member value names the high byte `high`.
bool GroupFits(const QString& member, int high) { return AsNumber(member) == high; }

QString FlatLookUp(const QStringList& chars, const QStringList& reps, const QString& text) {
    for (qsizetype i = 0; i < chars.size(); ++i)
        if (chars.at(i) == text) return Item(reps, i).toLower();
    return text;
}

// A replacement that lets its character be passed over.
bool IsIgnorable(const QString& p) {
    return p == QLatin1String("$") || p == QLatin1String("?") || p == QLatin1String("/");
}

// True when `p` is the one character c.
bool IsChar(const QString& p, QChar c) { return p.size() == 1 && p.front() == c; }

// The character in the other letter case: its lower case when that differs,
// else its upper case.
QChar OtherCase(QChar c) {
    const QChar lower = c.toLower();
    return lower != c ? lower : c.toUpper();
}

// The lookups on a snapshot and on the store, for the one set of matchers.
struct SnapshotLookups {
    const SpecialRepTables& tables;
    QString special(QChar c) const { return tables.SpecialOf(c); }
    QString equivalent(QChar c) const { return tables.EquivalentOf(c); }
    void fold(QChar c, QString& out) const { tables.AppendFolded(c, out); }
};
struct StoreLookups {
    QString special(QChar c) const { return ReplaceSpecialChar(QString(c)); }
    QString equivalent(QChar c) const { return ReplaceEquivalentChar(QString(c)); }
    void fold(QChar c, QString& out) const;
};

// One matching step: `k` characters of word are covered and c is the next
// character of the value.  Advances k and answers true, or answers false
// when the match fails.
template <typename Lookups>
bool MatchStep(const Lookups& lk, const QString& word, qsizetype& k, QChar c) {
    const QStringView rest = QStringView(word).mid(k);
    if (!rest.isEmpty() && rest.front() == c) {
        ++k;
        return true;
    }
    QString p = lk.special(c);
    if (IsIgnorable(p)) return true;
    p.remove(QLatin1Char('/'));
    if (rest.startsWith(p)) {
        k += p.size();
        return true;
    }
    if (!IsChar(p, c)) return false;
    const QString q = lk.special(OtherCase(c));
    if (rest.startsWith(q)) {
        k += q.size();
        return true;
    }
    const QString r = lk.equivalent(c);
    if (!rest.isEmpty() && QStringView(r) == rest.left(1)) {
        ++k;
        return true;
    }
    return false;
}

template <typename Lookups>
bool Whole(const Lookups& lk, const QString& word, const QString& value) {
    // An empty word would stand for any value.
    if (word.isEmpty()) return false;
    qsizetype k = 0;
    for (QChar c : value)
        if (!MatchStep(lk, word, k, c)) return false;
    return k == word.size();
}

template <typename Lookups>
bool Prefix(const Lookups& lk, const QString& word, const QString& value) {
    if (word.isEmpty()) return false;
    qsizetype k = 0;
    qsizetype next = 0;
    while (k < word.size()) {
        if (next >= value.size()) return false;
        if (!MatchStep(lk, word, k, value.at(next++))) return false;
    }
    return true;
}

// The folded form of one character, appended to `out`.
template <typename Lookups>
void FoldChar(const Lookups& lk, QChar c, QString& out) {
    // A character with a flat equivalent folds to it, as a matching step
    // takes it.
    const QString r = lk.equivalent(c);
    if (!IsChar(r, c)) {
        out += r;
        return;
    }
    QString p = lk.special(c);
    if (IsIgnorable(p)) return;
    p.remove(QLatin1Char('/'));
    if (!IsChar(p, c)) {
        out += p;
        return;
    }
    const QChar s = OtherCase(c);
    const QString q = lk.special(s);
    if (!IsChar(q, s)) out += q;
    else out += c.toLower();
}

void StoreLookups::fold(QChar c, QString& out) const { FoldChar(*this, c, out); }

template <typename Lookups>
QString Fold(const Lookups& lk, const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) lk.fold(c, out);
    return out;
}

template <typename Lookups>
bool Contained(const Lookups& lk, const QString& word, const QString& value) {
    const QString w = Fold(lk, word);
    // A word that folds to nothing would be found in every value.
    if (w.isEmpty()) return false;
    return Fold(lk, value).contains(w);
}

}  // namespace

SpecialRepTables SpecialRepTables::Read() {
    SpecialRepTables t;
    const QList<SettingPair> members = GetAllSettings(kApp, kMemberSection);
    t.m_hasMembers = !members.isEmpty();
    for (const SettingPair& m : members) t.m_groups.append(ReadGroup(m.first, m.second));
    t.m_flatChars = GetSetting(kApp, kFlatSection, QStringLiteral("CharList")).split(QLatin1Char(','));
    t.m_flatReps = GetSetting(kApp, kFlatSection, QStringLiteral("RepList")).split(QLatin1Char(','));
    return t;
}

QString SpecialRepTables::LookUpSpecial(const QString& text) const {
    if (!m_hasMembers) ThrowTypeMismatch();
    const char16_t unit = text.at(0).unicode();
    for (const Group& g : m_groups) {
        if (!GroupFits(g.member, unit >> 8)) continue;
        if (std::optional<QString> found = LookUpInGroup(g, unit & 0xFF, text)) return *found;
    }
    return text;
}

QString SpecialRepTables::LookUpEquivalent(const QString& text) const {
    return FlatLookUp(m_flatChars, m_flatReps, text);
}

QString SpecialRepTables::SpecialOf(QChar c) const {
    if (auto it = m_specialSeen.constFind(c.unicode()); it != m_specialSeen.constEnd()) return *it;
    QString answer = LookUpSpecial(QString(c));
    m_specialSeen.insert(c.unicode(), answer);
    return answer;
}

QString SpecialRepTables::EquivalentOf(QChar c) const {
    if (auto it = m_equivalentSeen.constFind(c.unicode()); it != m_equivalentSeen.constEnd()) return *it;
    QString answer = LookUpEquivalent(QString(c));
    m_equivalentSeen.insert(c.unicode(), answer);
    return answer;
}

void SpecialRepTables::AppendFolded(QChar c, QString& out) const {
    auto it = m_foldedSeen.constFind(c.unicode());
    if (it == m_foldedSeen.constEnd()) {
        QString folded;
        FoldChar(SnapshotLookups{*this}, c, folded);
        it = m_foldedSeen.insert(c.unicode(), folded);
    }
    out += *it;
}

QString SpecialRepTables::ReplaceSpecialChar(const QString& text) const {
    if (text.isEmpty()) return text;
    // The answer depends on the first character alone.
    if (text.size() == 1) return SpecialOf(text.front());
    return LookUpSpecial(text);
}

QString SpecialRepTables::ReplaceEquivalentChar(const QString& text) const {
    if (text.isEmpty()) return text;
    if (text.size() == 1) return EquivalentOf(text.front());
    return LookUpEquivalent(text);
}

QString ReplaceSpecialChar(const QString& text) {
    if (text.isEmpty()) return text;
    const QList<SettingPair> members = GetAllSettings(kApp, kMemberSection);
    if (members.isEmpty()) ThrowTypeMismatch();
    const char16_t unit = text.at(0).unicode();
    for (const SettingPair& m : members) {
        if (!GroupFits(m.second, unit >> 8)) continue;
        if (std::optional<QString> found = LookUpInGroup(ReadGroup(m.first, m.second), unit & 0xFF, text))
            return *found;
    }
    return text;
}

QString ReplaceEquivalentChar(const QString& text) {
    if (text.isEmpty()) return text;
    return FlatLookUp(GetSetting(kApp, kFlatSection, QStringLiteral("CharList")).split(QLatin1Char(',')),
                      GetSetting(kApp, kFlatSection, QStringLiteral("RepList")).split(QLatin1Char(',')), text);
}

bool MatchWordWhole(const SpecialRepTables& tables, const QString& word, const QString& value) {
    return Whole(SnapshotLookups{tables}, word, value);
}
bool MatchWordPrefix(const SpecialRepTables& tables, const QString& word, const QString& value) {
    return Prefix(SnapshotLookups{tables}, word, value);
}
bool MatchWordContained(const SpecialRepTables& tables, const QString& word, const QString& value) {
    return Contained(SnapshotLookups{tables}, word, value);
}
QString FoldForContainment(const SpecialRepTables& tables, const QString& text) {
    return Fold(SnapshotLookups{tables}, text);
}

bool MatchWordWhole(const QString& word, const QString& value) { return Whole(StoreLookups{}, word, value); }
bool MatchWordPrefix(const QString& word, const QString& value) { return Prefix(StoreLookups{}, word, value); }
bool MatchWordContained(const QString& word, const QString& value) {
    return Contained(StoreLookups{}, word, value);
}

QString GetDatabaseTitle(int language) {
    switch (language) {
    case 0: return QStringLiteral("中文库");
    case 1: return QStringLiteral("西文库");
    case 2: return QStringLiteral("日文库");
    case 3: return QStringLiteral("俄文库");
    default: return {};
    }
}
