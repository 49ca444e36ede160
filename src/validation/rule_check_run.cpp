#include "validation/rule_check_run.h"

#include "platform/resource_strings.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"

namespace {

// The message fragments are resource strings 8000 to 8029; each row holds
// the Chinese text, a TAB and the English text.
constexpr int kFirstFragment = 8000;

QString Fragment(int id, bool english) {
    const QString row = ResString(id);
    const qsizetype tab = row.indexOf(QLatin1Char('\t'));
    if (tab < 0) return row;
    return english ? row.mid(tab + 1) : row.left(tab);
}

// The cache key of a section: the store ignores letter case in names, so
// does the cache ("|A1" and "|a" stay apart after lower-casing).
QString CacheKey(const QString& a, const QString& b = {}, const QString& c = {}) {
    return (a + QChar(0x1f) + b + QChar(0x1f) + c).toLower();
}

}  // namespace

RuleCheckRun::RuleCheckRun(const QString& marctype) : marctype_(marctype) { Reset(); }

void RuleCheckRun::Reset() {
    n_errorno = 1;
    str_errorlist.clear();
    n_maxerror = 40;
    str_ruleapp = QStringLiteral("D3950Urodir\\myapp\\configuration");
    family_not_run = false;
    values_.clear();
    lists_.clear();
    sections_.clear();
}

void RuleCheckRun::AddRuleError(int kind, const QString& tag, int n, const QString& s1, const QString& s2,
                                const QString& s3, const QString& s4, const QString& s5, const QString& s6,
                                const QString& s7, const QString& s8, const QString& s9) {
    ++n_errorno;
    // A piece of a message: a fragment id (8000 and up) or one of the
    // arguments, the blank and the comma.
    enum Arg { Tag = 1, N, S1, S2, S3, S4, S5, S6, S7, S8, S9, Blank, Comma, LongOrShort };
    auto piece = [&](int p) -> QString {
        if (p >= kFirstFragment) return Fragment(p, english);
        switch (p) {
        case Tag: return tag;
        case N: return QString::number(n);
        case S1: return s1;
        case S2: return s2;
        case S3: return s3;
        case S4: return s4;
        case S5: return s5;
        case S6: return s6;
        case S7: return s7;
        case S8: return s8;
        case S9: return s9;
        case Blank: return QStringLiteral(" ");
        case Comma: return QStringLiteral(",");
        case LongOrShort: return Fragment(n != 0 ? 8012 : 8011, english);
        }
        return {};
    };
    static const QList<QList<int>> kinds = {
        {8000, 8001, Tag, Blank, 8002},
        {8001, Tag, Blank, 8003},
        {8001, Tag, Blank, 8004, N, Comma, 8005, S1, Blank, 8006},
        {8001, Tag, 8007, N, Blank, 8008, Comma, 8005, S1, Blank, 8009},
        {8001, Tag, 8007, N, Blank, 8010, Blank, S2, Comma, 8005, S1, Blank, 8006},
        {8001, Tag, LongOrShort, Blank, S1},
        {8001, Tag, Blank, 8013},
        {8001, Tag, 8014, Blank, S1, Blank, 8002},
        {8001, Tag, Blank, 8015},
        {8001, Tag, Blank, 8016},
        {8001, Tag, 8017, Blank, N, Blank, 8018, Blank, S1, 8019, Blank, 8020},
        {8001, Tag, 8021, Blank, S1, 8020},
        {8001, Tag, 8017, Blank, N, Blank, 8018, Blank, S1, Blank, 8013},
        {8001, Tag, 8017, Blank, N, Blank, 8018, Blank, S1, Blank, 8003},
        {8001, Tag, 8017, Blank, S1, Blank, 8018, Blank, S2, LongOrShort, Blank, S3},
        {8001, Tag, Blank, 8022, Blank, N, Blank, 8023, Blank, S1, Blank, 8024, Blank, S2},
        {8001, Tag, 8017, Blank, N, Blank, 8018, Blank, S1, Blank, 8022, Blank, S2, Blank, 8023, Blank, S3, 8024,
         Blank, S4},
        {8001, Tag, Blank, 8022, Blank, N, Blank, 8023, Blank, S1, Blank, 8025, Blank, S2, Comma, 8005, 8022, Blank, S3,
         Blank, 8023, Blank, S4, 8024, Blank, S5},
        {8001, Tag, 8026, S2, Blank, 8022, Blank, N, Blank, 8023, Blank, S1, Blank, 8025, Blank, S3, Comma, 8005, 8022,
         Blank, S4, Blank, 8023, Blank, S5, 8024, Blank, S6},
        {8001, Tag, Blank, 8022, Blank, S1, Blank, 8023, Blank, S2, Blank, 8025, Blank, S3, Comma, 8005, 8001, S4, Blank,
         8022, Blank, S5, Blank, 8023, Blank, S6, 8024, Blank, S7},
        {8001, Tag, Blank, 8022, Blank, S1, Blank, 8023, Blank, S2, Blank, 8025, Blank, S3, Comma, 8005, 8001, S4, 8026,
         S5, Blank, 8022, Blank, S6, Blank, 8023, Blank, S7, 8024, Blank, S8},
        {8001, Tag, 8026, S1, Blank, 8022, Blank, S2, Blank, 8023, Blank, S3, Blank, 8025, Blank, S4, Comma, 8005, 8001,
         S5, Blank, 8022, Blank, S6, Blank, 8023, Blank, S7, 8024, Blank, S8},
        {8001, Tag, 8026, S1, Blank, 8022, Blank, S2, Blank, 8023, Blank, S3, Blank, 8025, Blank, S4, Comma, 8005, 8001,
         S5, 8026, S6, Blank, 8022, Blank, S7, Blank, 8023, Blank, S8, 8024, Blank, S9},
        {8027, Tag, 8028, S1, 8029},
        {8027, Tag, 8028, S1, 8026, S2, 8029},
        {8027, Tag, 8026, S1, 8028, 8001, S2, 8029},
        {8027, Tag, 8026, S1, 8028, 8001, S2, 8026, S3, 8029},
    };
    if (kind < 1 || kind > kinds.size()) return;
    QString line;
    for (int p : kinds[kind - 1]) line += piece(p);
    str_errorlist += line + QStringLiteral(".\n");
}

