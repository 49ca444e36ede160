// The editor's save into the local temporary database, driven through the
// real window offscreen: the menu item and toolbar key, the upload status
// dialog with its presets, the rule checker's veto, and what lands in
// table_marc of the seeded ravodad.mdb.  The save runs the rule checker with
// the stored switches; the tests that are not about the checker switch its
// families off.
#include "../editorwindow_ui/cut_field_by_keys.h"
#include "../config_ui/ui_helpers.h"
#include "../editorwindow_ui/editor_window_support.h"
#include "../localdb_save/local_save_records.h"
#include "../searchwindow_ui/menu_input.h"
#include "modal_answer.h"
#include "ui_input.h"
#include "wait_limits.h"

#include "editor/ui/record_grid_control.h"
#include "localdb/local_save.h"
#include "localdb/record_store.h"
#include "localdb/ui/local_save_commands.h"
#include "platform/database.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "records/iso2709_reader.h"
#include "submission/ui/frmuploadstatus.h"
#include "validation/rule_checker.h"
#include "validation/ui/frmcheck.h"
#include "validation/ui/rule_check_commands.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>

namespace {

using namespace lstest;

// What the test answers in "上载状态设置"; -1 leaves a group as it shows.
struct DialogAnswer {
    // Index into the dialog's first group: 0 is 新增记录 and 1 is 修改记录. A confirmed 0 comes back as
    // updateAction 1, a confirmed 1 as updateAction 2.
    int edit = -1;
    // Index into the finish group. The row's editstatus is one higher: 0 is stored as 1, 1 as 2
    // and 2 as 3.
    int finish = -1;
    // Index into the charset group: 0 is GBK, 1 is ucs-2, 2 is utf-8.
    int language = -1;
    bool ok = true;
};

// The dialog as it showed, before the answer was given.
struct DialogSeen {
    // The charset that was checked before any click, which makes it the dialog's preset; it stays
    // -1 when no button was checked or the dialog did not show.
    int language = -1;
    // Starts as true, so a dialog that failed to show cannot satisfy a test that expects the
    // charset group to be disabled.
    bool charsetEnabledAfterEdit = true;
    bool shown = false;
};

// Each test opens a record in a real editor window, scripts the message boxes and the status
// dialog in advance, runs the save command and then reads the row back through `store`. What the
// dialog showed is left in `seen`, and what was said to the user is returned as a list of
// messages.
class LocalSaveWindowTest : public ewtest::EditorWindowTest {
protected:
    void SetUp() override {
        // With the clock fixed, the edittime of a saved row is known: 4 March 2026 is stored as
        // "20260304".
        SetLocalSaveClock([] { return QDate(2026, 3, 4); });
        ewtest::EditorWindowTest::SetUp();
        RegisterLocalSaveCommands();
        // No rule family runs unless a test switches it on.
        SaveRuleSwitches(QStringLiteral("00000"));
        // The store below is built on a dereferenced db_local, so set-up has to stop here when
        // there is no database.
        ASSERT_TRUE(AppState().db_local);
        store = std::make_unique<LocalRecordStore>(*AppState().db_local);
        // The tests rely on an empty table: the first save is expected to report record number 1,
        // and Rows() to count nothing but the test's own rows.
        AppState().db_local->Execute(QStringLiteral("delete from table_marc"));
    }
    void TearDown() override {
        // An empty function takes the fixed date away again, so it does not reach tests outside
        // this fixture.
        SetLocalSaveClock({});
        // The store was built on the database in AppState, so it goes before the base class takes
        // its environment down.
        store.reset();
        ewtest::EditorWindowTest::TearDown();
    }

    // Answers the next showing of the dialog.
    void Answer(const DialogAnswer& a) {
        // Cleared when the answer is prepared, so that what an earlier save showed cannot pass for
        // the result of the next one.
        seen = DialogSeen();
        // The lambda runs after Answer has returned, when the dialog opens, so it takes its own
        // copy of `a`. `seen` is reached through `this` and outlives the call.
        uitest::WhenModal<frmuploadstatus>([this, a](frmuploadstatus* d) {
            seen.shown = true;
            for (int i = 0; i < 3; ++i)
                if (d->opblanguage[i]->isChecked()) seen.language = i;
            // The edit status is clicked before the charset because it can disable Frame2. On a
            // UTF-8 row, {1, 0, 0, true} clicks 修改记录, finds the frame disabled and skips the GBK
            // click, so the row stays in UTF-8.
            if (a.edit >= 0) d->opbeditstatus[a.edit]->click();
            seen.charsetEnabledAfterEdit = d->Frame2->isEnabled();
            if (a.finish >= 0) d->opbfinishstatus[a.finish]->click();
            if (a.language >= 0 && d->Frame2->isEnabled()) d->opblanguage[a.language]->click();
            (a.ok ? d->OKButton : d->cancelbutton)->click();
        });
    }

