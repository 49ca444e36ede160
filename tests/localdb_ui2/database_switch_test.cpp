// A local-records window lists the rows of one database file; after
// 设置客户端临时库路径 has chosen another ravodad.mdb, the rows of the open
// window are still the first file's, and every command on them (删除记录,
// 下载 of marked rows, 打印, an editor opened from a row and saved
// 修改记录) acts on that file, never on the new file's record of the same
// number.  Two windows are open: search window 1, where the file is chosen,
// and the list.
#include "local_ui_fixture.h"

#include "../searchwindow_ui/menu_input.h"
#include "localdb/local_schema.h"
#include "localdb/ui/local_save_commands.h"
#include "submission/ui/frmuploadstatus.h"
#include "validation/rule_checker.h"

#include "file_permissions.h"

#include <QDir>
#include <QMdiArea>
#include <QRadioButton>

#include "ui_input.h"
#include "wait_limits.h"

namespace {

using namespace lltest;

class DatabaseSwitchTest : public LocalUiTest {
protected:
    void SetUp() override {
        LocalUiTest::SetUp();
        if (HasFatalFailure()) return;
        LogIn(userA, 1);
        // File 1 (the program's) and file 2 each hold A's records 1 to 3;
        // the titles say which file a record is in.
        for (int i = 1; i <= 3; ++i) AddRecord(userA, QStringLiteral("File1 record %1").arg(i));
        const QString folder = TestTempDir() + QStringLiteral("/second");
        QDir().mkpath(folder);
        second = folder + QStringLiteral("/ravodad.mdb");
        db2 = Database::Create(second);
        CreateLocalDatabaseSchema(*db2);
        for (int i = 1; i <= 3; ++i) {
            LocalRecordRow row;
            row.editid = QString::number(userA);
            row.editmarc = RecordBytes(QStringLiteral("usmarc"), QStringLiteral("File2 record %1").arg(i));
            row.editstatus = 1;
            row.marctype = QStringLiteral("usmarc");
            row.language = QStringLiteral("GBK");
            row.edittime = QStringLiteral("20261213");
            ASSERT_EQ(LocalRecordStore(*db2).AddRecord(row), i);
        }
    }

    // The list of A's own records, opened from search window 1's menu.
    frmqueryresult* OpenOwnList() {
        frmqueryresult* w1 = Window1();
        if (!w1) return nullptr;
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w1->parentWidget()));
        const int before = frame->frm_querywin.size();
        if (!menutest::ClickMenuItem(frame->menuBar(), w1->mnueditrecord)) return nullptr;
        if (frame->frm_querywin.size() == before) return nullptr;
        frmqueryresult* w = SearchWindowAt(frame->frm_querywin.size() - 1);
        if (w) w->resize(1100, 600);
        return w;
    }

    // 选项 › 设置客户端临时库路径 in search window 1, choosing file 2.
    void ChooseSecondFile() {
        frmqueryresult* w1 = Window1();
        ASSERT_TRUE(w1);
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w1->parentWidget()));
        prompts.answerText(second);
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), w1->mnuselectdb));
        ASSERT_EQ(AppState().db_local->Scalar(QStringLiteral("SELECT max(recordid) FROM table_marc")).toInt(), 3);
        ASSERT_TRUE(AppState().str_dbpath.endsWith(QStringLiteral("/second/")));
    }

    // Chooses one of the list window's menu items as the cataloguer does.
    void Choose(frmqueryresult* w, QAction* item) {
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), item));
    }

    // 存入客户端临时库 from the editor's menu.
    void SaveByMenu(Formbm* editor) {
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
        auto* save = editor->findChild<QAction*>(QStringLiteral("mnusavetodb"));
        ASSERT_TRUE(save);
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), save));
    }

    static QString Title(Database& in, int recordid) {
        const std::optional<LocalRecordRow> row = LocalRecordStore(in).ReadRecord(recordid);
        if (!row) return QStringLiteral("(none)");
        const colfield r = ParseIso2709Record(row->language, row->marctype, 0, row->editmarc);
        for (int i = 1; i <= r.count(); ++i)
            if (r.Item(i).id == QLatin1String("245")) return r.Item(i).content.mid(2);
        return QString();
    }

    QString second;
    std::shared_ptr<Database> db2;
};

