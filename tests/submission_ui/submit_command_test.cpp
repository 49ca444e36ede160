// The editor's submit command (提交, Ctrl+T) on the offscreen window against
// the test union catalogue server.
#include "localdb/ui/local_save_commands.h"
#include "platform/database.h"
#include "platform/message_tables.h"
#include "platform/ui/qt_prompts.h"
#include "search/notification_service.h"
#include "search/zclient.h"
#include "screenshot.h"
#include "shell/ui/frmLogin.h"
#include "submission/ui/FormRepDlg.h"
#include "submission/ui/frmuploadstatus.h"
#include "submission/submission_session.h"
#include "submission/ui/submission_window.h"
#include "submission_ui_support.h"
#include "ui_input.h"
#include "../searchwindow_ui/menu_input.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <QTreeView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// How the union link ends without an answer in the tests below.
struct UnionEnding {
    QStringList serverArgs;  // empty: no server, the port is closed
    bool noDatabase;
    const char* box;         // the box that says why
    bool browsing;           // the state panel shows the browsing state
    bool localConnected;     // the local link has connected by then (else it may
                             // connect after, and its connect step hides 提交 again)
};

class SubmitCommandTest : public subtest::SubmissionWindowTest {
protected:
    void SetUp() override {
        subtest::SubmissionWindowTest::SetUp();
        if (HasFatalFailure()) return;
        RegisterSubmitCommand();
    }
    void TearDown() override {
        AppState().db_local.reset();
        subtest::SubmissionWindowTest::TearDown();
    }
    // Waits until the union catalogue's answer "记录上载成功…" was shown.
    bool WaitForUploadAnswer() {
        return ztest::WaitFor([&] {
            for (const AskedPrompt& a : prompts.asked())
                if (a.text.startsWith("记录上载成功")) return true;
            return false;
        }, kWaitLimitMs);
    }
    // The default host answers from `server`, anonymously; uploads go to it only.
    static void UseServer(const ztest::TestServer& server) {
        const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
        SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("port"), QString::number(server.port()));
        SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("checkuser"), QStringLiteral("True"));
    }
    // Uploads go to the union catalogue only, in GBK.
    static void UploadToTheUnionOnly() {
        const QString section = QStringLiteral("uploadtarget");
        SaveSetting(kAppMy, section, QStringLiteral("defaulthost1"), QStringLiteral("True"));
        SaveSetting(kAppMy, section, QStringLiteral("localehost"), QStringLiteral("False"));
        SaveSetting(kAppMy, section, QStringLiteral("localedb"), QStringLiteral("False"));
        SaveSetting(kAppMy, section, QStringLiteral("localetarget"), QString());
        SaveSetting(kAppMy, section, QStringLiteral("defaultlan"), QStringLiteral("GBK"));
    }
    // The local Z39.50 host "LocalSilent" answers on `port`, anonymously, and
    // takes the upload besides the union catalogue.
    static void AlsoToTheLocalHost(quint16 port) {
        const QString local = QStringLiteral("Hosts\\LocalSilent");
        SaveSetting(kAppMain, local, QStringLiteral("URL"), QStringLiteral("127.0.0.1"));
        SaveSetting(kAppMain, local, QStringLiteral("port"), QString::number(port));
        SaveSetting(kAppMain, local, QStringLiteral("version"), QStringLiteral("3"));
        SaveSetting(kAppMain, local, QStringLiteral("language"), QString());
        SaveSetting(kAppMain, local, QStringLiteral("checkuser"), QStringLiteral("True"));
        SaveSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"), QStringLiteral("LocalSilent"));
        SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("localehost"), QStringLiteral("True"));
    }
    // Both links take the upload; the union link ends as `c` says.
    void UnionEndingGivesTheControlsBack(const UnionEnding& c);
    // Ctrl+T runs the command again (its first question answered No); then
    // the local link, which still waits, is dropped and the window closed.
    void SubmitAgainThenClose(Formbm* w) {
        const qsizetype before = prompts.messages().size();
        prompts.answer(vbNo);
        PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(prompts.messages().mid(before), QStringList{"是否要新增馆藏？"});
        SubmissionSession& session = SubmissionSessionOf(*w);
        session.ZClient2->Drop();
        session.Timer2->stop();
        w->UnloadSelf();
        Settle();
    }
    static bool SubmitControlsShown(Formbm* w) {
        return w->mnuSubmit->isVisible() && w->ToolButton("submit")->isEnabled() && w->ToolButton("login")->isEnabled();
    }
    // A record of the union catalogue (099 $a its number): its submission
    // adds holdings.
    Formbm* OpenUnionRecord() {
        return OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                {"099", "  ", "|aVSK 0000000077"},
                                                {"200", "1 ", "|a馆藏测试"}}),
                          "cnmarc");
    }
    // The editor windows of the frame other than `own`.
    QList<Formbm*> OtherEditors(Formbm* own) const {
        QList<Formbm*> out;
        for (const auto& w : frame->frm_bmwin)
            if (w && w != own) out << w;
        return out;
    }
};

