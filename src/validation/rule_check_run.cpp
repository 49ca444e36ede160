/*
 * Gives the rule checks cached reads of one format's rule tree and composes their numbered error
 * messages. The first lookup of a run goes through Tree(), which picks a shared snapshot from a
 * process-wide table or starts a new one when the store's change count has moved. The getters
 * answer from the caches in that snapshot and touch the settings store only on a miss. RulesOfTag,
 * Subfield and MandatorySubfields build on RuleValue and keep their resolved results in the same
 * snapshot, so dropping it drops everything derived from it. Messages need no snapshot:
 * AddRuleError joins resource fragments and arguments into str_errorlist.
 */
#include "validation/rule_check_run.h"

#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "records/authority_link.h"

#include <QHash>

namespace {

// The message fragments are resource strings 8000 to 8029; each row holds
// the Chinese text, a TAB and the English text.
constexpr int kFirstFragment = 8000;

QString Fragment(int id, bool english) {
    const QString row = ResString(id);
    const qsizetype tab = row.indexOf(QLatin1Char('\t'));
    // A row without a TAB serves both languages whole.
    if (tab < 0) return row;
    return english ? row.mid(tab + 1) : row.left(tab);
}

// The folded key of a lookup: the store ignores letter case in names, so
// does the snapshot ("|A1" and "|a" stay apart after lower-casing).
QString FoldedKey(const QString& a, const QString& b = {}, const QString& c = {}) {
    // The separator 0x1f keeps the parts apart: without it ("24", "5a") and ("245", "a") would
    // share one key.
    return (a + QChar(0x1f) + b + QChar(0x1f) + c).toLower();
}

// A lookup as the checks ask it, letter case and subfield form unchanged:
// the checks ask with the same few spellings over and over, so a lookup
// found under its own spelling is neither folded nor joined.
struct AskedKey {
    // The defaults let a lookup pass one, two or three parts in braces; the field member list is
    // asked for with none.
    AskedKey(const QString& a_ = {}, const QString& b_ = {}, const QString& c_ = {}) : a(a_), b(b_), c(c_) {}
    QString a, b, c;
    bool operator==(const AskedKey& o) const { return a == o.a && b == o.b && c == o.c; }
};

size_t qHash(const AskedKey& k, size_t seed = 0) { return qHashMulti(seed, k.a, k.b, k.c); }

// Values looked up under their spelling as asked and, on the first ask of a
// spelling, under their folded key; `read` reads a value missing from both.
template <typename V>
struct LookupCache {
    QHash<AskedKey, V> asked;
    QHash<QString, V> folded;

    // `fold` runs only when the spelling is new and `read` only when the folded key is new too.
    // Asking for "field" and then "FIELD" of one tag reads the store once and leaves two entries
    // in `asked` and one in `folded`.
    template <typename Fold, typename Read>
    V Get(const AskedKey& key, Fold fold, Read read) {
        auto it = asked.constFind(key);
        if (it != asked.cend()) return *it;
        const QString f = fold();
        auto jt = folded.constFind(f);
        // An empty result is stored like any other, so an absent rule is not read again while the
        // snapshot lasts.
        const V value = jt != folded.cend() ? *jt : *folded.insert(f, read());
        asked.insert(key, value);
        return value;
    }
};

}  // namespace

// What the runs have read of one format's rule tree since the settings store
// last changed.
struct RuleCheckRun::Snapshot {
    quint64 changes = 0;  // the store's change count when the snapshot was taken
    QString appname;      // the settings application of the field and subfield rules
    QString ruleapp;      // the settings application of the other sections
    LookupCache<QString> values;                         // field and subfield rule values
    LookupCache<QStringList> lists;                      // member lists
    LookupCache<QList<QPair<QString, QString>>> sections;  // other sections, all values
    LookupCache<QString> sectionValues;                  // other sections, one value
    LookupCache<bool> exists;                            // whether a section exists
    bool haveMandatoryFields = false;
    QStringList mandatoryFields;
    // The rules of each tag as asked: three digits by their number, any
    // other spelling by its text.
    std::array<std::unique_ptr<RuleCheckRun::TagRules>, 1000> digitTags;
    QHash<QString, std::shared_ptr<RuleCheckRun::TagRules>> otherTags;
};

namespace {

// The latest snapshot of each format and pair of settings applications.
QHash<QString, std::shared_ptr<RuleCheckRun::Snapshot>>& Snapshots() {
    // Entries are replaced here but not removed. A replaced snapshot lives on while a run still
    // holds it.
    static QHash<QString, std::shared_ptr<RuleCheckRun::Snapshot>> snapshots;
    return snapshots;
}

}  // namespace

RuleCheckRun::RuleCheckRun(const QString& marctype) : marctype_(marctype) { Reset(); }

void RuleCheckRun::Reset() {
    // Starting at 1 makes LimitReached() turn true after exactly 40 messages: 1 + 40 = 41, which
    // is greater than 40. The `english` flag and the format are left as they are.
    n_errorno = 1;
    str_errorlist.clear();
    n_maxerror = 40;
    str_ruleapp = QStringLiteral("D3950Urodir\\myapp\\configuration");
    family_not_run = false;
    // This gives up only the run's own share. The next lookup finds the same snapshot again in
    // Snapshots() if the store has not changed since.
    tree_.reset();
}