    // 存入客户端临时库 from the File menu, answering Yes and the dialog.
    QStringList SaveByMenu(Formbm* w, const DialogAnswer& a) {
        ScopedScriptedPrompts prompts;
        prompts.answer(vbYes);
        // The dialog is modal, so its answer has to be prepared before the command is run;
        // afterwards the test would have no chance to click.
        Answer(a);
        w->RunCommand(QStringLiteral("mnusavetodb"));
        Settle();
        EXPECT_TRUE(seen.shown);
        return prompts.messages();
    }

    // A record of the user's own, as a search window or the own-records list
    // hands it over.
    Formbm* OpenOwn(const colfield& record, const QString& type) {
        // The editor gets a shared copy of the record, so what the window changes does not reach
        // the caller's object. With forEditing set, a save writes the user's own columns of the
        // row; the proof-reader's test opens with it false.
        EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(record), type);
        request.forEditing = true;
        return Open(request);
    }

    // The options the dialog was last confirmed with.
    static LocalSaveChoice ConfirmedOptions() {
        // The dialog is a single shared instance that keeps its result flags after closing, which
        // is why they can still be read here. The flags mean a confirmed choice only while okflag
        // is true.
        const frmuploadstatus& d = frmuploadstatus::Instance();
        EXPECT_TRUE(d.okflag);
        return LocalSaveChoiceOf(d.opbeditstatusflag, d.opbfinishstatusflag, d.opblanguageflag);
    }

    // Counts the rows of all users, so a save that adds a row where it should update one shows up
    // as 2 instead of 1.
    int Rows() { return AppState().db_local->Scalar(QStringLiteral("select count(*) from table_marc")).toInt(); }

    std::unique_ptr<LocalRecordStore> store;
    DialogSeen seen;
};

// Saves the same window twice. The first save adds row 1 and gives the window its record number;
// the second goes through 修改记录 and has to change that row in place.
TEST_F(LocalSaveWindowTest, NewCnmarcRecordThenModifiedRecordThroughTheMenu) {
    Formbm* w = OpenOwn(CnRecord(), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    w->txtmemo->setPlainText(QStringLiteral("待核对出版年"));

    // New record, finish index 1, charset index 2, confirmed: the row is expected with editstatus
    // 2 and language "utf-8".
    QStringList shown = SaveByMenu(w, {0, 1, 2, true});
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("是否保存到本地库?"));
    EXPECT_EQ(shown.last(), QStringLiteral("保存到客户端临时库成功,记录号为1"));
    EXPECT_EQ(seen.language, 2);  // the seeded defaultlan "utf-8" (no row yet)
    EXPECT_EQ(w->state.n_recordid, 1);
    EXPECT_EQ(w->state.str_editid, QString::number(AppState().n_userid));
    // The confirmed options, as a submission that saves first takes them.
    EXPECT_EQ(ConfirmedOptions().updateAction, 1);
    EXPECT_EQ(ConfirmedOptions().charset, QStringLiteral("utf-8"));

    std::optional<LocalRecordRow> row = store->ReadRecord(1);
    ASSERT_TRUE(row);
    // mid(2) drops the "|a" in front of the title. The editor writes a subfield mark as "|",
    // whereas ISO 2709 bytes use the control character 0x1F, so the text with its mark would not
    // be found.
    EXPECT_TRUE(row->editmarc.contains(QStringLiteral("|a中文书名").mid(2).toUtf8()));
    // Items count from 1 and the leader is the first, so the title field of this record is the
    // third.
    EXPECT_EQ(ParseIso2709Record(QStringLiteral("utf-8"), QStringLiteral("cnmarc"), 0, row->editmarc).Item(3).content,
              QStringLiteral("|a中文书名|f张三著"));
    EXPECT_EQ(row->editstatus, 2);
    EXPECT_EQ(row->edittime, QStringLiteral("20260304"));
    EXPECT_EQ(row->message, QStringLiteral("待核对出版年"));
    EXPECT_EQ(row->language, QStringLiteral("utf-8"));
    EXPECT_EQ(row->editid, QString::number(AppState().n_userid));

    // Again as 修改记录: the dialog presets the row's UTF-8 and fixes it.
    w->txtmemo->setPlainText(QStringLiteral("已核对"));
    shown = SaveByMenu(w, {1, 0, 0, true});
    EXPECT_EQ(seen.language, 2);
    EXPECT_FALSE(seen.charsetEnabledAfterEdit);
    // The message for an updated row carries no record number, unlike the one for an added row.
    EXPECT_EQ(shown.last(), QStringLiteral("保存到客户端临时库成功"));
    EXPECT_EQ(ConfirmedOptions().updateAction, 2);
    row = store->ReadRecord(1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->editstatus, 1);
    EXPECT_EQ(row->message, QStringLiteral("已核对"));
    EXPECT_EQ(row->language, QStringLiteral("utf-8"));
    EXPECT_EQ(Rows(), 1);
}

