// The grid's row operations: the binding of rows to record objects, status
// colours, heights, column widths, lookups, cell texts and the rebuild of a
// field's subfield rows.
#include "record_grid_fixture.h"

#include "grid_edit_support.h"

#include "platform/runtime_error.h"
#include "platform/user_prompts.h"

namespace {

class GridRowsTest : public RecordGridFixture {};

std::vector<FieldSpec> UsmarcWithLinkedName() {
    return {
        {QStringLiteral("100"), QStringLiteral("1 "), QStringLiteral("|aA")},
        {QStringLiteral("245"), QStringLiteral("10"), QStringLiteral("|aT")},
        {QStringLiteral("700"), QStringLiteral("1 "), QStringLiteral("|aSmith|7ba|eed.")},
    };
}

// ---------------------------------------------------------------------------
// Binding

TEST_F(GridRowsTest, SubfieldPositionFollowsTheRecordNotTheShownRows) {
    RecordGrid& g = Show(QStringLiteral("usmarc"), UsmarcWithLinkedName());
    GridNode* name = FieldNode("700");
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->children.size(), 2u) << "$7 has no row or node";
    GridNode* e = name->children[1];
    EXPECT_EQ(e->text, QStringLiteral("|e"));
    EXPECT_EQ(g.TextMatrix(g.FindNodeRow(e->Key()), 4), QStringLiteral("|e"));

    // $e is the third subfield of the record field, not the second shown one.
    EXPECT_EQ(g.GetSubfieldPosition(e, {}), 3);
    EXPECT_EQ(g.GetSubfieldPosition(name->children[0], {}), 1);
    EXPECT_EQ(g.GetSubfieldPosition(name, QStringLiteral("|e")), 3);
    EXPECT_EQ(g.GetSubfieldPosition(name, QStringLiteral("|7")), 2);
    EXPECT_EQ(g.GetSubfieldPosition(name, QStringLiteral("|x")), -1);
    EXPECT_EQ(g.GetSubfieldPosition(g.Root(), QStringLiteral("|a")), -1);
    field& f = record.Item(3);
    EXPECT_EQ(&f.subfields->Item(3), e->boundSubfield);

    // Fields put into the record before it leave the binding intact.
    record.insert(QStringLiteral("650"), QStringLiteral(" 0"), QStringLiteral("|aS"), 1);
    record.insert(QStringLiteral("020"), QStringLiteral("  "), QStringLiteral("|a7"), 0);
    EXPECT_EQ(g.RecordIndexOf(g.FieldOfNode(e)), 5);
    EXPECT_EQ(g.GetSubfieldPosition(e, {}), 3);
    EXPECT_EQ(e->boundSubfield->subcontent, QStringLiteral("ed."));

    // A node whose subfield is not in the record yet stands after the
    // subfield of the bound sibling before it.
    GridNode* fresh = g.AddNode(name, 1, QStringLiteral("|c"), QStringLiteral("|c"), QStringLiteral("add"));
    EXPECT_EQ(g.GetSubfieldPosition(fresh, {}), 2);
    EXPECT_EQ(g.FieldOfNode(fresh), &f);
}

