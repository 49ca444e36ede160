// The cataloguing-source marks (801 / 040 $d and leader/05), their
// restoration in a sent update, and the resubmission of a union record as
// an update, on records and on the editor's grid model.
#include "submission/source_fields.h"

#include "editor/record_grid.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "submission_records.h"

#include <memory>

namespace {

// A fixed date keeps the written $c predictable: 2026-03-05 appears as "20260305" in the expected
// fields, whatever day the tests run.
const QDate kToday(2026, 3, 5);

// Fixture for the record-level tests. It fixes the three inputs a source mark depends on besides
// the records: the seeded settings, the region code and the clock. The region code is stored as
// "bj" but expected as "BJ" in new 801 $b and 040 $d subfields, so the tests also cover the change
// to capitals.
class SourceFieldsTest : public testing::Test {
protected:
    void SetUp() override {
        // Seeding comes first and the region code second, so the value in force is the one set
        // here. Tests that need another code set it again in their loop.
        SeedTestSettings();
        SetRegionCode(QStringLiteral("bj"));
        SetSourceFieldsClock([] { return kToday; });
    }
    // The clock is set through a free function and so outlives the fixture object. Handing in an
    // empty one keeps the fixed date from leaking into later tests.
    void TearDown() override { SetSourceFieldsClock({}); }