// The window's leader content starts at leader position 5, because the five length digits are left
// out. Position 09 is therefore index 4 of "nam  a2", a blank. In the stored bytes positions 5 to
// 9 read "nam a", with the "a" filled in for that blank.
TEST_F(LocalSaveWindowTest, UsmarcBlankLeader09IsStoredAsAWhileTheWindowKeepsTheBlank) {
    Formbm* w = OpenOwn(Record(QStringLiteral("usmarc"), QStringLiteral("nam  a2"),
                                  {{"245", "10", "|aA title"}}),
                           QStringLiteral("usmarc"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->state.Mcolfield_allRecord.Item(1).content.mid(4, 1), QStringLiteral(" "));
    SaveByMenu(w, {0, 1, 0, true});
    const std::optional<LocalRecordRow> row = store->ReadRecord(1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->language, QStringLiteral("GBK"));
    EXPECT_EQ(row->editmarc.mid(5, 5), QByteArray("nam a"));
    // The "a" goes into the stored bytes alone; the record held by the window still has its blank
    // after the save.
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(1).content.mid(4, 1), QStringLiteral(" "));
}

TEST_F(LocalSaveWindowTest, ThaiLetterInAGbkRowGetsTheWritersMessageAndTheRowStaysAsItWas) {
    Formbm* w = OpenOwn(CnRecord(), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    // This first save creates the GBK row that the refused save must leave alone.
    SaveByMenu(w, {0, 1, 0, true});
    const std::optional<LocalRecordRow> before = store->ReadRecord(1);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->language, QStringLiteral("GBK"));

    // The letter is appended straight to the window's record, in 200, since GBK has no Thai
    // letters. The changed memo below lets the test see that the message column is not written
    // either.
    for (int i = 1; i <= w->state.Mcolfield_allRecord.count(); ++i)
        if (w->state.Mcolfield_allRecord.Item(i).id == QLatin1String("200"))
            w->state.Mcolfield_allRecord.Item(i).content += QStringLiteral("|e") + kThai;
    w->txtmemo->setPlainText(QStringLiteral("不应写入"));
    // The charset is left at -1, so the save uses the row's GBK, which the dialog presets as index
    // 0.
    const QStringList shown = SaveByMenu(w, {1, 1, -1, true});
    EXPECT_EQ(seen.language, 0);
    EXPECT_TRUE(shown.contains(QStringLiteral("marc记录出错"))) << shown.join('|').toStdString();
    // Both success messages begin with these words, so the check covers an update as well as an
    // added row.
    EXPECT_FALSE(shown.last().startsWith(QStringLiteral("保存到客户端临时库成功")));
    const std::optional<LocalRecordRow> after = store->ReadRecord(1);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->editmarc, before->editmarc);
    EXPECT_EQ(after->message, before->message);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(LocalSaveWindowTest, CancelAndTheCheckersRefusalWriteNothing) {
    // A record without its mandatory 008, checked for mandatory fields.
    SaveRuleSwitches(QStringLiteral("10000"));
    // The list's contains() compares whole entries, so the closing line break is part of the
    // expected text.
    const QString refusal = QStringLiteral("必备字段 008 不存在.\n");
    Formbm* w = OpenOwn(Record(QStringLiteral("usmarc"), QStringLiteral("nam a  "),
                               {{"040", "  ", "|aDLC|beng|cDLC"}, {"245", "10", "|aA title."}}),
                        QStringLiteral("usmarc"));
    ASSERT_TRUE(w);
    // Cancel: the checker is not reached, nothing said after the question.
    QStringList shown = SaveByMenu(w, {0, 1, 0, false});
    EXPECT_EQ(shown.last(), QStringLiteral("是否保存到本地库?"));
    EXPECT_FALSE(shown.contains(refusal));
    EXPECT_EQ(Rows(), 0);
    // The checker refuses.
    shown = SaveByMenu(w, {0, 1, 0, true});
    EXPECT_TRUE(shown.contains(refusal)) << shown.join('|').toStdString();
    EXPECT_EQ(shown.last(), kNotSavedAfterRuleCheck) << shown.join('|').toStdString();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(w->state.n_recordid, 0);
    // It passes.
    SaveRuleSwitches(QStringLiteral("00000"));
    // Nothing in the record has changed, only the switches. The number is 1, so the two earlier
    // attempts left no row behind.
    shown = SaveByMenu(w, {0, 1, 0, true});
    EXPECT_EQ(shown.last(), QStringLiteral("保存到客户端临时库成功,记录号为1"));
    EXPECT_EQ(Rows(), 1);
}

