/*
 * Checks a record's fields against rule tables built into the program, correcting some indicators
 * and collecting messages per field. A table text is chosen by language and level, edited for the
 * material, parsed once and kept for the life of the process. CheckRuleTable tests the record as a
 * whole first and then walks its fields against the parsed rules. CheckSubfieldCodes and
 * CheckRepeatLimit work without the tables and can be called on their own. Record positions count
 * from 1, while message lists count from 0.
 */
#include "validation/rule_tables.h"

#include "platform/rule_tree.h"
#include "records/authority_link.h"
#include "records/record_model.h"
#include "validation/record_classification.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <map>
#include <memory>
#include <mutex>

namespace {

// The six tables, verbatim.  Items are never trimmed: " 012" and " 1" allow
// a blank indicator.
const QString kCnmarcFull = QStringLiteral(
    ";000,,,,,N;100,U,U,,M,N,|a,36,M,N;101,012,U,,M,N,|a,3,M,;105,U,U,,,N,|a,13,M,N;110,U,U,,,N,|a,11,M,N;"
    "200,01,U,,M,N,|a,,M,;210,U,U,,M,N,|a,,M,,|c,,M,;215,U,U,,M,,|a,,M,,|d,,M,;600,U,01,,,,|a,,M,N;"
    "601,01,012,,,,|a,,M,N;602,U,U,,,,|a,,M,N;605,U,U,,,,|a,,M,N;606, 012,U,,,,|a,,M,N;607,U,U,,,,|a,,M,N;"
    "608,U,U,,,,|a,,M,N;610,012,U,,,,|a,,M,;675,U,U,,,,|a,,M,N;676,U,U,,,,|a,,M,N;680,U,U,,,,|a,,M,N;"
    "686,U, 0129,,,,|a,,M,;690,U,U,,,,|a,,M,N;692,U,U,,,,|a,,M,N;694,U,U,,,,|a,,M,N;696,U,U,,,,|a,,M,N;"
    "801,U,0123,,,,|a,2,M,N,|b,,M,N;920, 1,U,,,,|a,,M,N,|z,,M,N;998,U,U,,,N,|a,,M,N");
// An entry reads as tag, two indicator rules, length, "M" for mandatory, "N" for not repeatable,
// then groups of four for the subfields. In "801,U,0123,,,,|a,2,M,N,|b,,M,N" the second indicator
// must be 0 to 3, the field is optional and repeatable, and |a must be present once with two
// characters.
const QString kCnmarcBrief = QStringLiteral(
    ";000,,,,,N;200,01,U,,M,N,|a,,M,;210,U,U,,M,N,|a,,M,,|c,,M,;215,U,U,,M,,|a,,M,,|d,,M,;"
    "801,U,0123,,,,|a,2,M,N,|b,,M,N;920, 1,U,,,,|a,,M,N,|z,,M,N;998,U,U,,,N,|a,,M,N");
const QString kUsmarcFullWestern = QStringLiteral(
    ";000,,,,,N;008,,,40,M,N;040,U,U,,M,N;093,U,U,,,,|a,,M,N;094,U,U,,,,|a,,M,N;095,U,U,,,,|a,,M,N;"
    "096,U,U,,,,|a,,M,N;245,01,0123456789,,M,N,|a,,M,N;260, 23,U,,,;300,U,U,,M,,|a,,M,;"
    "600,013,01234567,,,,|a,,M,N;610,012,01234567,,,,|a,,M,N;611,012,01234567,,,,|a,,M,N;"
    "630,0123456789,01234567,,,,|a,,M,N;648,U,01234567,,,,|a,,M,N;650, 012,01234567,,,,|a,,M,N;"
    "651,U,01234567,,,,|a,,M,N;653, 012,U,,,,|a,,M,N;654,U, 012,,,,|a,,M,N;655, 0,01234567,,,,|a,,M,N;"
    "656,U,7,,,,|a,,M,N;657,U,7,,,,|a,,M,N;658,U,U,,,,|a,,M,N;695,U,U,,,,|a,,M,N;"
    "920, 1,U,,,,|a,,M,N,|z,,M,N;998,U,U,,,N,|a,,M,N");
const QString kUsmarcFullRussian = QStringLiteral(
    ";000,,,,,N;008,,,40,M,N;040,U,U,,M,N;093,U,U,,,,|a,,M,N;094,U,U,,,,|a,,M,N;095,U,U,,,,|a,,M,N;"
    "096,U,U,,,,|a,,M,N;245,01,0123456789,,M,N,|a,,M,N;260, 23,U,,,;300,U,U,,M,,|a,,M,;"
    "600,013,01234567,,,,|a,,M,N;610,012,01234567,,,,|a,,M,N;611,012,01234567,,,,|a,,M,N;"
    "630,0123456789,01234567,,,,|a,,M,N;650, 012,01234567,,,,|a,,M,N;651,U,01234567,,,,|a,,M,N;"
    "653, 012,U,,,,|a,,M,N;920, 1,U,,,,|a,,M,N,|z,,M,N");
const QString kUsmarcBriefWestern = QStringLiteral(
    ";000,,,,,N;040,U,U,,M,N;245,01,0123456789,,M,N,|a,,M,N;300,U,U,,M,,|a,,M,;"
    "920, 1,U,,,,|a,,M,N,|z,,M,N;998,U,U,,,N,|a,,M,N");
// Unlike the table above, this one has entries for 008, 093 to 095 and 260, and none for 998.
const QString kUsmarcBriefRussian = QStringLiteral(
    ";000,,,,,N;008,,,40,M,N;040,U,U,,M,N;093,U,U,,,,|a,,M,N;094,U,U,,,,|a,,M,N;095,U,U,,,,|a,,M,N;"
    "245,01,0123456789,,M,N,|a,,M,N;260, 23,U,,,;300,U,U,,M,,|a,,M,;920, 1,U,,,,|a,,M,N,|z,,M,N");

// ParseTable fills this by position in braces, so the order of the members must stay as it is.
struct SubfieldRule {
    QString code;    // with its bar, "|a"
    QString length;  // empty or the exact number of characters, as written
    bool mandatory = false;
    bool notRepeatable = false;
};

struct FieldRule {
    QString tag;
    QString ind1;    // indicator rules: empty (not tested), "U", one or more allowed characters
    QString ind2;
    // Kept as text because the message quotes it; it is turned into a number only for the
    // comparison.
    QString length;  // empty or the exact length of the display content, as written
    bool mandatory = false;
    bool notRepeatable = false;
    QList<SubfieldRule> subfields;
};

// Entries begin with ";" and their items are separated by ","; missing items
// read as empty, which also lets an entry end with a trailing comma.
QList<FieldRule> ParseTable(const QString& table) {
    QList<FieldRule> rules;
    // Each table opens with ";", which would otherwise produce an empty first entry.
    const QStringList entries = table.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const QStringList items = entry.split(QLatin1Char(','));
        auto item = [&](int i) { return i < items.size() ? items.at(i) : QString(); };
        FieldRule rule;
        rule.tag = item(0);
        rule.ind1 = item(1);
        rule.ind2 = item(2);
        rule.length = item(3);
        rule.mandatory = item(4) == QLatin1String("M");
        rule.notRepeatable = item(5) == QLatin1String("N");
        // Subfield groups start at item 6 and take four items each: code, length, "M", "N". An
        // entry of six items or fewer, such as "000,,,,,N", gets no subfield rules.
        for (int i = 6; i < items.size(); i += 4) {
            if (item(i).isEmpty()) continue;
            rule.subfields.append({item(i), item(i + 1), item(i + 2) == QLatin1String("M"),
                                   item(i + 3) == QLatin1String("N")});
        }
        rules.append(rule);
    }
    return rules;
}