    // The window over `working` (the server's copy `server`).
    SourceFieldsWindow Window(const colfield& working, const colfield* server, const QString& marc,
                              int language = 0) {
        // The window stores pointers to both records, not copies, so they must outlive it. A null
        // server stands for a new record. The grid and the reset callback stay unset here; the
        // grid tests fill them in themselves.
        SourceFieldsWindow w;
        w.Mcolfield_allRecord = &working;
        w.col_serverrecord = server;
        w.Ms_marcstring = marc;
        w.n_language = language;
        return w;
    }
};

// ---------------------------------------------------------------------------
// Where a new 801 goes

TEST_F(SourceFieldsTest, SourceFieldPosition) {
    // The position is the number, counted from 1, of the field that the new 801 follows, which is
    // also how insert() takes it. With 000, 200, 830, 920 the result 2 means after 200 and so in
    // front of 830. -1 means at the end, which covers the empty record and a last 801 with nothing
    // behind it.
    struct Case {
        const char* name;
        std::initializer_list<F> fields;
        int position;
    } cases[] = {
        {"empty record", {}, -1},
        {"no 801, no 8XX or 9XX", {{"000", "", "nam0 1 "}, {"001", "", "X"}, {"200", "1 ", "|aA"}}, -1},
        {"no 801: in front of the first 8XX/9XX",
         {{"000", "", "nam0 1 "}, {"200", "1 ", "|aA"}, {"830", " 0", "|aS"}, {"920", "  ", "|aL"}}, 2},
        {"after the last 801",
         {{"000", "", "nam0 1 "}, {"801", " 0", "|aCN"}, {"801", " 1", "|aCN"}, {"830", " 0", "|aS"}}, 3},
        {"the last 801 is the last field", {{"000", "", "nam0 1 "}, {"200", "1 ", "|aA"}, {"801", " 0", "|aCN"}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SourceFieldPosition(MakeRecord("cnmarc", c.fields)), c.position);
    }
}

// ---------------------------------------------------------------------------
// New records

TEST_F(SourceFieldsTest, NewCnmarcRecord) {
    // Rows for the path without a server copy. A CNMARC record gains an 801 with second indicator
    // 0 unless one with data is present; a blank one does not count and gives way, its indicators
    // " 2" included. The "Bj" row shows that the stored letter case of the region code does not
    // matter, while the last row shows that it does for 099 $b.
    struct Case {
        const char* name;
        const char* marc;
        const char* region;
        std::initializer_list<F> record;
        std::initializer_list<F> expected;  // empty: unchanged
    } cases[] = {
        {"gains an 801 \" 0\" in front of the first 9XX field", "cnmarc", "bj",
         {{"000", "", "nam0 1 "}, {"001", "", "CAL0001"}, {"200", "1 ", "|a书名"}, {"701", " 0", "|a作者"},
          {"920", "  ", "|aBJ0001"}},
         {{"000", "", "nam0 1 "}, {"001", "", "CAL0001"}, {"200", "1 ", "|a书名"}, {"701", " 0", "|a作者"},
          {"801", " 0", "|aCN|bBJ|c20260305"}, {"920", "  ", "|aBJ0001"}}},
        {"a blank 801 is replaced", "cnmarc", "Bj",
         {{"000", "", "nam0 1 "}, {"200", "1 ", "|a书名"}, {"801", " 2", "|a |b "}, {"920", "  ", "|aBJ0001"}},
         {{"000", "", "nam0 1 "}, {"200", "1 ", "|a书名"}, {"801", " 0", "|aCN|bBJ|c20260305"},
          {"920", "  ", "|aBJ0001"}}},
        {"appended when there is no 8XX or 9XX field", "cnmarc", "bj",
         {{"000", "", "nam0 1 "}, {"200", "1 ", "|a书名"}},
         {{"000", "", "nam0 1 "}, {"200", "1 ", "|a书名"}, {"801", " 0", "|aCN|bBJ|c20260305"}}},
        {"an 801 with data stays, whatever its indicators", "cnmarc", "bj",
         {{"000", "", "nam0 1 "}, {"200", "1 ", "|a书名"}, {"801", " 1", "|aCN|bSH"}}, {}},
        {"USMARC: no change", "usmarc", "bj",
         {{"000", "", "nam a  "}, {"040", "  ", "|aABC|cABC"}, {"245", "10", "|aTitle"}}, {}},
        {"empty region code: no change", "cnmarc", "",
         {{"000", "", "nam0 1 "}, {"200", "1 ", "|a书名"}}, {}},
        {"099 $b \"U\" is no update", "cnmarc", "bj",
         {{"000", "", "nam0 1 "}, {"099", "  ", "|aVSK 0000001|bU"}, {"200", "1 ", "|a书名"},
          {"801", " 0", "|aCN|bSH"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the code from SetUp for this row; the empty one is how the "no change" case is
        // reached.
        SetRegionCode(QString::fromLatin1(c.region));
        const QString marc = QString::fromLatin1(c.marc);
        colfield record = MakeRecord(marc, c.record);
        // The window gets a copy taken before the call, because the call changes `record` itself.
        const colfield working = record;
        AddSourceFields(record, false, QStringLiteral("X"), Window(working, nullptr, marc));
        // No row expects a record without fields, so an empty list is free to mean that the input
        // must come back as it was.
        EXPECT_EQ(Lines(record), c.expected.size() ? Lines(c.expected) : Lines(c.record));
    }
}

// The test for an existing 801 reads the window's record, not the one being changed. If it read
// the upload copy, an institution's existing 801 would be missed and a second source mark added.
TEST_F(SourceFieldsTest, NewRecordLooksForAn801InTheWorkingCopy) {
    // The upload copy has no 801, the window's working copy has one.
    colfield upload = MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"200", "1 ", "|a书名"}});
    const colfield working = MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"200", "1 ", "|a书名"},
                                                   {"801", " 0", "|aCN|bSH|c20200101"}});
    AddSourceFields(upload, false, QStringLiteral("X"), Window(working, nullptr, QStringLiteral("cnmarc")));
    // Still 000 and 200. An 801 wrongly added would make it 3.
    EXPECT_EQ(upload.count(), 2);
}

// ---------------------------------------------------------------------------
// Updates of union records

colfield CnmarcServer() {
    // Callers rely on this order by number: 3 is the 099, 4 the 200 whose title they change, and 5
    // the 801 after which they insert. The $b "u" in 099 makes the record an update, and the
    // leader starts with status "n" so that a change to "c" shows.
    return MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"001", "", "VSK 0000001"}, {"099", "  ", "|aVSK 0000001|bu"},
            {"200", "1 ", "|a旧书名"}, {"801", " 0", "|aCN|bSH|c20200101"}, {"920", "  ", "|aBJ0001"}});
}