TEST_F(LocalSaveWindowTest, RuleCheckerWithTheSeededSwitchesDecidesWhetherTheRecordIsSaved) {
    SaveRuleSwitches(QStringLiteral("11001"));  // the seeded switches
    // 008 comes first so that mid(1) yields the same record without it; the two saves then differ
    // in that one field.
    const QList<QStringList> fields = {{"008", "", "200101s2001    xxu           000 1 eng d"},
                                       {"040", "  ", "|aDLC|beng|cDLC"},
                                       {"245", "10", "|aA clean title /|cby an author."}};
    // Without its mandatory 008 the checker refuses the record.
    Formbm* w = OpenOwn(Record(QStringLiteral("usmarc"), QStringLiteral("nam a  "), fields.mid(1)),
                        QStringLiteral("usmarc"));
    ASSERT_TRUE(w);
    QStringList shown = SaveByMenu(w, {0, 1, 0, true});
    EXPECT_TRUE(shown.contains(QStringLiteral("必备字段 008 不存在.\n"))) << shown.join('|').toStdString();
    EXPECT_EQ(shown.last(), kNotSavedAfterRuleCheck) << shown.join('|').toStdString();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(w->state.n_recordid, 0);

    // A second window holds the complete record, so this save does not depend on what the refused
    // one left in the first.
    w = OpenOwn(Record(QStringLiteral("usmarc"), QStringLiteral("nam a  "), fields), QStringLiteral("usmarc"));
    ASSERT_TRUE(w);
    shown = SaveByMenu(w, {0, 1, 0, true});
    EXPECT_EQ(shown.last(), QStringLiteral("保存到客户端临时库成功,记录号为1"));
    EXPECT_EQ(Rows(), 1);
}

TEST_F(LocalSaveWindowTest, ToolbarKeyAsksNoQuestionAndNoMeansNothing) {
    Formbm* w = OpenOwn(CnRecord(), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    {
        // This block ends before the toolbar part, so its scripted No and its messages do not
        // carry over. No dialog answer is prepared, because No must end the save before the dialog
        // opens.
        ScopedScriptedPrompts prompts;
        prompts.answer(vbNo);
        w->RunCommand(QStringLiteral("mnusavetodb"));
        Settle();
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否保存到本地库?")});
        EXPECT_EQ(Rows(), 0);
    }
    ScopedScriptedPrompts prompts;
    // No Yes is scripted for the toolbar key, because the question must not come up. Finish index
    // 0 is expected as editstatus 1, and charset index 1 as "ucs-2".
    Answer({0, 0, 1, true});
    w->RunCommand(QStringLiteral("savetodb"));
    Settle();
    EXPECT_FALSE(prompts.messages().contains(QStringLiteral("是否保存到本地库?")));
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("保存到客户端临时库成功,记录号为1"));
    const std::optional<LocalRecordRow> row = store->ReadRecord(1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->editstatus, 1);
    EXPECT_EQ(row->language, QStringLiteral("ucs-2"));
}