TEST_F(DatabaseSwitchTest, DeletingAMarkedRowDeletesItInTheFileItWasListedFrom) {
    frmqueryresult* w = OpenOwnList();
    ASSERT_TRUE(w);
    ASSERT_EQ(Column0(w), Ids({3, 2, 1}));
    ChooseSecondFile();

    Mark(w, 1);
    prompts.clear();
    Choose(w, w->mnudeletedata);
    EXPECT_FALSE(Stored(3));  // file 1's record 3, the one the window showed
    EXPECT_EQ(Title(*db2, 3), QStringLiteral("File2 record 3"));
    EXPECT_EQ(Column0(w), Ids({2, 1}));
    EXPECT_EQ(Text(w, 1, 1), QStringLiteral("File1 record 2"));
    // The list pages and reads on in file 1 afterwards.
    Choose(w, w->mnurefresh);
    EXPECT_EQ(Column0(w), Ids({2, 1}));
}

// 清空临时库记录 in the list empties the file the list shows, and the list
// is read again from that file; the file chosen since keeps its rows.
TEST_F(DatabaseSwitchTest, ClearingInTheListEmptiesTheFileItWasListedFrom) {
    frmqueryresult* w = OpenOwnList();
    ASSERT_TRUE(w);
    ASSERT_EQ(Column0(w), Ids({3, 2, 1}));
    ChooseSecondFile();

    prompts.clear();
    // Unfinished rows are left: all of them go, and yes, really.
    prompts.answer(vbYes).answer(vbYes);
    Choose(w, w->mnucleardata);
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("记录中还有未编辑完成或未校对完成的记录，是否删除所有记录？"),
                                               QStringLiteral("是否真的要删除记录？"), QStringLiteral("没有记录")}));
    EXPECT_EQ(RowCount(), 0);  // file 1, the one the list showed
    EXPECT_EQ(db2->Scalar(QStringLiteral("SELECT count(*) FROM table_marc")).toInt(), 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Title(*db2, i), QStringLiteral("File2 record %1").arg(i));
    EXPECT_EQ(w->rows().RowCount(), 0);
    EXPECT_TRUE(AppState().str_dbpath.endsWith(QStringLiteral("/second/")));
}

TEST_F(DatabaseSwitchTest, ExportAndPrintOfMarkedRowsReadTheFileTheRowsCameFrom) {
    frmqueryresult* w = OpenOwnList();
    ASSERT_TRUE(w);
    ChooseSecondFile();
    Mark(w, 1);

    const QString path = TestTempDir() + QStringLiteral("/marked.opl");
    prompts.clear();
    prompts.answerText(path).answer(vbYes);
    Choose(w, w->mnuExport);
    EXPECT_EQ(prompts.messages().value(1), QStringLiteral("共导出1记录， 存入文件") + path);
    const QByteArray bytes = ReadFileBytes(path);
    EXPECT_TRUE(bytes.contains("File1 record 3")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("File2"));

    // Printing into a file: the printed text is file 1's record.
    const QString pdf = TestTempDir() + QStringLiteral("/marked.pdf");
    w->Attached<LocalRecordsPrinting>().printOptions.outputFile = pdf;
    prompts.clear();
    Choose(w, w->mnuPrint);
    ASSERT_EQ(prompts.messages().value(1), QStringLiteral("共打印1记录"));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(kWaitLimitMs));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("File1 record 3"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("File2")));
}

TEST_F(DatabaseSwitchTest, AnEditorOpenedFromTheListSavesIntoTheFileOfItsRow) {
    RegisterLocalSaveCommands();
    SaveRuleSwitches(QStringLiteral("00000"));
    frmqueryresult* w = OpenOwnList();
    ASSERT_TRUE(w);
    prompts.answer(vbYes);
    Click(w, 2, 1);
    PressKey(Grid(*w), Qt::Key_Return);  // record 2 of file 1 opens in an editor
    Formbm* editor = EditorWindowAt(1);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->state.n_recordid, 2);
    ChooseSecondFile();

    colfield& working = editor->state.Mcolfield_allRecord;
    for (int i = 1; i <= working.count(); ++i)
        if (working.Item(i).id == QLatin1String("245")) working.Item(i).content = QStringLiteral("|aEdited");
    prompts.clear();
    prompts.answer(vbYes);
    AnswerModal<frmuploadstatus>([](frmuploadstatus& d) {
        d.opbeditstatus[1]->click();  // 修改记录
        d.OKButton->click();
    });
    SaveByMenu(editor);
    EXPECT_EQ(prompts.messages().value(1), QStringLiteral("保存到客户端临时库成功"));
    EXPECT_EQ(Title(*db, 2), QStringLiteral("Edited"));
    EXPECT_EQ(Title(*db2, 2), QStringLiteral("File2 record 2"));
    EXPECT_EQ(db2->Scalar(QStringLiteral("SELECT count(*) FROM table_marc")).toInt(), 3);

    // A record from no row goes into the file chosen now, and its next save
    // stays with the file it went into.
    EditorOpenRequest request = EditorOpenRequest::HandedOver(
        std::make_shared<colfield>(ParseIso2709Record(QStringLiteral("GBK"), QStringLiteral("usmarc"), 0,
                                                      RecordBytes(QStringLiteral("usmarc"), QStringLiteral("New")))),
        QStringLiteral("usmarc"));
    request.forEditing = true;
    Formbm* fresh = OpenEditorWindow(request);
    ASSERT_TRUE(fresh);
    prompts.clear();
    prompts.answer(vbYes);
    AnswerModal<frmuploadstatus>([](frmuploadstatus& d) {
        d.opbeditstatus[0]->click();  // 新增记录
        d.OKButton->click();
    });
    SaveByMenu(fresh);
    ASSERT_EQ(fresh->state.n_recordid, 4) << prompts.messages().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(Title(*db2, 4), QStringLiteral("New"));
    EXPECT_EQ(Title(*db, 4), QStringLiteral("(none)"));
}