// Position of ";tag" in the table, or -1.
qsizetype EntryStart(const QString& table, const QString& tag) {
    // The leading ";" keeps digits inside an entry, such as an indicator list, from matching. The
    // match is by prefix, so the tag must be given with all three digits: "10" would find ";100".
    return table.indexOf(QLatin1Char(';') + tag);
}

// Inserts text at the end of the entry of `tag`, before the next ";".
void AppendToEntry(QString& table, const QString& tag, const QString& text) {
    const qsizetype start = EntryStart(table, tag);
    if (start < 0) return;
    // The last entry has no ";" after it and ends with the table. The inserted text must begin
    // with a comma and the entry must already end on a group boundary: "|a,,M," followed by
    // ",|c,,M," puts |c four items after |a.
    qsizetype end = table.indexOf(QLatin1Char(';'), start + 1);
    if (end < 0) end = table.size();
    table.insert(end, text);
}

void RemoveEntry(QString& table, const QString& tag) {
    const qsizetype start = EntryStart(table, tag);
    if (start < 0) return;
    qsizetype end = table.indexOf(QLatin1Char(';'), start + 1);
    if (end < 0) end = table.size();
    // The entry goes together with its leading ";", while the one that opens the next entry stays.
    table.remove(start, end - start);
}

// Sets the fifth item (mandatory mark) of the entry of `tag` to "M".
void MakeMandatory(QString& table, const QString& tag) {
    const qsizetype start = EntryStart(table, tag);
    if (start < 0) return;
    qsizetype pos = start;
    // Stops at the fourth comma, after which the fifth item begins. In ";105,U,U,,,N" that item is
    // empty, so the replacement inserts: ";105,U,U,,M,N". The search does not stop at ";", so the
    // entry must have at least five commas of its own.
    for (int commas = 0; commas < 4; ++commas) {
        pos = table.indexOf(QLatin1Char(','), pos + 1);
        if (pos < 0) return;
    }
    const qsizetype next = table.indexOf(QLatin1Char(','), pos + 1);
    if (next < 0) return;
    table.replace(pos + 1, next - pos - 1, QStringLiteral("M"));
}

