// A record fetched from the union catalogue and handed to a new editor
// window: its grid and tree, the entry date stamped with the injected clock,
// the window's own state in a reused slot and the three record copies.
#include "aids/entry_date.h"
#include "editor/field_edits.h"
#include "editor/record_grid.h"
#include "editor_ui_support.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "submission/submission_session.h"
#include "submission/ui/submission_window.h"
#include "ui_frame.h"

#include <gtest/gtest.h>

#include <QApplication>

using edtest::FetchHongloumeng;

namespace {

// Each test gets a frame of its own over freshly seeded defaults, so windows, slots and rule
// captions do not depend on which test ran before.
class EditorOpen : public testing::Test {
protected:
    void SetUp() override {
        SeedDefaults();
        frame = ShowLoadedFrame();
        // A fatal failure here makes the framework skip the test body, so tests use the frame
        // without checking it; TearDown still runs.
        ASSERT_TRUE(frame);
    }
    void TearDown() override {
        // The clock is set through a free function and would outlive the test that set it, so an
        // empty one replaces it before the next test.
        SetEntryDateClock({});
        frame.reset();
    }

    // Hands the window a copy of `record`, so a test can still compare with its own after the
    // window has changed its data. Queued events are run before returning, so the checks see a
    // settled window. The result may be null, which callers assert first.
    Formbm* Open(const colfield& record, const QString& type = QStringLiteral("cnmarc")) {
        EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(record), type);
        request.forEditing = true;
        Formbm* w = OpenEditorWindow(request);
        QApplication::processEvents();
        return w;
    }

    std::unique_ptr<MDIMainForm> frame;
};

// The grid rows of the fields, in grid order: row and tag.
QList<QPair<int, QString>> FieldRows(const RecordGrid& g) {
    // Column 2 holds the tag and is empty on subfield rows, which is how field rows are told
    // apart. The scan starts at 2 because row 1 is the root's row; the first entry for a fetched
    // record is {2, "000"}.
    QList<QPair<int, QString>> out;
    for (int r = 2; r < g.Rows(); ++r)
        if (!g.TextMatrix(r, 2).isEmpty()) out.append({r, g.TextMatrix(r, 2)});
    return out;
}

