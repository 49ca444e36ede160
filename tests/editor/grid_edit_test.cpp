// The grid's one edit under way (editor/grid_edit.h): only the cell being
// edited shows text of its own; a write into any other cell that shows the
// record is refused where it is made and reported; text an edit leaves in
// its cell after its editor closed is given up by the settle step and
// reported; the open editor is the edit's cell's.
#include "record_grid_fixture.h"

#include "grid_edit_support.h"

namespace {

class GridEditTest : public RecordGridFixture {
protected:
    RecordGrid& ShowTitle() {
        return Show(QStringLiteral("usmarc"), {{"245", "10", "|aTitle|cBy"}, {"650", " 0", "|aCats"}});
    }
    int Row245() { return RowOfNode(FieldNode("245")); }
    int RowOfCode(const char* tag, int child) {
        return RowOfNode(FieldNode(QString::fromLatin1(tag))->children[static_cast<size_t>(child)]);
    }
};

// Something told of the editor closing, as a view is.
struct ClosedEditors : RecordGridObserver {
    int closed = 0;
    void editCellClosed() override { ++closed; }
};

}  // namespace

TEST_F(GridEditTest, OnlyTheEditsCellTakesTextAWriteElsewhereIsRefused) {
    RecordGrid& g = ShowTitle();
    const int r245 = Row245(), rA = RowOfCode("245", 0), r650 = RowOfNode(FieldNode("650"));
    g.SetEditCell(r245, 5);
    const QString before = record.Item(1).content;
    GridEditFaults faults;

    struct Case {
        const char* what;
        int row;
        int col;
        QString text;
        bool refused;   // the write is reported and changes nothing
        QString shown;  // what the cell shows after it
    };
    const Case cases[] = {
        {"the edit's cell takes the typed text", r245, 5, QStringLiteral("|aNew"), false, QStringLiteral("|aNew")},
        {"another field's content", r650, 5, QStringLiteral("WRONG"), true, QStringLiteral("|aCats")},
        {"a subfield's data", rA, 5, QStringLiteral("WRONG"), true, QStringLiteral("Title")},
        {"a subfield's code", rA, 4, QStringLiteral("|z"), true, QStringLiteral("|a")},
        {"the indicators of the edited row", r245, 3, QStringLiteral("01"), true, QStringLiteral("10")},
        {"the code cell a field row leaves blank", r650, 4, QStringLiteral("|a"), true, QString()},
        {"the record's own text is no write", r650, 5, QStringLiteral("|aCats"), false, QStringLiteral("|aCats")},
        {"a caption is the grid's own", r650, 1, QStringLiteral("caption"), false, QStringLiteral("caption")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype reported = faults.faults().size();
        g.SetTextMatrix(c.row, c.col, c.text);
        EXPECT_EQ(g.TextMatrix(c.row, c.col), c.shown);
        ASSERT_EQ(faults.faults().size(), reported + (c.refused ? 1 : 0));
        if (!c.refused) continue;
        const GridEditFault& f = faults.faults().last();
        EXPECT_EQ(f.kind, GridEditFault::RefusedWrite);
        EXPECT_EQ(std::pair(f.row, f.col), std::pair(c.row, c.col));
        EXPECT_EQ(f.text, c.text);
        EXPECT_EQ(f.recorded, c.shown);
    }
    // Nothing of it reached the record; the edit still holds its own text.
    EXPECT_EQ(record.Item(1).content, before);
    EXPECT_EQ(record.Item(2).content, QStringLiteral("|aCats"));
    EXPECT_TRUE(g.HoldsOwnText(r245, 5));
    EXPECT_EQ(g.TextMatrix(r245, 5), QStringLiteral("|aNew"));

    // A change pending is marked only on the edit's cell.
    g.SetCellEditMark(r245, 5, 1);
    g.SetCellEditMark(rA, 5, 1);
    EXPECT_EQ(g.CellEditMark(r245, 5), 1);
    EXPECT_EQ(g.CellEditMark(rA, 5), 0);
    EXPECT_EQ(faults.of(GridEditFault::RefusedWrite).size(), 6);

    // A waiting row is bound to nothing: it holds what is typed into it.
    const int waiting = g.AddItem(GridRowKind::Waiting, QString(), 2);
    g.SetTextMatrix(waiting, 2, QStringLiteral("50"));
    g.SetCellEditMark(waiting, 2, 1);
    EXPECT_EQ(g.TextMatrix(waiting, 2), QStringLiteral("50"));
    EXPECT_EQ(g.CellEditMark(waiting, 2), 1);
    EXPECT_EQ(faults.of(GridEditFault::RefusedWrite).size(), 6);
}

TEST_F(GridEditTest, WhatAnEditLeavesAfterItsEditorClosedIsGivenUpAndSaid) {
    RecordGrid& g = ShowTitle();
    const int r245 = Row245(), r650 = RowOfNode(FieldNode("650"));
    ClosedEditors views;
    g.addObserver(&views);
    GridEditFaults faults;

    // Under the open editor the typed text stays through the settle step.
    g.SetCursor(r245, 5);
    g.EditCell();
    EXPECT_EQ(std::pair(g.EditorRow(), g.EditorCol()), std::pair(r245, 5));
    EXPECT_EQ(std::pair(int(g.n_editrow), int(g.n_editcol)), std::pair(r245, 5));
    g.SetTextMatrix(r245, 5, QStringLiteral("|aTyped"));
    EXPECT_FALSE(g.SettleOwnTexts());
    EXPECT_EQ(g.TextMatrix(r245, 5), QStringLiteral("|aTyped"));
    EXPECT_TRUE(faults.faults().isEmpty());

    // The editor closed: the text is given up, and the step says so.
    g.CloseEditor();
    EXPECT_TRUE(g.SettleOwnTexts()) << "the cursor's cell gave up an edit";
    EXPECT_EQ(g.TextMatrix(r245, 5), QStringLiteral("|aTitle|cBy"));
    ASSERT_EQ(faults.faults().size(), 1);
    EXPECT_EQ(faults.faults()[0].kind, GridEditFault::GivenUp);
    EXPECT_EQ(faults.faults()[0].text, QStringLiteral("|aTyped"));
    EXPECT_EQ(faults.faults()[0].recorded, QStringLiteral("|aTitle|cBy"));
    EXPECT_FALSE(g.SettleOwnTexts()) << "nothing is left to give up";
    EXPECT_EQ(faults.faults().size(), 1);

    // The edit going to another cell closes the editor over the first one
    // (its text stored nowhere) and gives up what the edit held there.
    g.EditCell();
    g.SetTextMatrix(r245, 5, QStringLiteral("|aTyped"));
    const int closedBefore = views.closed;
    g.n_editrow = r650;
    EXPECT_FALSE(g.EditorOpen());
    EXPECT_EQ(views.closed, closedBefore + 1);
    EXPECT_EQ(g.TextMatrix(r245, 5), QStringLiteral("|aTitle|cBy"));
    ASSERT_EQ(faults.faults().size(), 2);
    EXPECT_EQ(faults.faults()[1].kind, GridEditFault::GivenUp);

    // Rows put in above the edit move it with its row; its row taken out
    // takes what it held with it, silently.
    g.SetTextMatrix(r650, 5, QStringLiteral("|aDogs"));
    g.AddItem(GridRowKind::Waiting, QString(), 2);
    EXPECT_EQ(int(g.n_editrow), r650 + 1);
    EXPECT_EQ(g.TextMatrix(r650 + 1, 5), QStringLiteral("|aDogs"));
    g.RemoveItem(r650 + 1);
    EXPECT_FALSE(g.Edit().Held().has_value());
    EXPECT_EQ(faults.faults().size(), 2);
    EXPECT_EQ(record.Item(2).content, QStringLiteral("|aCats"));
    g.removeObserver(&views);
}

namespace {

// What the program writes to its error log while it lives, by kind.
class ErrorLog {
public:
    ErrorLog() : m_previous(qInstallMessageHandler(&ErrorLog::Take)) { s_lines = &m_lines; }
    ~ErrorLog() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;
    const QList<std::pair<QtMsgType, QString>>& lines() const { return m_lines; }

private:
    static void Take(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (s_lines) s_lines->append({type, text});
    }
    static inline QList<std::pair<QtMsgType, QString>>* s_lines = nullptr;
    QList<std::pair<QtMsgType, QString>> m_lines;
    QtMessageHandler m_previous = nullptr;
};

}  // namespace

// As the program runs, with no one else hearing of the faults: a refused
// write goes to the error log as critical, text given up by the settle step
// as a warning, each with its cell and both texts.
TEST_F(GridEditTest, WithoutAHandlerTheErrorLogSaysWhatWasRefusedAndWhatWasGivenUp) {
    RecordGrid& g = ShowTitle();
    const int r245 = Row245(), r650 = RowOfNode(FieldNode("650"));
    const GridEditFaultHandler before = SetGridEditFaultHandler({});
    QList<std::pair<QtMsgType, QString>> logged;
    {
        ErrorLog log;
        g.SetCursor(r245, 5);
        g.EditCell();
        g.SetTextMatrix(r650, 5, QStringLiteral("WRONG"));
        g.SetTextMatrix(r245, 5, QStringLiteral("|aTyped"));
        g.CloseEditor();
        g.SettleOwnTexts();
        logged = log.lines();
    }
    SetGridEditFaultHandler(before);
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[0].first, QtCriticalMsg);
    EXPECT_EQ(logged[0].second,
              QStringLiteral("record grid: a write of \"WRONG\" into row %1 col 5, which shows the record's \"|aCats\", "
                             "was refused: it is no edit of that cell")
                  .arg(r650));
    EXPECT_EQ(logged[1].first, QtWarningMsg);
    EXPECT_EQ(logged[1].second,
              QStringLiteral("record grid: the edit of row %1 col 5 left \"|aTyped\" in it after its editor closed "
                             "(the record holds \"|aTitle|cBy\"); it was given up")
                  .arg(r245));
    EXPECT_EQ(g.TextMatrix(r245, 5), QStringLiteral("|aTitle|cBy"));
}