// A field counts as filled when at least one subfield has text other than white space. The field's
// own content is consulted only when it has no subfield collection.
bool FieldHoldsData(const field& f) {
    if (!f.subfields) return !f.content.trimmed().isEmpty();
    const colsubfield& subs = *f.subfields;
    for (int s = 1; s <= subs.count(); ++s)
        if (!subs.Item(s).subcontent.trimmed().isEmpty()) return true;
    return false;
}

// An absent tag gives an empty string, so the callers' prefix and length tests simply fail.
QString FirstContent(const colfield& record, const QString& tag) {
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id == tag) return record.Item(i).content;
    return {};
}

bool AnyPresent(const colfield& record, const QStringList& tags, const QString& code) {
    for (const QString& tag : tags)
        if (FindField(record, tag, code) > 0) return true;
    return false;
}

// Tags from..to (ascending) that the rule tree defines for the format and
// that are not user-added definitions.
bool AnyDefinedPresent(const colfield& record, int from, int to, const QString& marcFormat) {
    for (int t = from; t <= to; ++t) {
        // Padding to three digits matches the spelling of tags in a record: 8 becomes "008".
        const QString tag = QStringLiteral("%1").arg(t, 3, 10, QLatin1Char('0'));
        if (IsBuiltInRuleTag(marcFormat, tag) && FindField(record, tag, QStringLiteral("|a")) > 0) return true;
    }
    return false;
}

// Tests one indicator character against its rule; corrects it in place for
// "U" and one-character rules, answers false when a listed rule rejects it.
bool CheckIndicator(QString& indicator, int index, const QString& rule) {
    while (indicator.size() <= index) indicator.append(QLatin1Char(' '));
    // The padding above makes this index valid even for an empty indicator string.
    const QChar c = indicator.at(index);
    // "U" never rejects: whatever the character was, the record leaves with a blank.
    if (rule == QLatin1String("U")) {
        if (c != QLatin1Char(' ')) indicator[index] = QLatin1Char(' ');
        return true;
    }
    // Membership is tested before the one-character case, so a correct value is left alone. A
    // blank in the rule is an allowed character like any other.
    if (rule.contains(c)) return true;
    // With a single allowed value there is only one possible correction, so it is made silently:
    // rule "7" turns a blank into 7. A rule such as " 0" has two choices and reports instead. An
    // empty rule would end in false, so callers must not pass one.
    if (rule.size() == 1) {
        indicator[index] = rule.at(0);
        return true;
    }
    return false;
}