// 设置客户端临时库路径 on a sound database file that the program cannot
// write (its folder cannot be written, or the file itself): the message
// says so, nothing is left beside the file, and the database in use stays
// in use.  The permissions hold for
// the test's thread, where the file is opened, also when it runs as root.
TEST_F(DatabaseSwitchTest, AFileThatCannotBeWrittenIsRefusedSayingWhyAndTheFileInUseStays) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    db2.reset();  // closed: no journal of it is left beside it
    const QByteArray sound = ReadFileBytes(second);
    ASSERT_FALSE(sound.isEmpty());
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner;
    const QFile::Permissions readWrite = readOnly | QFile::WriteOwner;
    const struct {
        const char* name;
        QFile::Permissions folder;
        QFile::Permissions file;
    } cases[] = {
        {"a folder that cannot be written", readOnly, readWrite & ~QFile::ExeOwner},
        {"a file that cannot be written", readWrite, readOnly & ~QFile::ExeOwner},
    };
    frmqueryresult* w1 = Window1();
    ASSERT_TRUE(w1);
    const QString folderBefore = AppState().str_dbpath;
    const QString settingBefore = GetSetting(AppState().str_appname, QStringLiteral("dbpath"), QStringLiteral("dbpath"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = TestTempDir() + QStringLiteral("/kept%1").arg(++n);
        const QString file = folder + QStringLiteral("/ravodad.mdb");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(WriteFileBytes(file, sound));
        ASSERT_TRUE(QFile::setPermissions(file, c.file));
        ASSERT_TRUE(QFile::setPermissions(folder, c.folder));
        prompts.clear();
        prompts.answerText(file);
        {
            ThreadObeysFilePermissions obey;
            // The permissions hold: the file cannot be opened for writing.
            QFile probe(c.folder == readOnly ? folder + QStringLiteral("/probe") : file);
            ASSERT_FALSE(probe.open(QIODevice::ReadWrite | QIODevice::Append));
            frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w1->parentWidget()));
            ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), w1->mnuselectdb));
        }
        QFile::setPermissions(folder, readWrite);
        QFile::setPermissions(file, readWrite & ~QFile::ExeOwner);

        const QStringList said = prompts.messages();
        // The refusal leaves nothing beside the file (no log or shared
        // memory file of the engine's attempt).
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("ravodad.mdb")});
        ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(said[0].contains(file)) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("不能写入"))) << said[0].toStdString();
        EXPECT_FALSE(said[0].contains(QStringLiteral("不可识别"))) << said[0].toStdString();
        EXPECT_EQ(AppState().db_local, db);
        EXPECT_EQ(AppState().str_dbpath, folderBefore);
        EXPECT_EQ(GetSetting(AppState().str_appname, QStringLiteral("dbpath"), QStringLiteral("dbpath")), settingBefore);
        EXPECT_EQ(ReadFileBytes(file), sound);
        // The database in use is written as before.
        EXPECT_EQ(AddRecord(userA, QStringLiteral("Still file 1")), 3 + n);
    }
}

}  // namespace

namespace {

// A new editor holding a record of no row (its save adds a row to the
// database in use).
Formbm* OpenNewRecord(const QString& title) {
    EditorOpenRequest request = EditorOpenRequest::HandedOver(
        std::make_shared<colfield>(ParseIso2709Record(QStringLiteral("GBK"), QStringLiteral("usmarc"), 0,
                                                      RecordBytes(QStringLiteral("usmarc"), title))),
        QStringLiteral("usmarc"));
    request.forEditing = true;
    return OpenEditorWindow(request);
}

// Presses Enter on the dialog's widget that holds the focus, as a person
// answers it from the keyboard.
void PressEnter(QDialog& d) {
    QWidget* focus = QApplication::focusWidget();
    PressKey(focus && d.isAncestorOf(focus) ? focus : &d, Qt::Key_Return);
}

}  // namespace

