/*
 * Reduces two records to sets of normalised strings, one set per group of fields, and reports
 * whether a pair of sets differs. A field's tag selects its group, the group decides which
 * subfields are joined, and the joined text is normalised before it enters the set. Tags are not
 * stored with the values, so moving a heading from 700 to 710 with the same text is no change,
 * while moving it to a tag of another group is.
 */
#include "submission/core_fields.h"

#include "platform/error_reporter.h"
#include "platform/word_normalisers.h"
#include "records/record_model.h"
#include "submission/title_texts.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <array>
#include <exception>

namespace {

// The enumerators index ValueSets. GroupCount is both the size of that array and the answer for a
// tag in no group, so it must stay last and must never be used as an index.
enum Group { Titles, Names, Subjects, Classification, Identifiers, GroupCount };

// The group tables of one format: tag -> group, and for identifiers the
// subfield codes that form the value.
struct GroupTables {
    bool usmarc = false;
    QHash<QString, Group> groupOfTag;          // every listed tag but the CNMARC title rule
    QHash<QString, QStringList> identifierCodes;  // tag -> codes with their bar
};

void AddTags(GroupTables& t, Group g, const char* list) {
    // The first list to name a tag keeps it, so the order of the AddTags calls matters if lists
    // ever overlap. Skipping empty parts absorbs the semicolon that ends each list.
    for (const QString& tag : QString::fromLatin1(list).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!t.groupOfTag.contains(tag)) t.groupOfTag.insert(tag, g);
}

void AddIdentifiers(GroupTables& t, const char* list) {
    for (const QString& entry : QString::fromLatin1(list).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // "022|a|y|z" splits into the tag 022 and the codes a, y and z. The bar is put back on
        // each code because subfield codes are compared in the form "|a".
        QStringList parts = entry.split(QLatin1Char('|'));
        const QString tag = parts.takeFirst();
        for (QString& code : parts) code.prepend(QLatin1Char('|'));
        if (!t.groupOfTag.contains(tag)) t.groupOfTag.insert(tag, Identifiers);
        t.identifierCodes.insert(tag, parts);
    }
}

// Each table is built on the first call and shared afterwards. Any format other than "cnmarc" gets
// a USMARC table, so the caller must reject unknown formats beforehand.
const GroupTables& TablesFor(const QString& marc, int language) {
    static const GroupTables cnmarc = [] {
        GroupTables t;
        AddTags(t, Names, "701;702;711;712;721;722;730;");
        AddTags(t, Subjects, "600;601;602;604;605;606;607;608;610;");
        AddTags(t, Classification, "675;676;680;686;690;692;694;696;");
        AddIdentifiers(t, "010|a|z;011|a|y|z;016|a|z;040|a|z;091|a|z;");
        return t;
    }();
    static const GroupTables usmarc = [] {
        GroupTables t;
        t.usmarc = true;
        AddTags(t, Titles, "130;210;222;240;245;246;440;490;730;740;830;");
        AddTags(t, Names, "100;110;111;700;710;711;720;800;810;811;");
        AddTags(t, Subjects, "600;610;611;630;650;651;653;654;655;656;657;658;");
        AddTags(t, Classification, "093;094;095;096;");
        AddIdentifiers(t, "020|a|z;022|a|y|z;024|a|z;030|a|z;");
        return t;
    }();
    static const GroupTables russian = [] {
        GroupTables t;
        // The Russian lists keep the USMARC rules for picking and spacing; they only leave out
        // some tags, such as 210, 222, 720, 096 and 030.
        t.usmarc = true;
        AddTags(t, Titles, "130;240;245;246;440;490;730;740;830;");
        AddTags(t, Names, "100;110;111;700;710;711;800;810;811;");
        AddTags(t, Subjects, "600;610;611;630;650;651;653;654;655;656;657;658;");
        AddTags(t, Classification, "093;094;095;");
        AddIdentifiers(t, "020|a|z;022|a|y|z;024|a|z;");
        return t;
    }();
    if (marc == QLatin1String("cnmarc")) return cnmarc;
    return language == 3 ? russian : usmarc;
}

bool IsCnmarcTitleTag(const QString& tag) {
    return tag == QLatin1String("200") || tag == QLatin1String("225") || tag.startsWith(u'4') ||
           tag.startsWith(u'5');
}

// The group of a field, or GroupCount for none.
Group GroupOf(const GroupTables& t, const QString& tag) {
    // CNMARC titles are matched by rule because they cover whole ranges, every tag beginning with
    // 4 or 5. The USMARC flag must be tested first, or 440 and 490 would be judged by this rule
    // too.
    if (!t.usmarc && IsCnmarcTitleTag(tag)) return Titles;
    // A CNMARC title tag is never in the other lists; a USMARC title tag
    // comes first by the table's order.
    return t.groupOfTag.value(tag, GroupCount);
}

bool IsDigitOrUpperCode(const QString& code) {
    if (code.size() < 2) return false;
    // Position 0 holds the bar, so the code character is at position 1.
    const QChar c = code.at(1);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Whether a subfield's data takes part in the field's value.
bool Picks(const GroupTables& t, Group g, const QString& tag, const QString& code) {
    switch (g) {
    case Titles:
        if (t.usmarc) return true;
        if (tag == QLatin1String("200"))
            return code != QLatin1String("|f") && code != QLatin1String("|g") && code != QLatin1String("|A");
        if (tag == QLatin1String("225")) return code != QLatin1String("|f") && code != QLatin1String("|A");
        // 5XX (4XX is joined apart).
        return code != QLatin1String("|z") && !IsDigitOrUpperCode(code);
    case Names: return true;
    case Subjects:
    case Classification: return code == QLatin1String("|a");
    // A tag without an entry yields an empty list, and nothing is picked.
    case Identifiers: return t.identifierCodes.value(tag).contains(code);
    case GroupCount: break;
    }
    return false;
}

// The joined data of a field's picked subfields.
QString JoinedValue(const GroupTables& t, Group g, const field& f) {
    QString joined;
    if (!f.subfields) return joined;
    // In a CNMARC 4XX field the subfield data itself begins with the tag of an embedded field, so
    // the start of the data decides here and the subfield code is not consulted.
    const bool embedded = !t.usmarc && g == Titles && f.id.startsWith(u'4');
    for (int s = 1; s <= f.subfields->count(); ++s) {
        const subfield& sf = f.subfields->Item(s);
        const QString data = sf.subcontent.trimmed();
        if (data.isEmpty()) continue;
        if (embedded) {
            // The data has been trimmed, so the embedded tag stands at its very start. The first
            // five characters are cut off, and the leading "2" or "5" is passed on to tell the two
            // kinds apart. Embedded fields with other tags add nothing.
            if (data.startsWith(QLatin1String("200")) || data.startsWith(QLatin1Char('5')))
                joined += GetEmbeddedTitleText(data.mid(5), data.left(1));
        } else if (Picks(t, g, f.id, sf.subid)) {
            joined += data;
        }
    }
    return joined;
}

using ValueSets = std::array<QSet<QString>, GroupCount>;

ValueSets BuildValueSets(const GroupTables& t, const colfield& record) {
    ValueSets sets;
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        const Group g = GroupOf(t, f.id);
        if (g == GroupCount) continue;
        // Blanks are kept as word separators only for USMARC text: "A  B" becomes "A B" there, but
        // "AB" in CNMARC or in an identifier.
        const int mode = t.usmarc && g != Identifiers ? 0 : 1;
        const QString value = NormalizeSpaces(StripPunctuation(JoinedValue(t, g, f), true), mode);
        // Empty values are left out, so a field with no usable data equals an absent one. Being a
        // set, it also hides repeats and order: adding a second identical heading or swapping two
        // fields is no change.
        if (!value.isEmpty()) sets[g].insert(value);
    }
    return sets;
}

}  // namespace

bool CoreFieldsChanged(const QString& Ms_marcstring, int n_language, const colfield& Mcolfield_allRecord,
                       const colfield* col_serverrecord) {
    if (Ms_marcstring != QLatin1String("usmarc") && Ms_marcstring != QLatin1String("cnmarc")) return false;
    try {
        const GroupTables& tables = TablesFor(Ms_marcstring, n_language);
        // Without a server copy all five sets are empty, so a single non-empty value in the
        // working copy already counts as a change.
        const ValueSets server = col_serverrecord ? BuildValueSets(tables, *col_serverrecord) : ValueSets{};
        const ValueSets working = BuildValueSets(tables, Mcolfield_allRecord);
        for (int g = 0; g < GroupCount; ++g)
            if (server[g] != working[g]) return true;
        return false;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return false;
    }
}