// Edits a copy of the built-in text before it is parsed. The edits rely on each entry's comma
// layout. A subfield added here is demanded only where the field itself holds data, since the
// entries of 260 stay optional.
QString AdaptedTable(int language, int material, int subtype, const QString& level) {
    const bool brief = level == QLatin1String("J");
    QString table = BuiltInRuleTable(language, level).toString();
    const bool cnmarc = language == 0 || language == 2;
    if (cnmarc) {
        if (brief) return table;
        // Material 0 demands 105 and drops the rules of 110; material 1 does the reverse. Material
        // 11 keeps both entries as they stand, neither of them mandatory.
        if (material == 0) {
            MakeMandatory(table, QStringLiteral("105"));
            RemoveEntry(table, QStringLiteral("110"));
            AppendToEntry(table, QStringLiteral("210"), QStringLiteral(",|d,,M,"));
        } else if (material == 1) {
            MakeMandatory(table, QStringLiteral("110"));
            RemoveEntry(table, QStringLiteral("105"));
        }
        return table;
    }
    const QString bookEdit = QStringLiteral(",|c,,M,");
    const QString serialEdit = QStringLiteral(",|a,,M,,|b,,M,");
    if (!brief) {
        if (material == 0) AppendToEntry(table, QStringLiteral("300"), bookEdit);
        else AppendToEntry(table, QStringLiteral("260"), serialEdit);  // materials 1 and 11
    } else if (language == 1) {
        if (material == 0) {
            AppendToEntry(table, QStringLiteral("300"), bookEdit);
        } else if (material == 1 && (subtype == 2 || subtype == 3)) {
            RemoveEntry(table, QStringLiteral("300"));
            AppendToEntry(table, QStringLiteral("245"), QStringLiteral(",|h,,M,"));
        }
    } else {
        if (material == 0) AppendToEntry(table, QStringLiteral("300"), bookEdit);
        else if (material == 1) AppendToEntry(table, QStringLiteral("260"), serialEdit);
    }
    return table;
}

// An adapted table read into its rules, with the first rule of each tag.
struct RuleTable {
    // Table order is kept because the message about missing fields lists the tags in it.
    QList<FieldRule> rules;
    QHash<QString, qsizetype> byTag;

    // The pointer leads into `rules`, so the list must not change once the table is in use.
    const FieldRule* Find(const QString& tag) const {
        auto it = byTag.constFind(tag);
        return it == byTag.cend() ? nullptr : &rules.at(*it);
    }
};

// The tables are built into the program, so each adapted table is read once
// per process and shared by every record (and thread) that needs it.  Of the
// subtype only whether it is 2 or 3 changes a table.
const RuleTable& AdaptedRuleTable(int language, int material, int subtype, const QString& level) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<const RuleTable>> tables;
    const bool brief = level == QLatin1String("J");
    const bool subtypeCounts = subtype == 2 || subtype == 3;
    // Packs the four choices into one number. Language 1, material 1, brief, subtype 2 gives ((100
    // + 1) * 2 + 1) * 2 + 1 = 407. Materials must stay below 100, or they would run into the next
    // language.
    const int key = ((language * 100 + material) * 2 + (brief ? 1 : 0)) * 2 + (subtypeCounts ? 1 : 0);
    // Held while the table is built, so a second thread asking for the same key waits and then
    // finds it done.
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<const RuleTable>& kept = tables[key];
    if (!kept) {
        auto table = std::make_unique<RuleTable>();
        table->rules = ParseTable(AdaptedTable(language, material, subtype, level));
        for (qsizetype i = 0; i < table->rules.size(); ++i)
            if (!table->byTag.contains(table->rules.at(i).tag)) table->byTag.insert(table->rules.at(i).tag, i);
        kept = std::move(table);
    }
    // The reference is used after the lock is released. That works because a stored table is
    // neither changed nor removed, and the pointer keeps its address as the map grows.
    return *kept;
}

}  // namespace

QStringView BuiltInRuleTable(int language, const QString& level) {
    // Only "J" selects the brief tables; any other level, "X" included, gets the full one.
    const bool brief = level == QLatin1String("J");
    switch (language) {
    case 0:
    case 2: return brief ? kCnmarcBrief : kCnmarcFull;
    case 1: return brief ? kUsmarcBriefWestern : kUsmarcFullWestern;
    case 3: return brief ? kUsmarcBriefRussian : kUsmarcFullRussian;
    default: return {};
    }
}