TEST_F(SourceFieldsTest, CnmarcUpdate) {
    // Rows for the decision whether an update is marked and how. A changed title is needed, and
    // level J blocks the mark except with language 3. Once marked, the status becomes "c", and an
    // 801 already carrying the institution's code decides the rest: none gives a new " 2", a " 2"
    // gets today's date, a " 1" is left alone. The code is matched in any letter case: "bbj" is
    // recognised, and kept as written. With two $c, the first is dated and the second stays
    // 20210101.
    struct Case {
        const char* name;
        const char* level;
        int language;
        const char* title;           // the working copy's 200 $a
        const char* own801;          // an 801 of the institution ("" none): indicators, then content
        const char* own801Content;
        std::initializer_list<F> expected;  // empty: unchanged
    } cases[] = {
        {"level X, title changed: a new 801 \" 2\" after the last 801", "X", 0, "新书名", "", "",
         {{"000", "", "cam0 1 "}, {"001", "", "VSK 0000001"}, {"099", "  ", "|aVSK 0000001|bu"},
          {"200", "1 ", "|a新书名"}, {"801", " 0", "|aCN|bSH|c20200101"}, {"801", " 2", "|aCN|bBJ|c20260305"},
          {"920", "  ", "|aBJ0001"}}},
        {"level J: no change", "J", 0, "新书名", "", "", {}},
        {"level J, Russian: marked", "J", 3, "新书名", "", "",
         {{"000", "", "cam0 1 "}, {"001", "", "VSK 0000001"}, {"099", "  ", "|aVSK 0000001|bu"},
          {"200", "1 ", "|a新书名"}, {"801", " 0", "|aCN|bSH|c20200101"}, {"801", " 2", "|aCN|bBJ|c20260305"},
          {"920", "  ", "|aBJ0001"}}},
        {"key access points unchanged: no change", "X", 0, "旧书名", "", "", {}},
        {"the institution's 801 \" 2\": only its $c", "X", 0, "新书名", " 2", "|aCN|bbj|c20200101|c20210101",
         {{"000", "", "cam0 1 "}, {"001", "", "VSK 0000001"}, {"099", "  ", "|aVSK 0000001|bu"},
          {"200", "1 ", "|a新书名"}, {"801", " 0", "|aCN|bSH|c20200101"},
          {"801", " 2", "|aCN|bbj|c20260305|c20210101"}, {"920", "  ", "|aBJ0001"}}},
        {"the institution's 801 \" 1\": only the status", "X", 0, "新书名", " 1", "|aCN|bBJ|c20200101",
         {{"000", "", "cam0 1 "}, {"001", "", "VSK 0000001"}, {"099", "  ", "|aVSK 0000001|bu"},
          {"200", "1 ", "|a新书名"}, {"801", " 0", "|aCN|bSH|c20200101"}, {"801", " 1", "|aCN|bBJ|c20200101"},
          {"920", "  ", "|aBJ0001"}}},
    };
    const colfield server = CnmarcServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colfield record = CnmarcServer();
        // The field holds its text and its subfields side by side, so the new title is put into
        // both.
        record.Item(4).content = QStringLiteral("|a") + QString::fromUtf8(c.title);
        record.RebuildSubfields(record.Item(4), record.Item(4).content);
        // Inserted after field 5, so the institution's 801 stands behind the server's and in front
        // of 920.
        if (*c.own801)
            record.insert("801", QString::fromLatin1(c.own801), QString::fromLatin1(c.own801Content), 5);
        // Taken after the title and the own 801 are in place, so "unchanged" compares with the
        // edited record and not with the server's.
        const QStringList before = Lines(record);
        const colfield working = record;
        AddSourceFields(record, false, QString::fromLatin1(c.level),
                        Window(working, &server, QStringLiteral("cnmarc"), c.language));
        EXPECT_EQ(Lines(record), c.expected.size() ? Lines(c.expected) : before);
    }
}

