// Pictures of cell editing for a person to look at: a content cell in edit,
// an open code list and the grid's popup menu, each in a maximised editor
// window.  Written to the test's scratch folder, or to
// $BRELMIO_SCREENSHOT_DIR when it is set (docs/screenshots/ holds the
// committed ones).
#include "cell_editing_support.h"
#include "screenshot.h"
#include "test_env.h"

#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSet>

namespace {

class EditingScreenshots : public celltest::CellEditing {
protected:
    void SetUp() override {
        if (QFontDatabase::families().contains("WenQuanYi Micro Hei")) {
            m_oldFont = QApplication::font();
            QApplication::setFont(QFont("WenQuanYi Micro Hei", 9));
        }
        CellEditing::SetUp();
    }
    void TearDown() override {
        CellEditing::TearDown();
        QApplication::setFont(m_oldFont);
    }

    Formbm* OpenRecord() {
        return Open("cnmarc", {{"000", "", "nam0 22"},
                               {"001", "", "012000000001"},
                               {"005", "", "20240101120000.0"},
                               {"010", "  ", "|a978-7-02-000220-7|dCNY59.70"},
                               {"101", "0 ", "|achi"},
                               {"200", "1 ", "|a红楼梦|A hong lou meng|f曹雪芹，高鹗著"},
                               {"210", "  ", "|a北京|c人民文学出版社|d1982"},
                               {"215", "  ", "|a3册|d21cm"},
                               {"701", " 0", "|a曹雪芹|4著"},
                               {"920", "  ", "|a110001"}});
    }

    // The frame with a popup window (list or menu) painted where it shows.
    void Snap(const QString& name, QWidget* popup = nullptr) { ::Snap(*frame, name, popup, 8); }

    QFont m_oldFont = QApplication::font();
};

TEST_F(EditingScreenshots, ContentCellInEdit) {
    ASSERT_TRUE(OpenRecord());
    const int rowF = Row("200", "|f");
    ClickCell(rowF - 2, 5);  // unfolds the 200's rows on the way
    for (int r = Row("200") + 1; r <= rowF; ++r) G().SetRowHeight(r, -1);
    ClickCell(rowF, 5);
    auto* edit = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(edit);
    edit->end(false);
    Type("；程伟元");
    EXPECT_EQ(edit->text(), "曹雪芹，高鹗著；程伟元");
    EXPECT_EQ(G().CellEditMark(rowF, 5), 1);
    Snap("editing-cell.png");
}

TEST_F(EditingScreenshots, OpenCodeList) {
    ASSERT_TRUE(OpenRecord());
    for (int r = Row("200") + 1; r <= Row("200", "|f"); ++r) G().SetRowHeight(r, -1);
    const int rowA = Row("200", "|A");
    ClickCell(rowA, 4);
    auto* combo = qobject_cast<QComboBox*>(C()->EditorWidget());
    ASSERT_TRUE(combo);
    combo->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(combo->view()->isVisible());
    Snap("editing-codelist.png", combo->view()->window());
    combo->hidePopup();
}

TEST_F(EditingScreenshots, Popup) {
    ASSERT_TRUE(OpenRecord());
    for (int r = Row("200") + 1; r <= Row("200", "|f"); ++r) G().SetRowHeight(r, -1);
    const int row = Row("200");
    ClickCell(row, 1);
    ClickCell(row, 1, Qt::RightButton);
    ASSERT_TRUE(w->pop_modify->isVisible());
    // The menu where the right button was released.
    w->pop_modify->move(C()->viewport()->mapToGlobal(CellRect(row, 1).center()));
    Snap("editing-popup.png", w->pop_modify);
    w->pop_modify->hide();
}

}  // namespace