// The union catalogue answers a new book with 红楼梦's ISBN as a duplicate:
// the duplicate dialog shows the server's record; 是 opens it in a new editor
// and counts the download, the own window keeps its record.
TEST_F(SubmitCommandTest, DuplicateAnswerOpensTheServersRecordInANewEditor) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    UseServer(server);
    AppState().db_local = Database::Open(ProgramFolder() + kLocalDbFile);
    Formbm* own = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                   {"010", "  ", "|a978-7-02-000220-7"},
                                                   {"200", "1 ", "|a另一部红楼梦"}}),
                             "cnmarc");
    ASSERT_TRUE(own);
    const QStringList ownLines = Lines(own->state.Mcolfield_allRecord);
    QString question;
    QStringList firstRow;
    int rows = 0;
    subtest::AnswerModal<FormRepDlg>([&](FormRepDlg& d) {
        question = d.Label1->text();
        rows = d.Grid1->rowCount();
        firstRow = {d.Grid1->item(0, 0)->text(), d.Grid1->item(0, 2)->text()};
        d.cmdOK->click();
    });
    SubmissionSessionOf(*own).state.flag_uploadtarget = {-1, 0, 0, 0, 0};
    SubmissionSessionOf(*own).state.n_updateaction = 1;  // as the command sets it for a new record
    ASSERT_TRUE(SubmissionSessionOf(*own).SendPreparedRecord(own->state.Mcolfield_allRecord));
    ASSERT_TRUE(ztest::WaitFor([&] { return !OtherEditors(own).isEmpty(); }, kWaitLimitMs))
        << server.log().join('\n').toStdString() << "\nasked: " << prompts.messages().join('/').toStdString();
    ASSERT_TRUE(ztest::WaitFor([&] { return own->mnuSubmit->isVisible(); }));
    EXPECT_EQ(question, "系统判断VESKA库中已有相同记录VSK 012005000001（请见下方简单MARC），是否下载维护该记录？");
    EXPECT_EQ(firstRow.value(0), "000");
    EXPECT_GT(rows, 5);
    Formbm* down = OtherEditors(own).first();
    EXPECT_EQ(FieldLine(down, "001"), "001[]VSK 012005000001");
    EXPECT_TRUE(FieldLine(down, "200").contains("红楼梦")) << FieldLine(down, "200").toStdString();
    EXPECT_EQ(down->state.str_sourcedb, "demo_cn");
    EXPECT_EQ(Lines(own->state.Mcolfield_allRecord), ownLines);
    EXPECT_EQ(SubmissionSessionOf(*own).state.str_submitmode, "r2");
    int presents = 0;
    for (const QString& l : server.log())
        if (l.startsWith("present")) ++presents;
    EXPECT_EQ(presents, 2);
    auto rs = AppState().db_local->OpenRecordset(QStringLiteral("select controlnum, server from table_stat where status='down'"));
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->Text("controlnum"), "VSK 012005000001");
    EXPECT_EQ(rs->Text("server"), "127.0.0.1:demo_cn");
    rs->Close();
}

// Every field of a record cut (a click on its tag cell, Ctrl+D), or all but
// one left empty, which the copy sent leaves out: Ctrl+T has nothing to
// submit but the leader, which would go out without a directory.  It says
// so before anything is asked, and nothing reaches the union catalogue.
TEST_F(SubmitCommandTest, ARecordOfNothingButItsLeaderIsNotSubmitted) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    UseServer(server);
    UploadToTheUnionOnly();
    const struct {
        const char* what;
        colfield record;
        const char* type;
        QStringList cut;  // the fields cut, the others kept
    } cases[] = {
        {"CNMARC, every field cut", MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                          {"010", "  ", "|a978-7-02-000220-7"},
                                                          {"200", "1 ", "|a红楼梦|f曹雪芹著"}}),
         "cnmarc", {"200", "010"}},
        {"MARC 21, every field cut", MakeRecord("usmarc", {{"000", "", "nam a  "},
                                                           {"020", "  ", "|a9780140449136"},
                                                           {"245", "10", "|aCrime and punishment"}}),
         "usmarc", {"245", "020"}},
        {"CNMARC, an empty note left", MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                             {"200", "1 ", "|a红楼梦"},
                                                             {"300", "  ", "|a"}}),
         "cnmarc", {"200"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Formbm* w = OpenRecord(c.record, QString::fromLatin1(c.type));
        ASSERT_TRUE(w);
        ActivateEditor(w);
        for (const QString& tag : c.cut) {
            ClickCell(w, Row(w, tag), 2);
            RecordGridControl* grid = w->GridControl();
            PressKey(grid->EditorWidget() ? grid->EditorWidget() : static_cast<QWidget*>(grid), Qt::Key_D,
                     Qt::ControlModifier);
            QApplication::processEvents();
            ASSERT_EQ(Row(w, tag), -1) << tag.toStdString() << " was not cut";
        }
        prompts.clear();
        // Ctrl+T where the keyboard is: the grid, or the cell editor the
        // cut left open on the empty note.
        RecordGridControl* grid = w->GridControl();
        PressKey(grid->EditorWidget() ? grid->EditorWidget() : w->fg3, Qt::Key_T, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(prompts.messages(), QStringList{"记录中除记录头标外没有字段，没有提交。"});
        EXPECT_TRUE(SubmitControlsShown(w));
        w->UnloadSelf();
        Settle();
    }
    for (const QString& line : server.log()) EXPECT_FALSE(line.startsWith("update")) << line.toStdString();
}

