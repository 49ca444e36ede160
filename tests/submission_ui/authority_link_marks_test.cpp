// A heading looked up in the authority database (Ctrl+L on a 701 of a record
// of the demo union catalogue) carries the lookup's mark: "|=" with the
// authority record's number when a heading was accepted, an empty "|?" when
// the lookup was given up.  Through the real window against the demo
// catalogue (union and authority host alike): the record with its mark is
// stored by 存入客户端临时库 with the seeded rule checks on, 数据检测 finds
// nothing in the heading, and 提交 and 更新记录 send it.  What each path
// writes of the mark is read back by yaz-marcdump: the local row keeps "|="
// with its number and drops the empty "|?" with the other empty subfields,
// 保存 writes the record as the window holds it, and the union catalogue
// gets neither mark (the rule tree defines no subfield for them).
#include "demo_records.h"
#include "editorwindow/ui/Formselmodule.h"
#include "shell/ui/window_openers.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "submission/ui/frmuploadstatus.h"
#include "submission_ui_support.h"
#include "ui_input.h"
#include "../searchwindow_ui/menu_input.h"
#include "app/install_commands.h"
#include "wait_limits.h"

#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

using demotest::kSanGuo;

const QString kLinked = QStringLiteral("|a罗贯中|f约1330-约1400|4著|=CALA01200000003");
const QString kUnmatched = QStringLiteral("|a罗贯中|4著|?");
const QString kSaved = QStringLiteral("保存到客户端临时库成功");
const QString kUpdateQuestion = QStringLiteral("是否要更新原记录？");
const QString kUpdated = QStringLiteral("记录更新成功|| 记录控制号VSK 012005000002");
const QString kHoldingsAdded = QStringLiteral("馆藏上载成功|| 记录控制号VSK 012005000002");

class AuthorityLinkMarks : public subtest::SubmissionWindowTest {
protected:
    void SetUp() override {
        subtest::SubmissionWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The program's commands, as it registers them at its start.
        RegisterWindowCommands();
        ASSERT_TRUE(server.start({"--demo"}));
        // The one change to the default set-up: the demo answers on a free
        // port, as the union catalogue and as the authority host.
        for (const QString& host : {GetSetting(kAppMain, QStringLiteral("defaulthost1"), QStringLiteral("hostname")),
                                    GetSetting(kAppMain, QStringLiteral("normhost"), QStringLiteral("hostname"))})
            SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("port"), QString::number(server.port()));
        AppState().db_local = Database::Open(ProgramFolder() + kLocalDbFile);
        ASSERT_TRUE(AppState().db_local);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override {
        frmuploadstatus::ResetInstance();
        AppState().db_local.reset();
        subtest::SubmissionWindowTest::TearDown();
    }

    // 三国演义 as the search window hands a downloaded record over from the
    // union catalogue: the cataloguer's own to edit.
    Formbm* OpenSanGuo() {
        const colfield record = demotest::Fetch(server.port(), kSanGuo, QString::fromUtf8(kSanGuo.number));
        if (record.count() < 3) return nullptr;
        EditorOpenRequest request =
            EditorOpenRequest::HandedOver(std::make_shared<colfield>(record), QStringLiteral("cnmarc"));
        request.sourceHost = UnionUrl();
        request.sourceDb = UnionDb();
        request.forEditing = true;
        Formbm* w = OpenEditorWindow(request);
        if (w) ActivateEditor(w);
        return w;
    }

    // Ctrl+L on the 701 $a row: the lookup window, once it lists the one
    // authority record of 罗贯中.
    frmqueryresult* LookUp(Formbm* w) {
        ClickCell(w, Row(w, QStringLiteral("701"), QStringLiteral("|a")), 2);
        PressKey(w->GridControl(), Qt::Key_L, Qt::ControlModifier);
        QApplication::processEvents();
        frmqueryresult* s = nullptr;
        for (const auto& q : frame->frm_querywin)
            if (q && q->IsLoaded() && q->winstate.startsWith(QLatin1String("gf_default"))) s = q;
        if (!s || !ztest::WaitFor([&] { return s->rows().RowCount() == 1 && s->n_currecord > 0; }, kWaitLimitMs))
            return nullptr;
        return s;
    }

