// The record validator on a copy of a working record: report lines, row
// marks by field identity, level "S" findings and the reset of earlier marks.
#include "validation/record_validator.h"

#include "platform/settings_store.h"
#include "records/record_model.h"
#include "validation_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A grid whose field i stands on row 10 * i (the leader, field 1, on row 2),
// so that a wrong row number shows at once.
class TableRows : public ValidationRows {
public:
    // Field indexes are 1-based, so the highest field row is 10 * fields. The count is one more
    // than that: 9 fields give 91 rows, and a loop over row < RowCount() still reaches row 90.
    explicit TableRows(int fields) : m_count(10 * fields + 1) {}
    int RowCount() const override { return m_count; }
    int RowOfField(int fieldIndex) const override { return fieldIndex == 1 ? 2 : 10 * fieldIndex; }
    bool IsRowMarked(int row) const override { return marks.count(row) > 0; }
    void ResetRowMark(int row) override { marks.erase(row); }
    // The map holds one status per row, so a second mark on a row replaces the first. Erasing a
    // row that has no mark does nothing.
    void MarkRow(int row, const QString& status) override { marks[row] = status; }
    std::map<int, QString> marks;

private:
    int m_count;
};

const char* k008 = "200101s2001    xxu           000 1 eng d";  // 40 characters

// Holds everything by value, because the grid, the report and the copy that one run works on are
// locals of Validate and end with it.
struct Outcome {
    bool passed;
    QString report;
    std::map<int, QString> marks;
    colfield copy;
};

// Runs the validator on a fresh copy of the record. The marks in earlier are put on the grid
// before the run, so a test can tell whether the validator removes marks left by a previous check.
Outcome Validate(const colfield& working, int language, const char* level, bool newRecord = true,
             std::map<int, QString> earlier = {}) {
    colfield copy = working;
    TableRows rows(working.count());
    rows.marks = std::move(earlier);
    // The report starts non-empty, so a test that expects an empty report also proves that the
    // validator clears the old text.
    QString report = QStringLiteral("stale");
    ValidationTarget target{copy, working, working.marctype, rows, report};
    const bool passed = ValidateRecord(target, language, 0, -1, QString::fromUtf8(level), newRecord, true);
    return {passed, report, rows.marks, copy};
}

// Builds the expected report text. Each line, the last one included, ends in line feed followed by
// carriage return, in that order, and the comparisons are exact.
QString Lines(std::initializer_list<const char*> lines) {
    QString all;
    for (const char* l : lines) all += QString::fromUtf8(l) + QStringLiteral("\n\r");
    return all;
}

TEST(ValidateRecord, LeaderErrorAndIsbnWarningOnTheirRows) {
    // The leader is written in short form: its first character is position 05, the sixth is 17 and
    // the seventh is 18. The x therefore breaks position 05. In 020, the weighted sum of
    // 0-306-40615 is 130, which leaves 9 modulo 11, so the check digit must be 2 and not 3. That
    // field is number 3 and stands on row 30.
    const colfield working = MakeRecord("usmarc", {{"000", "", "xam a a"},
                                                   {"008", "", k008},
                                                   {"020", "  ", "|a0-306-40615-3"},
                                                   {"040", "  ", "|aDLC"},
                                                   {"095", "  ", "|aQ1"},
                                                   {"245", "10", "|aTitle"},
                                                   {"260", "  ", "|aPlace"},
                                                   {"300", "  ", "|a200 p.|c24 cm"},
                                                   {"650", " 0", "|aSubject"}});
    const Outcome r = Validate(working, 1, "X");
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.report.toStdString(), Lines({"(2)ERROR:\t记录头标：头标区/05应为n,a,c或p;", "(30)Warning:\t020字段：ISBN错误;"}).toStdString());
    EXPECT_EQ(r.marks, (std::map<int, QString>{{2, "ERROR"}, {30, "Warning"}}));
    EXPECT_EQ(working.Item(1).content, QStringLiteral("xam a a"));  // only the copy is validated

    // Mended, the same record passes: the marks of the failed check go, the
    // report is empty.
    colfield mended = working;
    mended.Item(1).content = QStringLiteral("nam a a");
    // The new text carries a second |a inside it, so the refreshed field offers the number both
    // with and without hyphens, and both must be accepted.
    mended.Item(3).subfields->Item(1).subcontent = QStringLiteral("0-306-40615-2|a0306406152");
    // The field's content is a separate string from its subfields. Without this refresh it would
    // still hold the old number.
    mended.Item(3).content = mended.Item(3).contentrefresh();
    const Outcome again = Validate(mended, 1, "X", true, r.marks);
    EXPECT_TRUE(again.passed) << again.report.toStdString();
    EXPECT_EQ(again.report, QString());
    EXPECT_TRUE(again.marks.empty());
}

TEST(ValidateRecord, IsbnMessageOncePerField) {
    // Both numbers in 020 are wrong (the second should end in 7), yet one line is expected. In 022
    // the first number is right, with sum 120 and check digit 1, and the second is wrong, so the
    // test must look past a good first subfield.
    const colfield working = MakeRecord("usmarc", {{"000", "", "nam a a"},
                                                   {"008", "", k008},
                                                   {"020", "  ", "|a0-306-40615-3|a9780306406150"},
                                                   {"022", "  ", "|a0317-8471|a0317-8472"},
                                                   {"040", "  ", "|aDLC"},
                                                   {"095", "  ", "|aQ1"},
                                                   {"245", "10", "|aTitle"},
                                                   {"260", "  ", "|aPlace"},
                                                   {"300", "  ", "|a200 p.|c24 cm"},
                                                   {"650", " 0", "|aSubject"}});
    const Outcome r = Validate(working, 1, "X");
    EXPECT_EQ(r.report.toStdString(), Lines({"(30)Warning:\t020字段：ISBN错误;", "(40)Warning:\t022字段：ISSN错误;"}).toStdString());
}

