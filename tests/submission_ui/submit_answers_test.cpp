// 提交 as the cataloguer gives it: Ctrl+T pressed on the record grid, the
// program's own message boxes, the template chooser and the duplicate dialog
// answered by clicking their buttons, against test union catalogue servers
// on loopback.
#include "platform/database.h"
#include "platform/ui/qt_prompts.h"
#include "query/search_history.h"
#include "records/iso2709_reader.h"
#include "screenshot.h"
#include "editorwindow/ui/Formselmodule.h"
#include "submission/submission_session.h"
#include "submission/ui/FormRepDlg.h"
#include "submission/ui/submission_window.h"
#include "submission_ui_support.h"
#include "ui_input.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A new Chinese book as the cataloguer keyed it; `complete` false leaves out
// the publication (210) and the physical description (215).
colfield NewBook(bool complete) {
    QList<std::array<const char*, 3>> fields = {
        {"000", "", "nam0   "},
        {"010", "  ", "|a978-7-02-000220-7|dCNY59.70"},
        {"100", "  ", "|a20050101d1996    em y0chiy0110    ea"},
        {"101", "0 ", "|achi"},
        {"105", "  ", "|ay   z   000ay"},
        {"200", "1 ", "|a另一部红楼梦|f曹雪芹著"},
        {"210", "  ", "|a北京|c人民文学出版社|d1996"},
        {"215", "  ", "|a1606页|d21cm"},
        {"606", "0 ", "|a章回小说|y中国|z清代"},
        {"690", "  ", "|aI242.4|v4"},
        {"701", " 0", "|a曹雪芹|4著"},
        {"801", " 0", "|aCN|bBJ|c20050101"},
    };
    colfield r;
    r.marctype = QStringLiteral("cnmarc");
    for (const auto& [tag, indicators, content] : fields) {
        if (!complete && (QLatin1String(tag) == QLatin1String("210") || QLatin1String(tag) == QLatin1String("215")))
            continue;
        r.append(QString::fromUtf8(tag), QString::fromUtf8(indicators), QString::fromUtf8(content),
                 QStringLiteral("cnmarc"), QStringLiteral("nothing"));
    }
    return r;
}

class SubmitAnswersTest : public subtest::SubmissionWindowTest {
protected:
    void SetUp() override {
        subtest::SubmissionWindowTest::SetUp();
        if (HasFatalFailure()) return;
        RegisterSubmitCommand();
        AppState().db_local = Database::Open(ProgramFolder() + kLocalDbFile);
        SetTargets(QString());
        // The cataloguer searched the union catalogue for the title before
        // keying the record, so the duplicate search is done.
        ASSERT_TRUE(SaveSearchHistory(*AppState().db_local, QStringLiteral("\"另一部红楼梦\"/4////1/"),
                                      QStringLiteral("demo_cn"), QStringLiteral("GBK")));
        SetPrompts(&boxes);
    }
    void TearDown() override {
        AppState().db_local.reset();
        subtest::SubmissionWindowTest::TearDown();
    }

