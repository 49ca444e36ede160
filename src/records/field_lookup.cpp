/*
 * Finds fields and subfields in a record by tag and occurrence, and reads their text. LocateField
 * joins a binary search over the fields with a linear scan of one field's subfields and answers as
 * text, which GetFieldValue takes apart again to fetch the content and cut a character range from
 * it. Positions count from 1, and 0 means not found. The binary search works only if the fields
 * stand in ascending order of their OrderKey keys. GetPreferredSubfieldValue does not need that
 * order: it walks the whole record and ranks the fields by their indicators.
 */
#include "records/field_lookup.h"

#include "records/record_model.h"

#include <optional>

namespace {

// Gives -1 for an empty tag or one that starts with no ASCII digit, so two such tags compare as
// the same block in LocateFieldIndex.
int FirstDigitOf(const QString& tag) {
    if (tag.isEmpty()) return -1;
    const QChar c = tag.at(0);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1;
}

std::optional<qsizetype> ParsePosition(QStringView s) {
    // Nine digits at most keep the value below 1,000,000,000, so it cannot overflow.
    if (s.isEmpty() || s.size() > 9) return std::nullopt;
    qsizetype v = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// Applies a character range "n", "n-" or "n-m"; nullopt when the range is
// not of that form.
std::optional<QString> ApplyRange(const QString& value, const QString& range) {
    const qsizetype dash = range.indexOf(QLatin1Char('-'));
    const QStringView r(range);
    const auto n = ParsePosition(dash < 0 ? r : r.left(dash));
    if (!n || *n < 1) return std::nullopt;
    std::optional<qsizetype> m;
    if (dash >= 0 && dash + 1 < range.size()) {
        m = ParsePosition(r.mid(dash + 1));
        // An end one below the start is accepted and selects nothing: "3-2" becomes mid(2, 0),
        // while "3-5" on "abcdefg" becomes mid(2, 3), "cde".
        if (!m || *m < *n - 1) return std::nullopt;
    }
    if (*n > value.size()) return QString();
    return m ? value.mid(*n - 1, *m - *n + 1) : value.mid(*n - 1);
}

// Digits 5 to 9 fail here and so add nothing to a priority, just as a blank does.
bool IsPriorityDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('4'); }

QString TrimSpaces(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' ')) ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

}  // namespace

int LocateFieldIndex(const colfield& record, const QString& tag, const QString& marctype, int occurrence,
                     const QString& mode) {
    if (occurrence == -1) occurrence = 1;
    const int n = record.count();
    if (n == 0) return 0;
    const OrderKey order(marctype, tag);
    const auto tagKey = order.keyOf(tag);
    auto key = [&](int pos) { return order.keyOf(record.Item(pos).id); };

    // Lower-bound search: a field with an equal key stays in the range, so the loop ends on the
    // first of several equals. With keys 1, 3, 3, 5 and a tag key of 3, high drops to 2, low rises
    // to 2, and p is 2.
    int low = 1, high = n;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (tagKey > key(mid)) low = mid + 1;
        else high = mid;
    }
    // When every key is below the tag's, p is still n, a real field that doesn't match, so a hit
    // must be checked before it is returned.
    const int p = high;

    int result = 0;
    if (order.block() && mode == QLatin1String("find")) {
        // Fields with the same first digit need not be adjacent by tag: scan
        // the block (from a little before it) for the exact tag.
        const auto wanted = TagValue(tag);
        const int start = std::max(p - 2, 1);
        if (occurrence < 1) {
            // Nothing to count: occurrence 0 answers where the scan starts.
            result = occurrence == 0 ? start : 0;
        } else {
            int found = 0;
            // The scan runs to the last field rather than stopping where the block ends, and
            // counts exact tags only.
            for (int pos = start; pos <= n; ++pos) {
                if (TagValue(record.Item(pos).id) == wanted && ++found == occurrence) {
                    result = pos;
                    break;
                }
            }
        }
    } else if (order.block()) {
        // Here the occurrence counts fields of the block, whatever their full tags: with p at 4,
        // occurrence 3 answers 6 if that field's tag has the same first digit.
        const int digit = FirstDigitOf(tag);
        auto inBlock = [&](int pos) { return FirstDigitOf(record.Item(pos).id) == digit; };
        if (inBlock(p)) {
            if (occurrence < 1) {
                result = p;
            } else {
                // The sum is made in 64 bits because a very large occurrence would overflow int
                // before the comparison with n.
                const qint64 k = qint64(p) + occurrence - 1;
                if (k <= n && inBlock(int(k))) result = int(k);
            }
        }
    } else {
        const auto wanted = TagValue(tag);
        auto sameTag = [&](int pos) { return TagValue(record.Item(pos).id) == wanted; };
        if (sameTag(p)) {
            if (occurrence < 1) {
                result = p;
            } else {
                const qint64 k = qint64(p) + occurrence - 1;
                if (k <= n && sameTag(int(k))) result = int(k);
            }
        }
    }
    return result;
}