TEST_F(SourceFieldsTest, UsmarcUpdate) {
    // Rows for the 040 $d. The code goes in front of $e when that is the last subfield, otherwise
    // to the end; a $d that already has it, here as "bj", prevents a second one. A missing 040 is
    // not created.
    struct Case {
        const char* name;
        const char* f040;  // "" no 040
        const char* expected040;
    } cases[] = {
        {"$d in front of a last $e", "|aABC|cABC|erda", "|aABC|cABC|dBJ|erda"},
        {"$d at the end when $e is not last", "|aABC|erda|cABC", "|aABC|erda|cABC|dBJ"},
        {"the code already in a $d, any case", "|aABC|cABC|dbj", "|aABC|cABC|dbj"},
        {"no 040: none made", "", ""},
    };
    // The server's title differs from the one in the loop's record, which makes the update count
    // as changed in each row.
    const colfield server = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"099", "  ", "|aVSKB000002|bu"},
                                                  {"245", "10", "|aOld title"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colfield record = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"099", "  ", "|aVSKB000002|bu"},
                                                {"245", "10", "|aNew title"}});
        // Placed after the 099, out of tag order; the 040 is found by its tag wherever it stands.
        if (*c.f040) record.insert("040", "  ", QString::fromLatin1(c.f040), 2);
        const colfield working = record;
        AddSourceFields(record, false, QStringLiteral("X"), Window(working, &server, QStringLiteral("usmarc")));
        // Stays null when the record has no 040. The comparison below then uses a null QString,
        // which Qt treats as equal to the empty expected text.
        const field* f040 = nullptr;
        for (int i = 1; i <= record.count(); ++i)
            if (record.Item(i).id == QLatin1String("040")) f040 = &record.Item(i);
        EXPECT_EQ(f040 ? f040->content : QString(), QString::fromLatin1(c.expected040));
        // The status turns to "c" in all the rows, also where the 040 stays as it was or is
        // absent: the leader mark does not depend on the $d.
        EXPECT_EQ(record.Item(1).content, QStringLiteral("cam a  "));
    }
}

// ---------------------------------------------------------------------------
// On the grid model

class SourceFieldsGridTest : public SourceFieldsTest {
protected:
    // The base set-up runs first, so the settings are seeded before the captions and colours are
    // loaded.
    void SetUp() override {
        SourceFieldsTest::SetUp();
        LoadEditorCaptions();
        LoadColourSettings();
    }
    // Builds the grid on the caller's record through a pointer, so changes made to that record are
    // changes to what the grid is bound to. A further call replaces the grid and ends the life of
    // the reference returned before.
    RecordGrid& Show(colfield& record, const QString& marc) {
        RecordGridContext ctx;
        ctx.record = &record;
        ctx.marcType = marc;
        ctx.colours = RecordGridColours::FromAppState();
        grid = std::make_unique<RecordGrid>(ctx);
        grid->ShowRecord(-1);
        return *grid;
    }
    // Every row shows the node bound to the record object it names, and the
    // subfield nodes of a field stand in the order of their rows.
    void ExpectRowsBound(const colfield& record) {
        // Row 2 is the leader, the first row bound to a field; the rows above it are not checked.
        for (int r = 2; r < grid->Rows(); ++r) {
            SCOPED_TRACE(r);
            const GridNode* node = grid->NodeOfRow(r);
            // A failed ASSERT leaves this helper but not the calling test; it is here so that the
            // node and field are not used when null.
            ASSERT_NE(node, nullptr);
            const field* f = RecordGrid::FieldOfNode(node);
            ASSERT_NE(f, nullptr);
            // Indexes count from 1, so a result above 0 means the field belongs to the grid's
            // record. A node still pointing to a replaced field would fail here.
            EXPECT_GT(grid->RecordIndexOf(f), 0);
            // Kind 3 is a subfield row, with its code in column 4 and its content in column 5.
            // Other rows carry the field's tag in column 2.
            if (node->Kind() == 3) {
                EXPECT_GT(RecordGrid::SubfieldIndexOf(f, node->boundSubfield), 0);
                EXPECT_EQ(node->boundSubfield->subid, grid->TextMatrix(r, 4));
                EXPECT_EQ(node->boundSubfield->subcontent, grid->TextMatrix(r, 5));
                // IndexInParent counts from 0, so the first subfield is one row below its field.
                // For a field in row 10, the subfield with index 2 must be in row 13.
                EXPECT_EQ(grid->FindNodeRow(node->parent->Key()) + node->IndexInParent() + 1, r);
            } else {
                EXPECT_EQ(f->id, grid->TextMatrix(r, 2));
            }
        }
        (void)record;
    }
    std::unique_ptr<RecordGrid> grid;
};