QString RuleCheckRun::RuleValue(const QString& tag, const QString& key, const QString& subfieldcode) {
    const QString k = CacheKey(tag, ConvertSubfieldKey(0, subfieldcode), key);
    auto it = values_.constFind(k);
    if (it != values_.cend()) return *it;
    const QString value = GetRuleValue(marctype_, tag, key, subfieldcode);
    values_.insert(k, value);
    return value;
}

QStringList RuleCheckRun::FieldMembers() {
    const QString k = CacheKey(QString());
    auto it = lists_.constFind(k);
    if (it != lists_.cend()) return *it;
    return *lists_.insert(k, RuleFieldMembers(marctype_));
}

QStringList RuleCheckRun::SubfieldMembers(const QString& tag) {
    const QString k = CacheKey(tag);
    auto it = lists_.constFind(k);
    if (it != lists_.cend()) return *it;
    return *lists_.insert(k, RuleSubfieldMembers(marctype_, tag));
}

QList<QPair<QString, QString>> RuleCheckRun::SectionValues(const QString& subsection) {
    const QString k = CacheKey(subsection);
    auto it = sections_.constFind(k);
    if (it != sections_.cend()) return *it;
    return *sections_.insert(k, GetAllSettings(str_ruleapp, marctype_ + QLatin1Char('\\') + subsection));
}

QString RuleCheckRun::SectionValue(const QString& subsection, const QString& key) {
    for (const auto& kv : SectionValues(subsection))
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return kv.second;
    return {};
}

bool RuleCheckRun::SectionExists(const QString& subsection) {
    const QString k = CacheKey(subsection, QStringLiteral("exists"));
    auto it = values_.constFind(k);
    if (it != values_.cend()) return !it->isEmpty();
    const bool exists = SettingKeyExists(str_ruleapp, marctype_ + QLatin1Char('\\') + subsection);
    values_.insert(k, exists ? QStringLiteral("1") : QString());
    return exists;
}