TEST_F(GridRowsTest, ReloadRebuildsRowsAndNodesFromTheBoundField) {
    RecordGrid& g = Show(QStringLiteral("usmarc"), UsmarcWithLinkedName());
    GridNode* name = FieldNode("700");
    const int row = g.FindNodeRow(name->Key());
    const int rowsBefore = g.Rows();

    // The record field changes behind the rows: $7 now fourth from last.
    field& f = record.Item(3);
    f.subfields->append(QStringLiteral("|t"), QStringLiteral("Work"));
    f.subfields->append(QStringLiteral("|x"), QStringLiteral("1234"));
    f.subfields->append(QStringLiteral("|v"), QStringLiteral("v1"));
    f.content = f.contentrefresh();
    g.ReloadSubfieldRows(row, name);

    const QStringList codes = {"|a", "|7", "|e", "|t", "|x", "|v"};
    ASSERT_EQ(name->children.size(), 6u) << "a $7 fourth from last gets its row";
    ASSERT_EQ(g.Rows(), rowsBefore + 4);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        GridNode* sub = name->children[static_cast<size_t>(i)];
        // The old subfield nodes were the last of the collection: numbering goes on from the field's.
        EXPECT_EQ(sub->number, name->number + 1 + i);
        EXPECT_EQ(sub->image, QStringLiteral("update"));
        EXPECT_EQ(g.FindNodeRow(sub->Key()), row + 1 + i) << "directly under the field row, no gap";
        EXPECT_EQ(g.TextMatrix(row + 1 + i, 4), codes[i]);
        EXPECT_EQ(g.RowHeight(row + 1 + i), 0);
        EXPECT_EQ(g.TextMatrix(row + 1 + i, 6), QStringLiteral("update"));
        EXPECT_EQ(g.GetSubfieldPosition(sub, {}), i + 1);
    }
    EXPECT_EQ(g.TextMatrix(row + 1, 1), QStringLiteral("Personal name"));
    EXPECT_EQ(name->image, QStringLiteral("update"));
    EXPECT_EQ(g.node_lastsub, name->children.back());

    // With $7 among the last three it is skipped again.
    f.subfields->Delete(6, true);
    f.subfields->Delete(5, true);
    g.ReloadSubfieldRows(row, name);
    ASSERT_EQ(name->children.size(), 3u);
    EXPECT_EQ(name->children[1]->text, QStringLiteral("|e"));
    EXPECT_EQ(g.GetSubfieldPosition(name->children[1], {}), 3);

    // A field no longer in the record: its rows go, nothing comes back.
    record.Delete(3);
    g.ReloadSubfieldRows(row, name);
    EXPECT_TRUE(name->children.empty());
    EXPECT_EQ(g.Rows(), row + 1);
}