TEST_F(EditorOpen, FetchedRecordShowsInGridAndTree) {
    const colfield record = FetchHongloumeng();
    ASSERT_GT(record.count(), 10);
    Formbm* w = Open(record);
    ASSERT_TRUE(w);
    const RecordGrid& g = w->state.grid;

    EXPECT_EQ(w->state.Ms_marcstring, "cnmarc");
    EXPECT_EQ(w->state.flag_gridedit, -1);
    EXPECT_EQ(g.TextMatrix(1, 0), "*");
    EXPECT_EQ(g.TextMatrix(1, 1), "编目字段");
    EXPECT_EQ(g.Root()->Key(), "u1");

    // A field row and a field node per field, in record order, with the
    // seeded CNMARC captions.
    const auto fields = FieldRows(g);
    // Both sizes are asserted before the loop, which indexes the two lists by the record's count
    // and would run past a shorter one.
    ASSERT_EQ(fields.size(), record.count());
    ASSERT_EQ(int(g.Root()->children.size()), record.count());
    // Record items count from 1, the row list and tree children from 0: i = 0 pairs Item(1) with
    // fields[0] and children[0].
    for (int i = 0; i < record.count(); ++i) {
        const field& f = record.Item(i + 1);
        const int row = fields[i].first;
        SCOPED_TRACE(f.id.toStdString());
        EXPECT_EQ(fields[i].second, f.id);
        EXPECT_EQ(g.TextMatrix(row, 1), GetRuleValue("cnmarc", f.id, "caption"));
        // The comparison above would also pass if the rule had no caption and both sides were
        // empty.
        EXPECT_FALSE(g.TextMatrix(row, 1).isEmpty());
        EXPECT_EQ(g.Root()->children[size_t(i)]->Tag, f.id);
        // The union record's control number and union number are edited apart.
        EXPECT_EQ(g.TextMatrix(row, 6), f.id == "001" || f.id == "099" ? "unmodify" : "zd");
        EXPECT_EQ(g.RowHeight(row) == 0, false);
        // The bound field is the working copy's, in the same place.
        EXPECT_EQ(g.FieldOfRow(row), &w->state.Mcolfield_allRecord.Item(i + 1));
    }
    EXPECT_EQ(g.TextMatrix(fields[0].first, 1), "头标区");
    // The leader row, row 2, shows what the record keeps of the leader
    // "00447nam  2200169   450 ": leader/05-09 and 17-18.
    ASSERT_EQ(fields[0].first, 2);
    EXPECT_EQ(g.TextMatrix(2, 5), record.Item(1).content);
    // Positions 05-09 give "nam" and two blanks, 17-18 two more blanks: seven characters in all.
    EXPECT_EQ(g.TextMatrix(2, 5), "nam    ");
    const int row200 = g.FindTagRow("200", 2);
    ASSERT_LT(row200, g.Rows());
    EXPECT_EQ(g.TextMatrix(row200, 1), "题名与责任说明");
    // A blank indicator is shown as an underscore, so that it can be seen in the cell.
    EXPECT_EQ(g.TextMatrix(row200, 3), "1_");

    // Node "u" & r on row r; subfield rows folded, showing their subfields.
    int subfieldRows = 0;
    for (int r = 1; r < g.Rows(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(g.RowData(r), r);
        ASSERT_TRUE(g.NodeOfRow(r));
        EXPECT_EQ(g.NodeOfRow(r)->Key(), "u" + QString::number(r));
        // Only subfield rows fill column 4. Height 0 is what folds them away, while their nodes
        // stay in the tree.
        if (!g.TextMatrix(r, 4).isEmpty()) {
            ++subfieldRows;
            EXPECT_EQ(g.RowHeight(r), 0);
            // Goes from the subfield's node to its parent, and by the parent's key back to a grid
            // row, whose tag must be the parent's: tree and grid agree on the owner.
            EXPECT_EQ(g.NodeOfRow(r)->parent->Tag, g.TextMatrix(g.FindNodeRow(g.NodeOfRow(r)->parent->Key()), 2));
        }
    }
    // Without this count the loop would pass on a grid that had no subfield rows at all.
    EXPECT_GT(subfieldRows, record.count());
    // 200 $a in its subfield row.
    EXPECT_EQ(g.TextMatrix(row200 + 1, 4), "|a");
    EXPECT_EQ(g.TextMatrix(row200 + 1, 5), "红楼梦");
}

TEST_F(EditorOpen, BlankEntryDateTakesTheClocksDate) {
    colfield record = FetchHongloumeng();
    int i100 = 0;
    // Keeps the 1-based place of the field; 0 is no valid place and so means not found.
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id == "100") i100 = i;
    ASSERT_GT(i100, 0);
    field& f100 = record.Item(i100);
    QString a = f100.subfields->Item(1).subcontent;
    // Makes sure that the eight characters blanked next are the date and nothing else.
    ASSERT_TRUE(a.startsWith("20050101"));
    // Eight blanks for eight digits keep the length, so what follows the date stays at its
    // position.
    a.replace(0, 8, QString(8, ' '));
    f100.subfields->Item(1).subcontent = a;
    // The field holds its text twice, in the subfields and in `content`; changing a subfield does
    // not change `content`, so it is rebuilt.
    f100.content = f100.contentrefresh();
    // Set before the window opens, because the date is stamped during opening.
    SetEntryDateClock([] { return QDate(2026, 3, 7); });

    Formbm* w = Open(record);
    ASSERT_TRUE(w);
    const RecordGrid& g = w->state.grid;
    const field& stamped = w->state.Mcolfield_allRecord.Item(i100);
    EXPECT_EQ(stamped.subfields->Item(1).subcontent, "20260307" + a.mid(8));
    EXPECT_EQ(stamped.content, "|a20260307" + a.mid(8));
    const int row = g.FindTagRow("100", 2);
    ASSERT_LT(row, g.Rows());
    EXPECT_EQ(g.TextMatrix(row + 1, 4), "|a");
    EXPECT_EQ(g.TextMatrix(row + 1, 5), "20260307" + a.mid(8));
    // The field's own row shows the whole content with its subfield code, the row below only the
    // data.
    EXPECT_EQ(g.TextMatrix(row, 5), "|a20260307" + a.mid(8));
    // The copies the window keeps of the record as opened are not stamped.
    EXPECT_EQ(w->state.col_origrecord.Item(i100).subfields->Item(1).subcontent, a);
}

