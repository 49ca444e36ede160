// Pairing the fields of the two versions and marking their differences.
#include "localdb/version_compare.h"

#include "platform/rule_tree.h"
#include "records/field_lookup.h"

#include <QHash>

#include <algorithm>

namespace {

// The leading digits of a tag as a number (0 when it has none), as tags are
// compared for their place.
int TagNumber(const QString& tag) {
    int n = 0;
    for (QChar c : tag) {
        if (!c.isDigit() || c.unicode() > 0x7F) break;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

QString Caption(const QString& marctype, const QString& tag) {
    return GetRuleValue(marctype, tag, QStringLiteral("caption"));
}

// The occurrence-th field of the tag, or null.
const field* FieldOccurrence(const colfield& record, const QString& tag, const QString& marctype, int occurrence) {
    const QString where =
        LocateField(record, QStringLiteral("find"), tag, marctype, occurrence, QStringLiteral("nothing"), 0);
    if (where == QLatin1String("null")) return nullptr;
    return &record.Item(where.toInt());
}

void Mark(CompareRow& row, std::initializer_list<int> columns, CompareMark mark) {
    for (int c : columns) row.marks[c] = mark;
}

}  // namespace

int FitCompareRowHeight(const QString& editedContent, const QString& proofContent, int editedWidth, int proofWidth) {
    auto linesOf = [](const QString& text, int width) {
        const int perLine = width / 190;
        if (perLine < 1) return double(text.size());
        return double(text.size()) / perLine;
    };
    const double lines = std::max(linesOf(editedContent, editedWidth), linesOf(proofContent, proofWidth));
    if (lines <= 1) return 300;
    if (lines > 10) return 3000;
    return 280 * (int(lines) + 1);
}

int FindCompareInsertRow(const QVector<CompareRow>& rows, const QString& tag) {
    const int trailing = int(rows.size()) + 1;
    // Grid row g: 0 the header (its tag column reads "字段"), 1..n the data
    // rows, n+1 the empty row.
    auto tagAt = [&](int g) -> QString {
        if (g == 0) return QStringLiteral("字段");
        if (g <= rows.size()) return rows.at(g - 1).tag();
        return {};
    };
    const int wanted = TagNumber(tag);
    int lo = 0;
    int hi = trailing;
    while (hi > lo) {
        const int mid = (lo + hi) / 2;
        if (TagNumber(tagAt(mid)) < wanted)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The header never receives a row.
    return std::max(lo, 1);
}

int CountEditedTagRows(const QVector<CompareRow>& rows, const QString& tag) {
    int n = 0;
    for (const CompareRow& r : rows)
        if (r.cells[1] == tag) ++n;
    return n;
}

QVector<CompareRow> CompareVersions(const colfield& edited, const colfield& proofread, const QString& marctype) {
    QVector<CompareRow> rows;
    // Pass 1: every edited field beside the proof-read field of the same
    // tag and occurrence.
    for (int i = 1; i <= edited.count(); ++i) {
        const field& f = edited.Item(i);
        const int k = CountEditedTagRows(rows, f.id) + 1;
        const field* other = FieldOccurrence(proofread, f.id, marctype, k);
        CompareRow row;
        row.cells[0] = Caption(marctype, f.id);
        row.cells[1] = f.id;
        row.cells[2] = f.indicator;
        row.cells[3] = f.content;
        if (other) {
            row.cells[5] = other->id;
            row.cells[6] = other->indicator;
            row.cells[7] = other->content;
        }
        row.height = FitCompareRowHeight(row.cells[3], row.cells[7]);
        if (!other || other->content.isEmpty()) {
            // A counterpart with empty content counts as missing.
            Mark(row, {5, 6, 7}, CompareMark::Red);
        } else {
            if (f.content != other->content) Mark(row, {3, 7}, CompareMark::ButtonShadow);
            if (f.indicator != other->indicator) Mark(row, {2, 6}, CompareMark::Yellow);
        }
        rows << row;
    }
    // Pass 2: proof-read fields beyond the edited fields of their tag get
    // rows of their own, placed by tag.
    QHash<QString, int> seen;
    for (int i = 1; i <= proofread.count(); ++i) {
        const field& f = proofread.Item(i);
        const int k = ++seen[f.id];
        if (FieldOccurrence(edited, f.id, marctype, k)) continue;
        CompareRow row;
        row.cells[0] = Caption(marctype, f.id);
        row.cells[5] = f.id;
        row.cells[6] = f.indicator;
        row.cells[7] = f.content;
        row.height = FitCompareRowHeight(row.cells[3], row.cells[7]);
        Mark(row, {1, 2, 3}, CompareMark::Red);
        rows.insert(FindCompareInsertRow(rows, f.id) - 1, row);
    }
    return rows;
}

RecordComparison CompareStoredVersions(const LocalRecordRow& row) {
    RecordComparison out;
    out.message = row.message;
    out.edited = ParseIso2709Record(NormalizeRecordCharset(row.language), row.marctype, 0, row.editmarc,
                                    &out.editedRead);
    out.proofread = ParseIso2709Record(NormalizeRecordCharset(row.checklan), row.marctype, 0, row.checkmarc,
                                       &out.proofRead);
    out.rows = CompareVersions(out.edited, out.proofread, row.marctype);
    return out;
}

bool CanCompareVersions(const LocalRecordRow& row) { return row.checkstatus == 2; }