// The views hear of a rebuild as one removal and one insertion: the rows go
// out and come in as ranges, already complete (texts, folded height, status).
TEST_F(GridRowsTest, ReloadSendsOneRemovalAndOneInsertion) {
    struct Recorder : RecordGridObserver {
        RecordGrid* grid = nullptr;
        QStringList events;
        void rowsAboutToBeRemoved(int first, int last) override { events << QStringLiteral("remove %1-%2").arg(first).arg(last); }
        void rowsInserted(int first, int last) override {
            QString e = QStringLiteral("insert %1-%2").arg(first).arg(last);
            for (int r = first; r <= last; ++r)
                e += QLatin1Char(' ') + grid->TextMatrix(r, 4) + QLatin1Char(':') + QString::number(grid->RowHeight(r)) +
                     QLatin1Char(':') + grid->TextMatrix(r, 6);
            events << e;
        }
        void rowsAboutToBeInserted(int, int) override {}
        void rowHeightChanged(int row) override { events << QStringLiteral("height %1").arg(row); }
        void cellsChanged(int first, int last, int, int) override { events << QStringLiteral("cells %1-%2").arg(first).arg(last); }
    };
    RecordGrid& g = Show(QStringLiteral("usmarc"), UsmarcWithLinkedName());
    GridNode* name = FieldNode("700");
    const int row = g.FindNodeRow(name->Key());
    field& f = record.Item(3);
    f.subfields->append(QStringLiteral("|t"), QStringLiteral("Work"));
    f.subfields->append(QStringLiteral("|x"), QStringLiteral("1234"));
    f.subfields->append(QStringLiteral("|v"), QStringLiteral("v1"));
    Recorder rec;
    rec.grid = &g;
    g.addObserver(&rec);
    g.ReloadSubfieldRows(row, name);
    g.removeObserver(&rec);
    EXPECT_EQ(rec.events, (QStringList{QStringLiteral("remove %1-%2").arg(row + 1).arg(row + 2),
                                       QStringLiteral("insert %1-%2 |a:0:update |7:0:update |e:0:update |t:0:update "
                                                      "|x:0:update |v:0:update")
                                           .arg(row + 1)
                                           .arg(row + 6)}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g.NodeOfRow(row + 1 + i), name->children[static_cast<size_t>(i)]) << i;
}

// ---------------------------------------------------------------------------
// Status and heights

TEST_F(GridRowsTest, RowStatusPaintsAndKeepsAddedRows) {
    RecordGrid& g = Show(QStringLiteral("usmarc"), UsmarcWithLinkedName());
    const RecordGridColours& c = g.context().colours;
    ASSERT_NE(c.n_addcolor, c.n_zdcolor);
    const int row = 3;  // the 245 field row
    g.SetRowStatus(row, 2, QStringLiteral("add"));
    EXPECT_EQ(g.TextMatrix(row, 6), QStringLiteral("add"));
    EXPECT_EQ(g.CellBackColor(row, 5), c.n_addcolor);
    EXPECT_EQ(g.n_savedcolor, c.n_addcolor);

    // "update" on an added row changes nothing, not even the height.
    TypeIntoCell(g, row, 5, QString(100, QLatin1Char('x')));
    g.SetRowStatus(row, 2, QStringLiteral("update"));
    EXPECT_EQ(g.TextMatrix(row, 6), QStringLiteral("add"));
    EXPECT_EQ(g.RowHeight(row), 300);

    // The data check's mark paints without writing; "unmodify" repaints.
    g.SetRowStatus(row, 2, QStringLiteral("ERROR"));
    EXPECT_EQ(g.CellBackColor(row, 1), c.n_errorcolor);
    EXPECT_EQ(g.TextMatrix(row, 6), QStringLiteral("add"));
    g.SetRowStatus(row, 2, QStringLiteral("unmodify"));
    EXPECT_EQ(g.TextMatrix(row, 6), QStringLiteral("unmodify"));

    // A word outside the table paints nothing but refits the height.
    const int other = 2;
    TypeIntoCell(g, other, 5, QString(100, QLatin1Char('y')));
    g.SetRowStatus(other, 2, QStringLiteral("whatever"));
    EXPECT_EQ(g.TextMatrix(other, 6), QStringLiteral("zd"));
    EXPECT_EQ(g.CellBackColor(other, 1), c.n_zdcolor);
    EXPECT_EQ(g.RowHeight(other), 280 * 4);
}

TEST_F(GridRowsTest, NodeImagesMarkAddedAndUpdatedNodes) {
    RecordGrid& g = Show(QStringLiteral("usmarc"), UsmarcWithLinkedName());
    GridNode* title = FieldNode("245");
    GridNode* a = title->children.front();
    g.SetNodeStatusImage(a, 3, QStringLiteral("whatever"));
    EXPECT_EQ(a->image, QStringLiteral("closed"));
    EXPECT_EQ(title->image, QStringLiteral("update")) << "any word marks the field of a subfield";
    g.SetNodeStatusImage(title, 2, QStringLiteral("add"));
    g.SetNodeStatusImage(a, 3, QStringLiteral("update"));
    EXPECT_EQ(a->image, QStringLiteral("update"));
    EXPECT_EQ(title->image, QStringLiteral("add")) << "add is never replaced by update";
    g.SetNodeStatusImage(title, 1, QStringLiteral("update"));
    EXPECT_EQ(title->image, QStringLiteral("add"));
}

TEST_F(GridRowsTest, FieldRowHeightFromContentLength) {
    RecordGrid& g = Show(QStringLiteral("usmarc"), UsmarcWithLinkedName());
    ASSERT_EQ(g.ColWidth(5), 6000);  // 31 characters a line
    struct Case {
        int length;
        int height;
    } cases[] = {{0, 300}, {31, 300}, {32, 560}, {46, 560}, {62, 840}, {310, 3080}, {317, 3000}, {2000, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        TypeIntoCell(g, 2, 5, QString(c.length, QChar(0x4E2D)));  // characters, not display width
        g.SetFieldRowHeight(2);
        EXPECT_EQ(g.RowHeight(2), c.height);
    }
    // A content column narrower than one character: one line, no division by zero.
    g.SetColWidth(5, 150);
    TypeIntoCell(g, 2, 5, QStringLiteral("some content"));
    g.SetFieldRowHeight(2);
    EXPECT_EQ(g.RowHeight(2), 300);
    // n_editrow past the last row is pulled back.
    g.n_editrow = 999;
    g.SetFieldRowHeight(2);
    EXPECT_EQ(g.n_editrow, g.Rows() - 1);
}

TEST_F(GridRowsTest, EditRowHeightAndTheSettingsThatFixIt) {
    RecordGrid& g = Show(QStringLiteral("usmarc"), UsmarcWithLinkedName());
    // w5 = 6000 / 120 = 50 cells a line, w1 = 2200 / 120 = 18.
    g.n_editrow = 3;
    g.SetCursor(3, 5);
    TypeIntoCell(g, 3, 5, QString(30, QChar(0x4E2D)));  // 60 cells: 1.2 lines
    g.SetTextMatrix(3, 1, QString(40, QLatin1Char('c')));  // 2.2 lines
    g.SizeEditRow();
    EXPECT_EQ(g.RowHeight(3), 150 + 310 * 3) << "the caption decides";
    EXPECT_TRUE(g.EditorOpen());
    EXPECT_EQ(g.EditText, g.TextMatrix(3, 5));
    EXPECT_EQ(g.EditSelStart, 30);

    const QString app = AppState().str_appname;
    SaveSetting(app, QStringLiteral("defaultcolheight"), QStringLiteral("FixPromptColumn"), QStringLiteral("tRuE"));
    g.SizeEditRow();
    EXPECT_EQ(g.RowHeight(3), 150 + 310 * 2) << "the content decides";

    SaveSetting(app, QStringLiteral("defaultcolheight"), QStringLiteral("FixTextColumn"), QStringLiteral("TRUE"));
    g.SetRowHeight(3, 777);
    g.CloseEditor();
    g.SizeEditRow();
    EXPECT_EQ(g.RowHeight(3), 777);
    EXPECT_TRUE(g.EditorOpen()) << "the editor still opens";

    DeleteSetting(app, QStringLiteral("defaultcolheight"));
    TypeIntoCell(g, 3, 5, QStringLiteral("x"));
    g.SetTextMatrix(3, 1, QStringLiteral("y"));
    g.SizeEditRow();
    EXPECT_EQ(g.RowHeight(3), 777) << "a one-line row keeps its height";
    g.SetRowHeight(3, -1);
    g.SizeEditRow();
    EXPECT_EQ(g.RowHeight(3), -1) << "a one-line row keeps its height";
    g.SetRowHeight(3, 0);
    g.SizeEditRow();
    EXPECT_EQ(g.RowHeight(3), -1) << "a folded row unfolds";
    TypeIntoCell(g, 3, 5, QString(600, QLatin1Char('x')));
    g.SizeEditRow();
    EXPECT_EQ(g.RowHeight(3), 3450);
    EXPECT_EQ(RecordGrid::GetDisplayWidth(QStringLiteral("ab中文")), 6);
    EXPECT_EQ(RecordGrid::GetDisplayWidth(QStringLiteral("Ж·")), 4) << "Cyrillic and the middle dot are double-byte in GBK";
    EXPECT_EQ(RecordGrid::GetDisplayWidth(QStringLiteral("é한")), 3) << "é is GBK pinyin; Hangul is not in GBK: one cell as '?'";
}

TEST_F(GridRowsTest, ColumnWidthsAreReadByName) {
    const QString app = AppState().str_appname;
    const QString section = QStringLiteral("defaultcolwidth");
    // Written out of order, one missing, one not a number.
    SaveSetting(app, section, QStringLiteral("col5"), QStringLiteral("5000"));
    SaveSetting(app, section, QStringLiteral("col1"), QStringLiteral("1800"));
    SaveSetting(app, section, QStringLiteral("COL0"), QStringLiteral("300"));
    SaveSetting(app, section, QStringLiteral("col3"), QStringLiteral("wide"));
    SaveSetting(app, section, QStringLiteral("col2"), QStringLiteral("450"));
    RecordGrid& g = Show(QStringLiteral("usmarc"), UsmarcWithLinkedName());
    const int expected[kGridCols] = {300, 1800, 450, 700, 600, 5000, 0};
    for (int c = 0; c < kGridCols; ++c) EXPECT_EQ(g.ColWidth(c), expected[c]) << "col" << c;

    // ShowRecord (0) keeps the widths the grid has.
    g.SetColWidth(5, 4321);
    g.ShowRecord(0);
    EXPECT_EQ(g.ColWidth(5), 4321);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("编目字段")) << "row 1 stays the root row";
    EXPECT_EQ(g.RowData(1), 1);
    g.ShowRecord(-1);
    EXPECT_EQ(g.ColWidth(5), 5000);
}

// ---------------------------------------------------------------------------
// Lookups and cell texts

TEST_F(GridRowsTest, RowAndNodeLookups) {
    RecordGrid& g = Show(QStringLiteral("usmarc"), {{QStringLiteral("245"), QStringLiteral("10"), QStringLiteral("|aT|bS")},
                                                    {QStringLiteral("700"), QStringLiteral("1 "), QStringLiteral("|aA")},
                                                    {QStringLiteral("700"), QStringLiteral("1 "), QStringLiteral("|aB")}});
    // Rows: 2 245, 3 |a, 4 |b, 5 700, 6 |a, 7 700, 8 |a.
    EXPECT_EQ(g.FindTagRow("245", 0), 2);
    EXPECT_EQ(g.FindTagRow("245", 3), g.Rows()) << "below the last 245";
    EXPECT_EQ(g.FindTagRow("|a", 4), 6);
    EXPECT_EQ(g.FindTagRow("|b", 2), 4);
    EXPECT_EQ(g.FindTagRow(" 45", 0), g.Rows()) << "a text beginning with a blank never matches";
    EXPECT_EQ(g.FindTagRow("700", g.Rows()), 0) << "a start past the last row";

    EXPECT_EQ(g.FindNodeRow("u1"), 1);
    EXPECT_EQ(g.FindNodeRow("u7"), 7);
    EXPECT_EQ(g.FindNodeRow("u99"), 0);
    EXPECT_EQ(g.GetTagNodeKey("700", 2), QStringLiteral("u7"));
    EXPECT_EQ(g.GetTagNodeKey("700", 3), QStringLiteral("null"));
    try {
        g.FindNodeRow(g.GetTagNodeKey("700", 3));
        ADD_FAILURE() << "a key without a number is a type mismatch";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrNo::TypeMismatch);
    }
    {
        ScopedScriptedPrompts prompts;
        EXPECT_EQ(g.FindNodeRow(QString()), 0);
        EXPECT_EQ(prompts.messages(), QStringList{QString()}) << "an empty key shows an empty message";
    }

    // Rows are found through RowData after a row is inserted above.
    g.AddItem(GridRowKind::Waiting, QString(), 2);
    EXPECT_EQ(g.RowData(2), 0) << "an inserted empty row has no node";
    EXPECT_EQ(g.NodeOfRow(2), nullptr);
    EXPECT_EQ(g.FindNodeRow("u7"), 8);
    EXPECT_EQ(g.FieldOfRow(8), &record.Item(3));

    // Row kinds from the cells.
    struct Case {
        int row;
        int kind;
    } kinds[] = {{1, 1}, {3, 2}, {4, 3}, {8, 2}};
    for (const Case& c : kinds) {
        g.n_rowkind = 0;
        g.DetectRowKind(c.row);
        EXPECT_EQ(g.n_rowkind, c.kind) << c.row;
    }
    g.n_rowkind = 3;
    g.DetectRowKind(2);
    EXPECT_EQ(g.n_rowkind, 3) << "an empty row leaves the kind";

    // New node numbers follow the last node of the collection.
    EXPECT_EQ(g.NextNodeNumber(), 9);
    g.RemoveNode(g.NodeByKey("u8"));
    EXPECT_EQ(g.NextNodeNumber(), 8);
}

