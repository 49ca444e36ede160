// The local-records window on a real local database file in the frame: the
// own and proof-reading lists with their pages, colours, jump and refresh,
// opening a row in the editor, the re-login of a user whose right is too
// low, and the export, print and save of marked rows.
#include "local_records_fixture.h"
#include "ui_input.h"
#include "file_dialog_answer.h"

#include "localdb/ui/local_save_commands.h"
#include "validation/rule_checker.h"
#include "submission/ui/frmuploadstatus.h"
#include "wait_limits.h"

#include <QRadioButton>

using namespace lltest;

namespace {

TEST_F(LocalRecordsWindowTest, OwnListPagesJumpAndRefresh) {
    AddRecords(userA, 57);
    AddRecord(userB, QStringLiteral("Not mine"));
    LogIn(userA, 1);
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->flag_localwin, -1);
    EXPECT_EQ(w->flag_ownrecords, -1);
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("本地记录")));
    EXPECT_EQ(Column0(w), Numbers(57, 48));
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第1到10条/57条记录"));
    // Held with the row: its slot, owner, type and record number; the title
    // is shown.
    EXPECT_EQ(w->rows().HeldIndexOf(3), 3);
    EXPECT_EQ(w->rows().Record(3)->editid, QString::number(userA));
    EXPECT_EQ(w->rows().Record(3)->marctype, QStringLiteral("usmarc"));
    EXPECT_EQ(w->rows().Record(3)->recordid, 55);
    EXPECT_EQ(Text(w, 3, 1), QStringLiteral("Title 55"));
    // Row 1 is selected and its record shown.
    EXPECT_EQ(w->rows().highlighted(), 1);
    EXPECT_GT(RecordView(*w)->rowCount(), 0);

    // The Down key shows the record of the row it moves to.
    Grid(*w)->setFocus();
    PressKey(Grid(*w), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(w->rows().highlighted(), 2);
    EXPECT_EQ(w->rows().HeldIndexOf(w->rows().highlighted()), 2);

    w->mnuNextBatch->trigger();
    EXPECT_EQ(Column0(w), Numbers(47, 38));
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第11到20条/57条记录"));
    w->Toolbar1_ButtonClick(QStringLiteral("butup"));
    EXPECT_EQ(Column0(w), Numbers(57, 48));

    // The jump takes a record number, not a position.
    JumpBox(*w)->setText(QStringLiteral("30"));
    JumpButton(*w)->click();
    EXPECT_EQ(Column0(w), Numbers(30, 21));
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第28到37条/57条记录"));
    const struct {
        const char* text;
        const char* message;
    } refused[] = {{"abc", "输入的序号不是数字"}, {"58", "没找到该记录"}, {"0", "没找到该记录"}, {"  ", nullptr}};
    for (const auto& c : refused) {
        prompts.clear();
        JumpBox(*w)->setText(QString::fromUtf8(c.text));
        w->mnuJump->trigger();
        EXPECT_EQ(prompts.messages(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.text;
        EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第28到37条/57条记录")) << c.text;
    }

    // Refresh shows the page again as the table holds it now.
    db->Execute(QStringLiteral("UPDATE table_marc SET editstatus = 2 WHERE recordid = 29"));
    w->mnurefresh->trigger();
    EXPECT_EQ(Column0(w), Numbers(30, 21));
    EXPECT_EQ(Back(w, 2, 0), QColor(0, 255, 0));
    EXPECT_EQ(Back(w, 3, 0), QColor(0, 0, 255));

    // The proof-reading list of the same window needs a right of 2.
    prompts.answer(vbNo);
    w->mnuCheckData->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("权限不够，是否重新登录？")});
    EXPECT_EQ(w->flag_ownrecords, -1);
}

TEST_F(LocalRecordsWindowTest, BatchSettingsAndTheRowLimitOfAPage) {
    AddRecords(userA, 300);
    LogIn(userA, 1);
    SaveSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch"), QStringLiteral("abc"));
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第1到10条/300条记录"));
    EXPECT_EQ(w->rows().RowCount(), 10);

    SaveSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch"), QStringLiteral("200"));
    w->mnueditrecord->trigger();  // reads the list again in the same window
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第1到150条/300条记录"));
    EXPECT_EQ(Column0(w), Numbers(300, 151));
    w->mnuNextBatch->trigger();
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第151到300条/300条记录"));
    EXPECT_EQ(Column0(w), Numbers(150, 1));
    w->mnuNextBatch->trigger();
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第151到300条/300条记录"));
}

