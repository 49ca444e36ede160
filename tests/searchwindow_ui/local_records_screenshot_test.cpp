// Pictures of the local-records window for a person to look at: the own list
// with a row of every status and the colour legend open, and the
// proof-reading list of a proof-reader who has taken one record.
#include "local_records_fixture.h"
#include "screenshot.h"

#include <QDir>
#include <QFontDatabase>
#include <QGroupBox>
#include <QImage>
#include <QLabel>

using namespace lltest;

namespace {

class LocalListScreenshots : public LocalRecordsWindowTest {
protected:
    void SetUp() override {
        if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
        LocalRecordsWindowTest::SetUp();
    }
    void TearDown() override {
        LocalRecordsWindowTest::TearDown();
        QApplication::setFont(m_oldFont);
    }

    // Saves a picture of the window and checks that it shows something.

    // Rows of user A: one of every status, titles in Chinese and English.
    void AddRowsOfEveryStatus() {
        AddRecord(userA, QStringLiteral("中国古代图书馆史"), 0, "cnmarc");
        AddRecord(userA, QStringLiteral("现代编目规则研究"), 1, "cnmarc");
        AddRecord(userA, QStringLiteral("Library science today"), 2);
        const int proofing = AddRecord(userA, QStringLiteral("长江流域地方志"), 2, "cnmarc");
        const int proofed = AddRecord(userA, QStringLiteral("Cataloging in practice"), 2);
        const int back = AddRecord(userA, QStringLiteral("书目控制概论"), 2, "cnmarc");
        ProofSave(proofing, userB, 1, QStringLiteral("长江流域地方志（校）"));
        ProofSave(proofed, userB, 2, QStringLiteral("Cataloging in practice (proof-read)"));
        ProofSave(back, userB, 3, QStringLiteral("书目控制概论"));
    }

    QFont m_oldFont = QApplication::font();
};

TEST_F(LocalListScreenshots, OwnListWithLegend) {
    AddRowsOfEveryStatus();
    LogIn(userA, 1);
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    w->resize(1000, 560);
    Click(w, 2, 1);
    w->Toolbar1_ButtonClick(QStringLiteral("colorexp"));
    ASSERT_TRUE(Legend(*w)->isVisible());
    EXPECT_TRUE(LegendText(*w)->text().startsWith(QStringLiteral("白色     可以编辑")));
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第1到6条/6条记录"));
    Snap(*w, QStringLiteral("locallist-own.png"));
}

TEST_F(LocalListScreenshots, ProofReadingList) {
    AddRowsOfEveryStatus();
    AddRecord(userA, QStringLiteral("信息检索语言"), 2, "cnmarc");
    AddRecord(userA, QStringLiteral("Subject headings manual"), 2);
    LogIn(userB, 2);
    frmqueryresult* w = OpenList(&frmqueryresult::mnuCheckData);
    ASSERT_TRUE(w);
    w->resize(1000, 560);
    w->Toolbar1_ButtonClick(QStringLiteral("colorexp"));
    EXPECT_EQ(LegendText(*w)->text(), QStringLiteral("白色     可以校对兰色     正在校对绿色     校对完成"));
    // The picture shows the rows without the legend over them.
    w->Toolbar1_ButtonClick(QStringLiteral("colorexp"));
    ASSERT_FALSE(Legend(*w)->isVisible());
    Click(w, 3, 1);
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第1到5条/5条记录"));
    Snap(*w, QStringLiteral("locallist-proof.png"));
}

}  // namespace
