// Adding fields and subfields through the add commands and the commit of
// the typed tag or code: rows, nodes and record change together.
#include "cell_edit_fixture.h"

namespace {

// Fills the window with a small record that the tests below count on: 001 has no subfields, 200
// has two and 700 has one. Expected tag lists such as "001,200,700" and row sums such as 200's row
// plus 3 follow from this shape, so a field added here changes what they must expect.
void OpenCnBook(Window& w) {
    w.Open(QStringLiteral("cnmarc"), {{"001", "", "CAL 012000000001"},
                                      {"200", "1 ", "|a题名|f著者"},
                                      {"700", " 0", "|a著者"}});
}

// The command only inserts an empty row. The node, the record field and its subfields come when
// the typed tag is committed by Enter.
TEST_F(CellEditTest, NewFieldAboveCurrentGetsItsMandatorySubfields) {
    OpenCnBook(w);
    GridNode* f200 = w.Field(QStringLiteral("200"));
    w.Click(f200);
    // Read before the command, because the inserted row takes over this index and 200 moves down.
    const int row200 = w.RowOf(f200);
    w.editing->pop_addzd_Click();
    // One waiting row above 200; a second command inserts nothing more.
    w.editing->pop_addzd_Click();
    EXPECT_EQ(w.state.flag_newrow, -1);
    EXPECT_EQ(w.state.n_newrow, row200);
    // Zero means that no node belongs to the row yet.
    EXPECT_EQ(w.g().RowData(row200), 0);
    EXPECT_EQ(w.g().Col(), 2);

    w.Type(row200, 2, QStringLiteral("801"));
    // -1 says that no cell is left pending. A refused tag that stays in its cell answers 0, as
    // RefusedTagsTable shows.
    EXPECT_EQ(w.Enter(), -1);

    GridNode* f801 = w.Field(QStringLiteral("801"));
    ASSERT_NE(f801, nullptr);
    // 801 stands before 200 although its number is higher: the waiting row sets the place, not the
    // order of tags.
    EXPECT_EQ(w.TreeTags(), QStringLiteral("001,801,200,700"));
    EXPECT_EQ(w.GridTags(), QStringLiteral("001,801,200,700"));
    EXPECT_EQ(w.RowOf(f801), row200);
    EXPECT_EQ(w.g().TextMatrix(row200, 6), QStringLiteral("add"));
    EXPECT_EQ(w.g().TextMatrix(row200, 5), QStringLiteral("|a|b"));
    EXPECT_EQ(w.SubRows(f801), QStringLiteral("|a,|b"));
    ASSERT_NE(w.RecordField(QStringLiteral("801")), nullptr);
    EXPECT_EQ(w.RecordField(QStringLiteral("801"))->content, QStringLiteral("|a|b"));
    EXPECT_EQ(w.g().CellEditMark(row200, 2), 0);
    EXPECT_EQ(w.state.flag_newrow, 0);
    EXPECT_EQ(w.state.flag_newrowgrid, 0);
    EXPECT_EQ(w.g().node_current, f801);
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(CellEditTest, New920WithoutLibraryCodeSaysSoAndHoldsItsSubfields) {
    OpenCnBook(w);
    // With an empty name the commit finds no code to put into $a.
    SaveSetting(QStringLiteral("D3950Urodir"), QStringLiteral("institution"), QStringLiteral("name"), QString());
    w.Click(w.Field(QStringLiteral("700")));
    w.editing->pop_addzd_Click();
    w.Type(w.state.n_newrow, 2, QStringLiteral("920"));
    EXPECT_EQ(w.Enter(), -1);
    // The message does not stop the add: Enter still answers -1 and the field is made, with $a
    // left empty before "|z1".
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("没找到馆代码")});
    ASSERT_NE(w.RecordField(QStringLiteral("920")), nullptr);
    EXPECT_EQ(w.RecordField(QStringLiteral("920"))->content, QStringLiteral("|a|z1"));