TEST_F(LocalRecordsWindowTest, TypesColoursAndVanishedRows) {
    LogIn(userA, 1);
    // Status by row: 1 imported, 2 editing, 3 finished, 4 proof-reading,
    // 5 proof-read, 6 sent back.
    const int imported = AddRecord(userA, QStringLiteral("Imported"), 0);
    const int editing = AddRecord(userA, QStringLiteral("Editing"), 1);
    const int finished = AddRecord(userA, QStringLiteral("Finished"), 2);
    const int proofing = AddRecord(userA, QStringLiteral("Proofing"), 2);
    const int proofed = AddRecord(userA, QStringLiteral("Proofed"), 2);
    const int sentBack = AddRecord(userA, QStringLiteral("Sent back"), 2);
    ProofSave(proofing, userB, 1, QStringLiteral("P1"));
    ProofSave(proofed, userB, 2, QStringLiteral("P2"));
    ProofSave(sentBack, userB, 3, QStringLiteral("P3"));
    const int usAsCn = AddRecord(userA, QStringLiteral("Saved as cnmarc"), 1, "cnmarc", "usmarc");
    const int cn = AddRecord(userA, QStringLiteral("中文"), 1, "cnmarc");
    AddRecord(userA, QStringLiteral("Other format"), 1, "mckmarc");

    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第1到8条/8条记录"));
    const int n = w->n_dispcols();
    const QColor dark = w->palette().color(QPalette::Dark);
    const struct {
        int recordid;
        QColor colour;
        const char* type;
    } expected[] = {{cn, QColor(0, 0, 255), "cnmarc"},        {usAsCn, QColor(0, 0, 255), "usmarc"},
                    {sentBack, dark, "usmarc"},               {proofed, QColor(255, 255, 0), "usmarc"},
                    {proofing, QColor(255, 0, 0), "usmarc"},  {finished, QColor(0, 255, 0), "usmarc"},
                    {editing, QColor(0, 0, 255), "usmarc"},   {imported, QColor(255, 255, 255), "usmarc"}};
    for (int i = 0; i < 8; ++i) {
        const int r = i + 1;
        EXPECT_EQ(Text(w, r, 0), QString::number(expected[i].recordid));
        EXPECT_EQ(w->rows().Record(r)->marctype, QString::fromUtf8(expected[i].type)) << r;
        EXPECT_EQ(Back(w, r, 0), expected[i].colour) << r;
        if (r > 1) EXPECT_EQ(Back(w, r, n), expected[i].colour) << r;  // row 1 is selected
        EXPECT_EQ(CellFont(*w, r, 1).family(),
                  expected[i].type == QByteArrayView("usmarc") ? QStringLiteral("Times New Roman")
                                                               : QStringLiteral("宋体"));
    }
    // Selecting another row gives row 1 its colour back.
    Click(w, 3, 1);
    EXPECT_EQ(Back(w, 1, 1), QColor(0, 0, 255));
    EXPECT_EQ(w->rows().highlighted(), 3);
    EXPECT_NE(Back(w, 3, 1), dark);

    // A header click sorts by the column; the colours and the selection
    // move with their rows.
    Click(w, 0, 1);
    QStringList titles;
    for (int r = 1; r <= 8; ++r) titles << Text(w, r, 1);
    EXPECT_EQ(titles, (QStringList{"Editing", "Finished", "Imported", "Proofed", "Proofing", "Saved as cnmarc",
                                   "Sent back", "中文"}));
    EXPECT_EQ(w->rows().highlighted(), 7);
    EXPECT_EQ(Text(w, 7, 0), QString::number(sentBack));
    EXPECT_EQ(Back(w, 3, 0), QColor(255, 255, 255));
    EXPECT_EQ(Back(w, 4, 0), QColor(255, 255, 0));
    Click(w, 1, 1);
    EXPECT_EQ(Back(w, 7, 1), dark);

    // The legend of the own list.
    w->Toolbar1_ButtonClick(QStringLiteral("colorexp"));
    EXPECT_TRUE(Legend(*w)->isVisible());

    // A row deleted after the list was read: its page says so and shows the rest.
    SaveSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch"), QStringLiteral("3"));
    w->mnueditrecord->trigger();
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第1到3条/8条记录"));
    LocalRecordStore(*db).DeleteOwnRecord(QString::number(userA), proofed);
    prompts.clear();
    w->mnuNextBatch->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("记录被删除")});
    EXPECT_EQ(Column0(w), (QStringList{QString::number(proofing), QString::number(finished)}));
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第4到6条/8条记录"));
}

