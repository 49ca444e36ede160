// The export dialog and the search window's "导出临时库记录", driven through
// the real widgets with scripted prompts.
#include "localdb/ui/export_commands.h"
#include "localdb/ui/frmoutput.h"

#include "../localdb_export/export_fixture.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "file_dialog_answer.h"
#include "app/install_commands.h"
#include "searchwindow/ui/frmqueryresult.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace exporttest;

namespace {

// Rows and dialogs share this fixed date: AddOwnRows stores it as edittime "20261213", and both
// Shown() and WhenDialogShows put it in the dialog's today. The period chosen by default is today,
// so the rows are found whatever the real clock says; changing the date in one place only would
// make OK find nothing.
const QDate kToday(2026, 12, 13);

QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// Puts a local database and user 7 with right 2 into the process-wide state, which the dialog and
// the search window work from. A test that needs another right must set it before it calls
// Shown().
class ExportDialog : public ::testing::Test {
protected:
    void SetUp() override {
        AppState().db_local = CreateLocalDb(TestTempDir() + "/ravodad.mdb");
        AppState().n_userid = 7;
        AppState().n_userright = 2;
    }
    // Lets go of the database so that it does not stay in the process-wide state after the test;
    // the user id and right are simply written again by the next SetUp.
    void TearDown() override { AppState().db_local.reset(); }

    // Own rows 1..n, edited today, GBK.
    void AddOwnRows(int n) {
        for (int i = 1; i <= n; ++i) {
            // Only three fields are set. The others keep Row's defaults, which have to fit the
            // dialog's default choices (own records of user 7, cnmarc), because several tests
            // export without changing them.
            Row r;
            r.recordid = i;
            r.editmarc = Encode("GBK", CnRecord(QString("题名%1").arg(i)));
            r.edittime = kToday.toString("yyyyMMdd");
            AddRow(*AppState().db_local, r);
        }
    }

    // A dialog as exec() sets it up, shown without a modal loop.
    std::unique_ptr<frmoutput> Shown() {
        // Held by pointer so that the dialog outlives its own closing: OK and Cancel only hide it,
        // and the tests read okflag, DelFlag and Trans_filter afterwards.
        auto d = std::make_unique<frmoutput>();
        d->today = kToday;
        d->Load();
        d->show();
        QApplication::processEvents();
        return d;
    }

