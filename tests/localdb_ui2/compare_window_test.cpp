// The comparison of a row's two versions from the own-records list: who may
// open it, what the window shows and marks, the memo and the help.
#include "local_ui_fixture.h"

#include "localdb/ui/frmshow.h"

#include <QMenuBar>
#include <QPlainTextEdit>

namespace {

using namespace lltest;

class CompareTest : public LocalUiTest {
protected:
    // A's record with two 650 fields; B's proof-read version has one, a
    // changed title and other indicators on 100.
    int AddProofRead(int checkstatus) {
        const int id = AddRecordOf(userA,
                                   RecordOf("usmarc", {{"001", {}, "A1"},
                                                     {"100", "1 ", "|aWang"},
                                                     {"245", "10", "|aEdited title"},
                                                     {"650", " 0", "|aHistory"},
                                                     {"650", " 0", "|aArt"}}),
                                   2, QStringLiteral("owner memo"));
        ProofSaveOf(id, userB, checkstatus,
                  RecordOf("usmarc", {{"001", {}, "A1"},
                                      {"100", "0 ", "|aWang"},
                                      {"245", "10", "|aProof-read title"},
                                      {"650", " 0", "|aHistory"}}),
                  QStringLiteral("请改题名"));
        return id;
    }

    // Row of the grid whose edited or proof-read tag is `tag` (first one).
    static int RowOfTag(const frmshow& show, const QString& tag, int column = 1) {
        for (int r = 0; r < show.grid->rowCount(); ++r)
            if (Text(show.grid, r, column) == tag) return r;
        return -1;
    }
};

TEST_F(CompareTest, AFinishedProofReadingOpensTheWindowWithItsMarks) {
    const int id = AddProofRead(2);
    LogIn(userA, 1);
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    ASSERT_EQ(Column0(w), Ids({id}));
    Click(w, 1, 1);
    bool shown = false;
    AnswerModal<frmshow>([&](frmshow& show) {
        shown = true;
        EXPECT_EQ(show.windowTitle(), QStringLiteral("记录对比窗体"));
        EXPECT_EQ(show.grid->columnCount(), 8);
        EXPECT_EQ(show.grid->horizontalHeaderItem(3)->text(), QStringLiteral("内容"));
        EXPECT_EQ(show.grid->horizontalHeaderItem(6)->text(), QStringLiteral("指示符"));
        // Leader, 001, 100, 245, 650, 650 and the empty row.
        ASSERT_EQ(show.grid->rowCount(), 7);
        EXPECT_TRUE(Text(show.grid, 6, 1).isEmpty());
        const QColor dark = show.palette().color(QPalette::Dark);
        const int r100 = RowOfTag(show, "100");
        EXPECT_EQ(Back(show.grid, r100, 2), QColor(255, 255, 0));
        EXPECT_EQ(Back(show.grid, r100, 6), QColor(255, 255, 0));
        const int r245 = RowOfTag(show, "245");
        EXPECT_EQ(Text(show.grid, r245, 7), QStringLiteral("|aProof-read title"));
        EXPECT_EQ(Back(show.grid, r245, 3), dark);
        EXPECT_EQ(Back(show.grid, r245, 7), dark);
        const int second650 = RowOfTag(show, "650") + 1;
        EXPECT_EQ(Text(show.grid, second650, 3), QStringLiteral("|aArt"));
        for (int c : {5, 6, 7}) EXPECT_EQ(Back(show.grid, second650, c), QColor(255, 0, 0)) << c;
        // The memo box starts hidden and toggles.
        EXPECT_TRUE(show.txtmemo->isHidden());
        show.mnumemo->trigger();
        EXPECT_TRUE(show.txtmemo->isVisible());
        EXPECT_EQ(show.txtmemo->toPlainText(), QStringLiteral("请改题名"));
        show.mnumemo->trigger();
        EXPECT_TRUE(show.txtmemo->isHidden());
        // Help without an installed help folder says so instead of starting
        // a program.
        prompts.clear();
        show.mnuhelp->trigger();
        EXPECT_EQ(prompts.messages().size(), 1);
        show.mnuclose->trigger();
    });
    w->mnushow->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(CompareTest, AnUnfinishedProofReadingIsNotCompared) {
    AddProofRead(1);
    const int plain = AddRecord(userA, QStringLiteral("Never proof-read"), 2);
    LogIn(userA, 1);
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    for (int r : {1, 2}) {
        prompts.clear();
        ChooseFromPopup(w, r, 1, w->popshow);
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("校对没有完成，不可对比")}) << r;
    }
    EXPECT_EQ(Text(w, 1, 0), QString::number(plain));

    // The proof-reading list compares nothing.
    LogIn(userB, 2);
    w->mnuCheckData->trigger();
    ASSERT_EQ(w->flag_ownrecords, 0);
    Click(w, 1, 1);
    prompts.clear();
    w->mnushow->trigger();
    EXPECT_TRUE(prompts.messages().isEmpty());
}

}  // namespace
