// The ISBN table window with its real grid and edit box.
#include "aids/ui/frmTable_ISBN.h"
#include "aids_ui_support.h"
#include "platform/database.h"
#include "platform/user_prompts.h"
#include "wait_limits.h"

#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTest>


namespace {

class IsbnTableWindow : public AidsUiFixture {
protected:
    void SetUp() override {
        AidsUiFixture::SetUp();
        auto store = ReferenceStore::Open();
        store->AddPlace("演示省", "演示城", "999999");
        store->AddPlace("北京 ", "北京", "119999");
        store->AddIsbnPrefix({"75678", "演示城", "演示出版社", "演示社", "www.example"});
        store->AddIsbnPrefix({"7900001", "北京", "第一音像出版社", {}, {}});
    }
    QString Db(const QString& sql) { return ReferenceStore::Open()->database().Scalar(sql).toString(); }
};

TEST_F(IsbnTableWindow, EditsSortsDeletesAndSavesOnClose) {
    ScopedScriptedPrompts prompts;
    frmTable_ISBN w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Table_ISBN");
    EXPECT_EQ(w.StatusBar1->currentMessage(), "读取数据完成");
    ASSERT_EQ(w.MSHFlexGrid1->model()->rowCount(), 2);
    EXPECT_EQ(w.MSHFlexGrid1->model()->headerData(6, Qt::Horizontal).toString(), "出版地省份");

    // The province of the user place 北京: the delivered row stays.
    w.SetCurrentCell(2, 6);
    ASSERT_TRUE(w.Text1->isVisible());
    EXPECT_EQ(w.Text1->text(), "北京市");
    w.Text1->setText("河北省");
    // The publisher, with an apostrophe: opening it saves the province.
    w.SetCurrentCell(2, 3);
    EXPECT_EQ(Db("SELECT province FROM Table_cbd WHERE cbd='北京' AND edit=1"), "河北省");
    EXPECT_EQ(Db("SELECT province FROM Table_cbd WHERE cbd='北京' AND edit<>1"), "北京市");
    w.Text1->setText("Bob's Books");
    // Double-clicks on the ISBN column: ascending, then descending, saving the edit first.
    w.SetCurrentCell(1, 1);
    EXPECT_FALSE(w.Text1->isVisible());
    w.DoColumnSort();
    EXPECT_EQ(Db("SELECT cbs FROM Table_ISBN WHERE isbn='7900001'"), "Bob's Books");
    EXPECT_EQ(w.MSHFlexGrid1->model()->index(0, 1).data().toString(), "75678");
    w.SetCurrentCell(1, 1);
    w.DoColumnSort();
    EXPECT_EQ(w.MSHFlexGrid1->model()->index(0, 1).data().toString(), "7900001");
    EXPECT_EQ(w.MSHFlexGrid1->model()->index(0, 3).data().toString(), "Bob's Books");

    // Deleting 演示城's last ISBN asks; Cancel keeps the place.
    w.SetCurrentCell(2, 1);
    EXPECT_EQ(w.PopupCaption(), "<ISBN=75678>;删除该记录？");
    prompts.answer(vbCancel);
    w.delete_Click();
    EXPECT_EQ(prompts.messages(), (QStringList{"已无ISBN与出版地演示城关联，是否将其删除?"}));
    EXPECT_EQ(w.MSHFlexGrid1->model()->rowCount(), 1);
    EXPECT_EQ(Db("SELECT COUNT(*) FROM Table_cbd WHERE cbd='演示城'"), "1");
    EXPECT_EQ(w.table()->sortOrder(), 2);

    // Closing saves the pending edit.
    w.SetCurrentCell(1, 5);
    w.Text1->setText("www.bob");
    w.close();
    EXPECT_EQ(Db("SELECT WEB_AD FROM Table_ISBN WHERE isbn='7900001'"), "www.bob");
}

// A double click on a cell of any column, as the mouse gives it, sorts
// by that column: ascending, then descending.  On the editable columns the
// first click lays the edit box over the cell and the second lands in it.
TEST_F(IsbnTableWindow, ADoubleClickOnACellSortsByItsColumn) {
    frmTable_ISBN w;
    w.resize(900, 300);
    w.show();
    (void)QTest::qWaitForWindowExposed(&w, kWaitLimitMs);
    QAbstractItemModel* m = w.MSHFlexGrid1->model();
    ASSERT_EQ(m->rowCount(), 2);
    const auto column = [&](int c) { return QStringList{m->index(0, c).data().toString(), m->index(1, c).data().toString()}; };
    // Numbers before texts, numbers by value, texts by code.
    const auto inOrder = [](const QStringList& t) {
        bool an = false, bn = false;
        const double a = t[0].toDouble(&an), b = t[1].toDouble(&bn);
        if (an && bn) return a <= b;
        if (an != bn) return an;
        return t[0].compare(t[1]) <= 0;
    };
    for (int c = 1; c <= 7; ++c) {
        SCOPED_TRACE(c);
        QStringList ascending;
        for (int order = 1; order <= 2; ++order) {
            // The cell of the first row in column c.
            const QRect cell = w.MSHFlexGrid1->visualRect(m->index(0, c));
            ASSERT_TRUE(cell.isValid());
            DoubleClickUnderMouse(w.MSHFlexGrid1->viewport(), cell.center());
            EXPECT_EQ(w.table()->sortColumn(), c);
            EXPECT_EQ(w.table()->sortOrder(), order);
            EXPECT_FALSE(w.Text1->isVisible());
            if (order == 1) {
                ascending = column(c);
                EXPECT_TRUE(inOrder(ascending)) << ascending.join(" | ").toStdString();
            } else if (ascending[0] != ascending[1]) {
                EXPECT_EQ(column(c), (QStringList{ascending[1], ascending[0]}));
            }
        }
    }
}

// The window opens over 5002 rows reading the text of the rows in sight
// only (the time it takes is the benchmark's).
TEST_F(IsbnTableWindow, OpensFiveThousandRowsReadingOnlyTheRowsInSight) {
    auto store = ReferenceStore::Open();
    RunInTransaction(store->database(), [&] {
        for (int i = 0; i < 5000; ++i)
            store->AddIsbnPrefix({QString::number(7800000 + i), i % 2 ? "北京" : "演示城", "出版社" + QString::number(i), {}, {}});
    });
    frmTable_ISBN w;
    w.show();
    (void)QTest::qWaitForWindowExposed(&w, kWaitLimitMs);
    QApplication::processEvents();
    EXPECT_EQ(w.MSHFlexGrid1->model()->rowCount(), 5002);
    ASSERT_TRUE(w.table());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.table()->furthestRowRead() > 0; }, kWaitLimitMs)) << "the grid showed no row";
    // The last row in sight (a view row is data row + 1), and one more the
    // grid may lay out below it.
    const int lastInSight = w.MSHFlexGrid1->rowAt(w.MSHFlexGrid1->viewport()->height() - 1) + 1;
    ASSERT_GT(lastInSight, 1);
    EXPECT_LE(w.table()->furthestRowRead(), lastInSight + 1) << lastInSight << " rows in sight";
}

TEST_F(IsbnTableWindow, Screenshot) {
    frmTable_ISBN w;
    w.show();
    w.SetCurrentCell(1, 3);
    // The two prefixes listed, the publisher of the first open in its box.
    EXPECT_EQ(w.windowTitle(), "Table_ISBN");
    EXPECT_EQ(w.StatusBar1->currentMessage(), "读取数据完成");
    const QAbstractItemModel* rows = w.MSHFlexGrid1->model();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 1).data().toString(), "75678");
    EXPECT_EQ(rows->index(1, 1).data().toString(), "7900001");
    EXPECT_TRUE(w.Text1->isVisible());
    EXPECT_EQ(w.Text1->text(), "演示出版社");
    Snap(w, "aids-frmTable_ISBN.png");
}

}  // namespace
