// The duplicate dialog (FormRepDlg) and the report dialog (frmReport) on
// their own: what they show, what each way out answers, and their pictures.
#include "submission_ui_support.h"

#include "screenshot.h"
#include "submission/duplicate_answer.h"
#include "submission/ui/FormRepDlg.h"
#include "submission/ui/duplicate_download.h"
#include "platform/database.h"
#include "submission/ui/frmReport.h"
#include "wait_limits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

using subtest::AnswerModal;

// The sample record behind the tests of the duplicate dialog and the download. Its 005 and 300
// have no content, and the dialog's rows leave such fields out, so grid positions differ from
// field positions: 200 is the eighth field but sits in row 6, since 005 is skipped before it, and
// the long 330 is the tenth field and sits in row 9. Adding, emptying or moving a field here
// shifts the row numbers the tests below expect.
colfield HongLouMeng() {
    return MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                 {"001", "", "CAL 012005000001"},
                                 {"005", "", ""},
                                 {"010", "  ", "|a978-7-02-000220-7|dCNY59.70"},
                                 {"099", "  ", "|aCAL 012005000001|bd"},
                                 {"100", "  ", "|a20050101d1996    em y0chiy50      ea"},
                                 {"101", "0 ", "|achi"},
                                 {"200", "1 ", "|a红楼梦|Ahong lou meng|f曹雪芹, 高鹗著|g中国艺术研究院红楼梦研究所校注"},
                                 {"210", "  ", "|a北京|c人民文学出版社|d1996"},
                                 {"215", "  ", "|a2册(1606页)|c图|d20cm"},
                                 {"300", "  ", ""},
                                 {"330", "  ", "|a本书是中国古典长篇小说的巅峰之作，以贾、史、王、薛四大家族的兴衰为背景，以贾宝玉、林黛玉、"
                                               "薛宝钗的爱情婚姻悲剧为主线，描写了封建社会末期的众生百态。"},
                                 {"690", "  ", "|aI242.47|v4"},
                                 {"701", " 0", "|a曹雪芹|Acao xue qin|f约1715-约1763|4著"},
                                 {"801", " 0", "|aCN|bBJ|c20050101"}});
}

// Builds the dialog directly and reads its widgets without showing it, so no modal loop runs.
TEST(FormRepDlgRows, TheRecordWithoutEmptyFields) {
    const QList<DuplicateDialogRow> rows = DuplicateDialogRows(HongLouMeng());
    FormRepDlg dlg(DuplicateQuestion("CAL 012005000001"), rows);
    EXPECT_EQ(dlg.Label1->text(),
              QStringLiteral("系统判断VESKA库中已有相同记录CAL 012005000001（请见下方简单MARC），是否下载维护该记录？"));
    ASSERT_EQ(dlg.Grid1->rowCount(), 13);  // 15 fields, 005 and 300 empty
    EXPECT_EQ(dlg.Grid1->item(0, 0)->text(), QStringLiteral("000"));
    EXPECT_EQ(dlg.Grid1->item(0, 2)->text(), QStringLiteral("nam0 22     450 "));
    EXPECT_EQ(dlg.Grid1->item(1, 0)->text(), QStringLiteral("001"));
    EXPECT_EQ(dlg.Grid1->item(6, 0)->text(), QStringLiteral("200"));
    EXPECT_EQ(dlg.Grid1->item(6, 1)->text(), QStringLiteral("1 "));
    EXPECT_TRUE(dlg.OptRep[0]->isChecked());
    EXPECT_FALSE(dlg.OptRep[1]->isChecked());
    // A long field gets a taller row than a short one.
    EXPECT_GT(dlg.Grid1->rowHeight(9), dlg.Grid1->rowHeight(1));
}