// Follows one inserted subfield through record, rows and nodes. The record passed in is also the
// window's working copy and the one on display, so the change is made in place and the grid has to
// keep up with it.
TEST_F(SourceFieldsGridTest, UsmarcUpdateShowsTheNew040Subfield) {
    const colfield server = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"040", "  ", "|aABC|cABC|erda"},
                                                  {"099", "  ", "|aVSK 0000001|bu"}, {"245", "10", "|aOld"}});
    colfield working = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"040", "  ", "|aABC|cABC|erda"},
                                             {"099", "  ", "|aVSK 0000001|bu"}, {"245", "10", "|aNew"}});
    RecordGrid& g = Show(working, "usmarc");
    // Counted before the call, to show that exactly one row is added.
    const int rowsBefore = g.Rows();
    SourceFieldsWindow w = Window(working, &server, "usmarc");
    w.grid = &g;
    AddSourceFields(working, true, QStringLiteral("X"), w);

    EXPECT_EQ(working.Item(2).content, QStringLiteral("|aABC|cABC|dBJ|erda"));
    // An ASSERT, because the row arithmetic below makes sense only when the new row is there.
    ASSERT_EQ(g.Rows(), rowsBefore + 1);
    const int row040 = g.FindTagRow("040", 2);
    EXPECT_EQ(g.TextMatrix(row040, 5), QStringLiteral("|aABC|cABC|dBJ|erda"));
    EXPECT_EQ(g.TextMatrix(row040, 6), QStringLiteral("update"));
    // Its subfield rows: $a, $c, the new $d, $e.
    const int rowD = row040 + 3;
    EXPECT_EQ(g.TextMatrix(rowD, 4), QStringLiteral("|d"));
    EXPECT_EQ(g.TextMatrix(rowD, 5), QStringLiteral("BJ"));
    // The inserted row must get its caption from the same lookup as rows filled when a record is
    // shown.
    EXPECT_EQ(g.TextMatrix(rowD, 1), g.Caption("040", "|d"));
    // A height of 0 keeps the row in the model without showing it, so the new subfield does not
    // open up on screen.
    EXPECT_EQ(g.RowHeight(rowD), 0);
    EXPECT_EQ(g.TextMatrix(rowD, 6), QStringLiteral("update"));
    // The former third subfield has moved down by one row.
    EXPECT_EQ(g.TextMatrix(rowD + 1, 4), QStringLiteral("|e"));
    const GridNode* nodeD = g.NodeOfRow(rowD);
    ASSERT_NE(nodeD, nullptr);
    EXPECT_EQ(nodeD->Tag, QStringLiteral("|d"));
    EXPECT_EQ(nodeD->image, QStringLiteral("update"));
    // Compares addresses, not text: the node must point to the record's own third subfield, after
    // $a and $c. A node bound to an equal copy would show the right text, yet edits made through
    // it would miss the record.
    EXPECT_EQ(nodeD->boundSubfield, &working.Item(2).subfields->Item(3));
    EXPECT_EQ(g.NodeOfRow(row040)->image, QStringLiteral("update"));
    // The leader row.
    EXPECT_EQ(g.TextMatrix(2, 5), QStringLiteral("cam a  "));
    EXPECT_EQ(g.TextMatrix(2, 6), QStringLiteral("update"));
    // Checks the rows below the insertion too, whose numbers have all shifted by one.
    ExpectRowsBound(working);
}