TEST_F(GridRowsTest, EditCellTexts) {
    RecordGrid& g = Show(QStringLiteral("usmarc"), UsmarcWithLinkedName());
    g.n_editrow = 4;
    struct Case {
        QString cell;
        QString committed;
    } codes[] = {{"|a", "a"}, {"A", "A"}, {"a ", "a"}, {"Ab", "A"}, {"|", "|"}, {"", ""}};
    for (const Case& c : codes) {
        TypeIntoCell(g, 4, 4, c.cell);
        EXPECT_EQ(g.GetEditCellText(4, true), c.committed) << c.cell.toStdString();
    }
    TypeIntoCell(g, 4, 5, QStringLiteral("data"));
    EXPECT_EQ(g.GetEditCellText(5, true), QStringLiteral("data"));

    // While an editor is open over the cell, its text is the edit.
    g.SetCursor(4, 5);
    g.OpenEditorOn(4, 5);
    g.EditText = QStringLiteral("typed\r\n");
    EXPECT_EQ(g.GetEditCellText(5, false), QStringLiteral("typed"));
    g.EditText = QStringLiteral("ab");
    EXPECT_EQ(g.GetEditCellText(5, false), QStringLiteral("ab"));
    EXPECT_EQ(g.GetEditCellText(4, false), QStringLiteral("a"));
    g.SetCursor(4, 4);
    g.OpenEditorOn(4, 4);
    g.EditText = QStringLiteral("ab");
    EXPECT_EQ(g.GetEditCellText(5, false), QStringLiteral("a"));
    // Once it has closed, the cell holds the edit and the editor's last
    // text is stale.
    g.CloseEditor();
    EXPECT_EQ(g.GetEditCellText(5, false), g.TextMatrix(4, 5));
    EXPECT_NE(g.GetEditCellText(5, false), QStringLiteral("a"));
}

