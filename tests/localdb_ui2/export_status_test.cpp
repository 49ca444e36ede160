// 数据导出 › 导出临时库记录 in search window 1, chosen from the menu and
// answered in the shown export dialog: the status line tells what the run
// did, a run that stopped never says that records were exported, and its
// stop is told in one message naming the record and the character.
#include "local_ui_fixture.h"

#include "../searchwindow_ui/menu_input.h"
#include "localdb/ui/frmoutput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>

namespace {

using namespace lltest;

class LocalExportWindowTest : public LocalUiTest {
protected:
    // 导出临时库记录 of the user's own USMARC records of any day, into
    // `path` (made new when it is missing), in GBK.
    void ExportOwnUsmarc(const QString& path) {
        frmqueryresult* w1 = Window1();
        ASSERT_TRUE(w1);
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w1->parentWidget()));
        prompts.answerText(path);
        if (!QFile::exists(path)) prompts.answer(vbYes);  // the new file is made
        bool shown = false;
        AnswerModal<frmoutput>([&shown](frmoutput& d) {
            shown = true;
            QTest::mouseClick(d.optdate[1], Qt::LeftButton);  // 时间段, no day given: any day
            d.cbomarctype->setFocus();
            QTest::keyClick(d.cbomarctype, Qt::Key_U);  // usmarc
            ASSERT_EQ(d.cbomarctype->currentText(), QStringLiteral("usmarc"));
            ASSERT_EQ(d.cbolanguage->currentText(), QStringLiteral("GBK"));
            QTest::mouseClick(d.OKButton, Qt::LeftButton);
        });
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), w1->mnuoutputdata));
        ASSERT_TRUE(shown);
    }

    QString Status() { return Window1()->findChild<QLineEdit*>(QStringLiteral("Textbox2"))->text(); }
};

TEST_F(LocalExportWindowTest, AStoppedExportNeverSaysRecordsWereExported) {
    LogIn(userA, 1);
    for (int i = 1; i <= 3; ++i) AddRecord(userA, QStringLiteral("Title %1").arg(i));
    const QString first = TestTempDir() + QStringLiteral("/first.uol");
    ExportOwnUsmarc(first);
    ASSERT_EQ(prompts.messages().value(1), QStringLiteral("共导出3记录， 存入文件") + first);
    EXPECT_EQ(Status(), QStringLiteral("已导出3条记录"));

    // A record GBK cannot hold ("©", saved in UTF-8) stops the next run.
    LocalRecordRow row;
    row.editid = QString::number(userA);
    row.editmarc = RecordOf(QStringLiteral("usmarc"),
                            {{QStringLiteral("000"), {}, QStringLiteral("nam a a")},
                             {QStringLiteral("245"), QStringLiteral("10"), QStringLiteral("|aCopyright © 2020")}},
                            QStringLiteral("utf-8"));
    row.editstatus = 1;
    row.marctype = QStringLiteral("usmarc");
    row.language = QStringLiteral("utf-8");
    row.edittime = QStringLiteral("20261213");
    const int copyright = LocalRecordStore(*db).AddRecord(row);
    const QString second = TestTempDir() + QStringLiteral("/second.uol");
    prompts.clear();
    ExportOwnUsmarc(second);
    const QStringList said = prompts.messages();
    // After the question that makes the new file: one stop, one message; it
    // names the record and the character.
    ASSERT_EQ(said.size(), 2) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(said[0].endsWith(QStringLiteral("要创建该文件吗？"))) << said[0].toStdString();
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("记录%1不能以GBK编码导出（").arg(copyright))) << said[1].toStdString();
    EXPECT_TRUE(said[1].contains(QStringLiteral("©"))) << said[1].toStdString();
    EXPECT_TRUE(said[1].endsWith(QStringLiteral("导出已停止，文件没有改动。"))) << said[1].toStdString();
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_FALSE(Status().contains(QStringLiteral("已导出"))) << Status().toStdString();
    EXPECT_EQ(Status(), QStringLiteral("导出已停止，文件没有改动"));
    EXPECT_EQ(RowCount(), 4);
}

}  // namespace