    // Uploads go to the union host alone; `further` "server" sends them on
    // to the local Z39.50 host after the union catalogue's answer.
    static void SetTargets(const QString& further) {
        const QString t = QStringLiteral("uploadtarget");
        SaveSetting(kAppMy, t, QStringLiteral("defaulthost1"), QStringLiteral("True"));
        SaveSetting(kAppMy, t, QStringLiteral("localehost"), QStringLiteral("False"));
        SaveSetting(kAppMy, t, QStringLiteral("localedb"), QStringLiteral("False"));
        SaveSetting(kAppMy, t, QStringLiteral("localetarget"), further);
        SaveSetting(kAppMy, t, QStringLiteral("defaultlan"), QStringLiteral("GBK"));
    }
    // The host `hostName` answers from `server`, anonymously, in GBK.
    static void PointHost(const QString& hostName, const ztest::TestServer& server) {
        const QString section = QStringLiteral("Hosts\\") + hostName;
        SaveSetting(kAppMain, section, QStringLiteral("URL"), QStringLiteral("127.0.0.1"));
        SaveSetting(kAppMain, section, QStringLiteral("port"), QString::number(server.port()));
        SaveSetting(kAppMain, section, QStringLiteral("checkuser"), QStringLiteral("True"));
        SaveSetting(kAppMain, section, QStringLiteral("version"), QStringLiteral("3"));
    }
    static void UseUnionServer(const ztest::TestServer& server) {
        PointHost(GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname")), server);
    }
    // The local Z39.50 host "local" answers from `server` in GBK, the
    // charset the uploads of these tests are encoded in.
    static void UseLocalServer(const ztest::TestServer& server) {
        SaveSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"), QStringLiteral("local"));
        SaveSetting(kAppMain, QStringLiteral("localehost\\cndatabase"), QStringLiteral("databasename"), QStringLiteral("demo_cn"));
        PointHost(QStringLiteral("local"), server);
        SaveSetting(kAppMain, QStringLiteral("Hosts\\local"), QStringLiteral("language"), QStringLiteral("GBK"));
    }

    // Ctrl+T pressed on the window's record grid; the template chooser, when
    // it comes, answered with 确定 as it stands.
    void PressCtrlT(Formbm* w) {
        QPointer<QTimer> chooser =
            subtest::AnswerModal<Formselmodule>([](Formselmodule& d) { QTest::mouseClick(d.Command1, Qt::LeftButton); });
        w->fg3->setFocus();
        Settle();
        PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
        Settle();
        delete chooser;  // a submission without the chooser leaves its answer unused
    }
    // Waits until a box whose text begins with `start` has been answered
    // and the window takes 提交 again.
    bool WaitForAnswer(Formbm* w, const QString& start, int ms = kWaitLimitMs) {
        return ztest::WaitFor(
            [&] {
                for (const QString& t : boxes.texts)
                    if (t.startsWith(start)) return w->mnuSubmit->isVisible();
                return false;
            },
            ms);
    }
    static int Updates(const ztest::TestServer& server) {
        return static_cast<int>(server.log().filter(QStringLiteral("update db=")).size());
    }

    subtest::ClickedMessageBoxes boxes;
};

// A record without 210 and 215: the data check refuses it, and the box the
// cataloguer answers says so, with the reason; nothing goes to the union
// catalogue and the keyboard is back on the grid.
TEST_F(SubmitAnswersTest, RefusedSubmissionSaysWhy) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    UseUnionServer(server);
    Formbm* w = OpenRecord(NewBook(false), "cnmarc");
    ASSERT_TRUE(w);
    ChineseFont font;
    boxes.beforeClick = [&](QMessageBox& box) {
        if (box.text().startsWith("见右上角")) Snap(*frame, QStringLiteral("submission-refused.png"), &box);
    };
    PressCtrlT(w);
    ztest::Settle(300);
    ASSERT_FALSE(boxes.texts.isEmpty());
    const QString last = boxes.texts.last();
    EXPECT_TRUE(last.startsWith("见右上角的数据检测结果，提交无效！\n")) << boxes.texts.join('/').toStdString();
    EXPECT_TRUE(last.contains("必备字段：210,215不存在")) << last.toStdString();
    EXPECT_EQ(Updates(server), 0);
    EXPECT_EQ(w->fg3->window()->focusWidget(), w->fg3) << FocusedName();
}

// A new book with the ISBN of a record the union catalogue holds, on a
// server that answers the resubmission with the duplicate again: 否 with an
// e-mail address sends the record once more, its answer is shown once, and
// the duplicate dialog does not come back.
TEST_F(SubmitAnswersTest, DuplicateAnsweredNoIsAskedOnce) {
    const colfield held = MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                                {"001", "", "VSK 012005000001"},
                                                {"010", "  ", "|a978-7-02-000220-7"},
                                                {"099", "  ", "|aVSK 012005000001"},
                                                {"200", "1 ", "|a红楼梦"}});
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--db", "demo_cn=" + WriteServerDatabaseFile("held.mrc", {held}) + ",syntax=unimarc,charset=gbk",
                              "--anonymous", "--number-prefix", "VSK 01"}));
    UseUnionServer(server);
    int dialogs = 0;
    QPointer<QTimer> again;  // the answer to a dialog that comes back
    std::function<void(FormRepDlg&)> answer = [&](FormRepDlg& d) {
        ++dialogs;
        if (dialogs > 1) {
            // Asked again: cancelled, so that the conversation ends.
            QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
            return;
        }
        QTest::mouseClick(d.OptRep[1], Qt::LeftButton);
        QTest::mouseClick(d.txtEmail, Qt::LeftButton);
        QTest::keyClicks(d.txtEmail, QStringLiteral("cat@lib.example"));
        Snap(d, QStringLiteral("submission-duplicate-no.png"));
        again = subtest::AnswerModal<FormRepDlg>(answer);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    };
    subtest::AnswerModal<FormRepDlg>(answer);
    Formbm* w = OpenRecord(NewBook(true), "cnmarc");
    ASSERT_TRUE(w);
    ChineseFont font;
    boxes.beforeClick = [&](QMessageBox& box) {
        if (box.text().startsWith("库中已有相同记录")) Snap(*frame, QStringLiteral("submission-duplicate-answer.png"), &box);
    };
    PressCtrlT(w);
    ASSERT_TRUE(WaitForAnswer(w, "库中已有相同记录")) << boxes.texts.join('/').toStdString() << "\n"
                                                       << server.log().join('\n').toStdString();
    ztest::Settle(1500);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Updates(server), 2) << server.log().join('\n').toStdString();
    EXPECT_EQ(boxes.texts.filter("库中已有相同记录").size(), 1) << boxes.texts.join('/').toStdString();
    EXPECT_EQ(boxes.texts.filter("库中已有相同记录").value(0), "库中已有相同记录，请下载和维护库中的相同记录［VSK 012005000001］||");
    EXPECT_TRUE(w->mnuSubmit->isVisible());
    EXPECT_EQ(SubmissionSessionOf(*w).state.flag_session1, 0);
    delete again;
}