bool CheckRuleTable(colfield& record, int language, int material, int subtype, const QString& level,
                    bool newRecord, QStringList& errorList, const QString& marcFormat) {
    // A language or material without tables counts as passed, with nothing tested or corrected.
    if (language < 0 || language > 3) return true;
    if (material != 0 && material != 1 && material != 11) return true;

    const RuleTable& table = AdaptedRuleTable(language, material, subtype, level);
    const QList<FieldRule>& rules = table.rules;
    // Messages about the whole record go behind those of the fields: with 12 fields, entries 0 to
    // 11 belong to them and 12 to the record. The caller must therefore supply count() + 1
    // entries.
    const int recordEntry = record.count();
    bool passed = true;
    auto appendTo = [&](int entry, const QString& message) {
        errorList[entry] += message;
        passed = false;
    };

    // Mandatory fields, then the presence rules written in code.
    QString missing;
    for (const FieldRule& rule : rules)
        if (rule.mandatory && FindField(record, rule.tag, QString()) == 0) missing += rule.tag + QLatin1Char(',');
    // Either tag will do, which a table entry cannot express. Language 3 is tested at any level,
    // language 1 only at level "X".
    if ((level == QLatin1String("X") && language == 1) || language == 3) {
        if (FindField(record, QStringLiteral("264"), QString()) == 0 &&
            FindField(record, QStringLiteral("260"), QString()) == 0)
            missing += QStringLiteral("264或260,");
    }
    // The cnmarc tables list 801 without the mandatory mark, so it is demanded here, and only of
    // new records.
    if ((language == 0 || language == 2) && newRecord && FindField(record, QStringLiteral("801"), QString()) == 0)
        missing += QStringLiteral("801,");
    if (!missing.isEmpty()) {
        // Each piece ends with a comma, so one character always has to go.
        missing.chop(1);
        appendTo(recordEntry, QStringLiteral("必备字段：") + missing + QStringLiteral("不存在;"));
    }

    const QString codeA = QStringLiteral("|a");
    if (language == 3 && !AnyPresent(record, {QStringLiteral("093"), QStringLiteral("094"), QStringLiteral("095")}, codeA))
        appendTo(recordEntry, QStringLiteral("缺少分类号093、094或095;"));

    // Union records at full level carry no level rules, so their
    // classification and subject fields are tested here.
    if (level == QLatin1String("X") && !newRecord && FirstContent(record, QStringLiteral("001")).startsWith(QLatin1String("VSK "))) {
        if (language == 1 &&
            !AnyPresent(record, {QStringLiteral("093"), QStringLiteral("094"), QStringLiteral("095"), QStringLiteral("096")}, codeA))
            appendTo(recordEntry, QStringLiteral("缺少分类号093、094、095或096;"));
        if (language == 1 || language == 3) {
            bool testSubjects = true;
            // For this combination the subject test depends on the character at index 33 of 008:
            // only "0" keeps it. A missing 008, or one shorter than 34 characters, turns the test
            // off.
            if (language == 1 && material == 0) {
                const QString f008 = FirstContent(record, QStringLiteral("008"));
                testSubjects = f008.size() >= 34 && f008.at(33) == QLatin1Char('0');
            }
            QStringList subjects = {QStringLiteral("600"), QStringLiteral("610"), QStringLiteral("611"),
                                    QStringLiteral("630"), QStringLiteral("650"), QStringLiteral("651"),
                                    QStringLiteral("653")};
            // Language 3 accepts only the seven tags above; language 1 may satisfy the test with
            // these six as well.
            if (language == 1)
                subjects << QStringLiteral("654") << QStringLiteral("655") << QStringLiteral("656")
                         << QStringLiteral("657") << QStringLiteral("658") << QStringLiteral("695");
            if (testSubjects && !AnyPresent(record, subjects, codeA))
                appendTo(recordEntry, QStringLiteral("缺少主题字段6XX;"));
        }
        if (language == 0 || language == 2) {
            // A tag in the range counts only when it is a built-in rule tag and has |a, so a
            // user-added tag does not meet the demand.
            if (!AnyDefinedPresent(record, 675, 696, marcFormat)) appendTo(recordEntry, QStringLiteral("缺少分类号675-696;"));
            if (!AnyDefinedPresent(record, 600, 610, marcFormat)) appendTo(recordEntry, QStringLiteral("缺少主题字段600-610;"));
        }
    }

    // Field walk.
    QSet<QString> seenTags;
    for (int i = 1; i <= record.count(); ++i) {
        // Taken by non-const reference because CheckIndicator writes its corrections into the
        // record.
        field& f = record.Item(i);
        const FieldRule* rule = table.Find(f.id);
        // Fields without a rule or without data are passed over entirely, so an empty field gets
        // no messages and does not count as a first occurrence for the repeat test.
        if (!rule || !FieldHoldsData(f)) continue;
        const int entry = i - 1;
        // One test covers both indicators, because each table entry gives rules for both or for
        // neither.
        if (!rule->ind1.isEmpty()) {
            if (!CheckIndicator(f.indicator, 0, rule->ind1)) appendTo(entry, QStringLiteral("指示符1取值错误;"));
            if (!CheckIndicator(f.indicator, 1, rule->ind2)) appendTo(entry, QStringLiteral("指示符2取值错误;"));
        }
        if (!rule->length.isEmpty() && f.content.size() != rule->length.toInt())
            appendTo(entry, QStringLiteral("字段长度(") + rule->length + QStringLiteral(")不正确;"));
        if (rule->notRepeatable) {
            // The first occurrence is only remembered; messages go to the second and later ones.
            if (seenTags.contains(f.id)) appendTo(entry, QStringLiteral("字段不可重复;"));
            seenTags.insert(f.id);
        }
        if (rule->subfields.isEmpty()) continue;
        QSet<QString> met;
        if (f.subfields) {
            const colsubfield& subs = *f.subfields;
            for (int s = 1; s <= subs.count(); ++s) {
                const subfield& sf = subs.Item(s);
                // A blank subfield is treated as absent. It never enters `met`, so a mandatory
                // code with only white space is reported as missing below.
                if (sf.subcontent.trimmed().isEmpty()) continue;
                const SubfieldRule* subRule = nullptr;
                for (const SubfieldRule& r : rule->subfields)
                    if (r.code == sf.subid) { subRule = &r; break; }
                if (!subRule) continue;
                // The bar is cut off because the message text already supplies it.
                const QString letter = sf.subid.mid(1);
                if (!subRule->length.isEmpty() && sf.subcontent.size() != subRule->length.toInt())
                    appendTo(entry, QStringLiteral("子字段|") + letter + QStringLiteral("长度(") + subRule->length +
                                        QStringLiteral(")不正确;"));
                // Tested before the code is added to `met`, so the first occurrence passes.
                if (subRule->notRepeatable && met.contains(sf.subid))
                    appendTo(entry, QStringLiteral("子字段|") + letter + QStringLiteral("不可重复;"));
                met.insert(sf.subid);
            }
        }
        // Gathered after the walk so that one message names all missing codes: a 210 holding only
        // |a, under a rule for |a, |c and |d, gives "|c,|d". A field with content but no subfield
        // collection reports every mandatory code.
        QStringList absent;
        for (const SubfieldRule& r : rule->subfields)
            if (r.mandatory && !met.contains(r.code)) absent << r.code;
        if (!absent.isEmpty())
            appendTo(entry, QStringLiteral("必备子字段") + absent.join(QLatin1Char(',')) + QStringLiteral("不存在;"));
    }
    return passed;
}