TEST_F(GridRowsTest, ShowRecordForgetsTheNodesOfTheOldTree) {
    RecordGrid& g = Show(QStringLiteral("usmarc"), UsmarcWithLinkedName());
    g.node_current = FieldNode("245");
    g.node_curfield = g.node_current;
    g.node_lastsub = g.node_current->children.front();
    g.n_currow = 3;
    g.ShowRecord(-1);
    EXPECT_EQ(g.node_current, nullptr);
    EXPECT_EQ(g.node_curfield, nullptr);
    EXPECT_EQ(g.node_lastsub, nullptr);
    EXPECT_EQ(g.n_currow, 3);
    EXPECT_EQ(g.n_rowkind, 1);
    // The rebuilt tree is bound to the same record objects.
    EXPECT_EQ(FieldNode("700")->children[1]->boundSubfield, &record.Item(3).subfields->Item(3));
}

}  // namespace

namespace {

TEST_F(GridRowsTest, RussianReloadCaptionsOnlyForRussianRules) {
    const QString app = AppState().str_appname;
    // $a marked by Rusdefine, $c by Rusupdate (the seed marks all three), $b by neither.
    const QString sub = QStringLiteral("configuration\\usmarc\\245\\");
    for (const char* code : {"|a", "|b"}) SaveSetting(app, sub + code, QStringLiteral("Rusupdate"), QStringLiteral("False"));
    SaveSetting(app, sub + "|a", QStringLiteral("Rusdefine"), QStringLiteral("True"));
    RecordGrid& g = Show(QStringLiteral("usmarc"), {{QStringLiteral("245"), QStringLiteral("10"), QStringLiteral("|aT|bS|cR")}}, 3);
    // The display itself always shows the Chinese captions in Russian mode.
    EXPECT_EQ(g.TextMatrix(4, 1), QStringLiteral("题名的其他部分"));
    GridNode* title = FieldNode("245");
    g.ReloadSubfieldRows(2, title);
    EXPECT_EQ(g.TextMatrix(3, 1), QStringLiteral("题名"));
    EXPECT_EQ(g.TextMatrix(4, 1), QString()) << "$b has neither Russian rule";
    EXPECT_EQ(g.TextMatrix(5, 1), QStringLiteral("责任说明"));
}

}  // namespace