    // Answers are queued here before the click or trigger that asks for them, since the prompt
    // comes up and is answered inside that call.
    ScopedScriptedPrompts prompts;
};

TEST_F(ExportDialog, RightsDecideTheChoices) {
    struct Case {
        int right;
        bool allUsers;
        QStringList types;
    } cases[] = {
        {1, false, {"全部状态的记录", "编辑状态的记录"}},
        {2, true, {"全部状态的记录", "编辑状态的记录", "校对状态的记录"}},
    };
    // Each round writes the right first and then builds a new dialog, so no choice carries over
    // from the round before.
    for (const Case& c : cases) {
        AppState().n_userright = c.right;
        auto d = Shown();
        EXPECT_EQ(d->optuser[1]->isEnabled(), c.allUsers) << c.right;
        EXPECT_EQ(d->chkall->isEnabled(), c.allUsers) << c.right;
        EXPECT_EQ(Items(d->cboouttype), c.types) << c.right;
        // The defaults.
        EXPECT_TRUE(d->optdate[0]->isChecked());
        EXPECT_FALSE(d->picdate->isEnabled());
        EXPECT_TRUE(d->optuser[0]->isChecked());
        EXPECT_EQ(d->cbomarctype->currentText(), "cnmarc");
        EXPECT_EQ(Items(d->cbolanguage), (QStringList{"GBK", "unicode(UCS-2)", "unicode(UTF-8)"}));
        EXPECT_EQ(d->cbolanguage->currentIndex(), 0);
        EXPECT_EQ(d->cboouttype->currentIndex(), 0);
        EXPECT_EQ(d->windowTitle(), "导出对话框");
    }
}

TEST_F(ExportDialog, PeriodBoxesTakeEightDigitsWhilePeriodIsChosen) {
    auto d = Shown();
    QTest::mouseClick(d->optdate[1], Qt::LeftButton);
    EXPECT_TRUE(d->picdate->isEnabled());
    // The letters and the dash are dropped, which leaves 2026121399; the box stops at eight
    // digits, so the last 99 is lost and 20261213 remains.
    QTest::keyClicks(d->mskstart, "2026a12-b1399");
    EXPECT_EQ(d->mskstart->text(), "20261213");
    // There is no digit among these characters, so the box stays empty.
    QTest::keyClicks(d->mskend, "'; x");
    EXPECT_EQ(d->mskend->text(), "");
    QTest::mouseClick(d->optdate[0], Qt::LeftButton);
    EXPECT_FALSE(d->picdate->isEnabled());
}

TEST_F(ExportDialog, OkWithRowsReturnsTheChosenFilter) {
    AddOwnRows(1);
    auto d = Shown();
    d->optuser[1]->setChecked(true);
    d->cbolanguage->setCurrentText("unicode(UCS-2)");
    d->cboouttype->setCurrentIndex(1);
    d->chkdel->setChecked(true);
    // OK looks for matching rows before it closes, which is why the test needs a row; without one
    // it would ask whether to stop.
    d->OKButton->click();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_TRUE(d->okflag);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->DelFlag);
    EXPECT_EQ(d->Trans_lan, "unicode(UCS-2)");
    // A reference into the dialog, so d must live as long as f is read.
    const LocalExportFilter& f = d->Trans_filter;
    EXPECT_FALSE(f.everything);
    EXPECT_TRUE(f.today);
    EXPECT_EQ(f.todayDate, "20261213");
    EXPECT_FALSE(f.ownRecords);
    // The user id is filled in even though all users were chosen; ownRecords alone tells whether
    // it narrows the export.
    EXPECT_EQ(f.userid, "7");
    EXPECT_EQ(f.marctype, "cnmarc");
    EXPECT_EQ(f.type, LocalExportType::Edit);
}

TEST_F(ExportDialog, NoRowsAsksWhetherToStop) {
    AddOwnRows(1);
    auto d = Shown();
    d->cbomarctype->setCurrentText("usmarc");  // no usmarc rows
    prompts.answer(vbNo);
    d->OKButton->click();
    EXPECT_EQ(prompts.messages(), QStringList{"没找到记录，是否要停止导出操作？"});
    EXPECT_TRUE(d->isVisible()) << "No leaves the dialog open for other choices";
    EXPECT_FALSE(d->okflag);

    // The same choices are tried again, this time with Yes: the dialog closes as rejected and
    // okflag stays false, so a caller can tell this from a successful OK.
    prompts.answer(vbYes);
    d->OKButton->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->okflag);
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(ExportDialog, CancelMakesNoChoice) {
    AddOwnRows(1);
    auto d = Shown();
    d->CancelButton->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->okflag);
    EXPECT_TRUE(prompts.messages().isEmpty());
}

