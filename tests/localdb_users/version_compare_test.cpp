// The comparison of a record's edited and proof-read versions: which fields
// pair up, where rows of proof-read-only fields go, the marks and the row
// heights.
#include "localdb/version_compare.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "records/iso2709_writer.h"
#include "test_env.h"

#include <gtest/gtest.h>

namespace {

// A field in short form, for the lists given to Record. The content is a QString because some
// cases hold Chinese text, while tag and indicators are plain Latin-1.
struct F {
    const char* tag;
    const char* ind;
    QString content;
};

// Builds a record with its fields in the order given, which is the order the comparison meets them
// in. The type goes to the record and to each field; no leader is added here.
colfield Record(std::initializer_list<F> fields, const QString& type = QStringLiteral("usmarc")) {
    colfield r;
    r.marctype = type;
    r.submarclen = 1;
    for (const F& f : fields)
        r.append(QString::fromLatin1(f.tag), QString::fromLatin1(f.ind), f.content, type, QStringLiteral("nothing"));
    return r;
}

// Shared contents, so that two versions in a case differ just where the case means them to.
const QString kTitle = QStringLiteral("|aTitle");
const QString kSubject = QStringLiteral("|aHistory");

// "tag:tag" for each row (edited side : proof-read side).
QStringList Pairs(const QVector<CompareRow>& rows) {
    QStringList out;
    // Column 1 holds the edited tag and column 5 the proof-read one. A field found on one side
    // leaves the other empty, so "650:" is an edited field without a partner and ":650" a
    // proof-read one.
    for (const CompareRow& r : rows) out << r.cells[1] + QLatin1Char(':') + r.cells[5];
    return out;
}

// The marked columns of a row, as "column=mark letter" (S shadow, Y yellow,
// R red).
QString Marks(const CompareRow& row) {
    QString out;
    for (int c = 0; c < kCompareColumns; ++c) {
        // Stays null for an unmarked column, which then adds nothing, so a row without differences
        // gives an empty string.
        const char* letter = nullptr;
        switch (row.marks[c]) {
        case CompareMark::ButtonShadow: letter = "S"; break;
        case CompareMark::Yellow: letter = "Y"; break;
        case CompareMark::Red: letter = "R"; break;
        case CompareMark::None: break;
        }
        if (letter) out += QString::number(c) + QLatin1String(letter);
    }
    return out;
}

TEST(VersionCompare, PairsFieldsAndMarksTheirDifferences) {
    struct Case {
        const char* name;
        colfield edited;
        colfield proofread;
        QStringList pairs;
        QStringList marks;  // one entry per row
    };
    // Columns 1 to 3 are tag, indicators and content of the edited side, 5 to 7 those of the
    // proof-read side. Red marks the three cells of the side that lacks the field; yellow marks
    // differing indicators and shadow differing contents, each on both sides. With one edited 650
    // against two proof-read, the pair without marks shows that the first proof-read one was
    // matched, and the left-over goes above it.
    const Case cases[] = {
        {"identical",
         Record({{"001", "", "A1"}, {"245", "10", kTitle}, {"650", " 0", kSubject}}),
         Record({{"001", "", "A1"}, {"245", "10", kTitle}, {"650", " 0", kSubject}}),
         {"001:001", "245:245", "650:650"},
         {"", "", ""}},
        {"two edited 650, one proof-read",
         Record({{"245", "10", kTitle}, {"650", " 0", kSubject}, {"650", " 0", QStringLiteral("|aArt")}}),
         Record({{"245", "10", kTitle}, {"650", " 0", kSubject}}),
         {"245:245", "650:650", "650:"},
         {"", "", "5R6R7R"}},
        {"one edited 650, two proof-read",
         Record({{"245", "10", kTitle}, {"650", " 0", kSubject}, {"700", "1 ", QStringLiteral("|aLi")}}),
         Record({{"245", "10", kTitle}, {"650", " 0", kSubject}, {"650", " 0", QStringLiteral("|aArt")},
                 {"700", "1 ", QStringLiteral("|aLi")}}),
         {"245:245", ":650", "650:650", "700:700"},
         {"", "1R2R3R", "", ""}},
        {"indicators alone",
         Record({{"245", "10", kTitle}}),
         Record({{"245", "00", kTitle}}),
         {"245:245"},
         {"2Y6Y"}},
        {"contents and indicators",
         Record({{"245", "10", kTitle}}),
         Record({{"245", "00", QStringLiteral("|aTitle :|bmore")}}),
         {"245:245"},
         {"2Y3S6Y7S"}},
        {"proof-read field past every tag",
         Record({{"245", "10", kTitle}, {"650", " 0", kSubject}}),
         Record({{"245", "10", kTitle}, {"650", " 0", kSubject}, {"856", "40", QStringLiteral("|uhttp://x")}}),
         {"245:245", "650:650", ":856"},
         {"", "", "1R2R3R"}},
        {"proof-read field before every tag",
         Record({{"245", "10", kTitle}}),
         Record({{"020", "  ", QStringLiteral("|a7-5000-0000-1")}, {"245", "10", kTitle}}),
         {":020", "245:245"},
         {"1R2R3R", ""}},
    };
    for (const Case& c : cases) {
        const QVector<CompareRow> rows = CompareVersions(c.edited, c.proofread, QStringLiteral("usmarc"));
        EXPECT_EQ(Pairs(rows), c.pairs) << c.name;
        QStringList marks;
        for (const CompareRow& r : rows) marks << Marks(r);
        EXPECT_EQ(marks, c.marks) << c.name;
    }
}

TEST(VersionCompare, ACounterpartWithEmptyContentCountsAsMissing) {
    colfield proofread = Record({{"245", "10", kTitle}, {"500", "  ", QStringLiteral("|anote")}});
    // Items count from 1, so this is the field 500. Its tag and indicators stay, and the content
    // alone is emptied.
    proofread.Item(2).content.clear();
    const QVector<CompareRow> rows =
        CompareVersions(Record({{"245", "10", kTitle}, {"500", "  ", QStringLiteral("|anote")}}), proofread,
                        QStringLiteral("usmarc"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(Marks(rows.at(1)), QStringLiteral("5R6R7R"));
    EXPECT_EQ(rows.at(1).cells[5], QStringLiteral("500"));  // shown, but marked as missing
}

TEST(VersionCompare, RowsShowCaptionsFromTheRuleTree) {
    // The caption is looked up by record type and tag, so it is saved before the comparison. Field
    // 650 gets none and its caption cell stays empty.
    SaveSetting(AppState().str_appname, RuleSection(QStringLiteral("usmarc"), QStringLiteral("245")),
                QStringLiteral("caption"), QStringLiteral("题名"));
    const QVector<CompareRow> rows =
        CompareVersions(Record({{"245", "10", kTitle}, {"650", " 0", kSubject}}),
                        Record({{"245", "10", kTitle}, {"650", " 0", kSubject}}), QStringLiteral("usmarc"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).cells[0], QStringLiteral("题名"));
    EXPECT_EQ(rows.at(1).cells[0], QString());
    EXPECT_EQ(rows.at(0).cells[3], kTitle);
    EXPECT_EQ(rows.at(0).cells[2], QStringLiteral("10"));
    // Column 4 stands between the two sides and carries no text.
    EXPECT_TRUE(rows.at(0).cells[4].isEmpty());
}

TEST(VersionCompare, RowHeightsFollowTheLongerContent) {
    // The longer content decides. Up to 18 characters the height is 300; above that the numbers
    // follow 280 * (length / 18 + 1) in whole numbers: 19 gives 560, 50 gives 840 and 180 gives
    // 3080. From 181 on it is a fixed 3000.
    const struct {
        int edited;
        int proof;
        int height;
    } cases[] = {{0, 0, 300}, {18, 18, 300}, {19, 0, 560}, {0, 19, 560}, {50, 3, 840},
                 {180, 0, 3080}, {181, 0, 3000}, {5, 400, 3000}, {36, 37, 840}};
    for (const auto& c : cases)
        EXPECT_EQ(FitCompareRowHeight(QString(c.edited, QLatin1Char('x')), QString(c.proof, QLatin1Char('y'))),
                  c.height)
            << c.edited << "/" << c.proof;
    // The rows carry their heights.
    const QVector<CompareRow> rows = CompareVersions(Record({{"500", "  ", QString(50, QLatin1Char('n'))}}),
                                                     Record({{"500", "  ", QStringLiteral("|ashort")}}),
                                                     QStringLiteral("usmarc"));
    ASSERT_EQ(rows.size(), 1);
    // The edited content has 50 characters and the proof-read one six, so the row takes the height
    // for 50.
    EXPECT_EQ(rows.at(0).height, 840);
}

TEST(VersionCompare, InsertRowGoesBeforeTheFirstRowOfNoSmallerTag) {
    auto rowsOf = [](std::initializer_list<const char*> tags) {
        QVector<CompareRow> rows;
        for (const char* t : tags) {
            CompareRow r;
            // Rows of proof-read-only fields carry their tag in column 5.
            if (t[0] == '+')
                r.cells[5] = QString::fromLatin1(t + 1);
            else
                r.cells[1] = QString::fromLatin1(t);
            rows << r;
        }
        return rows;
    };
    // Rows count from 1. For 650 among 001, 245, 650, 650, 700 the first row that is not smaller
    // is the third. For 999 there is none, so the result is one past the five rows. The tag of a
    // proof-read-only row counts too: 260 stops at "+260" in row 3, and 300 passes it and stops at
    // 650 in row 4.
    const struct {
        QVector<CompareRow> rows;
        const char* tag;
        int row;
    } cases[] = {
        {rowsOf({}), "650", 1},
        {rowsOf({"001", "245", "650", "650", "700"}), "650", 3},
        {rowsOf({"001", "245", "650", "650", "700"}), "000", 1},
        {rowsOf({"001", "245", "650", "650", "700"}), "999", 6},  // above the trailing empty row
        {rowsOf({"001", "245", "+260", "650"}), "300", 4},
        {rowsOf({"001", "245", "+260", "650"}), "260", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindCompareInsertRow(c.rows, QString::fromLatin1(c.tag)), c.row)
            << c.tag << " among " << c.rows.size();
    // Here a proof-read-only row does not count: of the three rows for 650, two have the tag on
    // the edited side.
    EXPECT_EQ(CountEditedTagRows(rowsOf({"650", "+650", "650", "700"}), QStringLiteral("650")), 2);
}

TEST(VersionCompare, StoredVersionsAreReadInTheirOwnCharacterSets) {
    LocalRecordRow row;
    row.marctype = QStringLiteral("cnmarc");
    // The two versions name their character sets separately: language goes with editmarc and
    // checklan with checkmarc. What is stored as "unicode" here is written below as "ucs-2".
    row.language = QStringLiteral("unicode");
    row.checklan = QStringLiteral("utf-8");
    row.message = QStringLiteral("请核对题名");
    row.checkstatus = 2;
    const colfield edited = Record({{"001", "", "C1"}, {"200", "1 ", QStringLiteral("|a中国历史")}},
                                   QStringLiteral("cnmarc"));
    const colfield proof = Record({{"001", "", "C1"}, {"200", "1 ", QStringLiteral("|a中国通史")}},
                                  QStringLiteral("cnmarc"));
    // The same Chinese text is stored in two encodings, so reading both with one character set
    // would garble a side and the contents checked below would not match.
    row.editmarc = WriteIso2709Record(QStringLiteral("ucs-2"), row.marctype, edited);
    row.checkmarc = WriteIso2709Record(QStringLiteral("utf-8"), row.marctype, proof);
    const RecordComparison cmp = CompareStoredVersions(row);
    EXPECT_EQ(cmp.message, row.message);
    QStringList tags;
    for (const CompareRow& r : cmp.rows) tags << r.cells[1];
    ASSERT_EQ(tags, QStringList({"000", "001", "200"}));  // the leader takes part
    EXPECT_EQ(cmp.rows.at(2).cells[3], QStringLiteral("|a中国历史"));
    EXPECT_EQ(cmp.rows.at(2).cells[7], QStringLiteral("|a中国通史"));
    // The indicators agree, so the contents alone are marked; the equal field 001 has no marks at
    // all.
    EXPECT_EQ(Marks(cmp.rows.at(2)), QStringLiteral("3S7S"));
    EXPECT_EQ(Marks(cmp.rows.at(1)), QString());

    EXPECT_TRUE(CanCompareVersions(row));
    // Nothing but the status changes between these checks, so it alone turns the answer: 2 allows
    // the comparison, 0 and 1 do not.
    for (int status : {0, 1}) {
        row.checkstatus = status;
        EXPECT_FALSE(CanCompareVersions(row)) << status;
    }
}

}  // namespace