TEST_F(LocalRecordsWindowTest, OpeningARowHandsItToANewEditor) {
    LogIn(userA, 1);
    // Record numbers past 16 bits open and keep their number.
    db->Execute(QStringLiteral("INSERT INTO table_marc (recordid, editid, editmarc, editstatus, marctype, language,"
                               " Message) VALUES (?, ?, ?, 1, 'usmarc', 'GBK', ?)"),
                {40000, QString::number(userA), RecordBytes("usmarc", "Big number"), QStringLiteral("my note")});
    AddRecord(userA, QStringLiteral("Small"));
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    ASSERT_EQ(Text(w, 1, 0), QStringLiteral("40001"));
    ASSERT_EQ(Text(w, 2, 0), QStringLiteral("40000"));

    // No opens nothing.
    prompts.answer(vbNo);
    Click(w, 2, 1, true);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否编辑记录？")});
    EXPECT_EQ(EditorWindowAt(1), nullptr);

    prompts.answer(vbYes);
    Click(w, 2, 1);
    PressKey(Grid(*w), Qt::Key_Return);
    Formbm* editor = EditorWindowAt(1);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->state.n_recordid, 40000);
    EXPECT_EQ(editor->state.str_editid, QString::number(userA));
    EXPECT_EQ(editor->state.flag_forediting, -1);
    EXPECT_EQ(editor->txtmemo->toPlainText(), QStringLiteral("my note"));
    EXPECT_TRUE(editor->state.str_sourcehost.isEmpty());
}

