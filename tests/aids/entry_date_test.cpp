// The entry date: today's date from the injected clock goes into a blank
// USMARC 008/00-05 or CNMARC 100 $a/0-7, in the record and in the grid.
#include "aids/entry_date.h"
#include "records/record_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows of a record grid as ShowRecord lays them out: row 0 header, row 1
// leader, then a row per field (empty code) and one per subfield, each
// reading the record as it stands when asked (as the editor's grid does).
class RecordGrid : public EntryDateGrid {
public:
    // Field rows carry a tag and leave the code empty; subfield rows do the reverse.
    struct Row {
        QString tag, code, content;
    };
    // The grid keeps a reference to the record, not a copy, so the record has to outlive it and
    // later changes show through.
    explicit RecordGrid(const colfield& record) : m_record(record) {}
    // Gives the first field row with this tag, or -1. The search starts at 2 to pass over the
    // header and leader rows.
    int FindTagRow(const QString& tag) const override {
        const std::vector<Row> rows = Rows_();
        for (int r = 2; r < int(rows.size()); ++r)
            if (rows[size_t(r)].tag == tag) return r;
        return -1;
    }
    int Rows() const override { return int(Rows_().size()); }
    // Columns 2, 4 and 5 hold tag, code and content; other columns read as empty. A row out of
    // range, -1 included, makes at() throw instead of returning blank text.
    QString TextMatrix(int row, int col) const override {
        const Row r = Rows_().at(size_t(row));
        return col == 2 ? r.tag : col == 4 ? r.code : col == 5 ? r.content : QString();
    }

private:
    // Rebuilt on each call, so a row number holds only while the record keeps its fields and
    // subfields. Field 000 gets no row here because row 1 already stands for the leader. Record
    // items count from 1, rows from 0.
    std::vector<Row> Rows_() const {
        std::vector<Row> rows = {{"字段", "", ""}, {"", "", ""}};
        for (int i = 1; i <= m_record.count(); ++i) {
            const field& f = m_record.Item(i);
            if (f.id == QLatin1String("000")) continue;
            rows.push_back({f.id, "", f.content});
            if (f.subfields)
                for (int s = 1; s <= f.subfields->count(); ++s)
                    rows.push_back({"", f.subfields->Item(s).subid, f.subfields->Item(s).subcontent});
        }
        return rows;
    }
    const colfield& m_record;
};

// Pins the clock to 7 March 2026, whose month and day need zero padding. The empty function in
// TearDown brings back the system date, so the pinned one doesn't leak into other tests.
class EntryDate : public ::testing::Test {
protected:
    void SetUp() override {
        SetEntryDateClock([] { return QDate(2026, 3, 7); });
    }
    void TearDown() override { SetEntryDateClock({}); }
};

// A null content leaves 008 out, while an empty one adds an 008 with no text. When present, 008 is
// item 2.
colfield Usmarc008(const QString& content) {
    colfield r;
    r.marctype = "usmarc";
    r.append("001", "", "ocm1", "usmarc", "");
    if (!content.isNull()) r.append("008", "", content, "usmarc", "");
    r.append("245", "10", "|aTitle", "usmarc", "");
    return r;
}

TEST_F(EntryDate, ClockIsInjectableAndResettable) {
    EXPECT_EQ(EntryDateToday(), QDate(2026, 3, 7));
    SetEntryDateClock({});
    EXPECT_EQ(EntryDateToday(), QDate::currentDate());
}