RuleCheckRun::Snapshot& RuleCheckRun::Tree() {
    const QString& appname = AppState().str_appname;
    // The change count is deliberately not asked on this path: a run that has its snapshot keeps
    // it even if the store changes meanwhile. Only another settings application makes it choose
    // again.
    if (tree_ && tree_->ruleapp == str_ruleapp && tree_->appname == appname) return *tree_;
    const quint64 changes = SettingsChangeCount();
    std::shared_ptr<Snapshot>& latest = Snapshots()[FoldedKey(marctype_, appname, str_ruleapp)];
    if (!latest || latest->changes != changes) {
        // A stale snapshot is replaced, not cleared, because another run may still be reading the
        // old one and holding references into it.
        latest = std::make_shared<Snapshot>();
        latest->changes = changes;
        latest->appname = appname;
        latest->ruleapp = str_ruleapp;
    }
    tree_ = latest;
    return *tree_;
}

void RuleCheckRun::AddRuleError(int kind, const QString& tag, int n, const QString& s1, const QString& s2,
                                const QString& s3, const QString& s4, const QString& s5, const QString& s6,
                                const QString& s7, const QString& s8, const QString& s9) {
    ++n_errorno;
    // A piece of a message: a fragment id (8000 and up) or one of the
    // arguments, the blank and the comma.
    enum Arg { Tag = 1, N, S1, S2, S3, S4, S5, S6, S7, S8, S9, Blank, Comma, LongOrShort };
    // Fragment ids start at 8000 and the argument slots are small enum values, so one integer list
    // can mix both without a clash.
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
        // Here `n` is a switch and is not printed: 0 takes fragment 8011, anything else 8012.
        case LongOrShort: return Fragment(n != 0 ? 8012 : 8011, english);
        }
        return {};
    };
    // The position in this list is the kind number, so a row inserted in the middle would renumber
    // the kinds after it. For example, kind 3 with tag "245", n 7 and s1 "5" gives fragment 8001,
    // "245", a blank, fragment 8004, "7", a comma, fragment 8005, "5", a blank and fragment 8006.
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
    // Kinds count from 1 and list indexes from 0, hence the range test before `kind - 1` is used.
    if (kind < 1 || kind > kinds.size()) return;
    QString line;
    for (int p : kinds[kind - 1]) line += piece(p);
    str_errorlist += line + QStringLiteral(".\n");
}

QString RuleCheckRun::RuleValue(const QString& tag, const QString& key, const QString& subfieldcode) {
    // The spelling as asked keeps the subfield code as given, while the folded key uses the
    // converted code, so conversion costs nothing once a spelling has been seen.
    return Tree().values.Get(
        {tag, subfieldcode, key}, [&] { return FoldedKey(tag, ConvertSubfieldKey(0, subfieldcode), key); },
        [&] { return GetRuleValue(marctype_, tag, key, subfieldcode); });
}