    // With a library code the code goes into $a.
    SaveSetting(QStringLiteral("D3950Urodir"), QStringLiteral("institution"), QStringLiteral("name"),
                QStringLiteral("110001"));
    // No click comes first, so the command works from the node that the first commit left current.
    w.editing->pop_addzd_Click();
    w.Type(w.state.n_newrow, 2, QStringLiteral("920"));
    w.Enter();
    QStringList contents;
    // A 920 from the first half is already in the record, so the contents of every 920 are
    // gathered and the check does not depend on which stands first.
    for (int i = 1; i <= w.state.Mcolfield_allRecord.count(); ++i)
        if (w.state.Mcolfield_allRecord.Item(i).id == QLatin1String("920"))
            contents << w.state.Mcolfield_allRecord.Item(i).content;
    EXPECT_TRUE(contents.contains(QStringLiteral("|a110001|z1")));
}

TEST_F(CellEditTest, RefusedTagsTable) {
    struct Case {
        const char* tag;
        const char* message;
        int result;
        bool rowStays;  // the inserted row stays with the typed, marked tag
    };
    // 099 is refused outright and its row goes. 200 is already in the record and 0X9 has no rules;
    // both leave the row open for another tag.
    const Case cases[] = {
        {"099", "不可添加099字段!", -1, false},
        {"200", "不能添加重复字段", 0, true},
        {"0X9", "找不到该字段设置", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Opened afresh for each case, since a refusal may leave a waiting row behind.
        OpenCnBook(w);
        prompts.clear();
        w.Click(w.Field(QStringLiteral("700")));
        w.editing->pop_addzd_Click();
        const int row = w.state.n_newrow;
        // Counted with the waiting row included, so rows - 1 below is the size before the command.
        const int rows = w.g().Rows();
        w.Type(row, 2, QString::fromUtf8(c.tag));
        EXPECT_EQ(w.Enter(), c.result);
        EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(w.RecordTags(), QStringLiteral("001,200,700"));
        if (c.rowStays) {
            EXPECT_EQ(w.g().Rows(), rows);
            // The mark, the edit text and flag_newrow together keep the edit open, so the typed
            // tag can still be corrected.
            EXPECT_EQ(w.g().CellEditMark(row, 2), 1);
            EXPECT_EQ(w.g().EditText, QString::fromUtf8(c.tag));
            EXPECT_EQ(w.state.flag_newrow, -1);
        } else {
            EXPECT_EQ(w.g().Rows(), rows - 1);
            EXPECT_EQ(w.state.flag_newrow, 0);
            EXPECT_EQ(w.state.flag_newrowgrid, 0);
        }
    }
}

TEST_F(CellEditTest, UntouchedInsertedRowDisappearsWhenLeft) {
    OpenCnBook(w);
    w.Click(w.Field(QStringLiteral("200")));
    const int rows = w.g().Rows();
    w.editing->pop_addzd_Click();
    EXPECT_EQ(w.g().Rows(), rows + 1);
    // Nothing was typed, so leaving the cell drops the row instead of trying to commit an empty
    // tag.
    w.events->LeaveCell();
    EXPECT_EQ(w.g().Rows(), rows);
    EXPECT_EQ(w.state.flag_newrow, 0);
    EXPECT_EQ(w.GridTags(), QStringLiteral("001,200,700"));

    // The same through a command that finishes the cell edit.
    w.editing->pop_addzd_Click();
    w.editing->FinishCellEdit();
    EXPECT_EQ(w.g().Rows(), rows);
}

TEST_F(CellEditTest, AddFieldOnSubfieldRowIsRefused) {
    OpenCnBook(w);
    GridNode* f200 = w.Field(QStringLiteral("200"));
    w.Click(w.Sub(f200, QStringLiteral("|a")));
    const int rows = w.g().Rows();
    w.editing->pop_addzd_Click();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("请选择插入字段位置")});
    EXPECT_EQ(w.g().Rows(), rows);
}