TEST_F(LocalRecordsWindowTest, ProofReadingWithThreeUsers) {
    // A (right 1) has finished a record and another one is still open.
    LogIn(userA, 1);
    const int done = AddRecord(userA, QStringLiteral("Ready for proof"), 2, "usmarc", {}, QStringLiteral("owner note"));
    const int back = AddRecord(userA, QStringLiteral("To send back"), 2);
    AddRecord(userA, QStringLiteral("Still editing"), 1);

    // A's proof-reading command asks for a new login; B logs in.
    prompts.answer(vbYes);
    AnswerModal<frmLogin>([](frmLogin& dlg) {
        dlg.txtUserName()->setText(QStringLiteral("userb"));
        dlg.txtPassword()->setText(QStringLiteral("pb"));
        dlg.cmdOK_Click();
    });
    frmqueryresult* w = OpenList(&frmqueryresult::mnuCheckData);
    ASSERT_TRUE(w);
    EXPECT_EQ(prompts.messages().value(0), QStringLiteral("权限不够，是否重新登录？"));
    EXPECT_EQ(AppState().n_userid, userB);
    EXPECT_EQ(frmLogin::Instance().okflag, QString());
    EXPECT_EQ(w->flag_ownrecords, 0);
    EXPECT_EQ(Column0(w), (QStringList{QString::number(back), QString::number(done)}));
    EXPECT_EQ(Back(w, 2, 0), QColor(255, 255, 255));

    // B opens the record: the editor stores it as the proof-reader's.
    prompts.answer(vbYes);
    Click(w, 2, 1);
    Click(w, 2, 1, true);
    Formbm* editor = EditorWindowAt(1);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->state.n_recordid, done);
    EXPECT_EQ(editor->state.flag_forediting, 0);
    EXPECT_EQ(editor->txtmemo->toPlainText(), QStringLiteral("owner note"));
    // B corrects the title and saves the record through the editor's save
    // as finished (UTF-8); the other record is sent back.
    RegisterLocalSaveCommands();
    SaveRuleSwitches(QStringLiteral("00000"));  // no rule family checks the record
    colfield& working = editor->state.Mcolfield_allRecord;
    for (int i = 1; i <= working.count(); ++i)
        if (working.Item(i).id == QLatin1String("245")) working.Item(i).content = QStringLiteral("|aProof-read by B");
    editor->txtmemo->setPlainText(QStringLiteral("checked"));
    prompts.clear();
    prompts.answer(vbYes);
    AnswerModal<frmuploadstatus>([](frmuploadstatus& d) {
        d.opbfinishstatus[1]->click();
        d.opblanguage[2]->click();
        d.OKButton->click();
    });
    editor->RunCommand(QStringLiteral("mnusavetodb"));
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("是否保存到本地库?"), QStringLiteral("保存到客户端临时库成功")}));
    const std::optional<LocalRecordRow> saved = LocalRecordStore(*db).ReadRecord(done);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->checkid, QString::number(userB));
    EXPECT_EQ(saved->checkstatus, 2);
    EXPECT_EQ(saved->editstatus, 2);
    EXPECT_EQ(saved->checklan, QStringLiteral("utf-8"));
    EXPECT_EQ(saved->message, QStringLiteral("checked"));
    ProofSave(back, userB, 3, QStringLiteral("Please redo"));

    // B's list shows the proof-read version; the record sent back is gone.
    w->mnuCheckData->trigger();
    EXPECT_EQ(Column0(w), QStringList{QString::number(done)});
    EXPECT_EQ(Text(w, 1, 1), QStringLiteral("Proof-read by B"));
    EXPECT_EQ(Back(w, 1, 0), QColor(0, 255, 0));

    // C has nothing waiting.
    LogIn(userC, 2);
    prompts.clear();
    w->mnuCheckData->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("没有记录")});
    EXPECT_EQ(BatchBox(*w)->text(), QString());
    EXPECT_EQ(w->rows().RowCount(), 0);
    EXPECT_EQ(Grid(*w)->model()->rowCount(), 1);  // the blank row of an empty list

    // A's own list: proof-read yellow, sent back status 6, still editing blue.
    LogIn(userA, 1);
    w->mnueditrecord->trigger();
    EXPECT_EQ(w->flag_ownrecords, -1);
    ASSERT_EQ(Column0(w).size(), 3);
    EXPECT_EQ(Back(w, 2, 0), w->palette().color(QPalette::Dark));
    EXPECT_EQ(Back(w, 3, 0), QColor(255, 255, 0));
    EXPECT_EQ(Text(w, 3, 1), QStringLiteral("Ready for proof"));  // the owner sees the edited version
}

TEST_F(LocalRecordsWindowTest, RefusedLoginAndEmptyTables) {
    LogIn(userA, 1);
    prompts.answer(vbYes);
    AnswerModal<frmLogin>([](frmLogin& dlg) { dlg.cmdCancel_Click(); });
    EXPECT_EQ(OpenList(&frmqueryresult::mnuCheckData), nullptr);
    EXPECT_EQ(AppState().n_userid, userA);

    prompts.clear();
    EXPECT_EQ(OpenList(&frmqueryresult::mnueditrecord), nullptr);
    LogIn(userB, 2);
    EXPECT_EQ(OpenList(&frmqueryresult::mnuCheckData), nullptr);
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("没找到记录"), QStringLiteral("没找到记录")}));
    // The next window opened is a remote one.
    frmqueryresult* next = OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->flag_localwin, 0);
}

