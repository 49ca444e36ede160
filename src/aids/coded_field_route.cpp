/*
 * Decides from the current row's kind, format and tags which coded-field editor applies, and
 * separately puts today's date into a value. A route starts as None and is filled in only where a
 * case matches, so what a case leaves unset keeps its default: the current row as source and the
 * whole field as write-back.
 */
#include "aids/coded_field_route.h"

#include <QStringList>

namespace {

bool In(const QString& tag, std::initializer_list<const char*> tags) {
    for (const char* t : tags)
        if (tag == QLatin1String(t)) return true;
    return false;
}

}  // namespace

CodedRoute RouteCodedEdit(const CodedRowInfo& row) {
    CodedRoute r;
    const bool us = row.marc == QLatin1String("usmarc");
    const bool cn = row.marc == QLatin1String("cnmarc");
    const QString dialogMarc = us && row.language == 3 ? QStringLiteral("usmarc-rus") : row.marc;
    if (row.rowKind == 2) {
        if (us && row.tag == QLatin1String("008")) {
            r.kind = CodedRoute::Positions;
            r.code = row.tag;
            r.marc = dialogMarc;
        } else if (cn && In(row.tag, {"100", "105", "106", "110", "116", "120", "130"})) {
            // The fields listed here have no |b or |c case below. Tag "105" gives code "105a",
            // with the content read from the next row.
            r.kind = CodedRoute::Positions;
            r.code = row.tag + QLatin1Char('a');
            r.source = CodedRoute::NextRow;
            r.writeBack = CodedRoute::FieldAsSubfieldA;
        } else if (row.tag == QLatin1String("000")) {
            r.kind = CodedRoute::Leader;
            r.marc = dialogMarc;
        }
        return r;
    }
    if (row.rowKind != 3 || !cn) return r;
    const QString& p = row.parentTag;
    const bool a = row.tag == QLatin1String("|a") &&
                   In(p, {"100", "105", "106", "110", "115", "116", "120", "121", "125", "126", "128", "130", "192"});
    const bool b = row.tag == QLatin1String("|b") && In(p, {"115", "121", "125", "126", "128", "192"});
    const bool c = row.tag == QLatin1String("|c") && In(p, {"128", "192"});
    if (!a && !b && !c) return r;
    r.kind = CodedRoute::Positions;
    // mid(1) drops the bar: parent "115" with tag "|b" gives "115b".
    r.code = p + row.tag.mid(1);
    r.writeBack = CodedRoute::Subfield;
    return r;
}

QString StampCodedValue(const QString& code, const QString& value, QDate today) {
    if (code == QLatin1String("008")) {
        if (value.size() < 40) return value;
        // Only positions 0 to 5 change, so the length stays the same.
        return today.toString(QStringLiteral("yyMMdd")) + value.mid(6);
    }
    if (code == QLatin1String("100a")) {
        if (value.isEmpty()) return value;
        const QString date = today.toString(QStringLiteral("yyyyMMdd"));
        return value.size() <= 8 ? date : date + value.mid(8);
    }
    return value;
}