// Equal tags need not be adjacent in block order: each field's line names
// its own row.
TEST(ValidateRecord, RowsComeFromTheFieldsThemselves) {
    colfield working = MakeRecord("usmarc", {{"000", "", "nam a a"},
                                             {"008", "", k008},
                                             {"040", "  ", "|aDLC"},
                                             {"095", "  ", "|aQ1"},
                                             {"245", "10", "|aTitle"},
                                             {"260", "  ", "|aPlace"},
                                             {"300", "  ", "|a200 p.|c24 cm"}});
    // Seven fields exist already, so these become fields 8, 9 and 10, with a 600 between the two
    // 650s.
    for (const char* f : {"650", "600", "650"}) {
        field extra;
        extra.id = f;
        extra.indicator = QLatin1String(f) == QLatin1String("600") ? "10" : " 0";
        colsubfield subs;
        subs.append("|a", "Subject");
        // The count is 7 when the first 650 is built and 9 when the second is, so only field 10
        // gets the bad code. A row looked up by tag would give 80 instead of 100.
        if (QLatin1String(f) == QLatin1String("650") && working.count() > 8) subs.append("|A", "wrong code");
        extra.subfields = subs;
        extra.content = extra.contentrefresh();
        working.append_field(extra);
    }
    ASSERT_EQ(working.Item(10).id, QStringLiteral("650"));
    const Outcome r = Validate(working, 1, "X");
    EXPECT_EQ(r.report.toStdString(), Lines({"(100)Warning:\t650字段：子字段名|A不正确;"}).toStdString());
    EXPECT_EQ(r.marks, (std::map<int, QString>{{100, "Warning"}}));
}

// Level "S" runs only the standard-number and leader tests, but what they find
// is reported and marked like at any other level.
TEST(ValidateRecord, LevelSFindingsAreReported) {
    // This name equals the 920 |a of the first two records below. The bare record at the end
    // carries X1 instead.
    SaveSetting(QStringLiteral("d3950urodir"), QStringLiteral("institution"), QStringLiteral("name"), "100010");
    const colfield leader18 = MakeRecord("usmarc", {{"000", "", "nam a c"},
                                                    {"245", "10", "|aTitle"},
                                                    {"920", "  ", "|a100010|z4"}});
    Outcome r = Validate(leader18, 1, "S");
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.report.toStdString(), Lines({"(2)ERROR:\t记录头标：头标区/18应为a或i;"}).toStdString());
    EXPECT_EQ(r.marks, (std::map<int, QString>{{2, "ERROR"}}));
    // Besides reporting position 18, the run fills the blank position 17 of the copy with 5. The
    // expected text pins that change.
    EXPECT_EQ(r.copy.Item(1).content, QStringLiteral("nam a5c"));

    const colfield isbn = MakeRecord("usmarc", {{"000", "", "nam a a"},
                                                {"020", "  ", "|a0-306-40615-3"},
                                                {"920", "  ", "|a100010|z4"}});
    r = Validate(isbn, 1, "S");
    // At this level a warning alone is enough to fail the record.
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.report.toStdString(), Lines({"(20)Warning:\t020字段：ISBN错误;"}).toStdString());
    EXPECT_EQ(r.marks, (std::map<int, QString>{{20, "Warning"}}));

    // Nothing else is checked at "S": a record missing every mandatory field
    // and with a bad holdings code passes, its earlier marks reset.
    const colfield bare = MakeRecord("usmarc", {{"000", "", "nam a a"}, {"920", "  ", "|aX1|z4"}});
    r = Validate(bare, 1, "S", true, {{2, "ERROR"}});
    EXPECT_TRUE(r.passed);
    EXPECT_EQ(r.report, QString());
    EXPECT_TRUE(r.marks.empty());
}

TEST(ValidateRecord, RecordEntryComesFirstAndErrorsAndWarningsShareARow) {
    const colfield working = MakeRecord("usmarc", {{"000", "", "nam a3a"},
                                                   {"020", "  ", "|a0-306-40615-3"},
                                                   {"245", "10", "|aTitle"}});
    const Outcome r = Validate(working, 1, "X");
    EXPECT_FALSE(r.passed);
    // The entry for the whole record has no row number in front, unlike the field lines after it.
    ASSERT_TRUE(r.report.startsWith(QStringLiteral("ERROR:\t"))) << r.report.toStdString();
    EXPECT_TRUE(r.report.contains(QStringLiteral("\n\r(2)ERROR:\t记录头标：头标区/17应为1或空位;\n\r")));
    EXPECT_TRUE(r.report.contains(QStringLiteral("(20)Warning:\t020字段：ISBN错误;\n\r")));
    // Using at() makes a missing mark fail the test, where operator[] would not compile on a const
    // map.
    EXPECT_EQ(r.marks.at(2), QStringLiteral("ERROR"));
    EXPECT_EQ(r.marks.at(20), QStringLiteral("Warning"));
}

}  // namespace