bool CheckSubfieldCodes(const colfield& record, int language, QStringList& warningList, const QString& marcFormat) {
    bool passed = true;
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (!f.subfields || !FieldHoldsData(f)) continue;
        const colsubfield& subs = *f.subfields;
        // -1: not asked yet whether the user added the tag (asked only of a
        // field with a code to report).
        int userAdded = -1;
        // -1: not asked yet whether the tag takes the authority lookup's
        // marks ("|=", "|?"), which pass there.
        int linkMarks = -1;
        for (int s = 1; s <= subs.count(); ++s) {
            const QString& subid = subs.Item(s).subid;
            // A code of fewer than two characters has no letter to judge.
            if (subid.size() < 2) continue;
            const char16_t c = subid.at(1).unicode();
            // Digits, lower-case ASCII letters and a second bar pass in every language.
            if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || c == u'|') continue;
            // The marks are excused only on tags that take them; elsewhere they go on to the
            // language test like other characters.
            if (IsAuthorityLinkMark(subid)) {
                if (linkMarks < 0) linkMarks = TakesAuthorityLinkMarks(marcFormat, f.id) ? 1 : 0;
                if (linkMarks == 1) continue;
            }
            bool report = false;
            // Languages 0 and 2 let "|A" and "|B" through but report "|C"; language 1 reports all
            // three. For other languages nothing is reported.
            if (language == 0 || language == 2) report = c != u'A' && c != u'B';
            else if (language == 1) report = true;
            if (!report) continue;
            if (userAdded < 0) userAdded = IsUserAddedRuleTag(marcFormat, f.id) ? 1 : 0;
            // Leaves the whole field, not just this code: a user-added tag exempts all its
            // subfields.
            if (userAdded == 1) break;
            warningList[i - 1] += QStringLiteral("子字段名|") + QChar(c) + QStringLiteral("不正确;");
            passed = false;
        }
    }
    return passed;
}

int CheckRepeatLimit(const colfield& record, const QString& tag, QStringList& errorList) {
    int count = 0;
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (f.id != tag || !FieldHoldsData(f)) continue;
        // Messages start with the third filled field, and the count runs on. Four such fields give
        // messages on the third and fourth, and 4 is returned.
        if (++count >= 3) errorList[i - 1] += QStringLiteral("只能重复2次;");
    }
    return count;
}