// A row keeps two versions: the owner's in editmarc and the proof-reader's in checkmarc with
// checklan and checkstatus. Saving from the proof-reading side has to replace the second, set
// editstatus and message, and leave the owner's bytes and checkstatus as they were.
TEST_F(LocalSaveWindowTest, ProofReaderSendingTheRecordBackKeepsItsProofStatus) {
    LocalRecordRow owners;
    owners.editid = QStringLiteral("2");
    owners.editmarc = QByteArray("owner's bytes");
    owners.editstatus = 2;
    owners.marctype = QStringLiteral("cnmarc");
    owners.language = QStringLiteral("GBK");
    const int n = store->AddRecord(owners);
    // Puts an earlier proof-reading by the current user on the row, with checkstatus 1, the value
    // that must survive the save below.
    ASSERT_TRUE(store->UpdateProofRecord(n, "earlier", QStringLiteral("GBK"), QString::number(AppState().n_userid), 1,
                                         QStringLiteral("20260101"), QString()));
    // Opened from the proof-reading list: not the user's own record.
    EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(CnRecord()), "cnmarc");
    // With forEditing false, and the owner and row number given, the window saves into the
    // proof-reader's columns of row n.
    request.forEditing = false;
    request.editId = QStringLiteral("2");
    request.recordId = n;
    Formbm* w = Open(request);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->state.flag_forediting, 0);
    w->txtmemo->setPlainText(QStringLiteral("请补充责任者"));

    // Index 0 stands for a new record, yet row n is updated: the message has no number and the
    // table keeps one row. Finish index 2 is stored as editstatus 3.
    const QStringList shown = SaveByMenu(w, {0, 2, -1, true});
    EXPECT_EQ(seen.language, 0);  // the row's GBK
    EXPECT_EQ(shown.last(), QStringLiteral("保存到客户端临时库成功"));
    const std::optional<LocalRecordRow> row = store->ReadRecord(n);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->editstatus, 3);
    EXPECT_EQ(row->checkstatus, 1);
    EXPECT_EQ(row->editid, QStringLiteral("2"));
    EXPECT_EQ(row->editmarc, QByteArray("owner's bytes"));
    EXPECT_EQ(row->checklan, QStringLiteral("GBK"));
    EXPECT_EQ(ParseIso2709Record(QStringLiteral("GBK"), QStringLiteral("cnmarc"), 0, row->checkmarc).Item(3).content,
              QStringLiteral("|a中文书名|f张三著"));
    EXPECT_EQ(row->message, QStringLiteral("请补充责任者"));
    EXPECT_EQ(w->state.n_recordid, n);
    EXPECT_EQ(Rows(), 1);
}

// ---- Fields cut by hand down to the leader.
//
// Every field of a record cut with Ctrl+D, 约束检查 told not to check for
// mandatory fields (its box unticked, 确定), then 存入客户端临时库: the record
// has nothing an ISO 2709 record can hold besides its leader (no directory,
// which no reader opens), so the save refuses it, saying why, and the row
// stored before stays as it was.  The window keeps what it holds.
class CutToTheLeader : public LocalSaveWindowTest {
protected:
    void SetUp() override {
        LocalSaveWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // check for it before going on.
        if (HasFatalFailure()) return;
        RegisterRuleCheckCommands();
        // Has to follow the base SetUp, which stores "00000".
        SaveRuleSwitches(QStringLiteral("11001"));  // the seeded switches
    }

    static void CutField(Formbm* w, const QString& tag) { CutFieldByKeys(w, tag); }