// The ending is built from two choices: its first letter follows the MARC type (c, u, or s for
// none) and its last the character set (u, f or l). So cnmarc with utf-8 gives cof, and an empty
// type with GBK gives sol. The character sets are passed by their short names here, not by the
// dialog's texts such as "unicode(UTF-8)".
TEST(ExportFileTypes, ByCharsetAndMarcType) {
    struct Case {
        const char* charset;
        const char* marctype;
        const char* filter;
    } cases[] = {
        {"ucs-2", "cnmarc", "Unicode(UCS-2) CNMARC Text (*.cou)"},
        {"ucs-2", "usmarc", "Unicode(UCS-2) USMARC Text (*.uou)"},
        {"ucs-2", "", "Unicode(UCS-2) Text (*.sou)"},
        {"utf-8", "cnmarc", "Unicode(UTF-8) CNMARC Text (*.cof)"},
        {"utf-8", "usmarc", "Unicode(UTF-8) USMARC Text (*.uof)"},
        {"utf-8", "", "Unicode(UTF-8) Text (*.sof)"},
        {"GBK", "cnmarc", "GBK CNMARC Text (*.col)"},
        {"GBK", "usmarc", "GBK USMARC Text (*.uol)"},
        {"GBK", "", "GBK Text (*.sol)"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalExportFileFilter(c.charset, c.marctype), c.filter);
}

// The search window's command, from the menu item to the file.
class ExportCommand : public ExportDialog {
protected:
    std::unique_ptr<frmqueryresult> OpenWindow() {
        RegisterSearchWindowCommands();
        // The result grid's columns (a window without them says the
        // settings are missing).
        SaveSetting(kAppMain, "lstcustomdisplay", "1", "题名");
        auto w = std::make_unique<frmqueryresult>();
        w->winstate = QStringLiteral("select");
        EXPECT_TRUE(w->SetTag(QStringLiteral("2")));
        w->show();
        QApplication::processEvents();
        return w;
    }

    // Answers the modal export dialog once it shows.
    void WhenDialogShows(std::function<void(frmoutput*)> act) {
        // Must be called before the menu item is triggered, because trigger() does not return
        // until the modal dialog has closed. The zero timer fires once that dialog's own event
        // loop runs; processing events in between would fire it too early, with no modal dialog to
        // find. act is captured by copy because the timer runs after this function has returned.
        QTimer::singleShot(0, [act] {
            auto* d = qobject_cast<frmoutput*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            // The dialog is already loaded by now, but the date only has to be in place before act
            // clicks OK.
            d->today = kToday;
            act(d);
        });
    }
};

TEST_F(ExportCommand, ExportsIntoTheChosenFileAndDeletesTheRows) {
    AddOwnRows(3);
    auto w = OpenWindow();
    // Triggering a disabled action does nothing, so the test stops here instead of failing later
    // for an unclear reason.
    ASSERT_TRUE(w->mnuoutputdata->isEnabled());
    const QString path = TestTempDir() + "/out.col";
    // The new file is made when the user agrees.
    prompts.answerText(path).answer(vbYes);
    WhenDialogShows([](frmoutput* d) {
        d->chkdel->setChecked(true);
        d->OKButton->click();
    });
    w->mnuoutputdata->trigger();

    // The save dialog, the question about creating the file and the final count. messages() leaves
    // out the save dialog, so it holds only the last two.
    ASSERT_GE(prompts.asked().size(), 3);
    const AskedPrompt& save = prompts.asked().front();
    EXPECT_EQ(save.kind, AskedPrompt::SaveFile);
    EXPECT_EQ(save.text, "下载");
    EXPECT_EQ(save.extra, "GBK CNMARC Text (*.col)");
    EXPECT_EQ(prompts.messages(),
              (QStringList{path + "\n该文件不存在。\n要创建该文件吗？", "共导出3记录， 存入文件" + path}));
    EXPECT_EQ(w->str_exportfile, path);
    EXPECT_EQ(w->findChild<QLineEdit*>("Textbox2")->text(), "已导出3条记录");
    // The file is the records one after another in recordid order, with nothing added before,
    // between or after them.
    QByteArray expected;
    for (int i = 1; i <= 3; ++i) expected += Encode("GBK", CnRecord(QString("题名%1").arg(i)));
    EXPECT_EQ(ReadFileBytes(path), expected);
    EXPECT_TRUE(RecordIds(*AppState().db_local).isEmpty());
}

// The save dialog, shown, offers the one type of the chosen character set;
// a name typed without its ending takes it, and the file is in that
// encoding (红楼梦 and the other titles in UTF-8).
TEST_F(ExportCommand, ANameWithoutEndingTakesTheOfferedTypesInTheShownDialog) {
    AddOwnRows(2);
    auto w = OpenWindow();
    const QString path = TestTempDir() + "/all.cof";
    prompts.answer(vbYes);  // the new file is made
    WhenDialogShows([](frmoutput* d) {
        d->cbolanguage->setCurrentIndex(d->cbolanguage->findText("unicode(UTF-8)"));
        d->OKButton->click();
    });
    // Filled in while trigger() runs, so it has to stay alive until that returns.
    FileDialogSeen seen;
    ShownSaveDialogs shown(prompts);
    AnswerSaveDialog(TestTempDir() + "/all", "Unicode(UTF-8) CNMARC Text (*.cof)", &seen);
    w->mnuoutputdata->trigger();
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.title, "下载");
    EXPECT_EQ(seen.types, QStringList{"Unicode(UTF-8) CNMARC Text (*.cof)"});
    EXPECT_EQ(prompts.messages(),
              (QStringList{path + "\n该文件不存在。\n要创建该文件吗？", "共导出2记录， 存入文件" + path}));
    EXPECT_EQ(w->str_exportfile, path);
    QByteArray expected;
    for (int i = 1; i <= 2; ++i) expected += Encode("utf-8", CnRecord(QString("题名%1").arg(i)));
    EXPECT_EQ(ReadFileBytes(path), expected);
    EXPECT_FALSE(QFile::exists(TestTempDir() + "/all"));
}

