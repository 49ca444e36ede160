#include "validation/record_classification.h"

#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "records/marc_view.h"
#include "records/record_model.h"

#include <QHash>

#include <algorithm>

namespace {

// True when the text holds a character other than a blank.
bool HasData(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ')) return true;
    return false;
}

// Position of the first field tagged `tag`, or 0.
int FirstFieldIndex(const colfield& record, const QString& tag) {
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id == tag) return i;
    return 0;
}

// The data of the last subfield coded `code` in f, or "".
QString LastSubfieldData(const field& f, const QString& code) {
    QString data;
    if (!f.subfields) return data;
    for (int s = 1; s <= f.subfields->count(); ++s)
        if (f.subfields->Item(s).subid == code) data = f.subfields->Item(s).subcontent;
    return data;
}

// True when the closing 9XX block holds a 920 of the own library whose last
// $z is "4".
bool HasLevelSHoldings(const colfield& record) {
    const QString own = GetSetting(QStringLiteral("d3950urodir"), QStringLiteral("institution"),
                                   QStringLiteral("name"));
    if (own.isEmpty()) return false;
    bool marked = false;
    for (int i = record.count(); i >= 1; --i) {
        const field& f = record.Item(i);
        const QChar first = f.id.isEmpty() ? QChar() : f.id.at(0);
        if (first.isDigit() && first < QLatin1Char('9')) break;
        if (f.id != QLatin1String("920")) continue;
        if (LastSubfieldData(f, QStringLiteral("|a")) == own &&
            LastSubfieldData(f, QStringLiteral("|z")) == QLatin1String("4"))
            marked = true;
    }
    return marked;
}

// True when one of the tags from..to that the rule tree defines (not a user
// definition) has a field with a non-blank $a.
bool AnyRuleTagWithA(const colfield& record, const QString& marc, int from, int to) {
    for (int t = from; t <= to; ++t) {
        const QString tag = QStringLiteral("%1").arg(t, 3, 10, QLatin1Char('0'));
        if (!IsBuiltInRuleTag(marc, tag)) continue;
        if (FindField(record, tag, QStringLiteral("|a")) > 0) return true;
    }
    return false;
}

bool AnyTagWithA(const colfield& record, std::initializer_list<const char*> tags) {
    for (const char* tag : tags)
        if (FindField(record, QLatin1String(tag), QStringLiteral("|a")) > 0) return true;
    return false;
}

}  // namespace

bool IsNewRecord(const colfield& Mcolfield_allRecord) {
    // A record is new unless its first 099 holds a union control number in
    // one of its $a and its first $b is not "n".
    const MarcFieldView f099 = MarcRecordView(Mcolfield_allRecord).field(u"099");
    const QStringList numbers = f099.subfields(u'a');
    const bool numberFound = std::any_of(numbers.begin(), numbers.end(), [](const QString& a) {
        return a.startsWith(QLatin1String("VSK ")) || a.startsWith(QLatin1String("VSKB"));
    });
    return !(numberFound && f099.subfield(u'b') != QLatin1String("n"));
}

int FindField(const colfield& Mcolfield_allRecord, const QString& tag, const QString& code) {
    for (int i = 1; i <= Mcolfield_allRecord.count(); ++i) {
        const field& f = Mcolfield_allRecord.Item(i);
        if (f.id != tag) continue;
        if (!f.subfields) {
            if (code.isEmpty() && HasData(f.content)) return i;
            continue;
        }
        for (int s = 1; s <= f.subfields->count(); ++s) {
            const subfield& sf = f.subfields->Item(s);
            if ((code.isEmpty() || sf.subid == code) && HasData(sf.subcontent)) return i;
        }
    }
    return 0;
}

namespace {

// The two values of a field rule the checks ask for every field of every
// record: whether the tree defines the tag and whether the user added it.
struct TagRuleFlags {
    bool defined = false;    // "field" is not empty
    bool userAdded = false;  // "update" is "True"
};

// Read once per format and tag (a lookup by path string costs more than the
// check that asks), kept per thread until the settings store changes.
TagRuleFlags FlagsOf(const QString& format, const QString& tag) {
    thread_local quint64 readAt = 0;
    thread_local bool valid = false;
    thread_local QHash<QString, QHash<QString, TagRuleFlags>> kept;
    const quint64 changes = SettingsChangeCount();
    if (!valid || changes != readAt) {
        kept.clear();
        readAt = changes;
        valid = true;
    }
    QHash<QString, TagRuleFlags>& tags = kept[format + QChar(0x1f) + AppState().str_appname];
    auto it = tags.constFind(tag);
    if (it != tags.cend()) return *it;
    TagRuleFlags flags;
    flags.defined = !GetRuleValue(format, tag, QStringLiteral("field")).isEmpty();
    flags.userAdded = GetRuleValue(format, tag, QStringLiteral("update")) == QLatin1String("True");
    tags.insert(tag, flags);
    return flags;
}

}  // namespace

bool IsBuiltInRuleTag(const QString& Ms_marcstring, const QString& tag) {
    const TagRuleFlags flags = FlagsOf(Ms_marcstring, tag);
    return flags.defined && !flags.userAdded;
}

bool IsUserAddedRuleTag(const QString& Ms_marcstring, const QString& tag) {
    return FlagsOf(Ms_marcstring, tag).userAdded;
}

QString GetCatalogLevel(const colfield& Mcolfield_allRecord, const QString& Ms_marcstring, int material,
                        int language) {
    const colfield& r = Mcolfield_allRecord;
    const QString X = QStringLiteral("X");
    const QString J = QStringLiteral("J");
    if (language != 3 && HasLevelSHoldings(r)) return QStringLiteral("S");

    if (Ms_marcstring != QLatin1String("usmarc")) {
        if (!AnyRuleTagWithA(r, Ms_marcstring, 675, 696)) return J;
        return AnyRuleTagWithA(r, Ms_marcstring, 600, 610) ? X : J;
    }

    bool classified = AnyTagWithA(r, {"093", "094", "095"});
    if (!classified && language == 1) classified = AnyTagWithA(r, {"096"});
    if (!classified) return J;
    if (AnyTagWithA(r, {"600", "610", "611", "630", "650", "651", "653"})) return X;
    if (language == 1 && AnyTagWithA(r, {"654", "655", "656", "657", "658", "695"})) return X;
    if (language == 3 || material != 0) return J;

    const int at = FirstFieldIndex(r, QStringLiteral("008"));
    if (at == 0) return J;
    const QString c = r.Item(at).content;
    if (c.size() < 34) return J;
    const QString lang = c.size() >= 38 ? c.mid(35, 3) : QString();
    if (lang != QLatin1String("mul") && lang != QLatin1String("eng")) return J;
    return c.at(33) != QLatin1Char('0') ? X : J;
}