// A merge's record fetched back stands in the window: the grid shows it and
// the restore copy is the merged record.
TEST_F(SubmitCommandTest, MergedRecordIsShownInTheGrid) {
    const QString file = WriteServerDatabaseFile("window-merge.mrc", {MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                                                                            {"001", "", "VSK 100000000007"},
                                                                                            {"200", "1 ", "|a合并前"}})});
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--db", "demo_cn=" + file + ",syntax=unimarc,charset=gbk", "--anonymous", "--number-prefix",
                              "VSK 1", "--merge"}));
    UseServer(server);
    Formbm* w = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                                 {"099", "  ", "|aVSK 100000000007|bm"},
                                                 {"200", "1 ", "|a合并后"}}),
                           "cnmarc");
    ASSERT_TRUE(w);
    SubmissionSessionOf(*w).state.flag_uploadtarget = {-1, 0, 0, 0, 0};
    SubmissionSessionOf(*w).state.n_updateaction = 1;
    SubmissionSessionOf(*w).state.str_submitmode = "m1";
    SubmissionSessionOf(*w).state.str_dupnumber = "VSK 100000000007";
    ASSERT_TRUE(SubmissionSessionOf(*w).SendPreparedRecord(w->state.Mcolfield_allRecord));
    ASSERT_TRUE(ztest::WaitFor([&] { return server.waitForLine("present", 10).size() > 0 && w->mnuSubmit->isVisible(); }, kWaitLimitMs))
        << server.log().join('\n').toStdString();
    Settle();
    EXPECT_EQ(prompts.messages(), QStringList{"记录合并成功|| 记录控制号VSK 100000000007"});
    EXPECT_EQ(FieldLine(w, "099"), "099[  ]|aVSK 100000000007");
    ASSERT_GT(Row(w, "099"), 0);
    EXPECT_EQ(w->state.grid.TextMatrix(Row(w, "099"), 5), "|aVSK 100000000007");
    EXPECT_EQ(w->state.grid.TextMatrix(Row(w, "001"), 5), "VSK 100000000007");
    EXPECT_EQ(Lines(w->state.col_origrecord), Lines(w->state.Mcolfield_allRecord));
    EXPECT_EQ(Lines(w->state.col_serverrecord), Lines(w->state.Mcolfield_allRecord));
    EXPECT_EQ(w->state.flag_haverecord, -1);
}

TEST_F(SubmitCommandTest, CtrlTSendsAUnionRecordsHoldingsAndTheAnswerWritesTheNumber) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
    ASSERT_FALSE(host.isEmpty());
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("port"), QString::number(server.port()));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("checkuser"), QStringLiteral("True"));
    UploadToTheUnionOnly();

    Formbm* w = OpenUnionRecord();
    ASSERT_TRUE(w);
    prompts.answer(vbYes);
    ActivateEditor(w);
    PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(WaitForUploadAnswer()) << server.log().join('\n').toStdString();
    EXPECT_EQ(prompts.asked().first().text, "是否要新增馆藏？");
    EXPECT_FALSE(server.waitForLine("update db=demo_cn action=1 syntax=1.2.840.10003.5.1 info=01").isEmpty());
    const colfield& record = w->state.Mcolfield_allRecord;
    QString f001, f099;
    for (int i = 1; i <= record.count(); ++i) {
        if (record.Item(i).id == "001") f001 = record.Item(i).content;
        if (record.Item(i).id == "099") f099 = record.Item(i).content;
    }
    EXPECT_TRUE(f001.startsWith("VSK 01")) << f001.toStdString();
    EXPECT_EQ(f099, "|a" + f001);
    EXPECT_TRUE(w->mnuSubmit->isVisible());
    EXPECT_EQ(SubmissionSessionOf(*w).ZClient1->Tag(), "2");
    w->UnloadSelf();
    Settle();
}

// The union catalogue took the record (and wrote its number into it): 关闭
// asks only whether to close, as after a save; the record that went out
// has no edits to lose.
TEST_F(SubmitCommandTest, AfterTheUnionTookTheRecordClosingSaysNothingOfLostChanges) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    UseServer(server);
    UploadToTheUnionOnly();
    Formbm* w = OpenUnionRecord();
    ASSERT_TRUE(w);
    prompts.answer(vbYes);
    PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(WaitForUploadAnswer()) << server.log().join('\n').toStdString();
    ASSERT_TRUE(ztest::WaitFor([&] { return SubmitControlsShown(w); }, kWaitLimitMs));
    const qsizetype before = prompts.asked().size();
    prompts.answer(vbCancel);
    ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), w->mnuClose));
    ASSERT_EQ(prompts.asked().size(), before + 1);
    EXPECT_EQ(prompts.asked().last().text, Message(32));
    w->UnloadSelf();
    Settle();
}

// A missing host name stops the upload with its notice and gives the
// keyboard back to the grid, wherever the command was given.
TEST_F(SubmitCommandTest, MissingHostNameStopGivesTheKeyboardBackToTheGrid) {
    const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
    SaveSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"), QString());
    UploadToTheUnionOnly();
    Formbm* w = OpenUnionRecord();
    ASSERT_TRUE(w);
    ActivateEditor(w);
    w->activateWindow();
    w->tvwdb->setFocus();
    Settle();
    ASSERT_TRUE(w->tvwdb->hasFocus());
    prompts.answer(vbYes);
    PressKey(w->tvwdb, Qt::Key_T, Qt::ControlModifier);
    Settle();
    SaveSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"), host);
    ASSERT_FALSE(prompts.messages().isEmpty());
    EXPECT_EQ(prompts.messages().last(), "没找到缺省主机名") << prompts.messages().join('/').toStdString();
    EXPECT_TRUE(w->fg3->hasFocus());
    EXPECT_FALSE(SubmissionSessionOf(*w).Uploading());
    w->UnloadSelf();
    Settle();
}