int LocateSubfieldIndex(const colfield& record, int fieldIndex, const QString& subid, int suboccurrence) {
    if (fieldIndex < 1 || fieldIndex > record.count()) return 0;
    const field& f = record.Item(fieldIndex);
    int result = 0;
    // A suboccurrence below 1 means the first match, but only in a field that has an indicator;
    // without one the answer is 0.
    if (f.subfields && !(suboccurrence < 1 && f.indicator.isEmpty())) {
        const int wanted = suboccurrence < 1 ? 1 : suboccurrence;
        int found = 0;
        for (int i = 1; i <= f.subfields->count(); ++i) {
            if (f.subfields->Item(i).subid == subid && ++found == wanted) {
                result = i;
                break;
            }
        }
    }
    return result;
}

// Answers "null", a field position such as "7", or field and subfield such as "7,2". The subid
// "nothing" asks for the field alone.
QString LocateField(const colfield& record, const QString& mode, const QString& tag, const QString& marctype,
                    int occurrence, const QString& subid, int suboccurrence) {
    const int f = LocateFieldIndex(record, tag, marctype, occurrence, mode);
    if (f == 0) return QStringLiteral("null");
    if (subid == QLatin1String("nothing")) return QString::number(f);
    const int s = LocateSubfieldIndex(record, f, subid, suboccurrence);
    if (s == 0) return QStringLiteral("null");
    return QString::number(f) + QLatin1Char(',') + QString::number(s);
}

QString GetFieldValue(const colfield& record, const QString& mode, const QString& tag, const QString& marctype,
                      int occurrence, const QString& subid, int suboccurrence, const QString& range) {
    const QString where = LocateField(record, mode, tag, marctype, occurrence, subid, suboccurrence);
    if (where == QLatin1String("null")) return QString();
    QString value;
    const qsizetype comma = where.indexOf(QLatin1Char(','));
    if (comma < 0) {
        value = record.Item(where.toInt()).content;
    } else {
        const field& f = record.Item(where.left(comma).toInt());
        // The subfields pointer needs no check, since a position after the comma is given only
        // when the field has subfields.
        value = f.subfields->Item(where.mid(comma + 1).toInt()).subcontent;
    }
    if (range == QLatin1String("nothing")) return value;
    // A malformed range gives an empty string, the same as a range that starts past the end of the
    // value.
    return ApplyRange(value, range).value_or(QString());
}

QString GetPreferredSubfieldValue(const colfield& record, const QString& tag, const QString& subid) {
    // Candidates kept in order of priority, each after the earlier ones of
    // equal priority.
    QList<int> priorities;
    QStringList values;
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        // The tag is compared exactly here, without OrderKey.
        if (f.id != tag || !f.subfields || f.subfields->count() == 0) continue;
        QString value;
        bool offered = false;
        for (int j = 1; j <= f.subfields->count(); ++j) {
            const subfield& s = f.subfields->Item(j);
            if (s.subid != subid) continue;
            value = TrimSpaces(s.subcontent);
            // A subfield holding only spaces is passed over for the next one with the same id, so
            // a blank value never becomes a candidate.
            if (!value.isEmpty()) {
                offered = true;
                break;
            }
        }
        if (!offered) continue;
        // The second indicator character weighs ten times the first, and the lowest sum wins: "12"
        // gives 21, "21" gives 12 and is preferred.
        int priority = 0;
        if (f.indicator.size() >= 2 && IsPriorityDigit(f.indicator.at(1)))
            priority += 10 * (f.indicator.at(1).unicode() - '0');
        if (f.indicator.size() >= 1 && IsPriorityDigit(f.indicator.at(0)))
            priority += f.indicator.at(0).unicode() - '0';
        const int at = FindPriorityPosition(priority, int(priorities.size()), priorities);
        // Both lists take the insertion at the same index to stay parallel. With priorities 0 and
        // 21, a new 10 gets position 2, index 1; another 21 gets 0 and goes to the end.
        const qsizetype index = at == 0 ? priorities.size() : at - 1;
        priorities.insert(index, priority);
        values.insert(index, value);
    }
    return values.isEmpty() ? QString() : values.first();
}

int FindPriorityPosition(int priority, int limit, const QList<int>& priorities) {
    const qsizetype last = std::min<qsizetype>(limit, priorities.size());
    // The strict comparison passes over equal priorities, which keeps the earlier field ahead in a
    // tie.
    for (qsizetype i = 1; i <= last; ++i)
        if (priorities.at(i - 1) > priority) return int(i);
    return 0;
}

QString TrimSpacesAndLineBreaks(const QString& text) {
    // Tabs are not stripped, and line breaks inside the text stay.
    auto strip = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    qsizetype b = 0, e = text.size();
    while (b < e && strip(text.at(b))) ++b;
    while (e > b && strip(text.at(e - 1))) --e;
    return text.mid(b, e - b);
}