    // 编辑 › 约束检查, 字段必备性检测 unticked by a click, 确定.
    void UntickMandatoryFieldsCheck(Formbm* w) {
        bool answered = false;
        // The answer is prepared before the menu click that opens the dialog. `answered` is
        // captured by reference, so the function waits for it below.
        OnNextModal(frame.get(), [&](QWidget* m) {
            auto* dlg = qobject_cast<frmcheck*>(m);
            // Another modal window is left unanswered, so `answered` stays false and the wait
            // below reports the failure.
            if (!dlg) return;
            QCheckBox* mandatory = dlg->Check1;
            EXPECT_EQ(mandatory->text(), QStringLiteral("字段必备性检测"));
            EXPECT_TRUE(mandatory->isChecked());
            // mouseClick aims at the widget's centre by default; this one goes 6 pixels from the
            // left edge at half height.
            QTest::mouseClick(mandatory, Qt::LeftButton, {}, QPoint(6, mandatory->height() / 2));
            QTest::mouseClick(dlg->Command1, Qt::LeftButton);
            answered = true;
        });
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), w->findChild<QAction*>(QStringLiteral("mnucheckmarc"))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, kWaitLimitMs));
        Settle();
    }

    // 文件 › 存入客户端临时库, 是 and the dialog answered as `a` says; the
    // messages shown.
    QStringList SaveThroughTheMenu(Formbm* w, const DialogAnswer& a) {
        ScopedScriptedPrompts prompts;
        prompts.answer(vbYes);
        Answer(a);
        // Clicks through the real menu bar instead of calling RunCommand, then waits until the
        // dialog has been seen before the messages are collected.
        EXPECT_TRUE(menutest::ClickMenuItem(frame->menuBar(), w->findChild<QAction*>(QStringLiteral("mnusavetodb"))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen.shown; }, kWaitLimitMs));
        Settle();
        return prompts.messages();
    }

    // The fields of row `recordid`, stored in UTF-8, as yaz-marcdump reads them.
    QStringList Dumped(int recordid) {
        const std::optional<LocalRecordRow> row = store->ReadRecord(recordid);
        // Each failure comes back as a list with one entry, so the comparison in the test prints
        // the reason.
        if (!row) return {QStringLiteral("no row")};
        const QString path = folder.filePath(QStringLiteral("row.mrc"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(row->editmarc) != row->editmarc.size())
            return {QStringLiteral("not written")};
        // Closing writes out what is still buffered; the other program must find the whole record
        // in the file.
        f.close();
        QProcess p;
        p.start(QStringLiteral("yaz-marcdump"), {QStringLiteral("-f"), QStringLiteral("utf-8"), QStringLiteral("-t"),
                                                 QStringLiteral("utf-8"), QStringLiteral("-o"), QStringLiteral("line"), path});
        // Also false when the program could not be started, so a missing yaz-marcdump ends up here
        // too.
        if (!p.waitForFinished(kWaitLimitMs)) return {QStringLiteral("yaz-marcdump did not end")};
        QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.isEmpty()) lines.removeFirst();  // the leader
        for (QString& l : lines) l = l.trimmed();
        return lines;
    }

    // The folder and the row.mrc in it are removed with the fixture.
    QTemporaryDir folder;
};