// The local database as a target: the local save runs first, and the
// options its dialog is confirmed with govern the upload: 修改记录 makes the
// update action 2, and GBK keeps the record in GBK whatever the setting
// "defaultlan" says (the save itself finds no row of this record to modify,
// and says so).
TEST_F(SubmitCommandTest, LocalSaveOptionsGovernTheUpload) {
    RegisterLocalSaveCommands();
    // The shared dialog keeps its answers for the rest of the run: the tests
    // after this one find it as new.
    struct FreshDialogAfter {
        ~FreshDialogAfter() { frmuploadstatus::ResetInstance(); }
    } freshAfter;
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    UseServer(server);
    AppState().db_local = Database::Open(ProgramFolder() + kLocalDbFile);
    SetUploadTargets("True", "False", "True", "", "utf-8");
    Formbm* w = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                 {"099", "  ", "|aVSK 0000000077"},
                                                 {"100", "  ", "|a20050101d1996    em y0chiy50      ea"},
                                                 {"101", "0 ", "|achi"},
                                                 {"200", "1 ", "|a本地保存测试"},
                                                 {"801", " 0", "|aCN|bBJ|c20050101"}}),
                           "cnmarc");
    ASSERT_TRUE(w);
    int dialogs = 0;
    subtest::AnswerModal<frmuploadstatus>([&](frmuploadstatus& d) {
        ++dialogs;
        d.opbeditstatus[1]->click();
        if (d.Frame2->isEnabled()) d.opblanguage[0]->click();
        d.OKButton->click();
    });
    prompts.answer(vbYes);
    ActivateEditor(w);
    PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
    const QString update = server.waitForLine("update db=demo_cn", kWaitLimitMs);
    EXPECT_TRUE(update.startsWith("update db=demo_cn action=2 ")) << update.toStdString() << "\n"
                                                                 << prompts.messages().join('/').toStdString();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(SubmissionSessionOf(*w).state.n_updateaction, 2);
    EXPECT_EQ(SubmissionSessionOf(*w).state.str_hostcharset, "GBK");
    ASSERT_TRUE(ztest::WaitFor([&] { return w->mnuSubmit->isVisible(); }, kWaitLimitMs));
    w->UnloadSelf();
    Settle();
}

// Two editors: the options confirmed in one window's local save (修改记录)
// are that window's; the other window's upload goes as a new record
// (action 1), as it would had the first window never saved.
TEST_F(SubmitCommandTest, TheUploadActionIsTheAnswerOfTheWindowsOwnSave) {
    RegisterLocalSaveCommands();
    struct FreshDialogAfter {
        ~FreshDialogAfter() { frmuploadstatus::ResetInstance(); }
    } freshAfter;
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    UseServer(server);
    UploadToTheUnionOnly();
    AppState().db_local = Database::Open(ProgramFolder() + kLocalDbFile);

    // Window A: 存入客户端临时库 as 修改记录.
    Formbm* a = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0   "}, {"200", "1 ", "|a甲窗口"}}), "cnmarc");
    ASSERT_TRUE(a);
    ActivateEditor(a);
    auto* save = a->findChild<QAction*>(QStringLiteral("mnusavetodb"));
    ASSERT_TRUE(save);
    subtest::AnswerModal<frmuploadstatus>([](frmuploadstatus& d) {
        d.opbeditstatus[1]->click();
        d.OKButton->click();
    });
    prompts.answer(vbYes);
    ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), save));
    ASSERT_EQ(frmuploadstatus::Instance().opbeditstatusflag, 1);

    // Window B: Ctrl+T.
    Formbm* b = OpenUnionRecord();
    ASSERT_TRUE(b);
    prompts.clear();
    prompts.answer(vbYes);
    PressKey(b->tvwdb, Qt::Key_T, Qt::ControlModifier);
    const QString update = server.waitForLine("update db=demo_cn", kWaitLimitMs);
    EXPECT_TRUE(update.startsWith("update db=demo_cn action=1 ")) << update.toStdString() << "\n"
                                                                 << prompts.messages().join('/').toStdString();
    ASSERT_TRUE(ztest::WaitFor([&] { return b->mnuSubmit->isVisible(); }, kWaitLimitMs));
    b->UnloadSelf();
    a->UnloadSelf();
    Settle();
}

// A wrong ISSN moved to $z and the returned control number are edits of the
// grid: the rows show them and are marked, the record agrees, and 001 comes
// right after the leader.
TEST_F(SubmitCommandTest, MovedIssnAndControlNumberAreGridEdits) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    UseServer(server);
    UploadToTheUnionOnly();
    Formbm* w = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                 {"011", "  ", "|a1234-5678|dCNY10"},
                                                 {"099", "  ", "|aVSK 0000000079"},
                                                 {"200", "1 ", "|a期刊测试"}}),
                           "cnmarc");
    ASSERT_TRUE(w);
    prompts.answer(vbYes).answer(vbYes).answer(vbYes);  // move to $z, go on, add holdings
    ActivateEditor(w);
    PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(ztest::WaitFor([&] {
        for (const QString& m : prompts.messages())
            if (m.startsWith("记录上载成功")) return true;
        return false;
    }, kWaitLimitMs)) << prompts.messages().join('/').toStdString();
    EXPECT_EQ(prompts.messages().mid(0, 3),
              (QStringList{"是否将错误的ISSN1234-5678移至|z?", "是否继续提交数据？", "是否要新增馆藏？"}));
    RecordGrid& g = w->state.grid;
    EXPECT_EQ(FieldLine(w, "011"), "011[  ]|z1234-5678|dCNY10");
    EXPECT_EQ(g.TextMatrix(Row(w, "011"), 5), "|z1234-5678|dCNY10");
    EXPECT_EQ(g.NodeByKey(g.GetTagNodeKey("011", 1))->image, "update");

    const QString number = FieldLine(w, "001").mid(5);
    EXPECT_TRUE(number.startsWith("VSK 01")) << number.toStdString();
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(2).id, "001");
    EXPECT_EQ(g.TextMatrix(Row(w, "001"), 5), number);
    EXPECT_EQ(g.NodeByKey(g.GetTagNodeKey("001", 1))->image, "add");
    EXPECT_EQ(FieldLine(w, "099"), "099[  ]|a" + number);
    EXPECT_EQ(g.TextMatrix(Row(w, "099"), 5), "|a" + number);
    EXPECT_EQ(g.NodeByKey(g.GetTagNodeKey("099", 1))->image, "update");
    w->UnloadSelf();
    Settle();
}

