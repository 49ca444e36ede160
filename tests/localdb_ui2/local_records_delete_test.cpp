// Deleting and clearing rows in the local-records window and the search
// window, on a real local database file: the grid and the range text follow
// the table, the selection stays on its record, failures are reported and
// leave exactly the rows still stored.
#include "local_ui_fixture.h"

#include <QLineEdit>
#include <QMenu>

namespace {

using namespace lltest;

using DeleteTest = LocalUiTest;

TEST_F(DeleteTest, MarkedRowsAboveTheSelectionKeepItOnItsRecord) {
    AddRecords(userA, 8);  // listed 8 .. 1
    LogIn(userA, 1);
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    Click(w, 5, 1);  // record 4
    ASSERT_EQ(w->rows().highlighted(), 5);
    const QColor selected = Back(w, 5, 1);
    Mark(w, 2);  // record 7
    Mark(w, 3);  // record 6
    Mark(w, 7);  // record 2, below the selection
    ASSERT_EQ(w->rows().MarkedRows(), (QList<int>{2, 3, 7}));
    prompts.clear();
    w->mnudeletedata->trigger();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(Column0(w), Ids({8, 5, 4, 3, 1}));
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("共找到5条记录"));
    EXPECT_EQ(w->rows().highlighted(), 3);
    EXPECT_EQ(w->rows().current(), 3);
    EXPECT_EQ(Grid(*w)->currentIndex().row() + 1, 3);
    EXPECT_EQ(Text(w, 3, 0), QStringLiteral("4"));
    EXPECT_EQ(Back(w, 3, 1), selected);
    for (int id : {7, 6, 2}) EXPECT_FALSE(Stored(id)) << id;
    EXPECT_EQ(RowCount(), 5);

    // Deleting the selected row moves the selection to row 1, painted.
    Mark(w, 3);
    w->mnudeletedata->trigger();
    EXPECT_EQ(Column0(w), Ids({8, 5, 3, 1}));
    EXPECT_EQ(w->rows().highlighted(), 1);
    EXPECT_EQ(Back(w, 1, 1), selected);
    EXPECT_NE(Back(w, 2, 1), selected);
}

TEST_F(DeleteTest, TheOnlyRowOfAPageLeavesTheBlankRowAndPagingBackSaysItIsGone) {
    AddRecords(userA, 3);
    LogIn(userA, 1);
    SaveSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch"), QStringLiteral("2"));
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    w->mnuNextBatch->trigger();
    ASSERT_EQ(Column0(w), Ids({1}));
    Mark(w, 1);
    w->mnudeletedata->trigger();
    // No row is left; the grid shows the blank row of an empty list.
    EXPECT_EQ(w->rows().RowCount(), 0);
    ASSERT_EQ(Grid(*w)->model()->rowCount(), 1);
    for (int c = 0; c < Grid(*w)->model()->columnCount(); ++c) {
        EXPECT_EQ(Grid(*w)->model()->index(0, c).data().toString(), QString()) << c;
        EXPECT_FALSE(Grid(*w)->model()->index(0, c).data(Qt::BackgroundRole).isValid()) << c;
    }
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("没有记录"));
    EXPECT_FALSE(Stored(1));

    // The list still counts the deleted row: paging back and forth again
    // shows the first page and then says the row is gone.
    w->mnuupbatch->trigger();
    EXPECT_EQ(Column0(w), Ids({3, 2}));
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第1到2条/3条记录"));
    prompts.clear();
    w->mnuNextBatch->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("记录被删除")});
}

TEST_F(DeleteTest, PopupDeleteTakesTheCurrentRowWithoutAskingAndSelectsRowOne) {
    AddRecords(userA, 4);
    LogIn(userA, 1);
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->popdelete->isEnabled());
    Click(w, 3, 1);  // record 2, now selected and current
    const QColor selected = Back(w, 3, 1);
    prompts.clear();
    ChooseFromPopup(w, 3, 1, w->popdelete);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(Column0(w), Ids({4, 3, 1}));
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("共找到3条记录"));
    EXPECT_EQ(w->rows().highlighted(), 1);
    EXPECT_EQ(Back(w, 1, 1), selected);
    for (int r = 2; r <= 3; ++r) EXPECT_NE(Back(w, r, 1), selected) << r;
    EXPECT_FALSE(Stored(2));
}