    // A click on one of the window's toolbar keys.
    static void ClickKey(Formbm* w, const char* key) {
        QWidget* button = w->Toolbar1->widgetForAction(w->ToolButton(QString::fromLatin1(key)));
        ASSERT_TRUE(button && button->isVisible()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // 存入客户端临时库 from the editor's menu, answered 是 and, in 上载状态设置,
    // 新增记录 or 修改记录 with the record in UTF-8; the messages it showed.
    QStringList SaveToLocalDb(Formbm* w, bool modified) {
        ActivateEditor(w);
        prompts.clear();
        AnswerUploadStatus(modified);
        auto* save = w->findChild<QAction*>(QStringLiteral("mnusavetodb"));
        EXPECT_TRUE(save && menutest::ClickMenuItem(frame->menuBar(), save));
        Settle();
        return prompts.messages();
    }

    // Answers the next 上载状态设置 with 新增记录 or 修改记录, the record in UTF-8.
    static void AnswerUploadStatus(bool modified) {
        subtest::AnswerModal<frmuploadstatus>([modified](frmuploadstatus& d) {
            d.opbeditstatus[modified ? 1 : 0]->click();
            if (d.Frame2->isEnabled()) d.opblanguage[2]->click();
            d.OKButton->click();
        });
    }

    // 数据检测 from the editor's menu; the report it wrote.
    QString CheckData(Formbm* w) {
        ActivateEditor(w);
        auto* check = w->findChild<QAction*>(QStringLiteral("mnuCheckData"));
        EXPECT_TRUE(check && menutest::ClickMenuItem(frame->menuBar(), check));
        Settle();
        return w->state.str_checkreport;
    }

    // Waits until the union catalogue's answer (a message beginning with
    // `answer`) was shown, the local save the upload settings ask for after
    // it said how it went, and the submission's controls are back; every
    // message shown since the prompts were last cleared.
    QStringList WaitForAnswerAndSave(Formbm* w, const QString& answer) {
        ztest::WaitFor(
            [&] {
                const QStringList shown = prompts.messages();
                bool answered = false;
                for (const QString& m : shown) answered = answered || m.startsWith(answer);
                return answered && shown.last().startsWith(kSaved) && w->mnuSubmit->isVisible();
            },
            kWaitLimitMs);
        return prompts.messages();
    }
    // 更新记录 (the toolbar key): the template chooser it asks with is
    // answered 确定 as it stands, the local save after the answer stores the
    // record over its row.  The messages it showed.
    QStringList SendAsUpdate(Formbm* w) {
        prompts.clear();
        QPointer<QTimer> chooser = subtest::AnswerModal<Formselmodule>(
            [](Formselmodule& d) { QTest::mouseClick(d.Command1, Qt::LeftButton); });
        AnswerUploadStatus(true);
        ClickKey(w, "USubmit");
        const QStringList shown = WaitForAnswerAndSave(w, QStringLiteral("记录更新成功"));
        delete chooser;
        return shown;
    }
    // 提交 (Ctrl+T) of a union record: its holdings, after 是 to the
    // question; the local save after the answer stores the record over its
    // row.  The messages it showed.
    QStringList SendHoldings(Formbm* w) {
        prompts.clear();
        AnswerUploadStatus(true);
        PressKey(w->GridControl(), Qt::Key_T, Qt::ControlModifier);
        return WaitForAnswerAndSave(w, QStringLiteral("馆藏上载成功"));
    }
    // The submission's question and the rule checks it runs before it
    // sends, what the union catalogue answers, then the checks and the local
    // save after it.
    static QStringList AnsweredThenSaved(const QString& question, const QString& answer) {
        const QStringList checks = ChecksThenSaved(QString()).mid(1, 3);
        return QStringList{question} + checks + QStringList{answer} + checks + QStringList{kSaved};
    }

    // The 701 lines of ISO 2709 bytes in `charset`, as yaz-marcdump reads them.
    QStringList Dumped701(const QByteArray& bytes, const char* charset) {
        const QString path = folder.filePath(QStringLiteral("dump%1.mrc").arg(++dumps));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {QStringLiteral("not written")};
        f.close();
        QProcess p;
        p.start(QStringLiteral("yaz-marcdump"),
                {QStringLiteral("-f"), QString::fromLatin1(charset), QStringLiteral("-t"), QStringLiteral("utf-8"),
                 QStringLiteral("-o"), QStringLiteral("line"), path});
        if (!p.waitForFinished(kWaitLimitMs)) return {QStringLiteral("yaz-marcdump did not end")};
        QStringList lines;
        for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (l.startsWith(QLatin1String("701"))) lines << l.trimmed();
        return lines;
    }
    // The 701 of the local row `recordid`, stored in UTF-8.
    QStringList Stored701(int recordid) {
        const std::optional<LocalRecordRow> row = LocalRecordStore(*AppState().db_local).ReadRecord(recordid);
        if (!row) return {QStringLiteral("no row")};
        EXPECT_EQ(row->language, QStringLiteral("utf-8"));
        return Dumped701(row->editmarc, "utf-8");
    }
    // The 701 of 三国演义 as the demo catalogue now holds it.
    QStringList Held701() {
        const QList<QByteArray> held =
            demotest::SearchBytes(server.port(), kSanGuo, demotest::NumberQuery(QString::fromUtf8(kSanGuo.number)));
        if (held.size() != 1) return {QStringLiteral("%1 records held").arg(held.size())};
        return Dumped701(held.first(), "GBK");
    }
    // 保存 (the toolbar key) into `name` in the folder: the 701 of the file.
    QStringList Saved701(Formbm* w, const QString& name) {
        const QString path = folder.filePath(name);
        prompts.clear();
        prompts.answerText(path);
        ClickKey(w, "save");
        Settle();
        EXPECT_EQ(prompts.messages().value(0), QStringLiteral("保存到") + path) << prompts.messages().join('/').toStdString();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("no file")};
        return Dumped701(f.readAll(), "GBK");
    }

    // The checks the seeded switches run before a local save: each family's
    // confirmation, then the save's own answer.
    static QStringList ChecksThenSaved(const QString& saved) {
        return {QStringLiteral("是否保存到本地库?"), QStringLiteral("字段必备性检测正确"), QStringLiteral("字段检测正确"),
                QStringLiteral("字段间必备性约束检测正确"), saved};
    }

    ztest::TestServer server;
    QTemporaryDir folder;
    int dumps = 0;
};

// 确认 in the lookup window: the heading and its link are stored, saved to a
// file, sent as an update (the local save after it stores again) and, now
// that the record goes as an update, checked by 数据检测.
TEST_F(AuthorityLinkMarks, AcceptedHeadingIsStoredCheckedAndSent) {
    Formbm* w = OpenSanGuo();
    ASSERT_TRUE(w);
    QPointer<frmqueryresult> s = LookUp(w);
    ASSERT_TRUE(s) << prompts.messages().join('/').toStdString();
    ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), s->mnuClose));
    ASSERT_TRUE(ztest::WaitFor([&] { return !s || !s->IsLoaded(); }, kWaitLimitMs));
    ASSERT_EQ(FieldLine(w, "701"), QStringLiteral("701[ 0]") + kLinked);
    const QStringList linked{QStringLiteral("701  0 $a 罗贯中 $f 约1330-约1400 $4 著 $= CALA01200000003")};

    EXPECT_EQ(SaveToLocalDb(w, false), ChecksThenSaved(kSaved + QStringLiteral(",记录号为1")));
    EXPECT_EQ(Stored701(1), linked);

    EXPECT_EQ(Saved701(w, QStringLiteral("sanguo.csl")), linked);

    // 更新记录: the union record is replaced, its heading without the link.
    EXPECT_EQ(SendAsUpdate(w), AnsweredThenSaved(kUpdateQuestion, kUpdated)) << prompts.messages().join('/').toStdString();
    EXPECT_EQ(Held701(), QStringList{QStringLiteral("701  0 $a 罗贯中 $f 约1330-约1400 $4 著")});
    EXPECT_EQ(FieldLine(w, "701"), QStringLiteral("701[ 0]") + kLinked);
    EXPECT_EQ(Stored701(1), linked);

    EXPECT_EQ(CheckData(w), QString());
}

