/*
 * Turns a list of rows, or a query tree, into two query strings and a display text, and maps such
 * a display back to rows. BuildRows serves both searching and browsing; AddLimits then merges
 * limits into both query strings and leaves the display alone. The two strings come from the same
 * input, so a change to one usually belongs in the other.
 */
#include "query/query_builder.h"

#include "query/query_tree.h"

namespace {

const QString kUnicode = QStringLiteral("unicode");

// QChar::isSpace covers tabs and line ends too, not just U+0020: "ab \t" becomes "ab".
QString RightTrimBlanks(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && s[e - 1].isSpace()) --e;
    return s.left(e);
}

// The nine rows in both variants and the display.  A search trims each
// value's trailing blanks, a browse keeps them.
BuiltQuery BuildRows(const QueryPoints& points, const QList<BasicQueryRow>& rows, const QString& truncation,
                     bool trimTrailingBlanks) {
    QStringList quoted, unicode, parts;
    for (int r = 0; r < 9; ++r) {
        // A shorter list is padded with default rows, and rows past the ninth are ignored.
        const BasicQueryRow row = r < rows.size() ? rows[r] : BasicQueryRow{};
        const QString value = trimTrailingBlanks ? RightTrimBlanks(row.value) : row.value;
        quoted.append(BuildRowTerm(points, truncation, value, row.accessPoint, QString(), true));
        unicode.append(BuildRowTerm(points, truncation, value, row.accessPoint, kUnicode, false));
        // An empty value still adds an empty part, so a part's index is its row number. Access
        // point Title with value "war " gives "Title=/war/" in a search and "Title=/war /" in a
        // browse.
        parts.append(row.value.isEmpty() ? QString() : row.accessPoint + QStringLiteral("=/") + value + QLatin1Char('/'));
    }
    BuiltQuery out;
    out.display = JoinTermsWithAnd(parts);
    out.rpn = JoinRowTerms(quoted);
    out.unicodeRpn = JoinRowTerms(unicode);
    return out;
}

void AddLimits(BuiltQuery& query, const QueryPoints& points, const QList<LimitTerm>& limits, bool basicQuery) {
    // Without limits the strings stay exactly as built; no merge is run.
    if (limits.isEmpty()) return;
    QStringList quoted, unicode;
    for (const LimitTerm& l : limits) {
        quoted.append(BuildRowTerm(points, QString(), l.value, l.caption, QString(), true));
        unicode.append(BuildRowTerm(points, QString(), l.value, l.caption, kUnicode, false));
    }
    query.rpn = MergeLimitForms(query.rpn, quoted, basicQuery);
    query.unicodeRpn = MergeLimitForms(query.unicodeRpn, unicode, basicQuery);
}

}  // namespace

bool IsBlankTerm(const QString& value) { return RightTrimBlanks(value).isEmpty(); }

bool AnyBasicRowGivesTerm(const QList<BasicQueryRow>& rows) {
    for (const BasicQueryRow& r : rows)
        if (!IsBlankTerm(r.value)) return true;
    return false;
}

BuiltQuery BuildBasicQuery(const QueryPoints& points, const QList<BasicQueryRow>& rows, const QString& truncation,
                           const QList<LimitTerm>& limits) {
    BuiltQuery out = BuildRows(points, rows, truncation, true);
    AddLimits(out, points, limits, true);
    return out;
}

std::optional<BrowseQuery> BuildBrowseQuery(const QueryPoints& points, const QList<BasicQueryRow>& rows, int row) {
    if (row < 0 || row >= rows.size()) return std::nullopt;
    const QString accessPoint = rows[row].accessPoint;
    const std::optional<QString> use = points.findUse(accessPoint);
    if (!use) return std::nullopt;
    // All the rows go into the query, untruncated; the chosen row only supplies the access point
    // and its use value.
    return BrowseQuery{BuildRows(points, rows, QString(), false), accessPoint, *use};
}

int FindBrowseRow(const QList<BasicQueryRow>& rows) {
    QStringList values;
    // Row order is kept, so an index into values is also an index into rows.
    for (const BasicQueryRow& r : rows) values.append(r.value);
    return FindBrowseRow(values);
}

BuiltQuery BuildComplexQuery(const QueryNode* root, const QueryPoints& points, const QList<LimitTerm>& limits) {
    BuiltQuery out;
    out.rpn = BuildRpnString(root, QStringLiteral("GBK"));
    out.unicodeRpn = BuildRpnString(root, kUnicode);
    out.display = BuildQueryDisplay(root);
    AddLimits(out, points, limits, false);
    return out;
}

QList<RestoredPart> RestoreBasicDisplay(const QString& display, const QStringList& rowCaptions,
                                        const QStringList& additionPoints) {
    QList<RestoredPart> out;
    for (const DisplayPart& part : ParseBasicDisplay(display)) {
        RestoredPart r{-1, false, part.name, part.term};
        // The first fitting caption wins, since a set r.row ends the loop; rows 0 to 7 come from
        // here.
        for (int i = 0; i < 8 && i < rowCaptions.size() && r.row < 0; ++i) {
            if (rowCaptions[i] == part.name) {
                r.row = i;
            } else if (rowCaptions[i] + kAuthorityVariant == part.name) {
                r.row = i;
                r.authorityVariant = true;
            }
        }
        // Row 8 takes addition points, but only for a name no caption matched. A name found
        // nowhere keeps -1 and its part is dropped.
        if (r.row < 0 && additionPoints.contains(part.name)) r.row = 8;
        if (r.row >= 0) out.append(r);
    }
    return out;
}