TEST(FormRepDlgAnswers, EachWayOut) {
    // The first value of choice is 1 for 是, 0 for 否 and -1 when the dialog is left without an
    // answer; the second is the address, which is expected only together with 否.
    struct Case {
        const char* name;
        std::function<void(FormRepDlg&)> act;
        DuplicateChoice choice;
    } cases[] = {
        {"是", [](FormRepDlg& d) { d.cmdOK->click(); }, {1, ""}},
        {"否 with an address",
         [](FormRepDlg& d) {
             d.OptRep[1]->setChecked(true);
             d.txtEmail->setText(QStringLiteral("  a@b.cn "));
             d.cmdOK->click();
         },
         {0, "a@b.cn"}},
        {"否 without an address",
         [](FormRepDlg& d) {
             // A click also emits clicked(), which setChecked() in the case above does not, so 否
             // is reached both ways.
             d.OptRep[1]->click();
             d.cmdOK->click();
         },
         {0, ""}},
        {"an address typed, then 是: none kept",
         [](FormRepDlg& d) {
             // 是 is still the checked option here, so the typed address must be dropped from the
             // answer.
             d.txtEmail->setText(QStringLiteral("a@b.cn"));
             d.cmdOK->click();
         },
         {1, ""}},
        {"取消", [](FormRepDlg& d) {
             // 否 is chosen first to show that cancelling gives -1 and not the 0 of the checked
             // option.
             d.OptRep[1]->setChecked(true);
             d.cmdCancel->click();
         }, {-1, ""}},
        {"close box", [](FormRepDlg& d) { d.close(); }, {-1, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reaction has to be arranged before Ask, which returns its answer only after the
        // dialog has been closed.
        AnswerModal<FormRepDlg>(c.act);
        EXPECT_EQ(FormRepDlg::Ask(nullptr, DuplicateQuestion("CAL 012005000001"), DuplicateDialogRows(HongLouMeng())),
                  c.choice);
    }
}

class DuplicateDownloadTest : public subtest::SubmissionWindowTest {};

TEST_F(DuplicateDownloadTest, OpensInANewEditorAndCountsTheDownload) {
    // The download is counted in table_stat of this database, so it has to be open before the
    // duplicate is.
    AppState().db_local = Database::Open(ProgramFolder() + kLocalDbFile);
    AppState().str_username = QStringLiteral("cat");
    Formbm* own = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"200", "1 ", "|a红楼梦"}}), "cnmarc");
    ASSERT_TRUE(own);
    // Taken before the download, to compare with the same window's record afterwards.
    const QStringList ownLines = Lines(own->state.Mcolfield_allRecord);

    // The host, database and 5 given here must turn up in the new window's state, and the first
    // two again in the counted row, joined by a colon.
    Formbm* w = OpenDownloadedDuplicate(HongLouMeng(), QStringLiteral("cnmarc"), QStringLiteral("127.0.0.1"),
                                        QStringLiteral("demo_cn"), 5);
    Settle();
    ASSERT_TRUE(w);
    EXPECT_NE(w, own);
    EXPECT_EQ(Lines(w->state.Mcolfield_allRecord), Lines(HongLouMeng()));
    EXPECT_EQ(w->state.str_sourcehost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w->state.str_sourcedb, QStringLiteral("demo_cn"));
    EXPECT_EQ(w->state.MarcClass, 5);
    EXPECT_EQ(Lines(own->state.Mcolfield_allRecord), ownLines) << "the submitting window keeps its record";

    auto rs = AppState().db_local->OpenRecordset(QStringLiteral("select controlnum, status, server from table_stat"));
    ASSERT_FALSE(rs->IsEOF());
    // In the sample record 001 and $a of 099 hold this same number, so the check does not tell
    // which of them was stored.
    EXPECT_EQ(rs->Text("controlnum"), QStringLiteral("CAL 012005000001"));
    EXPECT_EQ(rs->Text("status"), QStringLiteral("down"));
    EXPECT_EQ(rs->Text("server"), QStringLiteral("127.0.0.1:demo_cn"));
    // A second row would mean that one download was counted twice.
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    // The recordset is closed before the database it reads from is released; AppState outlives the
    // test, so the database must not stay in it.
    rs->Close();
    AppState().db_local.reset();
}

TEST(SubmissionScreenshots, DuplicateDialog) {
    ChineseFont font;
    FormRepDlg dlg(DuplicateQuestion("CAL 012005000001"), DuplicateDialogRows(HongLouMeng()));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, kWaitLimitMs));  // the focus is given as the dialog becomes active
    // The question about the server's record, the answers with "是" chosen,
    // and the server's record from its leader on, the title in sight.
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Brelmio"));
    EXPECT_TRUE(dlg.Label1->text().contains(QStringLiteral("CAL 012005000001")));
    EXPECT_TRUE(dlg.OptRep[0]->isChecked());
    ASSERT_EQ(dlg.Grid1->rowCount(), 13);
    EXPECT_EQ(dlg.Grid1->item(0, 0)->text(), QStringLiteral("000"));
    EXPECT_EQ(dlg.Grid1->item(12, 0)->text(), QStringLiteral("801"));
    // The rectangle is in viewport coordinates, as is the viewport's own rect. Only the top left
    // corner is tested, so a title cell running past the right or bottom edge still passes.
    const QRect title = dlg.Grid1->visualItemRect(dlg.Grid1->item(6, 2));
    EXPECT_EQ(dlg.Grid1->item(6, 0)->text(), QStringLiteral("200"));
    EXPECT_TRUE(dlg.Grid1->viewport()->rect().contains(title.topLeft()));
    EXPECT_EQ(QApplication::focusWidget(), dlg.OptRep[0]);
    Snap(dlg, QStringLiteral("duplicates-dialog.png"));
}

TEST(SubmissionScreenshots, ReportDialog) {
    ChineseFont font;
    frmReport dlg(QStringLiteral("245:题名有误，应为“红楼梦”\r\n650(2):主题词重复"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, kWaitLimitMs));  // the load step runs as the dialog shows
    // The text goes in with "\r\n" but QPlainTextEdit gives its line breaks back as "\n", hence
    // the different expected string.
    EXPECT_EQ(dlg.Text1->toPlainText(), QStringLiteral("245:题名有误，应为“红楼梦”\n650(2):主题词重复"));
    // The same state of the dialog is saved under two picture names.
    Snap(dlg, QStringLiteral("report.png"));
    Snap(dlg, QStringLiteral("duplicates-report.png"));
}

}  // namespace