namespace {

// The number of a tag of three ASCII digits, else -1.
int DigitTagNumber(const QString& tag) {
    // The result lies between 0 and 999 and so fits the index of digitTags: "008" gives 8, while
    // "24A" and "0245" give -1.
    if (tag.size() != 3) return -1;
    int n = 0;
    for (QChar c : tag) {
        // Comparing with the ASCII digits shuts out the other Unicode digits, which would spoil
        // the arithmetic below.
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

}  // namespace

// Finds the resolved rules of a tag, or builds them with one RuleValue call per key and stores
// them in the snapshot. Digit tags are reached by index, others by their exact text, so two
// spellings of a letter tag get separate records filled from the same cached values.
RuleCheckRun::TagRules& RuleCheckRun::RulesOfTag(const QString& tag) {
    Snapshot& tree = Tree();
    const int number = DigitTagNumber(tag);
    TagRules* rules = nullptr;
    if (number >= 0) {
        rules = tree.digitTags[size_t(number)].get();
    } else {
        auto it = tree.otherTags.constFind(tag);
        if (it != tree.otherTags.cend()) rules = it->get();
    }
    if (rules) return *rules;
    auto made = std::make_shared<TagRules>();
    made->field = RuleValue(tag, QStringLiteral("field"));
    made->repeat = RuleValue(tag, QStringLiteral("repeat"));
    made->indicator1 = RuleValue(tag, QStringLiteral("indicator1"));
    made->indicator2 = RuleValue(tag, QStringLiteral("indicator2"));
    made->length = RuleValue(tag, QStringLiteral("length"));
    made->subnecessary = RuleValue(tag, QStringLiteral("subnecessary"));
    made->linkMarks = TakesAuthorityLinkMarks([&](const QString& key) { return RuleValue(tag, key); });
    if (number >= 0) {
        // The array holds pointers, so the reference handed out stays put while other tags are
        // added.
        tree.digitTags[size_t(number)] = std::make_unique<TagRules>(std::move(*made));
        return *tree.digitTags[size_t(number)];
    }
    // The hash stores a shared pointer, so the returned reference survives a rehash.
    tree.otherTags.insert(tag, made);
    return *made;
}

const RuleCheckRun::SubfieldRules& RuleCheckRun::TagRules::Subfield(RuleCheckRun& run, const QString& tag,
                                                                    const QString& code) {
    // The limit of 128 matches the size of m_ascii: "|a" uses slot 97. Longer codes and other
    // characters go to the hash.
    const bool ascii = code.size() == 2 && code[0] == u'|' && code[1].unicode() < 128;
    if (ascii) {
        if (const SubfieldRules* known = m_ascii[code[1].unicode()].get()) return *known;
    } else {
        auto it = m_other.constFind(code);
        if (it != m_other.cend()) return **it;
    }
    SubfieldRules rules;
    // A code without a rule is stored too, with `known` false, so a wrong code that recurs in a
    // record is looked up once.
    rules.known = !run.RuleValue(tag, QStringLiteral("subfield"), code).isEmpty();
    rules.nonRepeatable = run.RuleValue(tag, QStringLiteral("repeat"), code) == QLatin1String("NR");
    rules.length = run.RuleValue(tag, QStringLiteral("length"), code);
    if (ascii) {
        m_ascii[code[1].unicode()] = std::make_unique<SubfieldRules>(std::move(rules));
        return *m_ascii[code[1].unicode()];
    }
    auto made = std::make_shared<SubfieldRules>(std::move(rules));
    m_other.insert(code, made);
    return *made;
}

QStringList RuleCheckRun::FieldMembers() {
    // The empty key belongs to the field list. The subfield lists share this cache under their
    // tags.
    return Tree().lists.Get({}, [] { return FoldedKey(QString()); }, [&] { return RuleFieldMembers(marctype_); });
}

QStringList RuleCheckRun::SubfieldMembers(const QString& tag) {
    return Tree().lists.Get(
        {tag}, [&] { return FoldedKey(tag); }, [&] { return RuleSubfieldMembers(marctype_, tag); });
}

QStringList RuleCheckRun::MandatoryFields() {
    Snapshot& tree = Tree();
    // A separate flag is needed because an empty list is a valid result and must not cause another
    // scan of the members.
    if (!tree.haveMandatoryFields) {
        QStringList tags;
        for (const QString& tag : FieldMembers())
            if (RuleValue(tag, QStringLiteral("necessary")) == QLatin1String("M")) tags << tag;
        tree.mandatoryFields = tags;
        tree.haveMandatoryFields = true;
    }
    return tree.mandatoryFields;
}

QList<QPair<QString, QString>> RuleCheckRun::MandatorySubfields(const QString& tag) {
    TagRules& rules = RulesOfTag(tag);
    // The list is kept with the tag's rules and so ends with the same snapshot. The flag again
    // tells "none" from "not read yet".
    if (rules.m_haveMandatory) return rules.m_mandatory;
    QList<QPair<QString, QString>> members;
    for (const QString& member : SubfieldMembers(tag))
        if (RuleValue(tag, QStringLiteral("necessary"), member) == QLatin1String("M"))
            members.append({member, ConvertSubfieldKey(-1, member)});
    rules.m_mandatory = members;
    rules.m_haveMandatory = true;
    return members;
}

QList<QPair<QString, QString>> RuleCheckRun::SectionValues(const QString& subsection) {
    return Tree().sections.Get(
        {subsection}, [&] { return FoldedKey(subsection); },
        [&] { return GetAllSettings(str_ruleapp, marctype_ + QLatin1Char('\\') + subsection); });
}

QString RuleCheckRun::SectionValue(const QString& subsection, const QString& key) {
    return Tree().sectionValues.Get(
        {subsection, key}, [&] { return FoldedKey(subsection, key); },
        [&] {
            // Going through SectionValues loads the section once, and later keys search the stored
            // list. The first name that matches without regard to case wins; no match is cached as
            // an empty string.
            for (const auto& kv : SectionValues(subsection))
                if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return kv.second;
            return QString();
        });
}

bool RuleCheckRun::SectionExists(const QString& subsection) {
    // Existence has its own cache and its own question to the store, as it is not inferred from an
    // empty value list.
    return Tree().exists.Get(
        {subsection}, [&] { return FoldedKey(subsection); },
        [&] { return SettingKeyExists(str_ruleapp, marctype_ + QLatin1Char('\\') + subsection); });
}

int ReadRuleCount(const QString& text) {
    constexpr qsizetype kMaxDigits = 5;
    if (text.isEmpty()) return -1;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return -1;
    // The scan stops before the last character, so "000" still leaves "0" and reads as 0.
    qsizetype first = 0;
    while (first + 1 < text.size() && text[first] == u'0') ++first;
    // Only significant digits count: "000005" passes with one, while "100000" has six and gives
    // -1. The largest result, 99999, fits an int, so toInt cannot overflow.
    if (text.size() - first > kMaxDigits) return -1;
    return QStringView(text).mid(first).toInt();
}
