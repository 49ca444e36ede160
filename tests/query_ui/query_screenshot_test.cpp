// Pictures of the query dialog for a person to look at.  They are written to
// the test's scratch folder, or to $BRELMIO_SCREENSHOT_DIR when it is set
// (docs/screenshots/ holds the committed ones).
#include "query_dialog_fixture.h"
#include "screenshot.h"

#include "platform/process_state.h"
#include "query/query_tree.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Saves a picture of the widget and checks that it shows something.
void SnapDialog(QWidget& w, const QString& name) {
    QApplication::processEvents();
    EXPECT_EQ(w.grab().size(), w.size() * w.devicePixelRatio());
    Snap(w, name, nullptr, 8);
}

class QueryScreenshots : public testing::Test {
protected:
    void SetUp() override {
        if (QFontDatabase::families().contains("WenQuanYi Micro Hei")) {
            m_oldFont = QApplication::font();
            QApplication::setFont(QFont("WenQuanYi Micro Hei", 9));
        }
        SeedQuerySettings();
        SeedLimitSettings();
        SaveSetting(kAppMain, "institution", "QueryFont", "WenQuanYi Micro Hei");
    }
    void TearDown() override { QApplication::setFont(m_oldFont); }
    QFont m_oldFont = QApplication::font();
};

}  // namespace

TEST_F(QueryScreenshots, BasicAndComplexTabs) {
    frmQuery dlg;
    dlg.resultSetNames = {"Set1", "Set2", "Set3"};
    dlg.simplesearchflag = true;
    dlg.str_tmpString = "题名=/中国历史/ and 责任者=/司马迁/ and 出版日期=/2001/";
    ShowQueryDialog(dlg);
    dlg.cbosample1[3]->setText("978-7-101-00304-5");
    // The basic tab: the last query's terms back in their rows (出版日期 in
    // the row of its own choice), an ISBN typed, the first row with the focus.
    EXPECT_EQ(dlg.sstabQuery->currentIndex(), 0);
    EXPECT_EQ(dlg.cbosample1[0]->text(), "中国历史");
    EXPECT_EQ(dlg.cbosample1[1]->text(), "司马迁");
    EXPECT_EQ(dlg.cbosample1[3]->text(), "978-7-101-00304-5");
    EXPECT_EQ(dlg.cbosample2->currentText(), "出版日期");
    EXPECT_EQ(dlg.cbosample1[8]->text(), "2001");
    EXPECT_EQ(QApplication::focusWidget(), dlg.cbosample1[0]);
    SnapDialog(dlg, "frmQuery-basic.png");

    dlg.sstabQuery->setCurrentIndex(1);
    AnswerValue("史记");
    dlg.cmdComplex1[0]->click();
    dlg.cboresultset->setCurrentIndex(1);
    dlg.cboresultset_Click();
    AnswerValue("司马迁", "not equal");
    dlg.cmdComplex1[1]->click();
    dlg.selectNode(dlg.queryTree().root()->child(0));
    dlg.treComplex_Click();
    dlg.optComplex2->click();
    // The complex tab: the tree of the two terms and a result set, its inner
    // operator switched to "or" and selected.
    EXPECT_EQ(dlg.sstabQuery->currentIndex(), 1);
    EXPECT_EQ(ShownTree(dlg), "and(or(题名 = 史记,Set2),责任者 <> 司马迁)");
    ASSERT_TRUE(dlg.treComplex->currentItem());
    EXPECT_EQ(dlg.treComplex->currentItem()->text(0), "or");
    EXPECT_TRUE(dlg.optComplex2->isChecked());
    SnapDialog(dlg, "frmQuery-complex.png");

    dlg.sstabQuery->setCurrentIndex(0);
    dlg.Toolbar1_ButtonClick("mnu_limit");
    dlg.cbolimit[0]->setCurrentIndex(0);
    // The limits panel over the basic tab, one row for each limit field.
    EXPECT_TRUE(dlg.Picset->isVisible());
    ASSERT_EQ(dlg.lbllimit.size(), 2);
    EXPECT_EQ(dlg.lbllimit[0]->text(), "语种");
    EXPECT_EQ(dlg.lbllimit[1]->text(), "文献类型");
    SnapDialog(dlg, "frmQuery-limits.png");
    dlg.Picset_cmdCancel_Click();

    dlg.str_addition = "题名";
    frmCustomField attributes(&dlg);
    attributes.show();
    attributes.cmdmore_Click();
    attributes.cboValue->setText("中国");
    attributes.cboRelation->setEditText("equal");
    // The attribute dialog opened out ("更多"), with the value and relation.
    EXPECT_TRUE(attributes.cboRelation->isVisible());
    EXPECT_EQ(attributes.cboValue->text(), "中国");
    EXPECT_EQ(attributes.cboRelation->currentText(), "equal");
    SnapDialog(attributes, "frmCustomField.png");
}
