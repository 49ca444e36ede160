/*
 * Runs a record through a chain of checks that share one pair of finding lists, then turns the
 * lists into report text and row marks. ValidateRecord sizes the lists, and each check gets a list
 * or a single entry to write to and returns a result that can only turn the overall verdict from
 * true to false. A failing check does not stop the later ones, so one run gathers findings from
 * several checks. Only a false verdict reaches WriteReport. ReportErrors goes the other way and
 * takes the error texts back out of a finished report.
 */
#include "validation/record_validator.h"

#include "platform/shown_text.h"
#include "records/record_model.h"
#include "validation/check_digits.h"
#include "validation/date_checks.h"
#include "validation/fixed_field_checks.h"
#include "validation/leader_checks.h"
#include "validation/record_classification.h"
#include "validation/rule_tables.h"

namespace {

// Writer and reader share these two separators: ReportErrors splits on the same strings that
// WriteReport puts in, so a change here keeps both in step.
const QString kLineEnd = QStringLiteral("\n\r");
const QString kTab = QStringLiteral("\t");

// A language outside 0 to 3 belongs to neither group, so at level "X" it gets no repeat limits and
// no date checks.
bool IsCnmarcLanguage(int language) { return language == 0 || language == 2; }
bool IsUsmarcLanguage(int language) { return language == 1 || language == 3; }

// The repeat-limit tags of step "repeat limits" for this level and language.
QStringList RepeatLimitTags(const QString& marc, int language, const QString& level) {
    // Combinations not named below, such as level "J" with language 0, return an empty list, and
    // the caller's loop then does nothing.
    QStringList tags;
    if (level == QLatin1String("X") && IsCnmarcLanguage(language)) {
        for (int t = 675; t <= 696; ++t) {
            const QString tag = QStringLiteral("%1").arg(t, 3, 10, QLatin1Char('0'));
            if (IsBuiltInRuleTag(marc, tag)) tags << tag;
        }
    } else if (level == QLatin1String("X") && IsUsmarcLanguage(language)) {
        tags << QStringLiteral("093") << QStringLiteral("094") << QStringLiteral("095") << QStringLiteral("096");
    } else if (level == QLatin1String("J") && language == 3) {
        tags << QStringLiteral("093") << QStringLiteral("094") << QStringLiteral("095");
    }
    return tags;
}

// Resets the marks of earlier checks on rows 2 to the last.
void ResetEarlierMarks(ValidationRows& rows) {
    // Rows 0 and 1 stand above the leader's row and are left alone.
    for (int row = 2; row < rows.RowCount(); ++row)
        if (rows.IsRowMarked(row)) rows.ResetRowMark(row);
}

// Writes the report lines and marks the rows of the fields at fault.  Each
// field's row comes from the grid by identity, so fields with equal tags that
// are not adjacent (block order) each name their own row.
void WriteReport(ValidationTarget& t, const ValidationLists& lists) {
    // The lists hold n + 1 entries. With n = 3, entry 0 is the leader, entries 1 and 2 are fields
    // 2 and 3, and entry 3 is the whole record. The checks must therefore leave the number of
    // fields in the copy unchanged.
    const int n = t.record.count();
    QString& report = t.str_checkreport;
    if (!lists.errors.at(n).isEmpty()) report += QStringLiteral("ERROR:") + kTab + lists.errors.at(n) + kLineEnd;
    if (!lists.errors.at(0).isEmpty()) {
        report += QStringLiteral("(2)ERROR:") + kTab + QStringLiteral("记录头标：") + lists.errors.at(0) + kLineEnd;
        t.rows.MarkRow(2, QStringLiteral("ERROR"));
    }
    for (int i = 2; i <= n; ++i) {
        const QString& error = lists.errors.at(i - 1);
        const QString& warning = lists.warnings.at(i - 1);
        if (error.isEmpty() && warning.isEmpty()) continue;
        // The index comes from the copy but is looked up in the working record's grid, so both
        // must hold their fields in the same order. A field without a row is still reported, as
        // "(0)", but nothing is marked.
        const int row = t.rows.RowOfField(i);
        const QString head = QStringLiteral("(%1)").arg(row);
        const QString place = kTab + IsolatedText(t.record.Item(i).id) + QStringLiteral("字段：");
        if (!error.isEmpty()) {
            report += head + QStringLiteral("ERROR:") + place + error + kLineEnd;
            if (row > 0) t.rows.MarkRow(row, QStringLiteral("ERROR"));
        }
        if (!warning.isEmpty()) {
            report += head + QStringLiteral("Warning:") + place + warning + kLineEnd;
            // A row with both kinds of finding gets two report lines but keeps the ERROR mark.
            if (error.isEmpty() && row > 0) t.rows.MarkRow(row, QStringLiteral("Warning"));
        }
    }
}

}  // namespace