// 存入客户端临时库's 上载状态设置: after a showing left with 取消, Enter at
// the next showing means the dialog's default button (确定), and the record
// is saved.
TEST_F(DatabaseSwitchTest, EnterInTheUploadStatusDialogAlwaysMeansItsDefaultButton) {
    RegisterLocalSaveCommands();
    SaveRuleSwitches(QStringLiteral("00000"));
    Formbm* editor = OpenNewRecord(QStringLiteral("Entered"));
    ASSERT_TRUE(editor);
    prompts.clear();
    prompts.answer(vbYes);
    AnswerModal<frmuploadstatus>([](frmuploadstatus& d) { QTest::mouseClick(d.cancelbutton, Qt::LeftButton); });
    SaveByMenu(editor);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否保存到本地库?")});
    EXPECT_EQ(editor->state.n_recordid, 0);
    // The next showing, 取消 holding the focus as a desktop gives it back
    // to the button pressed last (here a press on 取消 that slides off it
    // before the release, which presses nothing): Enter saves.
    prompts.clear();
    prompts.answer(vbYes);
    bool cancelHadFocus = false;
    AnswerModal<frmuploadstatus>([&](frmuploadstatus& d) {
        QTest::mousePress(d.cancelbutton, Qt::LeftButton);
        QTest::mouseRelease(d.cancelbutton, Qt::LeftButton, {}, QPoint(-8, -8));
        cancelHadFocus = d.cancelbutton->hasFocus();
        PressEnter(d);
    });
    SaveByMenu(editor);
    EXPECT_TRUE(cancelHadFocus);
    EXPECT_TRUE(prompts.messages().value(1).startsWith(QStringLiteral("保存到客户端临时库成功")))
        << prompts.messages().join('|').toStdString();
    EXPECT_EQ(editor->state.n_recordid, 4);
    EXPECT_EQ(Title(*db, 4), QStringLiteral("Entered"));
}

// A local database that the program could open for reading only (its
// file's mode takes the owner's right to write): each command that would
// write into it says so in Chinese, once, without the engine's English or
// an error number, and nothing is lost -- the editor keeps its record, the
// list its rows, the file its bytes.
TEST_F(DatabaseSwitchTest, EveryCommandThatWouldWriteIntoADatabaseThatCanOnlyBeReadSaysSoInChinese) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    RegisterLocalSaveCommands();
    SaveRuleSwitches(QStringLiteral("00000"));
    db2.reset();
    ASSERT_TRUE(QFile::setPermissions(second, QFile::ReadOwner));
    {
        ThreadObeysFilePermissions obey;
        AppState().db_local = Database::Open(second);
    }
    ASSERT_FALSE(AppState().db_local->Writable());
    const QByteArray bytes = ReadFileBytes(second);
    const QString readOnly = QStringLiteral("数据库文件只能读取，不能写入，这次的改动没有保存。");

    // 存入客户端临时库 of a new record.
    Formbm* editor = OpenNewRecord(QStringLiteral("Kept in the editor"));
    ASSERT_TRUE(editor);
    prompts.clear();
    prompts.answer(vbYes);
    AnswerModal<frmuploadstatus>([](frmuploadstatus& d) { PressEnter(d); });
    SaveByMenu(editor);
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("是否保存到本地库?"), readOnly}));
    EXPECT_EQ(editor->state.n_recordid, 0);
    bool kept = false;
    const colfield& working = editor->state.Mcolfield_allRecord;
    for (int i = 1; i <= working.count(); ++i) kept = kept || working.Item(i).content.contains(QStringLiteral("Kept in the editor"));
    EXPECT_TRUE(kept);

    // 删除记录 of a marked row of the list of the file's own records.
    frmqueryresult* w = OpenOwnList();
    ASSERT_TRUE(w);
    ASSERT_EQ(Column0(w), Ids({3, 2, 1}));
    Mark(w, 1);
    prompts.clear();
    prompts.answer(vbYes);
    Choose(w, w->mnudeletedata);
    EXPECT_TRUE(prompts.messages().contains(readOnly)) << prompts.messages().join('|').toStdString();
    EXPECT_EQ(prompts.messages().filter(QStringLiteral("错误")).size(), 0) << prompts.messages().join('|').toStdString();
    EXPECT_EQ(prompts.messages().filter(QStringLiteral("readonly")).size(), 0);
    EXPECT_EQ(Column0(w), Ids({3, 2, 1}));

    AppState().db_local = db;
    EXPECT_EQ(ReadFileBytes(second), bytes);
    QFile::setPermissions(second, QFile::ReadOwner | QFile::WriteOwner);
}
