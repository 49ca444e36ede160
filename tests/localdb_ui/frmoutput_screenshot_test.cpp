// Pictures of the export dialog for a person to look at, for a user with
// right 2 (every choice) and right 1 (own records, no proof-read versions).
// Written to the test's scratch folder, or to $BRELMIO_SCREENSHOT_DIR.
#include "localdb/ui/frmoutput.h"
#include "screenshot.h"

#include "platform/process_state.h"
#include "test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>

#include <gtest/gtest.h>

namespace {

class LocalExportScreenshots : public ::testing::Test {
protected:
    void SetUp() override {
        if (QFontDatabase::families().contains("WenQuanYi Micro Hei"))
            QApplication::setFont(QFont("WenQuanYi Micro Hei", 9));
    }
    void TearDown() override { QApplication::setFont(m_old); }
    QFont m_old = QApplication::font();
};

TEST_F(LocalExportScreenshots, RightTwoWithPeriod) {
    AppState().n_userright = 2;
    frmoutput d;
    d.Load();
    d.show();
    d.optdate[1]->click();
    d.mskstart->setText("20261201");
    d.mskend->setText("20261213");
    d.optuser[1]->setChecked(true);
    d.cbolanguage->setCurrentText("unicode(UTF-8)");
    d.cboouttype->setCurrentIndex(2);
    d.chkdel->setChecked(true);
    EXPECT_TRUE(d.picdate->isEnabled());
    EXPECT_EQ(d.cboouttype->currentText(), "校对状态的记录");
    Snap(d, "localdb-frmoutput-right2.png");
}

TEST_F(LocalExportScreenshots, RightOne) {
    AppState().n_userright = 1;
    frmoutput d;
    d.Load();
    d.show();
    EXPECT_EQ(d.cboouttype->count(), 2);
    EXPECT_FALSE(d.optuser[1]->isEnabled());
    Snap(d, "localdb-frmoutput-right1.png");
}

}  // namespace