// The popup's 删除 deletes the row the right button went down on, in the
// marker column as in any other, and a right press marks nothing; opened
// below the rows it deletes nothing.
TEST_F(DeleteTest, PopupDeleteTakesTheRowUnderThePointerAndARightPressMarksNothing) {
    AddRecords(userA, 5);  // listed 5 .. 1
    LogIn(userA, 1);
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    const int marker = w->rows().MarkerColumn();
    struct Case {
        int row;     // the row the popup opens over (0: below the rows)
        int column;  // -1: the marker column
        QList<int> left;
    } cases[] = {
        {3, -1, {5, 4, 2, 1}},  // the mark cell of record 3
        {2, 1, {5, 2, 1}},      // a title cell of record 4
        {0, 1, {5, 2, 1}},      // nothing under the pointer
        {3, -1, {5, 2}},        // record 1, now the last row
    };
    for (const Case& c : cases) {
        Click(w, 1, 1);  // record 5 selected and current
        ASSERT_EQ(w->rows().current(), 1);
        prompts.clear();
        ChooseFromPopup(w, c.row, c.column < 0 ? marker : c.column, w->popdelete);
        EXPECT_TRUE(prompts.messages().isEmpty()) << c.row;
        QStringList left;
        for (int id : c.left) left << QString::number(id);
        EXPECT_EQ(Column0(w), left) << c.row;
        EXPECT_EQ(RowCount(), int(c.left.size())) << c.row;
        EXPECT_TRUE(Stored(5)) << c.row;
        EXPECT_TRUE(w->rows().MarkedRows().isEmpty()) << c.row;
    }
    EXPECT_TRUE(Stored(2));
    EXPECT_FALSE(Stored(3));
    EXPECT_FALSE(Stored(4));
    EXPECT_FALSE(Stored(1));

    // A right press on a mark cell leaves the mark as it is; the left button
    // still toggles it.
    Mark(w, 2);
    ASSERT_EQ(w->rows().MarkedRows(), QList<int>{2});
    QTest::mouseClick(Grid(*w)->viewport(), Qt::RightButton, {}, CellCentre(*w, 1, marker));
    ASSERT_TRUE(ztest::WaitFor([&] { return w->mnupop->isVisible(); }));
    w->mnupop->hide();
    EXPECT_EQ(w->rows().MarkedRows(), QList<int>{2});
    EXPECT_EQ(w->rows().highlighted(), 1);
}

TEST_F(DeleteTest, AProofReaderDeletesByTheRowsOwnOwner) {
    const int a1 = AddRecord(userA, QStringLiteral("A one"), 2);
    const int a2 = AddRecord(userA, QStringLiteral("A two"), 2);
    LogIn(userB, 2);
    frmqueryresult* w = OpenList(&frmqueryresult::mnuCheckData);
    ASSERT_TRUE(w);
    ASSERT_EQ(Column0(w), Ids({a2, a1}));
    ChooseFromPopup(w, 2, 1, w->popdelete);
    EXPECT_FALSE(Stored(a1));
    Mark(w, 1);
    w->mnudeletedata->trigger();
    EXPECT_FALSE(Stored(a2));
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("没有记录"));
}

TEST_F(DeleteTest, AFailingDeleteIsReportedAndTheGridKeepsTheRowsStillStored) {
    AddRecords(userA, 5);
    LogIn(userA, 1);
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    // The engine refuses to delete record 3.
    db->Execute(QStringLiteral("CREATE TRIGGER keep_three BEFORE DELETE ON table_marc WHEN old.recordid = 3 "
                               "BEGIN SELECT RAISE(ABORT, 'record 3 is locked'); END"));
    Mark(w, 2);  // 4
    Mark(w, 3);  // 3, refused
    Mark(w, 4);  // 2, not reached
    prompts.clear();
    w->mnudeletedata->trigger();
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().first().contains(QStringLiteral("record 3 is locked")))
        << prompts.messages().first().toStdString();
    EXPECT_EQ(Column0(w), Ids({5, 3, 2, 1}));
    EXPECT_FALSE(Stored(4));
    EXPECT_TRUE(Stored(3));
    EXPECT_TRUE(Stored(2));

    // The popup's delete reports too and leaves the row.
    prompts.clear();
    ChooseFromPopup(w, 2, 1, w->popdelete);
    EXPECT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(Column0(w), Ids({5, 3, 2, 1}));

    // So does clearing: nothing is deleted.
    prompts.clear();
    prompts.answer(vbYes).answer(vbYes);
    w->mnucleardata->trigger();
    EXPECT_EQ(prompts.messages().size(), 3);
    EXPECT_TRUE(prompts.messages().last().contains(QStringLiteral("record 3 is locked")));
    EXPECT_EQ(RowCount(), 4);
}