// The remote login looks the default host up first and sets the union link
// up for it; the notification link connects ZClient2 to the remembered
// notification server, its step watched by Timer2, once a notification
// check is registered.
TEST_F(SubmitCommandTest, LoginsAndTheNotificationLinkSetUpTheirLinks) {
    Formbm* w = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0   "}, {"200", "1 ", "|a登录测试"}}), "cnmarc");
    ASSERT_TRUE(w);
    const SubmissionState& state = SubmissionSessionOf(*w).state;
    DeleteSetting("d3950urodir", "defaulthost1\\", "hostname");
    prompts.clear();
    w->Toolbar1_ButtonClick("login");
    EXPECT_EQ(prompts.messages(), QStringList{AppState().str_message.value(39)});
    EXPECT_EQ(state.flag_loginonly, 0);
    // The account question for that host, cancelled: no link is watched.
    SaveSetting("d3950urodir", "defaulthost1\\", "hostname", "union");
    SaveSetting(kAppMain, "Hosts\\union", "URL", "127.0.0.1");
    SaveSetting(kAppMain, "Hosts\\union", "port", "1");
    SaveSetting(kAppMain, "Hosts\\union", "version", "3");
    QString caption;
    subtest::AnswerModal<frmLogin>([&](frmLogin& dlg) {
        caption = dlg.Label1()->text();
        dlg.reject();
    });
    prompts.clear();
    w->MenuItem("mnulogremote")->trigger();
    Settle();
    EXPECT_EQ(caption, "请输入union的用户名和口令:");
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(state.flag_loginonly, 0);
    EXPECT_EQ(w->ZClient1->Tag(), "3");
    EXPECT_FALSE(w->Timer1->isActive());

    // The notification link: not available without a notification check.
    SaveSetting("D3950Urodir", "institution", "NotifyURL", "127.0.0.1");
    SaveSetting("D3950Urodir", "institution", "NotifyPort", "1");
    SaveSetting("D3950Urodir", "institution", "NotifyUsername", "notify");
    RegisterNotificationService(nullptr);
    prompts.clear();
    w->Toolbar1_ButtonClick("viewnotify");
    EXPECT_EQ(prompts.messages(), QStringList{"查看通知尚不可用。"});
    EXPECT_TRUE(w->ZClient2->HostAddress().isEmpty());
    EXPECT_FALSE(w->Timer2->isActive());

    struct Silent : NotificationService {
        void CheckInitAnswer(ZClient&, const QString&, NotificationPurpose) override {}
    } check;
    RegisterNotificationService(&check);
    w->Toolbar1_ButtonClick("viewnotify");
    RegisterNotificationService(nullptr);
    EXPECT_EQ(w->ZClient2->HostAddress(), "127.0.0.1");
    EXPECT_EQ(w->ZClient2->Port(), 1);
    EXPECT_EQ(w->ZClient2->UserName(), "notify");
    EXPECT_EQ(state.flag_notifycheck, -1);
    EXPECT_EQ(SubmissionSessionOf(*w).Conversation(2).n_ticks, 0);
    EXPECT_TRUE(w->Timer2->isActive());
    EXPECT_EQ(w->Timer2->interval(), 60000);
    w->ZClient2->Drop();
    w->Timer2->stop();
    w->UnloadSelf();
    Settle();
}

// 登录远程服务器 with an account whose password is not remembered: the next
// upload inits with it unasked, and no password reaches the settings.
TEST_F(SubmitCommandTest, RemoteLogInAccountServesTheNextUpload) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
    const QString section = QStringLiteral("Hosts\\") + host;
    SaveSetting(kAppMain, section, QStringLiteral("port"), QString::number(server.port()));
    SaveSetting(kAppMain, section, QStringLiteral("checkuser"), QStringLiteral("False"));
    SaveSetting(kAppMain, section, QStringLiteral("checkpasswd"), QStringLiteral("False"));
    SaveSetting(kAppMain, section, QStringLiteral("mempasswd"), QStringLiteral("False"));
    UploadToTheUnionOnly();

    Formbm* w = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                 {"099", "  ", "|aVSK 0000000078"},
                                                 {"200", "1 ", "|a登录测试"}}),
                           "cnmarc");
    ASSERT_TRUE(w);
    int logins = 0;
    QString caption;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        frmLogin& dlg = frmLogin::Instance();
        if (!dlg.isVisible()) return;
        ++logins;
        caption = dlg.Label1()->text();
        dlg.txtUserName()->setText("demo");
        dlg.txtPassword()->setText("demo");
        dlg.txtPassword2->setText("demo");  // a remote password is typed twice
        dlg.cmdOK_Click();
        if (dlg.isVisible()) dlg.done(QDialog::Rejected);
    });
    driver.start();
    w->RunCommand(QStringLiteral("mnulogremote"));
    ASSERT_TRUE(ztest::WaitFor([&] { return SubmissionSessionOf(*w).state.flag_loginonly == 0; }, kWaitLimitMs));
    ztest::Settle(100);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(caption, "请输入" + host + "的用户名和口令:");
    EXPECT_FALSE(w->Timer1->isActive());

    prompts.answer(vbYes);
    ActivateEditor(w);
    PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(WaitForUploadAnswer()) << server.log().join('\n').toStdString() << "\nasked: " << [&] {
        QStringList t;
        for (const AskedPrompt& a : prompts.asked()) t << a.text;
        return t.join('/').toStdString();
    }() << " shown " << w->mnuSubmit->isVisible();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(w->ZClient1->UserName(), "demo");
    EXPECT_TRUE(GetSetting(kAppMain, section, QStringLiteral("passwd")).isEmpty());
    EXPECT_TRUE(GetSetting(kAppMain, section, QStringLiteral("NewPasswd")).isEmpty());
    w->UnloadSelf();
    Settle();
}