// A result of -1 goes with a stamped field, 0 with one left alone. Content shorter than six
// characters is discarded, not shifted: "abc" becomes the date plus 34 blanks, 40 characters in
// all. A single non-blank among the first six is enough to keep the field as it was.
TEST_F(EntryDate, Usmarc008) {
    const QString tail = QStringLiteral("s2020    xxu           000 0 eng d");  // 34 characters
    struct Case {
        const char* what;
        QString before;
        QString after;
        int result;
    } cases[] = {
        {"six blanks", "      " + tail, "260307" + tail, -1},
        {"three characters", "abc", "260307" + QString(34, ' '), -1},
        {"empty", "", "260307" + QString(34, ' '), -1},
        {"five blanks", "     ", "260307" + QString(34, ' '), -1},
        {"date present", "991231" + tail, "991231" + tail, 0},
        {"one non-blank", "     1" + tail, "     1" + tail, 0},
    };
    for (const Case& c : cases) {
        colfield record = Usmarc008(c.before);
        const field* f008 = &record.Item(2);
        RecordGrid grid(record);
        EXPECT_EQ(StampEntryDate("008", record, "usmarc", grid), c.result) << c.what;
        EXPECT_EQ(record.Item(2).content, c.after) << c.what;
        // Stamping has to edit the field in place; the same address shows that it wasn't replaced.
        EXPECT_EQ(&record.Item(2), f008);
        EXPECT_EQ(grid.TextMatrix(grid.FindTagRow("008"), 5), c.after) << c.what;
    }
    // Without an 008 the call reports 0.
    colfield none = Usmarc008(QString());
    RecordGrid grid(none);
    EXPECT_EQ(StampEntryDate("008", none, "usmarc", grid), 0);
}

colfield Cnmarc100(const QString& content) {
    colfield r;
    r.marctype = "cnmarc";
    r.append("001", "", "VSK 1", "cnmarc", "");
    r.append("100", "  ", content, "cnmarc", "");
    r.append("200", "1 ", "|a红楼梦", "cnmarc", "");
    return r;
}

// The date takes eight characters here, so a short or empty $a is rebuilt as 8 + 28 = 36
// characters. In the $b case the result is -1 although the text stays the same, so -1 alone
// doesn't prove that a date was written.
TEST_F(EntryDate, Cnmarc100) {
    const QString tail = QStringLiteral("d1982    em y0chiy50      ea");  // 28 characters
    struct Case {
        const char* what;
        QString before;  // 100 content
        QString a;       // 100 $a afterwards
        int result;
    } cases[] = {
        {"eight blanks", "|a        " + tail + "|bx", "20260307" + tail, -1},
        {"short", "|a2026", "20260307" + QString(28, ' '), -1},
        {"empty $a", "|a|bx", "20260307" + QString(28, ' '), -1},
        {"date present", "|a19991231" + tail, "19991231" + tail, 0},
        {"first row is $b: nothing", "|b        " + tail, "        " + tail, -1},
    };
    for (const Case& c : cases) {
        colfield record = Cnmarc100(c.before);
        const field* f100 = &record.Item(2);
        RecordGrid grid(record);
        const int row = grid.FindTagRow("100");
        EXPECT_EQ(StampEntryDate("100", record, "cnmarc", grid), c.result) << c.what;
        const field& f = record.Item(2);
        EXPECT_EQ(&f, f100);
        EXPECT_EQ(f.subfields->Item(1).subcontent, c.a) << c.what;
        // The field holds its text twice, as one string and as a subfield list, and both must
        // agree after the stamp.
        EXPECT_EQ(f.content, f.contentrefresh()) << c.what;
        // The row right after the field row is its first subfield.
        EXPECT_EQ(grid.TextMatrix(row + 1, 5), c.a) << c.what;
        EXPECT_EQ(grid.TextMatrix(row, 5), f.content) << c.what;
    }
    // The date lands in record, subfield row and field row together.
    colfield record = Cnmarc100("|a        " + tail);
    RecordGrid grid(record);
    StampEntryDate("100", record, "cnmarc", grid);
    EXPECT_EQ(record.Item(2).content, "|a20260307" + tail);
    EXPECT_EQ(grid.TextMatrix(grid.FindTagRow("100"), 5), "|a20260307" + tail);
    EXPECT_EQ(grid.TextMatrix(grid.FindTagRow("100") + 1, 5), "20260307" + tail);
}

}  // namespace