// With the local host as the further target, the record goes there after
// the union answer, also when the union answer went on to a merge or to a
// duplicate.
TEST_F(SubmitAnswersTest, LocalHostGetsTheRecordAfterAMergeOrADuplicate) {
    struct Case {
        const char* name;
        colfield record;
        const char* unionAnswer;  // the start of the union catalogue's answer box; none for a duplicate
    } cases[] = {
        {"合并", MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                       {"099", "  ", "|aVSK 012005000002|bm"},
                                       {"200", "1 ", "|a三国演义（合并）"}}),
         "记录合并成功"},
        {"相同记录", NewBook(true), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ztest::TestServer unionServer, localServer;
        ASSERT_TRUE(unionServer.start({"--demo"}));
        ASSERT_TRUE(localServer.start({"--demo"}));
        UseUnionServer(unionServer);
        UseLocalServer(localServer);
        SetTargets(QStringLiteral("server"));
        boxes.texts.clear();
        // The duplicate is left as it stands: the dialog is cancelled.
        QPointer<QTimer> dialog =
            subtest::AnswerModal<FormRepDlg>([](FormRepDlg& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); });
        Formbm* w = OpenRecord(c.record, "cnmarc");
        ASSERT_TRUE(w);
        PressCtrlT(w);
        if (c.unionAnswer)
            ASSERT_TRUE(WaitForAnswer(w, QString::fromUtf8(c.unionAnswer))) << boxes.texts.join('/').toStdString();
        ASSERT_TRUE(ztest::WaitFor([&] { return Updates(localServer) > 0 && w->mnuSubmit->isVisible(); }, kWaitLimitMs))
            << boxes.texts.join('/').toStdString();
        ztest::Settle(500);
        EXPECT_EQ(Updates(localServer), 1);
        EXPECT_EQ(boxes.texts.filter("上载本地服务器").size(), 1) << boxes.texts.join('/').toStdString();
        delete dialog;
        w->UnloadSelf();
        Settle();
    }
}

// The local host gets the record right after the union answer, not when
// the union conversation that the answer starts (the merge's second phase,
// the duplicate's search and fetch) ends: here the union server never
// answers that fetch, and the local host has the record while the union
// link still waits for it.
TEST_F(SubmitAnswersTest, LocalHostGetsTheRecordWhileTheMergeOrDuplicateFetchWaits) {
    struct Case {
        const char* name;
        colfield record;
    } cases[] = {
        {"合并", MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                       {"099", "  ", "|aVSK 012005000002|bm"},
                                       {"200", "1 ", "|a三国演义（合并）"}})},
        {"相同记录", NewBook(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ztest::TestServer unionServer, localServer;
        ASSERT_TRUE(unionServer.start({"--demo", "--misbehave", "stall-present"}));
        ASSERT_TRUE(localServer.start({"--demo"}));
        UseUnionServer(unionServer);
        UseLocalServer(localServer);
        SetTargets(QStringLiteral("server"));
        boxes.texts.clear();
        Formbm* w = OpenRecord(c.record, "cnmarc");
        ASSERT_TRUE(w);
        SubmissionSession& session = SubmissionSessionOf(*w);
        PressCtrlT(w);
        ASSERT_TRUE(ztest::WaitFor([&] { return Updates(localServer) > 0; }, kWaitLimitMs))
            << boxes.texts.join('/').toStdString() << "\n" << unionServer.log().join('\n').toStdString();
        // The union link still waits for the record it asked for.
        EXPECT_NE(session.state.flag_session1, 0);
        EXPECT_TRUE(session.Timer1->isActive());
        EXPECT_EQ(Updates(unionServer), 1);
        EXPECT_EQ(boxes.texts.filter("上载本地服务器").size(), 1) << boxes.texts.join('/').toStdString();
        // The local host's answer is told while the union link waits.
        ASSERT_TRUE(ztest::WaitFor([&] { return session.state.flag_session2 == 0; }, kWaitLimitMs))
            << boxes.texts.join('/').toStdString();
        EXPECT_NE(session.state.flag_session1, 0);
        EXPECT_EQ(Updates(localServer), 1);
        session.ZClient1->Drop();
        session.Timer1->stop();
        w->UnloadSelf();
        Settle();
    }
}

}  // namespace