// Both hosts take the connection and never answer.  The union link gives up
// first: 提交 comes back at once and the icon stops, while the local link
// goes on waiting; Ctrl+T then runs the command again.
TEST_F(SubmitCommandTest, UnionTimeOutGivesTheControlsBackWhileTheLocalLinkWaits) {
    QTcpServer unionSilent, localSilent;
    ASSERT_TRUE(unionSilent.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(localSilent.listen(QHostAddress::LocalHost));
    const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("port"), QString::number(unionSilent.serverPort()));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("checkuser"), QStringLiteral("True"));
    const QString local = QStringLiteral("Hosts\\LocalSilent");
    SaveSetting(kAppMain, local, QStringLiteral("URL"), QStringLiteral("127.0.0.1"));
    SaveSetting(kAppMain, local, QStringLiteral("port"), QString::number(localSilent.serverPort()));
    SaveSetting(kAppMain, local, QStringLiteral("version"), QStringLiteral("3"));
    SaveSetting(kAppMain, local, QStringLiteral("language"), QString());
    SaveSetting(kAppMain, local, QStringLiteral("checkuser"), QStringLiteral("True"));
    SaveSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"), QStringLiteral("LocalSilent"));
    UploadToTheUnionOnly();
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("localehost"), QStringLiteral("True"));

    Formbm* w = OpenUnionRecord();
    ASSERT_TRUE(w);
    ActivateEditor(w);
    auto* image2 = w->findChild<QLabel*>(QStringLiteral("Image2"));
    ASSERT_TRUE(image2);
    SubmissionSession& session = SubmissionSessionOf(*w);
    // The union link's minute is a few milliseconds; the local link's stays a minute.
    session.SetIntervals(60000, 20);
    session.Timer1->setInterval(5);
    prompts.answer(vbYes);
    PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(ztest::WaitFor([&] { return prompts.messages().contains("连接失败"); }, kWaitLimitMs))
        << prompts.messages().join('/').toStdString();
    ztest::Settle(100);
    EXPECT_EQ(prompts.messages().count("连接失败"), 1);
    EXPECT_TRUE(session.Timer2->isActive()) << "the local link still waits";
    EXPECT_NE(session.state.flag_session2, 0);
    EXPECT_TRUE(w->mnuSubmit->isVisible());
    for (const char* key : {"submit", "login"}) EXPECT_TRUE(w->ToolButton(key)->isEnabled()) << key;
    EXPECT_FALSE(session.timepic.isActive());
    EXPECT_EQ(image2->property("iconFile").toString(), "ravozo.ico");

    SubmitAgainThenClose(w);
}

// Both hosts take the connection and never answer; the local link gives up
// first.  Its time-out stops the blinking and shows the browsing state, but
// leaves 提交 hidden while the union link still waits for its answer.
TEST_F(SubmitCommandTest, LocalTimeOutStopsTheIconAndLeavesTheControlsToTheWaitingUnionLink) {
    QTcpServer unionSilent, localSilent;
    ASSERT_TRUE(unionSilent.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(localSilent.listen(QHostAddress::LocalHost));
    const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("port"), QString::number(unionSilent.serverPort()));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("checkuser"), QStringLiteral("True"));
    UploadToTheUnionOnly();
    AlsoToTheLocalHost(localSilent.serverPort());

    Formbm* w = OpenUnionRecord();
    ASSERT_TRUE(w);
    ActivateEditor(w);
    auto* image2 = w->findChild<QLabel*>(QStringLiteral("Image2"));
    ASSERT_TRUE(image2);
    SubmissionSession& session = SubmissionSessionOf(*w);
    // The local link's minute is a few milliseconds; the union link's stays a minute.
    session.SetIntervals(60000, 20);
    session.Timer2->setInterval(5);
    prompts.answer(vbYes);
    PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(ztest::WaitFor([&] { return prompts.messages().contains("连接失败"); }, kWaitLimitMs))
        << prompts.messages().join('/').toStdString();
    ztest::Settle(100);
    EXPECT_EQ(prompts.messages().count("连接失败"), 1);
    EXPECT_EQ(session.state.flag_session2, 0);
    EXPECT_TRUE(session.Timer1->isActive()) << "the union link still waits";
    EXPECT_NE(session.state.flag_session1, 0);
    EXPECT_FALSE(SubmitControlsShown(w));
    EXPECT_FALSE(session.timepic.isActive());
    EXPECT_EQ(image2->property("iconFile").toString(), "ravozo.ico");
    EXPECT_EQ(w->StatusBar1->currentMessage(), "浏览状态");
    // The hidden command does not answer its keys.
    const qsizetype before = prompts.messages().size();
    PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(prompts.messages().size(), before);
    session.ZClient1->Drop();
    session.Timer1->stop();
    w->UnloadSelf();
    Settle();
}