QStringList ReportErrors(const QString& report) {
    QStringList errors;
    for (const QString& line : report.split(kLineEnd, Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(kTab);
        // Matching the end of the prefix accepts "ERROR:", "(2)ERROR:" and "(7)ERROR:" alike and
        // drops "(7)Warning:".
        if (tab < 0 || !line.left(tab).endsWith(QLatin1String("ERROR:"))) continue;
        errors << line.mid(tab + 1);
    }
    return errors;
}

namespace {

// ISBN and ISSN check digits of every $a of the format's ISBN and ISSN
// fields; an invalid number gives its field "ISBN错误;" or "ISSN错误;" once.
bool CheckStandardNumbers(const colfield& record, const QString& marc, QStringList& warnings) {
    QString isbnTag, issnTag;
    if (marc == QLatin1String("usmarc")) {
        isbnTag = QStringLiteral("020");
        issnTag = QStringLiteral("022");
    } else if (marc == QLatin1String("cnmarc")) {
        isbnTag = QStringLiteral("010");
        issnTag = QStringLiteral("011");
    } else {
        // Other formats have no number fields to test here and count as passed.
        return true;
    }
    bool ok = true;
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        const bool isbn = f.id == isbnTag;
        if ((!isbn && f.id != issnTag) || !f.subfields) continue;
        for (int s = 1; s <= f.subfields->count(); ++s) {
            const subfield& sf = f.subfields->Item(s);
            if (sf.subid != QLatin1String("|a") || sf.subcontent.isEmpty()) continue;
            if (CheckIsbnIssn(sf.subcontent, isbn ? QStringLiteral("isbn") : QStringLiteral("issn"))) continue;
            // The text is set only while the entry is empty, so a field with two bad numbers is
            // named once; the verdict turns false either way.
            if (warnings[i - 1].isEmpty()) warnings[i - 1] = isbn ? QStringLiteral("ISBN错误;") : QStringLiteral("ISSN错误;");
            ok = false;
        }
    }
    return ok;
}

}  // namespace

bool ValidateRecord(ValidationTarget& target, int language, int material, int subtype, const QString& level,
                    bool newRecord, bool checkIsbnIssn) {
    colfield& record = target.record;
    const QString& marc = target.Ms_marcstring;
    const int n = record.count();
    ValidationLists lists;
    // Runs to n inclusive to make room for the record entry after the field entries.
    for (int i = 0; i <= n; ++i) {
        lists.errors << QString();
        lists.warnings << QString();
    }
    bool ok = true;

    if (checkIsbnIssn && !CheckStandardNumbers(record, marc, lists.warnings)) ok = false;
    if (n >= 1 && !CheckLeader(record, language, level, lists.errors[0])) ok = false;

    // Level "S" runs nothing more, but what it found is still reported and
    // marked below, so that a failure never comes back with an empty report.
    if (level != QLatin1String("S")) {
        if (!CheckSubfieldCodes(record, language, lists.warnings, marc)) ok = false;
        // Only a result of 3 or more fails the record. If nothing else fails, the lists are
        // dropped without being reported.
        for (const QString& tag : RepeatLimitTags(marc, language, level))
            if (CheckRepeatLimit(record, tag, lists.errors) >= 3) ok = false;
        if (!CheckRuleTable(record, language, material, subtype, level, newRecord, lists.errors, marc)) ok = false;
        if (level == QLatin1String("X")) {
            if (IsCnmarcLanguage(language)) {
                if (!CheckCnmarc100And102(record, marc, lists.warnings)) ok = false;
                if (!CheckCnmarcDates(record, marc, lists.warnings)) ok = false;
                // An unknown subtype (-1) skips the map check instead of failing it.
                if (material == 3 && subtype >= 0 && subtype <= 5 &&
                    !CheckMapCodedFields(subtype, record, marc, lists.warnings))
                    ok = false;
            } else if (IsUsmarcLanguage(language)) {
                if (!CheckUsmarc008(language, record, marc, lists.warnings)) ok = false;
                if (!CheckUsmarcDates(record, marc, lists.warnings)) ok = false;
            }
        }
    }

    // Cleared before either return, so a passing record leaves an empty report and no lines of an
    // earlier run remain.
    target.str_checkreport.clear();
    // Reads the window's working record, not the copy that the other checks use.
    if (level != QLatin1String("S") &&
        !CheckHoldingsCode(newRecord, target.Mcolfield_allRecord, marc, lists.errors))
        ok = false;
    // Must come before WriteReport, which would otherwise lose its new marks, and before the early
    // return, so that a record that now passes also loses its old ones.
    ResetEarlierMarks(target.rows);
    if (ok) return true;
    WriteReport(target, lists);
    return false;
}