// Covers the CNMARC path on the grid, where a whole field is added instead of a subfield. What
// matters is the order: editing state cleared, callback run, grid rebuilt.
TEST_F(SourceFieldsGridTest, Cnmarc801ChangeRebuildsTheGrid) {
    const colfield server = CnmarcServer();
    colfield working = CnmarcServer();
    // Changed before the grid is built, so the grid starts out with the new title.
    working.RebuildSubfields(working.Item(4), QStringLiteral("|a新书名"));
    RecordGrid& g = Show(working, "cnmarc");
    // Values other than 0, so that a missing reset would be seen in the callback.
    g.n_rowkind = 2;
    g.n_editcol = 5;
    // The editing state is reset before the grid is rebuilt (which makes the
    // root current again).
    QList<int> stateAtReset;
    SourceFieldsWindow w = Window(working, &server, "cnmarc");
    w.grid = &g;
    // Records the state at the moment of the call. A second call would append two more numbers and
    // fail the comparison with {0, 0}, so the test also proves that the callback runs once.
    w.resetEditingStrip = [&] { stateAtReset << g.n_rowkind << g.n_editcol; };
    AddSourceFields(working, true, QStringLiteral("X"), w);

    EXPECT_EQ(stateAtReset, (QList<int>{0, 0}));
    EXPECT_EQ(g.n_rowkind, 1);
    EXPECT_EQ(g.n_editcol, 0);
    QStringList shown;
    // Keeps the field rows, which have a tag in column 2. The 801 is then looked for by its text,
    // so the test does not depend on the row it lands in.
    for (int r = 2; r < g.Rows(); ++r)
        if (!g.TextMatrix(r, 2).isEmpty()) shown << g.TextMatrix(r, 2) + QLatin1Char(' ') + g.TextMatrix(r, 5);
    EXPECT_TRUE(shown.contains(QStringLiteral("801 |aCN|bBJ|c20260305"))) << shown.join(" / ").toStdString();
    EXPECT_EQ(g.TextMatrix(2, 5), QStringLiteral("cam0 1 "));
    ExpectRowsBound(working);
}

// ---------------------------------------------------------------------------
// The sent update gets the working copy's source fields back

TEST_F(SourceFieldsTest, RestoreAfterGbkRoundTrip) {
    const colfield server = CnmarcServer();
    // Two 801 fields, and an 856 and a 998 that have no part in the marking, show that the restore
    // brings back the former in order and leaves the latter in place.
    const colfield working = MakeRecord(
        "cnmarc", {{"000", "", "nam0 1 "}, {"001", "", "VSK 0000001"}, {"099", "  ", "|aVSK 0000001|bu"},
                   {"200", "1 ", "|a新书名"}, {"801", " 0", "|aCN|bSH|c20200101"}, {"801", " 1", "|aCN|bGZ|c20210101"},
                   {"856", "4 ", "|uhttp://example.org/1"}, {"920", "  ", "|aBJ0001"}, {"998", "  ", "|aBJ"}});
    const SourceFieldsWindow w = Window(working, &server, "cnmarc");
    colfield prepared = working;
    AddSourceFields(prepared, false, QStringLiteral("X"), w);
    // Makes sure there is something to undo: 9 fields become 10 and the status becomes "c".
    // Without this, a preparation that did nothing would let the test pass.
    ASSERT_EQ(prepared.count(), working.count() + 1);
    ASSERT_EQ(prepared.Item(1).content, QStringLiteral("cam0 1 "));

    // Writing and parsing gives the restore a record built from bytes, as when a sent record is
    // read back, with nothing shared with `working`.
    const QByteArray bytes = WriteIso2709Record("GBK", "cnmarc", prepared);
    ASSERT_FALSE(bytes.isEmpty());
    colfield sent = ParseIso2709Record("GBK", "cnmarc", 0, bytes);
    // The same window serves both directions, since the restore compares working and server copy
    // again to decide whether the record had been marked.
    RestoreSourceFields(sent, w);
    EXPECT_EQ(Lines(sent), Lines(working));
}