// The union catalogue answers at once, the local host never: the answer
// stops the blinking although the local link waits, but leaves 提交 hidden
// while it waits; the local link's time-out, with no link waiting any more,
// gives it back.
TEST_F(SubmitCommandTest, UnionAnswerStopsTheIconAndTheLocalTimeOutGivesTheControlsBack) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    QTcpServer localSilent;
    ASSERT_TRUE(localSilent.listen(QHostAddress::LocalHost));
    UseServer(server);
    UploadToTheUnionOnly();
    AlsoToTheLocalHost(localSilent.serverPort());

    Formbm* w = OpenUnionRecord();
    ASSERT_TRUE(w);
    ActivateEditor(w);
    SubmissionSession& session = SubmissionSessionOf(*w);
    session.SetIntervals(60000, 20);
    prompts.answer(vbYes);
    PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(WaitForUploadAnswer()) << prompts.messages().join('/').toStdString();
    ztest::Settle(100);
    EXPECT_TRUE(session.Timer2->isActive()) << "the local link still waits";
    EXPECT_FALSE(SubmitControlsShown(w));
    EXPECT_FALSE(session.timepic.isActive());
    auto* image2 = w->findChild<QLabel*>(QStringLiteral("Image2"));
    ASSERT_TRUE(image2);
    EXPECT_EQ(image2->property("iconFile").toString(), "ravozo.ico");

    session.Timer2->setInterval(5);
    ASSERT_TRUE(ztest::WaitFor([&] { return prompts.messages().contains("连接失败"); }, kWaitLimitMs))
        << prompts.messages().join('/').toStdString();
    ztest::Settle(100);
    EXPECT_EQ(prompts.messages().count("连接失败"), 1);
    EXPECT_FALSE(session.Busy());
    EXPECT_TRUE(SubmitControlsShown(w));
    // The command answers the keys again.
    const qsizetype before = prompts.messages().size();
    prompts.answer(vbNo);
    PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(prompts.messages().mid(before), QStringList{"是否要新增馆藏？"});
    w->UnloadSelf();
    Settle();
}

// The union link ends without an answer while the local host (which takes
// the connection and never answers) still waits: 提交 comes back at once,
// with the box that says why, and the local link goes on waiting; Ctrl+T
// then runs the command again.
void SubmitCommandTest::UnionEndingGivesTheControlsBack(const UnionEnding& c) {
    ztest::TestServer server;
    QTcpServer closed, localSilent;
    ASSERT_TRUE(localSilent.listen(QHostAddress::LocalHost));
    quint16 unionPort = 0;
    if (c.serverArgs.isEmpty()) {
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        unionPort = closed.serverPort();
        closed.close();
    } else {
        ASSERT_TRUE(server.start(c.serverArgs));
        unionPort = server.port();
    }
    const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("port"), QString::number(unionPort));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("checkuser"), QStringLiteral("True"));
    if (c.noDatabase) SaveSetting(kAppMain, QStringLiteral("defaulthost1\\cndatabase"), QStringLiteral("databasename"), QString());
    UploadToTheUnionOnly();
    AlsoToTheLocalHost(localSilent.serverPort());

    Formbm* w = OpenUnionRecord();
    ASSERT_TRUE(w);
    ActivateEditor(w);
    SubmissionSession& session = SubmissionSessionOf(*w);
    // The window as the box that says why shows.
    bool told = false, localWaits = false, unionFree = false, controls = false;
    QString panel;
    prompts.onAsk = [&](const QString& text) {
        if (text != QString::fromUtf8(c.box) || told) return;
        told = true;
        localWaits = session.state.flag_session2 != 0 && session.Timer2->isActive();
        unionFree = session.state.flag_session1 == 0;
        controls = SubmitControlsShown(w);
        panel = w->StatusBar1->currentMessage();
    };
    prompts.answer(vbYes);
    PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(ztest::WaitFor([&] { return told; }, kWaitLimitMs)) << prompts.messages().join('/').toStdString();
    prompts.onAsk = nullptr;
    EXPECT_EQ(prompts.messages().count(c.box), 1) << prompts.messages().join('/').toStdString();
    EXPECT_TRUE(localWaits) << "the local link still waits";
    EXPECT_TRUE(unionFree);
    EXPECT_TRUE(controls);
    if (c.browsing) EXPECT_EQ(panel, "浏览状态");
    if (!c.localConnected) {
        session.ZClient2->Drop();
        session.Timer2->stop();
        w->UnloadSelf();
        Settle();
        return;
    }
    EXPECT_TRUE(SubmitControlsShown(w));
    EXPECT_NE(session.state.flag_session2, 0);

    SubmitAgainThenClose(w);
}

// A port nobody listens on: the connect fails.
TEST_F(SubmitCommandTest, UnionConnectFailingGivesTheControlsBackWhileTheLocalLinkWaits) {
    UnionEndingGivesTheControlsBack({{}, false, "连接失败", true, false});
}

// The union host refuses the Init (it takes no anonymous log-in).
TEST_F(SubmitCommandTest, UnionInitRefusedGivesTheControlsBackWhileTheLocalLinkWaits) {
    UnionEndingGivesTheControlsBack({{"--empty-db", "demo_cn"}, false, "需要用户名和口令", false, true});
}

// No union database is set for a Chinese CNMARC record.
TEST_F(SubmitCommandTest, NoUnionDatabaseNameGivesTheControlsBackWhileTheLocalLinkWaits) {
    UnionEndingGivesTheControlsBack({{"--demo"}, true, "没找到数据库名", true, true});
}

// The union host hangs up instead of answering the record.
TEST_F(SubmitCommandTest, UnionAssociationLostGivesTheControlsBackWhileTheLocalLinkWaits) {
    UnionEndingGivesTheControlsBack({{"--demo", "--update", "hang-up"}, false, "连接失败", true, true});
}