TEST_F(EditorOpen, WindowInAFreedSlotStartsCleared) {
    const colfield record = FetchHongloumeng();
    Formbm* first = Open(record);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->Tag(), "1");
    // From here on, state is given values that differ from those of a new window, so anything
    // carried over shows up below.
    first->state.str_template = "module/cnbk0.cmu";
    first->state.n_subm = 3;
    // What the window's submission left behind.
    SubmissionState& left = SubmissionSessionOf(*first).state;
    left.str_submitmode = "r2";
    left.str_dupnumber = "CAL 1";
    left.flag_session1 = -1;
    left.flag_uploadtarget[2] = -1;
    left.buf_upload = "xyz";
    first->state.flag_overwritten = -1;
    first->state.str_exportfile = "out.col";
    first->UnloadSelf();
    QApplication::processEvents();
    // The slot must be free by now, or the next window would take another one and its empty state
    // would prove nothing.
    ASSERT_FALSE(EditorWindowAt(1));

    Formbm* next = Open(record);
    ASSERT_TRUE(next);
    // The same number as the first window had: the slot really was reused.
    EXPECT_EQ(next->Tag(), "1");
    EXPECT_TRUE(next->state.str_template.isEmpty());
    EXPECT_EQ(next->state.n_subm, 0);
    const SubmissionState& started = SubmissionSessionOf(*next).state;
    EXPECT_TRUE(started.str_submitmode.isEmpty());
    EXPECT_TRUE(started.str_dupnumber.isEmpty());
    EXPECT_EQ(started.flag_session1, 0);
    EXPECT_EQ(started.flag_uploadtarget[2], 0);
    EXPECT_TRUE(started.buf_upload.isEmpty());
    EXPECT_EQ(next->state.flag_overwritten, 0);
    EXPECT_TRUE(next->state.str_exportfile.isEmpty());
    EXPECT_EQ(next->state.Mcolfield_allRecord.count(), record.count());
}

TEST_F(EditorOpen, RecordCopiesStayApart) {
    colfield record = FetchHongloumeng();
    // Counted before the bad field is added, so it is the number expected once that field has been
    // dropped.
    const int count = record.count();
    // A field with a non-numeric tag, as a foreign record could bring.
    field bad;
    bad.id = "2A0";
    bad.indicator = "  ";
    bad.content = "|aX";
    record.append_field(bad);
    Formbm* w = Open(record);
    ASSERT_TRUE(w);
    for (const colfield* copy : {&w->state.Mcolfield_allRecord, &w->state.col_origrecord, &w->state.col_serverrecord}) {
        ASSERT_EQ(copy->count(), count);
        for (int i = 1; i <= copy->count(); ++i) EXPECT_NE(copy->Item(i).id, "2A0");
    }
    // The grid leaves the field out too, so its rows still match the working copy one to one.
    EXPECT_EQ(FieldRows(w->state.grid).size(), count);

    // An edit of the working copy by the window's edit operation.
    RecordGrid& g = w->state.grid;
    const int row200 = g.FindTagRow("200", 2);
    ASSERT_LT(row200, g.Rows());
    // The edit is prepared in two steps before the call: the $a node under 200 is made current,
    // and the new text is put in `str_updatetext`, since the call's arguments do not carry it.
    MakeNodeCurrent(g, g.NodeOfRow(row200 + 1));
    w->state.str_updatetext = QStringLiteral("石头记");
    w->state.Edits().ApplyFieldEdit("update", "|a", 3, row200, nullptr, 0);
    EXPECT_EQ(g.FieldOfRow(row200)->subfields->Item(1).subcontent, "石头记");
    EXPECT_TRUE(g.TextMatrix(row200, 5).startsWith("|a石头记"));
    for (const colfield* copy : {&w->state.col_origrecord, &w->state.col_serverrecord}) {
        // Guards against a copy without field 200, where the loop would compare nothing and pass.
        bool seen = false;
        for (int i = 1; i <= copy->count(); ++i)
            if (copy->Item(i).id == "200") {
                seen = true;
                // Subfields are reached through a pointer, so a copy that shared them with the
                // working record would read 石头记 here.
                EXPECT_EQ(copy->Item(i).subfields->Item(1).subcontent, "红楼梦");
            }
        EXPECT_TRUE(seen);
    }
}

// The type handed over names format and language together; the window keeps them apart, as
// "usmarc" and a language number.
TEST_F(EditorOpen, RussianUsmarcRecordOpensAsUsmarc) {
    colfield record;
    record.append("000", "", "00000nam  2200000   4500", "usmarc-rus", "nothing");
    record.append("001", "", "VSK 04000001", "usmarc-rus", "nothing");
    record.append("245", "10", "|aВойна и мир|cЛ. Толстой", "usmarc-rus", "nothing");
    record.append("490", "0 ", "|aКлассика|v3", "usmarc-rus", "nothing");
    Formbm* w = Open(record, "usmarc-rus");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->state.Ms_marcstring, "usmarc");
    EXPECT_EQ(w->state.n_marcformat, 0);
    EXPECT_EQ(w->state.n_language, 3);
    const RecordGrid& g = w->state.grid;
    const int row490 = g.FindTagRow("490", 2);
    ASSERT_LT(row490, g.Rows());
    EXPECT_EQ(g.TextMatrix(row490 + 1, 4), "|a");
    // The Cyrillic text must reach the cell unchanged, with $a and $v on the two rows after the
    // field's own.
    EXPECT_EQ(g.TextMatrix(row490 + 1, 5), "Классика");
    EXPECT_EQ(g.TextMatrix(row490 + 2, 4), "|v");
}

}  // namespace