TEST_F(ExportCommand, CancelledSaveDialogDeletesNothing) {
    AddOwnRows(2);
    auto w = OpenWindow();
    // Cancels the save dialog, which comes after the export dialog was accepted with deletion
    // ticked; the rows must still survive.
    prompts.answerCancel();
    WhenDialogShows([](frmoutput* d) {
        d->chkdel->setChecked(true);
        d->OKButton->click();
    });
    w->mnuoutputdata->trigger();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_TRUE(w->str_exportfile.isEmpty());
    EXPECT_EQ(RecordIds(*AppState().db_local), (QList<int>{1, 2}));
}

// The deletion after the export fails (the table refuses deletes): the file
// holds the records, and the user hears both that and the failure.  A file
// that cannot be opened is not offered again.
TEST_F(ExportCommand, AFailedDeletionAfterTheExportIsToldAfterTheCountAndABadFileIsForgotten) {
    AddOwnRows(2);
    // SQLite's raise(abort) makes the delete statement fail and undoes what it had changed, so
    // both rows remain. Inserting is not affected.
    AppState().db_local->Execute(
        "create trigger refuse_delete before delete on table_marc begin select raise(abort, 'rows are kept'); end");
    auto w = OpenWindow();
    const QString path = TestTempDir() + "/kept.col";
    prompts.answerText(path).answer(vbYes);
    WhenDialogShows([](frmoutput* d) {
        d->chkdel->setChecked(true);
        d->OKButton->click();
    });
    w->mnuoutputdata->trigger();
    const QStringList said = prompts.messages();
    // The question about creating the file comes first, then the count, then the failure; the
    // checks below index into this list.
    ASSERT_EQ(said.size(), 3) << said.join('|').toStdString();
    EXPECT_EQ(said.at(1), "共导出2记录， 存入文件" + path);
    EXPECT_TRUE(said.at(2).contains("rows are kept")) << said.at(2).toStdString();
    EXPECT_EQ(ReadFileBytes(path), Encode("GBK", CnRecord("题名1")) + Encode("GBK", CnRecord("题名2")));
    EXPECT_EQ(RecordIds(*AppState().db_local), (QList<int>{1, 2}));
    EXPECT_EQ(w->str_exportfile, path);

    // A folder for a file: the failure is shown and the name is not kept.
    const QString folder = TestTempDir() + "/folder.col";
    // The path already exists, so no question about creating it is asked and the failure to open
    // it is the only message.
    ASSERT_TRUE(QDir().mkpath(folder));
    // Forgets the first export's messages, so that the count below covers the second one alone.
    prompts.clear();
    prompts.answerText(folder);
    // Rows are still found here because the deletion above failed; otherwise the dialog would ask
    // whether to stop.
    WhenDialogShows([](frmoutput* d) { d->OKButton->click(); });
    w->mnuoutputdata->trigger();
    EXPECT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(w->str_exportfile.isEmpty());
}

}  // namespace