// An overwrite gives the record a union record's identity: 提交 then asks
// whether to overwrite the brief record, and every ending of the overwrite
// leaves the keyboard on the grid.
TEST_F(SubmitCommandTest, OverwrittenRecordAsksToOverwriteTheBriefRecord) {
    Formbm* b = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"200", "1 ", "|a红楼梦"}}), "cnmarc");
    ASSERT_TRUE(b);
    // 覆盖 from the tree of the brief record's window.
    const auto overwrite = [&] {
        ActivateEditor(b);
        b->activateWindow();
        b->tvwdb->setFocus();
        Settle();
        b->mnu_replace->trigger();
        Settle();
    };
    // Refused (no union window): the keyboard goes back to the grid.
    overwrite();
    EXPECT_EQ(prompts.messages(), QStringList{"没有选中记录!"});
    EXPECT_TRUE(b->fg3->hasFocus());

    prompts.clear();
    Formbm* a = OpenUnion(MakeRecord("cnmarc", {{"000", "", "nam0 1 "},
                                                {"001", "", "012005000001"},
                                                {"099", "  ", "|aVSK 0100000009|bd"},
                                                {"200", "1 ", "|a红楼梦"}}),
                          "cnmarc");
    ASSERT_TRUE(a);
    overwrite();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
    EXPECT_EQ(FieldLine(b, "099"), "099[  ]|aVSK 0100000009|bu");
    EXPECT_TRUE(b->fg3->hasFocus());

    prompts.answer(vbNo);
    ActivateEditor(b);
    PressKey(b->fg3, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(prompts.messages(), QStringList{"是否要覆盖简编记录？"});
}

// The editor window while its union link is busy, the answer box and the
// remote log-in, as the cataloguer sees them.
class SubmissionWindowScreenshots : public SubmitCommandTest {};

TEST_F(SubmissionWindowScreenshots, UploadingAnswerAndLogIn) {
    ChineseFont font;
    const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
    Formbm* w = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                                 {"001", "", "CAL 012005000001"},
                                                 {"099", "  ", "|aVSK 0100000077"},
                                                 {"100", "  ", "|a20050101d1996    em y0chiy50      ea"},
                                                 {"200", "1 ", "|a红楼梦|Ahong lou meng|f曹雪芹, 高鹗著"},
                                                 {"210", "  ", "|a北京|c人民文学出版社|d1996"},
                                                 {"701", " 0", "|a曹雪芹|Acao xue qin|f约1715-约1763|4著"}}),
                           "cnmarc");
    ASSERT_TRUE(w);
    frame->showMaximized();
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->showMaximized();
    Settle();
    auto* image2 = w->findChild<QLabel*>(QStringLiteral("Image2"));
    auto* panel2 = w->findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    ASSERT_TRUE(image2 && panel2);
    EXPECT_EQ(image2->property("iconFile").toString(), "ravozo.ico");

    // A host that takes the connection and never answers: the link stays busy.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("port"), QString::number(silent.serverPort()));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("checkuser"), QStringLiteral("True"));
    SubmissionSession& session = SubmissionSessionOf(*w);
    session.SetIntervals(60000, 150);
    SubmissionSessionOf(*w).state.flag_uploadtarget = {-1, 0, 0, 0, 0};
    SubmissionSessionOf(*w).state.n_updateaction = 1;
    ASSERT_TRUE(session.SendPreparedRecord(w->state.Mcolfield_allRecord));
    ASSERT_TRUE(ztest::WaitFor([&] { return panel2->text().endsWith("连接成功"); }));
    EXPECT_EQ(panel2->text(), "127.0.0.1连接成功");
    EXPECT_FALSE(w->mnuSubmit->isVisible());
    ASSERT_TRUE(ztest::WaitFor([&] { return image2->property("iconFile").toString() == "dnet.ico"; }));
    EXPECT_TRUE(image2->isVisible());
    Snap(*frame, QStringLiteral("submission-uploading-1.png"));
    ASSERT_TRUE(ztest::WaitFor([&] { return image2->property("iconFile").toString() == "ravozo.ico"; }));
    Snap(*frame, QStringLiteral("submission-uploading-2.png"));
    session.ZClient1->Drop();
    session.Timer1->stop();
    session.timepic.stop();

    // The answer box of a stored record, drawn by the program's own prompts.
    QtPrompts real(w);
    SetPrompts(&real);
    QString answer;
    subtest::AnswerModal<QMessageBox>([&](QMessageBox& box) {
        answer = box.text();
        Snap(box, QStringLiteral("submission-answer.png"));
        box.accept();
    });
    MsgBox(QStringLiteral("记录上载成功|| 记录控制号CAL 012005000009"), vbOKOnly, ProductTitle());
    EXPECT_EQ(answer, "记录上载成功|| 记录控制号CAL 012005000009");
    SetPrompts(&prompts);

    // The remote log-in the union link asks for.
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("checkuser"), QStringLiteral("False"));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("checkpasswd"), QStringLiteral("False"));
    QString caption;
    subtest::AnswerModal<frmLogin>([&](frmLogin& dlg) {
        caption = dlg.Label1()->text();
        dlg.txtUserName()->setText(QStringLiteral("demo"));
        Snap(dlg, QStringLiteral("submission-login.png"));
        dlg.reject();
    });
    w->RunCommand(QStringLiteral("mnulogremote"));
    Settle();
    EXPECT_EQ(caption, "请输入" + host + "的用户名和口令:");
    w->UnloadSelf();
    Settle();
}

}  // namespace
