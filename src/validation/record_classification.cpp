#include "validation/record_classification.h"

#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "records/record_model.h"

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
    const int at = FirstFieldIndex(Mcolfield_allRecord, QStringLiteral("099"));
    if (at == 0) return true;
    const field& f = Mcolfield_allRecord.Item(at);
    if (!f.subfields || f.subfields->count() == 0) return true;
    bool numberFound = false;
    bool codeFound = false;
    QString code;
    for (int s = 1; s <= f.subfields->count(); ++s) {
        const subfield& sf = f.subfields->Item(s);
        if (!numberFound && sf.subid == QLatin1String("|a")) {
            const QString head = sf.subcontent.left(4);
            if (head == QLatin1String("VSK ") || head == QLatin1String("VSKB")) numberFound = true;
        }
        if (!codeFound && sf.subid == QLatin1String("|b")) {
            code = sf.subcontent;
            codeFound = true;
        }
    }
    return !(numberFound && code != QLatin1String("n"));
}

bool IsUnionRecord(const colfield& record) {
    const int at = FirstFieldIndex(record, QStringLiteral("099"));
    if (at == 0) return false;
    const field& f = record.Item(at);
    if (!f.subfields) return false;
    for (int s = 1; s <= f.subfields->count(); ++s) {
        const subfield& sf = f.subfields->Item(s);
        if (sf.subid != QLatin1String("|a")) continue;
        return sf.subcontent.startsWith(QLatin1String("VSK ")) || sf.subcontent.startsWith(QLatin1String("VSKB"));
    }
    return false;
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

bool IsBuiltInRuleTag(const QString& Ms_marcstring, const QString& tag) {
    return !GetRuleValue(Ms_marcstring, tag, QStringLiteral("field")).isEmpty() &&
           GetRuleValue(Ms_marcstring, tag, QStringLiteral("update")) != QLatin1String("True");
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