TEST_F(LocalRecordsWindowTest, MarkedRowsExportAndPrintButAreNotSavedAgain) {
    LogIn(userA, 1);
    const int us1 = AddRecord(userA, QStringLiteral("First"));
    const int cn = AddRecord(userA, QStringLiteral("中文题名"), 1, "cnmarc");
    const int us2 = AddRecord(userA, QStringLiteral("Third"));
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    const int marker = w->rows().MarkerColumn();
    for (int r = 1; r <= 3; ++r) Click(w, r, marker);
    EXPECT_EQ(w->rows().MarkedRows(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(w->rows().highlighted(), 1);  // marks never move the selection

    prompts.clear();
    w->mnusavetodb->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("本地记录不能被重新存入临时库。")});

    // Export: rows 3, 2, 1 on the grid are us2, cn, us1; the type changes
    // at cn, and No goes on with it.  The new file is made when the user
    // agrees, and its name is the window's export file.
    const QString path = TestTempDir() + QStringLiteral("/out.opu");
    const QString create = path + QStringLiteral("\n该文件不存在。\n要创建该文件吗？");
    prompts.clear();
    prompts.answerText(path).answer(vbYes).answer(vbNo);
    w->mnuExport->trigger();
    EXPECT_EQ(prompts.messages(), (QStringList{create, QStringLiteral("marc类型不同，是否停止导出"),
                                               QStringLiteral("共导出3记录， 存入文件") + path}));
    EXPECT_EQ(w->exportFile(), path);
    QByteArray bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // Three UTF-16 records, each ending in the terminator.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                  .count(QChar(0x1D)),
              3);
    // Yes stops at the first record of another type; the file grows by one
    // record without a second byte-order mark.
    prompts.clear();
    prompts.answerText(path).answer(vbYes);
    w->popdownload->trigger();
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("marc类型不同，是否停止导出"),
                                               QStringLiteral("共导出1记录， 存入文件") + path}));
    bytes = ReadFileBytes(path);
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_EQ(text.count(QChar(0x1D)), 4);
    EXPECT_FALSE(text.contains(QChar(0xFEFF)));
    EXPECT_TRUE(text.contains(QStringLiteral("中文题名")));

    // No marked row: the dialog, then nothing, and no file.
    for (int r = 1; r <= 3; ++r) Click(w, r, marker);
    const QString none = TestTempDir() + QStringLiteral("/none.opl");
    prompts.clear();
    prompts.answerText(none).answer(vbYes);
    w->mnuExport->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{none + QStringLiteral("\n该文件不存在。\n要创建该文件吗？")});
    EXPECT_FALSE(QFile::exists(none));

    // No to the question shows the dialog again; a name that cannot be
    // opened (a folder) fails and is not kept.
    Click(w, 1, marker);
    const QString folder = TestTempDir() + QStringLiteral("/folder.opl");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/x")));
    QFile::remove(none);
    prompts.clear();
    prompts.answerText(none).answer(vbNo).answerText(folder);
    w->mnuExport->trigger();
    ASSERT_EQ(prompts.asked().size(), 4);
    EXPECT_EQ(prompts.asked().at(0).kind, AskedPrompt::SaveFile);
    EXPECT_EQ(prompts.asked().at(2).kind, AskedPrompt::SaveFile);
    EXPECT_TRUE(w->exportFile().isEmpty());
    Click(w, 1, marker);
    Q_UNUSED(us1);
    Q_UNUSED(cn);
    Q_UNUSED(us2);

    // The right button on a row opens the popup menu: 删除, 查看 and 下载,
    // which is the export.
    EXPECT_EQ(w->popdownload->text(), QStringLiteral("下载"));
    QTest::mouseRelease(Grid(*w)->viewport(), Qt::RightButton, {}, CellCentre(*w, 2, 1));
    EXPECT_TRUE(w->mnupop->isVisible());
    for (QAction* a : {w->popdelete, w->popshow, w->popdownload}) EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
    w->mnupop->hide();
    // A remote window opens no popup on the right button.
    frmqueryresult* remote = Window1();
    QTest::mouseRelease(Grid(*remote)->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(remote->mnupop->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(remote->popdelete->isVisible());
    EXPECT_FALSE(remote->popshow->isVisible());
}

// 选择性导出 writes what the type chosen in the shown dialog says: a name
// typed without an ending takes the type's, and the records are in its
// encoding (鲁迅: C2B3 D1B8 in GBK; no byte-order mark but in UCS-2), their
// leader/09 saying so.
TEST_F(LocalRecordsWindowTest, MarkedRowsExportInTheTypeChosenInTheDialog) {
    LogIn(userA, 1);
    AddRecord(userA, QStringLiteral("First"));
    AddRecord(userA, QStringLiteral("鲁迅"));
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    const int marker = w->rows().MarkerColumn();
    for (int r = 1; r <= 2; ++r) Click(w, r, marker);
    ASSERT_EQ(w->rows().MarkedRows(), (QList<int>{1, 2}));
    const QStringList types{QStringLiteral("Simple GBK Text (*.opl)"), QStringLiteral("Unicode(UCS-2) Text (*.opu)"),
                            QStringLiteral("Unicode(UTF-8) Text (*.opf)")};
    const struct {
        const char* typed;
        int type;
        const char* written;
        QByteArray head;   // the file's first bytes
        QByteArray luxun;  // 鲁迅 in the file
        int leaderAt;      // leader/09 of the first record
        char coding;
    } cases[] = {
        {"exp2_utf8", 2, "exp2_utf8.opf", "00", QStringLiteral("鲁迅").toUtf8(), 9, 'a'},
        {"exp2_gbk", 0, "exp2_gbk.opl", "00", QByteArray("\xC2\xB3\xD1\xB8"), 9, ' '},
        {"exp2_ucs2", 1, "exp2_ucs2.opu", QByteArray("\xFF\xFE", 2), QByteArray("\x81\x9C\xC5\x8F", 4), 2 + 18, 'a'},
        // A name with one of the offered endings keeps it.
        {"kept.opf", 0, "kept.opf", "00", QStringLiteral("鲁迅").toUtf8(), 9, 'a'},
    };
    ShownSaveDialogs shown(prompts);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString path = TestTempDir() + QStringLiteral("/") + QString::fromLatin1(c.written);
        prompts.clear();
        prompts.answer(vbYes);  // the new file is made
        FileDialogSeen seen;
        AnswerSaveDialog(TestTempDir() + QStringLiteral("/") + QString::fromLatin1(c.typed), types[c.type], &seen);
        w->mnuExport->trigger();
        EXPECT_EQ(seen.shown, 1);
        EXPECT_EQ(seen.title, QStringLiteral("下载"));
        EXPECT_EQ(seen.types, types);
        EXPECT_EQ(seen.typeChosen, types[c.type]);
        EXPECT_EQ(prompts.messages(), (QStringList{path + QStringLiteral("\n该文件不存在。\n要创建该文件吗？"),
                                                   QStringLiteral("共导出2记录， 存入文件") + path}));
        EXPECT_EQ(w->exportFile(), path);
        const QByteArray bytes = ReadFileBytes(path);
        EXPECT_TRUE(bytes.startsWith(c.head)) << bytes.left(8).toHex().toStdString();
        EXPECT_EQ(bytes.count(c.luxun), 2);  // in 001 and 245 of the second record
        ASSERT_GT(bytes.size(), c.leaderAt);
        EXPECT_EQ(bytes.at(c.leaderAt), c.coding);
    }
}