// 取消 in the lookup window: the empty mark is stored by the local save
// without it (as every empty subfield), written by 保存 as the window holds
// it, and sent by 提交 (holdings) and 更新记录 (the local save after each
// stores again); 数据检测 finds nothing in the heading.
TEST_F(AuthorityLinkMarks, GivenUpHeadingIsStoredCheckedAndSent) {
    Formbm* w = OpenSanGuo();
    ASSERT_TRUE(w);
    QPointer<frmqueryresult> s = LookUp(w);
    ASSERT_TRUE(s) << prompts.messages().join('/').toStdString();
    QWidget* giveUp = nullptr;
    for (QToolBar* bar : s->findChildren<QToolBar*>())
        if (QWidget* key = bar->widgetForAction(s->Button(QStringLiteral("gfcancel")))) giveUp = key;
    ASSERT_TRUE(giveUp && giveUp->isVisible());
    QTest::mouseClick(giveUp, Qt::LeftButton);
    ASSERT_TRUE(ztest::WaitFor([&] { return !s || !s->IsLoaded(); }, kWaitLimitMs));
    ASSERT_EQ(FieldLine(w, "701"), QStringLiteral("701[ 0]") + kUnmatched);
    const QStringList unmarked{QStringLiteral("701  0 $a 罗贯中 $4 著")};

    EXPECT_EQ(SaveToLocalDb(w, false), ChecksThenSaved(kSaved + QStringLiteral(",记录号为1")));
    EXPECT_EQ(Stored701(1), unmarked);

    EXPECT_EQ(Saved701(w, QStringLiteral("sanguo.csl")), QStringList{QStringLiteral("701  0 $a 罗贯中 $4 著 $?")});

    EXPECT_EQ(SendHoldings(w), AnsweredThenSaved(QStringLiteral("是否要新增馆藏？"), kHoldingsAdded))
        << prompts.messages().join('/').toStdString();
    EXPECT_EQ(Stored701(1), unmarked);

    EXPECT_EQ(SendAsUpdate(w), AnsweredThenSaved(kUpdateQuestion, kUpdated)) << prompts.messages().join('/').toStdString();
    EXPECT_EQ(Held701(), unmarked);
    EXPECT_EQ(FieldLine(w, "701"), QStringLiteral("701[ 0]") + kUnmatched);
    EXPECT_EQ(Stored701(1), unmarked);

    EXPECT_EQ(CheckData(w), QString());
}

}  // namespace