TEST_F(DeleteTest, ClearingFinishedRowsKeepsUnfinishedOnesOfEveryType) {
    LogIn(userA, 1);
    const int imported = AddRecord(userA, QStringLiteral("Imported"), 0);
    const int editing = AddRecord(userA, QStringLiteral("Editing"), 1);
    const int finished = AddRecord(userA, QStringLiteral("Finished"), 2);
    const int proofing = AddRecord(userA, QStringLiteral("Proofing"), 2);
    ProofSave(proofing, userB, 1, "P");
    const int proofed = AddRecord(userA, QStringLiteral("Proofed"), 2);
    ProofSave(proofed, userB, 2, "P");
    const int otherType = AddRecord(userA, QStringLiteral("Other"), 0, "mckmarc");
    const int otherUser = AddRecord(userB, QStringLiteral("B's"), 0);

    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    // "No" to deleting all: after the confirmation only the finished rows go.
    prompts.answer(vbNo).answer(vbYes);
    w->mnucleardata->trigger();
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("记录中还有未编辑完成或未校对完成的记录，是否删除所有记录？"),
                                               QStringLiteral("是否真的要删除记录？")}));
    for (int id : {imported, finished, proofed, otherType}) EXPECT_FALSE(Stored(id)) << id;
    for (int id : {editing, proofing, otherUser}) EXPECT_TRUE(Stored(id)) << id;
    // The window reads its list again.
    EXPECT_EQ(Column0(w), Ids({proofing, editing}));
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第1到2条/2条记录"));

    // Cancel and a "No" at the confirmation change nothing.
    for (MsgResult first : {vbCancel, vbYes}) {
        prompts.clear();
        prompts.answer(first).answer(vbNo);
        w->mnucleardata->trigger();
        EXPECT_TRUE(Stored(editing));
    }
    // All of them.
    prompts.clear();
    prompts.answer(vbYes).answer(vbYes);
    w->mnucleardata->trigger();
    EXPECT_FALSE(Stored(editing));
    EXPECT_FALSE(Stored(proofing));
    EXPECT_TRUE(Stored(otherUser));
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("没有记录"));
}

TEST_F(DeleteTest, ClearingFromASearchWindow) {
    LogIn(userA, 1);
    AddRecord(userA, QStringLiteral("Done"), 2);
    AddRecord(userA, QStringLiteral("Imported"), 0);
    frmqueryresult* w1 = Window1();
    ASSERT_TRUE(w1->mnucleardata->isEnabled());

    // A "No" leaves everything, and the next search window is an ordinary one.
    prompts.answer(vbNo);
    w1->mnucleardata->trigger();
    EXPECT_EQ(RowCount(), 2);
    frmqueryresult* plain = OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->flag_localwin, 0);

    // Every row finished: the single question clears them, nothing opens.
    prompts.clear();
    const int before = frame->frm_querywin.size();
    prompts.answer(vbYes);
    w1->mnucleardata->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否清空记录？")});
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(frame->frm_querywin.size(), before);

    // Unfinished rows kept: a local-records window opens on them.
    const int editing = AddRecord(userA, QStringLiteral("Editing"), 1);
    AddRecord(userA, QStringLiteral("Done again"), 2);
    prompts.clear();
    prompts.answer(vbYes).answer(vbNo).answer(vbYes);
    w1->mnucleardata->trigger();
    QApplication::processEvents();
    ASSERT_EQ(frame->frm_querywin.size(), before + 1);
    frmqueryresult* w = SearchWindowAt(frame->frm_querywin.size() - 1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->flag_localwin, -1);
    EXPECT_EQ(Column0(w), Ids({editing}));
}

}  // namespace