TEST_F(LocalRecordsWindowTest, AListPagesInTheDatabaseItWasReadFrom) {
    AddRecords(userA, 15);
    LogIn(userA, 1);
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    // Another local database becomes the process's (the database file is
    // chosen again); the open list keeps paging its own.
    auto other = Database::Create(TestTempDir() + QStringLiteral("/other.mdb"));
    AppState().db_local = other;
    w->mnuNextBatch->trigger();
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第11到15条/15条记录"));
    EXPECT_EQ(Column0(w), Numbers(5, 1));
}

TEST_F(LocalRecordsWindowTest, PrintingMarkedRowsIntoAFile) {
    LogIn(userA, 1);
    const int first = AddRecord(userA, QStringLiteral("Printed one"));
    AddRecord(userA, QStringLiteral("Not printed"));
    const int third = AddRecord(userA, QStringLiteral("Printed two"));
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    const QString pdf = TestTempDir() + QStringLiteral("/print.pdf");
    w->Attached<LocalRecordsPrinting>().printOptions.outputFile = pdf;
    const int marker = w->rows().MarkerColumn();
    Click(w, 1, marker);
    Click(w, 3, marker);
    prompts.clear();
    w->Button(QStringLiteral("print"))->trigger();
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("打印正确提交"), QStringLiteral("共打印2记录")}));
    EXPECT_EQ(StatusLine(*w)->text(), QStringLiteral("已打印2记录"));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                           pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(kWaitLimitMs));
    const QString printed = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("第%1条").arg(third))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("第%1条").arg(first)));
    EXPECT_TRUE(printed.contains(QStringLiteral("Printed two")));
    EXPECT_FALSE(printed.contains(QStringLiteral("Not printed")));

    // Nothing marked: nothing printed, nothing said.
    Click(w, 1, marker);
    Click(w, 3, marker);
    prompts.clear();
    w->mnuPrint->trigger();
    EXPECT_TRUE(prompts.messages().isEmpty());
}

}  // namespace