TEST_F(CutToTheLeader, RecordWithNothingButItsLeaderIsRefusedAndTheStoredRowStays) {
    Formbm* w = OpenOwn(Record(QStringLiteral("cnmarc"), QStringLiteral("nam0 22"),
                               {{"001", "", "012000000001"},
                                {"010", "  ", "|a978-7-02-000220-1|dCNY35.00"},
                                {"200", "1 ", "|a红楼梦|f曹雪芹著"},
                                {"210", "  ", "|a北京|c人民文学出版社|d1982"}}),
                        QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(folder.isValid());
    // Leaves 010 and 210, so the record still has something to store besides its leader.
    for (const char* tag : {"001", "200"}) CutField(w, QString::fromLatin1(tag));
    UntickMandatoryFieldsCheck(w);
    // The dialog's tick box writes the first switch: "11001" has become "01001", and the other
    // families stay on.
    EXPECT_EQ(StoredRuleSwitches(), QStringLiteral("01001"));

    // What is left holds a field: it is stored and reads back whole.
    QStringList shown = SaveThroughTheMenu(w, {0, 1, 2, true});
    // Joining the messages checks their number and order as well as their text.
    EXPECT_EQ(shown.join('|').toStdString(),
              "是否保存到本地库?|字段检测正确|字段间必备性约束检测正确|保存到客户端临时库成功,记录号为1");
    // The line format prints the tag, a space, the two indicators and a space. With both
    // indicators blank that makes four spaces between "010" and "$a".
    EXPECT_EQ(Dumped(1).join('|').toStdString(),
              "010    $a 978-7-02-000220-1 $d CNY35.00|210    $a 北京 $c 人民文学出版社 $d 1982");

    // The last two fields cut: only the leader is left.
    for (const char* tag : {"210", "010"}) CutField(w, QString::fromLatin1(tag));
    ASSERT_EQ(Tags(w->state.Mcolfield_allRecord), QStringList{QStringLiteral("000")});
    const QByteArray before = store->ReadRecord(1)->editmarc;
    for (const int edit : {1, 0}) {  // 修改记录 over row 1, then 新增记录
        SCOPED_TRACE(edit);
        shown = SaveThroughTheMenu(w, {edit, 1, -1, true});
        // The checker passes the record, so the refusal comes after it, from the save itself.
        EXPECT_EQ(shown.join('|').toStdString(),
                  "是否保存到本地库?|字段检测正确|字段间必备性约束检测正确|" + kNothingToStore.toStdString());
        EXPECT_EQ(Rows(), 1);
        EXPECT_EQ(store->ReadRecord(1)->editmarc, before);
        // The refused 新增记录 must not detach the window from the row it was saved to.
        EXPECT_EQ(w->state.n_recordid, 1);
        EXPECT_EQ(Tags(w->state.Mcolfield_allRecord), QStringList{QStringLiteral("000")});
    }
}

// ---- The dialog on its own.

class UploadStatusDialogTest : public testing::Test {
protected:
    // The dialog is one shared instance that keeps specialflag, dbtype and its results; without
    // the reset a test would start with the previous one's values.
    void TearDown() override { frmuploadstatus::ResetInstance(); }

    // Returns the first checked index, or -1 when none is checked. The caller passes the group's
    // size, which must not exceed the array.
    static int Checked(QRadioButton* const* group, int n) {
        for (int i = 0; i < n; ++i)
            if (group[i]->isChecked()) return i;
        return -1;
    }
};

TEST_F(UploadStatusDialogTest, StoredUtf8RowPresetIsFixedByModifiedRecordAndFreedByNewRecord) {
    frmuploadstatus& d = frmuploadstatus::Instance();
    // specialflag is the charset index of the stored row, here 2 for utf-8; -1 means that there is
    // no row.
    d.specialflag = 2;
    // These start as the opposite of what is expected, so a dialog that did not show fails the
    // test.
    bool enabledAfterModified = true, enabledAfterNew = false;
    int languageAfterModified = -1;
    uitest::WhenModal<frmuploadstatus>([&](frmuploadstatus* dlg) {
        EXPECT_EQ(Checked(dlg->opblanguage, 3), 2);
        EXPECT_EQ(Checked(dlg->opbeditstatus, 2), 0);
        EXPECT_EQ(Checked(dlg->opbfinishstatus, 3), 1);
        // Moves the charset away from the preset first, so that the 2 read after 修改记录 proves it
        // was put back. Going back to 新增记录 enables the group again but leaves the charset at 2,
        // the value the dialog returns.
        dlg->opblanguage[0]->click();
        dlg->opbeditstatus[1]->click();
        languageAfterModified = Checked(dlg->opblanguage, 3);
        enabledAfterModified = dlg->Frame2->isEnabled();
        dlg->opbeditstatus[0]->click();
        enabledAfterNew = dlg->Frame2->isEnabled();
        dlg->opbfinishstatus[2]->click();
        dlg->OKButton->click();
    });
    d.ShowModal();
    EXPECT_EQ(languageAfterModified, 2);
    EXPECT_FALSE(enabledAfterModified);
    EXPECT_TRUE(enabledAfterNew);
    EXPECT_TRUE(d.okflag);
    EXPECT_EQ(d.opbeditstatusflag, 0);
    EXPECT_EQ(d.opbfinishstatusflag, 2);
    EXPECT_EQ(d.opblanguageflag, 2);
}

TEST_F(UploadStatusDialogTest, SettingPresetWhenTheRecordHasNoRow) {
    // "unicode(utf-8)" is not taken for "utf-8" and falls to index 0, GBK.
    const QList<QPair<QString, int>> cases = {{"UCS-2", 1}, {"unicode(utf-8)", 0}, {"utf-8", 2}};
    for (const auto& [setting, expected] : cases) {
        // Stored before ShowModal, because each showing takes its preset from the setting when
        // specialflag is -1.
        SaveSetting(AppState().str_appname, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"), setting);
        frmuploadstatus& d = frmuploadstatus::Instance();
        d.specialflag = -1;
        int shownLanguage = -1;
        bool enabledAfterModified = false;
        uitest::WhenModal<frmuploadstatus>([&](frmuploadstatus* dlg) {
            shownLanguage = Checked(dlg->opblanguage, 3);
            dlg->opbeditstatus[1]->click();  // nothing is fixed without a stored row
            enabledAfterModified = dlg->Frame2->isEnabled();
            dlg->OKButton->click();
        });
        d.ShowModal();
        EXPECT_EQ(shownLanguage, expected) << setting.toStdString();
        EXPECT_TRUE(enabledAfterModified) << setting.toStdString();
        EXPECT_EQ(d.opblanguageflag, expected) << setting.toStdString();
    }
}

TEST_F(UploadStatusDialogTest, CloseBoxWritesTheResultsWithoutOkAndTheNextShowingStartsAfresh) {
    frmuploadstatus& d = frmuploadstatus::Instance();
    d.specialflag = 0;
    uitest::WhenModal<frmuploadstatus>([](frmuploadstatus* dlg) {
        dlg->opbeditstatus[1]->click();
        // Closing by the window's box still writes the clicked edit status to the flags but leaves
        // okflag false, so callers have to look at okflag first.
        dlg->close();
    });
    d.ShowModal();
    EXPECT_FALSE(d.okflag);
    EXPECT_EQ(d.opbeditstatusflag, 1);

    int shownEdit = -1, flagWhileShown = -1;
    bool shownEnabled = false;
    uitest::WhenModal<frmuploadstatus>([&](frmuploadstatus* dlg) {
        shownEdit = Checked(dlg->opbeditstatus, 2);
        shownEnabled = dlg->Frame2->isEnabled();
        // While the second showing is open the flag still holds the 1 from the first, although the
        // button is already back at 0. The flags are written when the dialog closes, so cancelling
        // turns this one into 0.
        flagWhileShown = dlg->opbeditstatusflag;
        dlg->cancelbutton->click();
    });
    d.ShowModal();
    EXPECT_EQ(shownEdit, 0);
    EXPECT_TRUE(shownEnabled);
    EXPECT_EQ(flagWhileShown, 1);
    EXPECT_FALSE(d.okflag);
    EXPECT_EQ(d.opbeditstatusflag, 0);
}

TEST_F(UploadStatusDialogTest, ServerTypeShowsOnlyTheCharsetAndButtons) {
    frmuploadstatus& d = frmuploadstatus::Instance();
    d.specialflag = 1;
    d.dbtype = QStringLiteral("server");
    bool dbShown = true;
    // -1 cannot be mistaken for a measured position, should the dialog fail to show.
    int height = 0, serverTop = -1;
    uitest::WhenModal<frmuploadstatus>([&](frmuploadstatus* dlg) {
        dbShown = dlg->picdb->isVisible();
        height = dlg->height();
        serverTop = dlg->picserver->y();
        dlg->OKButton->click();
    });
    d.ShowModal();
    EXPECT_FALSE(dbShown);
    // With picdb hidden the charset part moves up to 30 twips from the top, and the window has to
    // be shorter than 2200 twips.
    EXPECT_EQ(serverTop, TwipsToPixels(30));
    EXPECT_LT(height, TwipsToPixels(2200));
    EXPECT_EQ(d.opblanguageflag, 1);
}

// ---- Screenshot: the dialog preset from a stored UTF-8 row.

class LocalSaveScreenshots : public LocalSaveWindowTest {};

TEST_F(LocalSaveScreenshots, UploadStatusFromUtf8Row) {
    uitest::UseChineseFont();
    Formbm* w = OpenOwn(CnRecord(), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    LocalRecordRow row;
    row.editid = QString::number(AppState().n_userid);
    row.marctype = QStringLiteral("cnmarc");
    row.language = QStringLiteral("utf-8");
    // The row is added directly and its number given to the window, so the dialog presets from a
    // stored UTF-8 row without a save beforehand.
    w->state.n_recordid = store->AddRecord(row);

    const QString dir = qEnvironmentVariableIsSet("BRELMIO_SCREENSHOT_DIR")
                            ? qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR")
                            : TestTempDir();
    const QString file = dir + QStringLiteral("/localdb-uploadstatus.png");
    int language = -1;
    ScopedScriptedPrompts prompts;
    prompts.answer(vbYes);
    // The shared Answer helper is not used here because the picture has to be taken while the
    // dialog is open.
    uitest::WhenModal<frmuploadstatus>([&](frmuploadstatus* d) {
        for (int i = 0; i < 3; ++i)
            if (d->opblanguage[i]->isChecked()) language = i;
        d->opbeditstatus[1]->click();
        // Lets the dialog repaint after the click, so the picture shows 修改记录 chosen and the
        // charset group disabled.
        QApplication::processEvents();
        EXPECT_TRUE(d->grab().save(file));
        d->cancelbutton->click();
    });
    w->RunCommand(QStringLiteral("mnusavetodb"));
    Settle();
    EXPECT_EQ(language, 2);
    // Reading the file back shows that a usable image was written; its width is then checked
    // against the dialog's, converted from twips.
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), TwipsToPixels(5595 - 90));
}

}  // namespace