TEST_F(CellEditTest, NewSubfieldGoesAfterLastSubfieldAndIntoRecord) {
    OpenCnBook(w);
    GridNode* f200 = w.Field(QStringLiteral("200"));
    w.Click(f200);
    w.editing->pop_addsubzd_Click();
    const int row = w.state.n_newrow;
    // The field's row is followed by its two subfields |a and |f at +1 and +2, so the new row is
    // at +3.
    EXPECT_EQ(row, w.RowOf(f200) + 3);
    // The code list puts the chosen code into the cell.
    w.Type(row, 4, QStringLiteral("|e"));
    EXPECT_EQ(w.Leave(), -1);
    EXPECT_EQ(w.SubRows(f200), QStringLiteral("|a,|f,|e"));
    EXPECT_EQ(w.RecordField(QStringLiteral("200"))->content, QStringLiteral("|a题名|f著者|e"));
    GridNode* e = w.Sub(f200, QStringLiteral("|e"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->image, QStringLiteral("add"));
    EXPECT_EQ(w.g().node_current, e);
    // Only the subfield is new. Its field already existed and so is marked as updated, not added.
    EXPECT_EQ(w.g().TextMatrix(w.RowOf(f200), 6), QStringLiteral("update"));

    // A non-repeatable code already there is refused and the row goes: no
    // cell is left pending (the commit answers -1, the waiting row dropped)
    // and the field's row is current again.
    w.Click(f200);
    const int rows = w.g().Rows();
    // The rule is set only now, so the commit must read it when the code is typed. |f already
    // stands in 200, so NR makes a second one a refusal.
    SaveSetting(AppState().str_appname, RuleSection(QStringLiteral("cnmarc"), QStringLiteral("200"), QStringLiteral("|f")),
                QStringLiteral("repeat"), QStringLiteral("NR"));
    w.editing->pop_addsubzd_Click();
    w.Type(w.state.n_newrow, 4, QStringLiteral("|f"));
    EXPECT_EQ(w.Leave(), -1);
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("不能添加重复子字段"));
    EXPECT_EQ(w.g().Rows(), rows);
    EXPECT_EQ(w.state.flag_newrow, 0);
    // Both the cursor row and the edit row must return to the field, because the index of the
    // dropped row no longer stands for that row.
    EXPECT_EQ(w.g().Row(), w.RowOf(f200));
    EXPECT_EQ(w.g().n_editrow, w.RowOf(f200));
}

TEST_F(CellEditTest, ChangedCodeKeepsPlaceAndDataCaptionFollows) {
    OpenCnBook(w);
    GridNode* f200 = w.Field(QStringLiteral("200"));
    GridNode* f = w.Sub(f200, QStringLiteral("|f"));
    w.Click(f);
    const int row = w.RowOf(f);
    w.Type(row, 4, QStringLiteral("|e"));
    EXPECT_EQ(w.Leave(), -1);
    // Only the code changes: "|f著者" becomes "|e著者", still after |a.
    EXPECT_EQ(w.RecordField(QStringLiteral("200"))->content, QStringLiteral("|a题名|e著者"));
    EXPECT_EQ(w.SubRows(f200), QStringLiteral("|a,|e"));
    // The expected caption is read from the rules, so the test holds whatever text they give |e.
    EXPECT_EQ(w.g().TextMatrix(row, 1), GetRuleValue(QStringLiteral("cnmarc"), QStringLiteral("200"),
                                                      QStringLiteral("caption"), QStringLiteral("|e")));
    EXPECT_EQ(w.g().TextMatrix(row, 5), QStringLiteral("著者"));
}

TEST_F(CellEditTest, NewTagForCurrentFieldMovesItInRecord) {
    OpenCnBook(w);
    GridNode* f700 = w.Field(QStringLiteral("700"));
    w.Click(f700);
    const int row = w.RowOf(f700);
    w.Type(row, 2, QStringLiteral("701"));
    EXPECT_EQ(w.Enter(), -1);
    EXPECT_EQ(w.RecordTags(), QStringLiteral("001,200,701"));
    // The same node is retagged, not replaced, so pointers to it taken before the commit stay
    // usable.
    EXPECT_EQ(f700->Tag, QStringLiteral("701"));
    EXPECT_EQ(w.RecordField(QStringLiteral("701"))->content, QStringLiteral("|a著者"));
    EXPECT_EQ(w.g().CellEditMark(row, 2), 0);
    // The subfield node still reaches its subfield in the record.
    GridNode* a = w.Sub(f700, QStringLiteral("|a"));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->boundSubfield, nullptr);
}

}  // namespace