TEST_F(LocalRecordsWindowTest, RefreshShowsRowsAddedSinceTheListWasRead) {
    AddRecords(userA, 3);
    LogIn(userA, 1);
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    EXPECT_EQ(Column0(w), Numbers(3, 1));
    // Rows stored meanwhile (an import, another window's save).
    AddRecord(userA, QStringLiteral("Fourth"));
    AddRecord(userA, QStringLiteral("Fifth"));
    w->mnurefresh->trigger();
    EXPECT_EQ(Column0(w), Numbers(5, 1));
    EXPECT_EQ(BatchBox(*w)->text(), QStringLiteral("第1到5条/5条记录"));
    EXPECT_EQ(Text(w, 1, 1), QStringLiteral("Fifth"));
}

// A database failure while a page is shown ends only the row it struck: the
// rows after it are shown.  (The table is put behind a view whose record
// column fails for record 2 alone.)
TEST_F(LocalRecordsWindowTest, ADatabaseFailureOnOneRowEndsOnlyThatRow) {
    AddRecords(userA, 4);
    QStringList columns;
    {
        auto rs = db->OpenRecordset(QStringLiteral("PRAGMA table_info(table_marc)"));
        for (; !rs->IsEOF(); rs->MoveNext()) {
            const QString c = rs->Fields(QStringLiteral("name")).toString();
            columns << (c == QLatin1String("editmarc")
                            ? QStringLiteral("CASE WHEN recordid = 2 THEN abs(-9223372036854775807 - 1) ELSE editmarc END AS editmarc")
                            : c);
        }
    }
    ASSERT_TRUE(columns.contains(QStringLiteral("recordid")));
    db->Execute(QStringLiteral("ALTER TABLE table_marc RENAME TO table_marc_kept"));
    db->Execute(QStringLiteral("CREATE VIEW table_marc AS SELECT ") + columns.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM table_marc_kept"));
    LogIn(userA, 1);
    prompts.clear();
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    EXPECT_EQ(Column0(w), (QStringList{QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("1")}));
    // The failing row ends without a word.
    EXPECT_EQ(prompts.messages(), QStringList());
}

// The toolbar's page keys end a pending jump or download, as refresh and jump
// do; at either end of the list they change nothing else.
TEST_F(LocalRecordsWindowTest, PagingEndsAPendingJumpOrDownload) {
    AddRecords(userA, 25);
    LogIn(userA, 1);
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    w->show();
    QApplication::processEvents();
    auto press = [w](const char* key) {
        QWidget* button = ToolButton(*w, key);
        ASSERT_TRUE(button) << key;
        ASSERT_TRUE(button->isEnabled()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    };
    const struct {
        const char* jump;   // the record number jumped to first
        const char* key;    // the page key pressed then
        const char* range;  // the page after the press
    } cases[] = {
        {"25", "butdown", "第11到20条/25条记录"},
        {"5", "butdown", "第21到25条/25条记录"},  // at the end: the page stays
        {"5", "butup", "第11到20条/25条记录"},
        {"25", "butup", "第1到10条/25条记录"},  // at the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.jump) + " " + c.key);
        JumpBox(*w)->setText(QString::fromLatin1(c.jump));
        QTest::mouseClick(JumpButton(*w), Qt::LeftButton);
        ASSERT_EQ(w->session().flag_jump, -1);
        // As a fetch for editing leaves it.
        w->session().flag_download = -1;
        press(c.key);
        EXPECT_EQ(BatchBox(*w)->text(), QString::fromUtf8(c.range));
        EXPECT_EQ(w->session().flag_jump, 0);
        EXPECT_EQ(w->session().flag_download, 0);
    }
}