// (What was sent is read back with its leader/19, a set's "a" here, which
// the restore leaves as it is.)
TEST_F(SourceFieldsTest, RestoreUsmarc040) {
    const colfield server = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"001", "", "VSK 0000009"},
                                                  {"099", "  ", "|aVSK 0000009|bu"}, {"245", "10", "|aOld"}});
    // Rows for the restore of 040 and status. The working copy's 040 replaces the sent one, or the
    // sent one goes when there is none to put back. Of the leader, just the first character is
    // taken over: "cam a  a" with a working "nam a  " becomes "nam a  a". The last row shows that
    // this character is copied from the working copy and not simply set to "n".
    struct Case {
        const char* name;
        std::initializer_list<F> working;
        std::initializer_list<F> sentBefore;
        std::initializer_list<F> sentAfter;
    } cases[] = {
        {"the working copy's 040 in the place of the sent one",
         {{"000", "", "nam a  "}, {"001", "", "VSK 0000009"}, {"040", "  ", "|aABC|cABC|erda"},
          {"099", "  ", "|aVSK 0000009|bu"}, {"245", "10", "|aNew"}},
         {{"000", "", "cam a  a"}, {"001", "", "VSK 0000009"}, {"040", "  ", "|aABC|cABC|dBJ|erda"},
          {"099", "  ", "|aVSK 0000009|bu"}, {"245", "10", "|aNew"}},
         {{"000", "", "nam a  a"}, {"001", "", "VSK 0000009"}, {"040", "  ", "|aABC|cABC|erda"},
          {"099", "  ", "|aVSK 0000009|bu"}, {"245", "10", "|aNew"}}},
        {"none when the working copy has none",
         {{"000", "", "nam a  "}, {"001", "", "VSK 0000009"}, {"099", "  ", "|aVSK 0000009|bu"},
          {"245", "10", "|aNew"}},
         {{"000", "", "cam a  a"}, {"001", "", "VSK 0000009"}, {"040", "  ", "|dBJ"}, {"099", "  ", "|aVSK 0000009|bu"},
          {"245", "10", "|aNew"}},
         {{"000", "", "nam a  a"}, {"001", "", "VSK 0000009"}, {"099", "  ", "|aVSK 0000009|bu"},
          {"245", "10", "|aNew"}}},
        {"a working copy with status c keeps c",
         {{"000", "", "cam a  "}, {"001", "", "VSK 0000009"}, {"099", "  ", "|aVSK 0000009|bu"},
          {"245", "10", "|aNew"}},
         {{"000", "", "cam a  a"}, {"001", "", "VSK 0000009"}, {"099", "  ", "|aVSK 0000009|bu"},
          {"245", "10", "|aNew"}},
         {{"000", "", "cam a  a"}, {"001", "", "VSK 0000009"}, {"099", "  ", "|aVSK 0000009|bu"},
          {"245", "10", "|aNew"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const colfield working = MakeRecord("usmarc", c.working);
        const QByteArray bytes = WriteIso2709Record("GBK", "usmarc", MakeRecord("usmarc", c.sentBefore));
        colfield sent = ParseIso2709Record("GBK", "usmarc", 0, bytes);
        RestoreSourceFields(sent, Window(working, &server, "usmarc"));
        EXPECT_EQ(Lines(sent), Lines(c.sentAfter));
    }
}

TEST_F(SourceFieldsTest, RestoreLeavesOtherRecordsAlone) {
    const colfield server = CnmarcServer();
    // Each row breaks one condition for a marked update and keeps the others: the union prefix in
    // 099 $a, "u" in 099 $b, a region code, a changed title. The restore must then leave the
    // record alone.
    struct Case {
        const char* name;
        const char* f099;
        const char* region;
        const char* title;
    } cases[] = {
        {"new record", "|aCAL 0000001|bu", "bj", "新书名"},
        {"$b \"d\"", "|aVSK 0000001|bd", "bj", "新书名"},
        {"empty region code", "|aVSK 0000001|bu", "", "新书名"},
        {"key access points unchanged", "|aVSK 0000001|bu", "bj", "旧书名"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRegionCode(QString::fromLatin1(c.region));
        colfield working = CnmarcServer();
        // Field 3 is the 099 and field 4 the 200 of CnmarcServer(). The server copy keeps its own
        // 099, so the decision has to come from the working copy.
        working.RebuildSubfields(working.Item(3), QString::fromLatin1(c.f099));
        working.RebuildSubfields(working.Item(4), QStringLiteral("|a") + QString::fromUtf8(c.title));
        colfield sent = working;
        // The sent record is made to look marked, with status "c" and an 801 " 2". It thus differs
        // from the working copy, and a restore that ran by mistake would show.
        sent.Item(1).content = QStringLiteral("cam0 1 ");
        sent.insert("801", " 2", "|aCN|bBJ|c20260305", 5);
        const QStringList before = Lines(sent);
        RestoreSourceFields(sent, Window(working, &server, "cnmarc"));
        EXPECT_EQ(Lines(sent), before);
    }
}

// ---------------------------------------------------------------------------
// Ctrl+F: resubmission as an update

TEST_F(SourceFieldsTest, ResubmitAsUpdate) {
    // Rows for the temporary switch of 099 $b to "u". Any other value is replaced and a missing $b
    // is added, but just for a 099 with the union prefix; afterwards the field is as before, so an
    // added $b is gone again.
    struct Case {
        const char* name;
        const char* f099;      // "" no 099
        const char* sent099;   // the 099 the submission saw ("" none ran)
    } cases[] = {
        {"$b d: sent as u, d again afterwards", "|aVSK 0000001|bd", "|aVSK 0000001|bu"},
        {"$b m", "|aVSKB000001|bm", "|aVSKB000001|bu"},
        {"no $b: sent with u, none afterwards", "|aVSK 0000001", "|aVSK 0000001|bu"},
        {"no union prefix: nothing sent", "|aCAL 0000001|bd", ""},
        {"no 099: nothing sent", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colfield working = MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"200", "1 ", "|a书名"}});
        // Inserted after the leader, in front of the 200.
        if (*c.f099) working.insert("099", "0 ", QString::fromLatin1(c.f099), 1);
        const QStringList before = Lines(working);
        QStringList sent;
        // The callback takes the place of the submission and reads the record while the switch is
        // in force. The null grid is the case of a record that is not on display.
        ResubmitAsUpdate(working, nullptr, [&] {
            for (int i = 1; i <= working.count(); ++i)
                if (working.Item(i).id == QLatin1String("099")) sent << working.Item(i).content;
        });
        // For the "CAL" row an empty list means the callback did not run, as it would have noted
        // the 099 it found.
        EXPECT_EQ(sent, *c.sent099 ? QStringList{QString::fromLatin1(c.sent099)} : QStringList{});
        EXPECT_EQ(Lines(working), before);
    }
}

TEST_F(SourceFieldsGridTest, ResubmitAsUpdateKeepsTheGridBound) {
    colfield working = MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"099", "1 ", "|aVSK 0000001|bd"},
                                             {"200", "1 ", "|a书名"}});
    RecordGrid& g = Show(working, "cnmarc");
    // The address is kept for comparison after the call; the grid's nodes are bound to this
    // object.
    const field* f099 = &working.Item(2);
    QStringList shownWhileSent;
    ResubmitAsUpdate(working, &g, [&] {
        // Also checked in the middle of the submission, because the grid must stay usable while $b
        // is "u", not just once the old value is back.
        ExpectRowsBound(working);
        const int row = g.FindTagRow("099", 2);
        // The two rows below the field are its $a and $b, shown here as code and content joined.
        shownWhileSent << g.TextMatrix(row, 5) << g.TextMatrix(row + 1, 4) + g.TextMatrix(row + 1, 5)
                       << g.TextMatrix(row + 2, 4) + g.TextMatrix(row + 2, 5);
    });
    EXPECT_EQ(shownWhileSent, (QStringList{"|aVSK 0000001|bu", "|aVSK 0000001", "|bu"}));
    // Nodes hold pointers to fields, so the value has to change inside the same object; a new
    // object would leave them pointing to the old one.
    ASSERT_EQ(&working.Item(2), f099) << "the same field object";
    EXPECT_EQ(working.Item(2).content, QStringLiteral("|aVSK 0000001|bd"));
    // The indicators "1 " differ from the blanks of the other 099 fields, so a field rebuilt with
    // default indicators would be noticed.
    EXPECT_EQ(working.Item(2).indicator, QStringLiteral("1 "));
    const int row = g.FindTagRow("099", 2);
    EXPECT_EQ(g.TextMatrix(row, 5), QStringLiteral("|aVSK 0000001|bd"));
    EXPECT_EQ(g.TextMatrix(row + 2, 4) + g.TextMatrix(row + 2, 5), QStringLiteral("|bd"));
    ExpectRowsBound(working);
}

}  // namespace
