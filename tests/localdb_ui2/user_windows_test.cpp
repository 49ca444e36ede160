// The user manager and the statistics window on a real local database file:
// typed cells checked before they are kept, rows stored as the user leaves
// them (passwords only as digests), a new user logging in, the guarded
// delete, and the read-only counts of the transfer log.
#include "local_ui_fixture.h"
#include "ui_input.h"

#include "editorwindow/editor_command_registry.h"
#include "editorwindow/ui/Formbm.h"
#include "shell/ui/window_openers.h"
#include "localdb/ui/Frmdata.h"
#include "localdb/local_schema.h"
#include "localdb/local_users.h"
#include "../searchwindow_ui/menu_input.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

using namespace lltest;

// The fixture puts a loaded and shown Frmuser on top of the database and the users that
// LocalUiTest sets up. Type drives a cell through its real editor, RowOf finds a row by the name
// the grid shows, and UserCount asks the table itself, so a test can tell what the grid holds from
// what has been stored.
class UserWindowTest : public LocalUiTest {
protected:
    void SetUp() override {
        LocalUiTest::SetUp();
        users = std::make_unique<Frmuser>();
        // Set before Form_Load and before any row is stored, so that the digests the tests cause
        // to be made cost a single iteration.
        users->hashIterations = 1;
        users->Form_Load();
        users->show();
        // The window's show and layout events are handled here, before a test opens a cell editor
        // in it.
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window works on the database of the base class, so it has to go before the base
        // class tears that down.
        users.reset();
        LocalUiTest::TearDown();
    }

    // Types a cell the way the user does: opens its editor, types, Enter.
    void Type(int row, int column, const QString& text) {
        QTableWidget* grid = users->griduser;
        // Moving to another row counts as leaving the old one, so a Type in a second row also
        // makes the window try to store the first.
        grid->setCurrentCell(row, column);
        grid->editItem(grid->item(row, column));
        // The open editor is a child of the viewport and normally holds its focus. If the focus
        // widget is missing or is no line edit, the cast gives null and the next line searches the
        // children instead.
        auto* editor = qobject_cast<QLineEdit*>(grid->viewport()->focusWidget());
        if (!editor) editor = grid->viewport()->findChild<QLineEdit*>();
        // A fatal assertion in a helper ends the helper, not the test that called it; the row and
        // column in the message tell which call it was.
        ASSERT_TRUE(editor) << row << "," << column;
        // Without this the new text would be added to the old content. For an empty text it is the
        // whole change, as no key is sent after it.
        editor->clear();
        // QTest types ASCII keys only; other text goes in as an input
        // method would put it.
        bool ascii = true;
        for (QChar ch : text) ascii = ascii && ch.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(editor, text);
        else
            editor->insert(text);
        // Return makes the grid commit the editor's text, and the check of the cell runs on that
        // commit.
        PressKey(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    // The comparison is exact, letter case included, and the first match wins. It goes by the
    // shown name, so a renamed row is no longer found under its old name and the result is -1.
    int RowOf(const QString& name) {
        for (int r = 0; r < users->griduser->rowCount(); ++r)
            if (Text(users->griduser, r, 1) == name) return r;
        return -1;
    }

    // Rows that are in the grid but not yet stored are not counted, which is how the tests see
    // whether leaving a row wrote it.
    int UserCount() { return db->Scalar(QStringLiteral("SELECT count(*) FROM table_user")).toInt(); }

    std::unique_ptr<Frmuser> users;
};

TEST_F(UserWindowTest, TheGridShowsNoPasswordAndChecksEachCell) {
    QTableWidget* grid = users->griduser;
    // Equal counts also mean that the grid has no blank row for new entries at its end; a new row
    // comes from mnadd.
    ASSERT_EQ(grid->rowCount(), UserCount());
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("用户口令 "));
    EXPECT_EQ(grid->columnWidth(4), 2400 / 15);
    // The users do have passwords, as the login with "pa" further down shows; the column is blank
    // because the grid is not given them.
    for (int r = 0; r < grid->rowCount(); ++r) EXPECT_EQ(Text(grid, r, 2), QString()) << r;

    // The row number is kept because the last case renames usera, after which RowOf would not find
    // this name.
    const int a = RowOf(QStringLiteral("usera"));
    ASSERT_GE(a, 0);
    // The order matters, since a refused entry puts back the last value kept. The refused rights
    // therefore all show "1" and come before "0" is kept, and the refused names show "usera" and
    // come before the rename. Eleven characters are refused and ten are kept; an empty right has a
    // message of its own.
    const struct {
        int column;
        const char* typed;
        const char* message;  // null: kept
        const char* shown;    // the cell afterwards
    } cases[] = {
        {1, "abcdefghijk", "用户名项不能多于10个字符", "usera"},
        {1, "", "用户名项不能为空", "usera"},
        {3, "4", "用户权限须为0,1,2,3", "1"},
        {3, "-1", "用户权限须为0,1,2,3", "1"},
        {3, "1.5", "用户权限须为0,1,2,3", "1"},
        {3, "a", "用户权限须为0,1,2,3", "1"},
        {3, "", "用户权限项只能为0,1，2，3", "1"},
        {3, "0", nullptr, "0"},
        {1, "abcdefghij", nullptr, "abcdefghij"},
    };
    for (const auto& c : cases) {
        // Messages pile up over the test, so they are cleared for each case to be compared with
        // its own alone.
        prompts.clear();
        Type(a, c.column, QString::fromUtf8(c.typed));
        EXPECT_EQ(prompts.messages(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList())
            << c.typed;
        EXPECT_EQ(Text(grid, a, c.column), QString::fromUtf8(c.shown)) << c.typed;
    }
    // Help of the column worked in.
    grid->setCurrentCell(a, 2);
    EXPECT_EQ(users->labuser->text(), QStringLiteral("用户口令项不能多于10个字符,用户名项和用户口令项须唯一"));
    grid->setCurrentCell(a, 4);
    EXPECT_EQ(users->labuser->text(), QStringLiteral("用户口令项不能多于10个字符,用户名项和用户口令项须唯一"));

    // Leaving the row stores it; the password is untouched.
    grid->setCurrentCell(RowOf(QStringLiteral("userb")), 1);
    // A cleared change flag tells a row that was stored from one that was left but refused, which
    // keeps its flag.
    EXPECT_FALSE(users->RowChanged(a));
    // Finding the new name with the old password shows that a row saved without a typed password
    // keeps its digest.
    const auto stored = FindLocalUser(*db, QStringLiteral("abcdefghij"), QStringLiteral("pa"));
    ASSERT_TRUE(stored);
    // The same id shows that the existing row was updated and not stored as a second user.
    EXPECT_EQ(stored->userid, userA);
    EXPECT_EQ(stored->userright, 0);
}

TEST_F(UserWindowTest, ANewUserIsStoredAsADigestAndLogsIn) {
    const int before = UserCount();
    // The command appends an empty row and makes it the current one. Nothing is in the table yet,
    // so the row has to be filled in and left before it counts.
    users->mnadd->trigger();
    const int r = users->griduser->rowCount() - 1;
    EXPECT_EQ(users->griduser->currentRow(), r);
    Type(r, 1, QStringLiteral("newcomer"));
    Type(r, 2, QStringLiteral("Zq7secret"));
    // "Zq7secret" has nine characters, hence nine bullets.
    EXPECT_EQ(Text(users->griduser, r, 2), QString(9, QChar(0x25CF)));  // bullets, never the text
    Type(r, 3, QStringLiteral("2"));
    Type(r, 4, QStringLiteral("新同事"));
    users->griduser->setCurrentCell(0, 1);  // leaves the row
    EXPECT_EQ(UserCount(), before + 1);
    // Once the row is stored the bullets go as well, so a new row looks like the ones loaded from
    // the table.
    EXPECT_EQ(Text(users->griduser, r, 2), QString());
    // The id is read after the row was left, as it is the database that assigns it on storing.
    const int newId = Text(users->griduser, r, 0).toInt();
    EXPECT_GT(newId, userC);

    // The same name (in other letter case) with the same password is refused
    // and stays unsaved; another password is fine.
    users->mnadd->trigger();
    const int r2 = users->griduser->rowCount() - 1;
    Type(r2, 1, QStringLiteral("NEWCOMER"));
    Type(r2, 2, QStringLiteral("Zq7secret"));
    prompts.clear();
    // Leaving the row is what starts the check of name and password as a pair; each of the two
    // cells was accepted by itself when it was typed.
    users->griduser->setCurrentCell(0, 1);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("用户名和密码输入重复或为空")});
    // The refused row keeps its change flag and its typed cells, so typing another password below
    // is enough to store it.
    EXPECT_TRUE(users->RowChanged(r2));
    EXPECT_EQ(UserCount(), before + 1);
    Type(r2, 2, QStringLiteral("other"));
    users->griduser->setCurrentCell(0, 1);
    EXPECT_EQ(UserCount(), before + 2);

    // The file holds no password in clear.
    users.reset();
    // The window is gone and the database closed before the bytes are read, so the search runs on
    // the file as it was left on disk.
    db->Close();
    const QByteArray file = ReadFileBytes(AppState().str_dbpath + QStringLiteral("/ravodad.mdb"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_FALSE(file.contains("Zq7secret"));
    EXPECT_FALSE(QString::fromUtf8(file).contains(QStringLiteral("Zq7secret")));
    // The database is opened again and put back into AppState before the login is used.
    AppState().db_local = Database::Open(AppState().str_dbpath + QStringLiteral("/ravodad.mdb"));

    // The login finds the new user.
    frmLogin& login = frmLogin::Instance();
    login.Load(LoginMode::LocalProofreading);
    // The name is typed in a third letter case, which the login must accept just as the check for
    // duplicates does.
    login.txtUserName()->setText(QStringLiteral("Newcomer"));
    login.txtPassword()->setText(QStringLiteral("Zq7secret"));
    login.cmdOK_Click();
    EXPECT_EQ(login.okflag, QStringLiteral("True"));
    // Two users now have this name in different letter case. The password picks the one, so the id
    // must be that of the first row and not of the row stored with "other".
    EXPECT_EQ(AppState().n_userid, newId);
    EXPECT_EQ(AppState().n_userright, 2);
}

TEST_F(UserWindowTest, AUserNamedInARecordIsNotDeletedAndTheLayoutComesBack) {
    const int id = AddRecord(userA, QStringLiteral("Owned by A"), 2);
    // This names userb as the proof-reader of the record that usera owns, so the loop below meets
    // both reasons for a refusal: usera by the editing, userb by the checking.
    ProofSave(id, userB, 1, "P");
    QTableWidget* grid = users->griduser;
    const int before = UserCount();
    for (const char* name : {"usera", "userb"}) {
        grid->selectRow(RowOf(QString::fromLatin1(name)));
        prompts.clear();
        users->mndelete->trigger();
        // The list holds the refusal alone, so the question whether to delete was not asked first.
        EXPECT_EQ(prompts.messages(),
                  QStringList{QStringLiteral("在数据库中还有该用户所编辑或校对的记录，该用户不可删除！")})
            << name;
    }
    // Cancelled, then confirmed.
    for (MsgResult answer : {vbCancel, vbOK}) {
        grid->selectRow(RowOf(QStringLiteral("userc")));
        // The width and the hidden id column are spoiled on purpose, since the command has to
        // restore the layout whether the question is cancelled or confirmed.
        grid->setColumnWidth(1, 10);
        grid->setColumnHidden(0, false);
        prompts.clear();
        // The answer is laid ready before the command runs, because the question comes up in the
        // middle of trigger().
        prompts.answer(answer);
        users->mndelete->trigger();
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("确定删除此项纪录 ")});
        EXPECT_TRUE(grid->isColumnHidden(0));
        // This is a whole-number division: 1700 / 15 gives 113.
        EXPECT_EQ(grid->columnWidth(1), 1700 / 15);
    }
    // Two rounds take away one user, so the cancelled round deleted nothing.
    EXPECT_EQ(UserCount(), before - 1);
    EXPECT_EQ(RowOf(QStringLiteral("userc")), -1);
    // Nothing selected: nothing happens.
    grid->clearSelection();
    prompts.clear();
    // clearSelection leaves the current cell where it was, so the command has to go by the
    // selected row and not by the current one.
    users->mndelete->trigger();
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(UserWindowTest, ClosingStoresTheRowBeingChanged) {
    const int c = RowOf(QStringLiteral("userc"));
    Type(c, 4, QStringLiteral("night shift"));
    Type(c, 2, QStringLiteral("pc2"));
    EXPECT_TRUE(users->RowChanged(c));
    // Both cells are in one row that was never left, so the close command is what has to store it.
    users->mnclose->trigger();
    const auto stored = FindLocalUser(*db, QStringLiteral("userc"), QStringLiteral("pc2"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->remark, QStringLiteral("night shift"));
    // The old password no longer fits: the typed one replaced the digest and did not add a second
    // user.
    EXPECT_FALSE(FindLocalUser(*db, QStringLiteral("userc"), QStringLiteral("pc")));
}

TEST_F(UserWindowTest, TheEditorsUserCommandOpensTheManager) {
    ASSERT_TRUE(EditorCommandRegistry().Has(QStringLiteral("mnuusermanage")));
    Formbm* editor = OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate));
    ASSERT_TRUE(editor);
    bool shown = false;
    // The callback is set up before the command runs, as a modal window holds the command until it
    // is closed. For the same reason the callback has to close the window itself.
    AnswerModal<Frmuser>([&](Frmuser& w) {
        shown = true;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("管理用户窗体"));
        EXPECT_EQ(w.griduser->rowCount(), UserCount());
        EXPECT_EQ(w.parentWidget(), editor);
        w.mnclose->trigger();
    });
    EditorCommandRegistry().Run(QStringLiteral("mnuusermanage"), *editor);
    // Without this check the test would pass even if no window had opened, because the
    // expectations in the callback would never have run.
    EXPECT_TRUE(shown);
}

// 选项 › 用户管理 in an editor, where the administrator is the only user
// with the right 2: typing 1 into the administrator's 用户权限 and leaving
// the row is refused with a message, and so is deleting the administrator;
// once another user holds the right 2, the administrator's may go down.
using LastManagerTest = LocalUiTest;

TEST_F(LastManagerTest, TheOnlyUserWithTheRightTwoKeepsIt) {
    // This leaves user 1 as the one holder of a right of 2 or more; the next line makes sure that
    // this user really has it.
    db->Execute(QStringLiteral("UPDATE table_user SET userright = 1 WHERE userid <> 1"));
    ASSERT_EQ(db->Scalar(QStringLiteral("SELECT userid FROM table_user WHERE userright >= 2")).toInt(), 1);
    Formbm* editor = OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate));
    ASSERT_TRUE(editor);
    // The command is an action of the editor but is clicked in the menu bar of the frame, so the
    // editor's subwindow is made the active one first.
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
    auto* manage = editor->findChild<QAction*>(QStringLiteral("mnuusermanage"));
    ASSERT_TRUE(manage);
    const QString refusal =
        QStringLiteral("该用户是唯一权限在2以上的用户（用户管理和校对须有权限2），其权限不能降低，也不能删除！");
    // The right is read from the table, so that a restored cell in the grid cannot pass for an
    // unchanged row.
    auto rightOf = [this](int userid) {
        return db->Scalar(QStringLiteral("SELECT userright FROM table_user WHERE userid = ?"), {userid}).toInt();
    };

    bool shown = false;
    AnswerModal<Frmuser>([&](Frmuser& w) {
        shown = true;
        // This window is made by the command itself, so the iteration count is set here, before
        // the first row is stored.
        w.hashIterations = 1;
        QTableWidget* grid = w.griduser;
        auto rowOf = [grid](const QString& name) {
            for (int r = 0; r < grid->rowCount(); ++r)
                if (Text(grid, r, kUserNameColumn) == name) return r;
            return -1;
        };
        auto click = [grid](int row, int column) {
            const QModelIndex at = grid->model()->index(row, column);
            // visualRect gives the place in the viewport, so the cell is scrolled into view before
            // its centre is clicked.
            grid->scrollTo(at);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
            QApplication::processEvents();
        };
        // A right typed into a cell, Enter, then a click on another row.
        auto typeRight = [&](int row, const QString& right, int thenRow) {
            // No editor is opened by the test here: the click and the typed keys have to open it,
            // as they would for the user.
            click(row, kUserRightColumn);
            ASSERT_TRUE(TypeIntoFocus(right, Qt::Key_Return)) << FocusedName();
            QApplication::processEvents();
            click(thenRow, kUserNameColumn);
        };
        const int admin = rowOf(kDefaultLocalAdminName);
        const int a = rowOf(QStringLiteral("usera"));
        ASSERT_GE(admin, 0);
        ASSERT_GE(a, 0);

        prompts.clear();
        // The right 1 passes the check of the cell, which knows the range 0 to 3 alone. The
        // refusal comes when the click on usera's row makes the window store the administrator's.
        typeRight(admin, QStringLiteral("1"), a);
        EXPECT_EQ(prompts.messages(), QStringList{refusal});
        // Unlike a refused pair of name and password, which stays in the row to be corrected, a
        // refused right is put back and the row no longer counts as changed.
        EXPECT_EQ(Text(grid, admin, kUserRightColumn), QStringLiteral("2"));
        EXPECT_FALSE(w.RowChanged(admin));
        EXPECT_EQ(rightOf(1), 2);

        // 编辑 › 删除 on the administrator's row: refused before any question.
        click(admin, kUserNameColumn);
        prompts.clear();
        ASSERT_TRUE(menutest::ClickMenuItem(w.menuBar, w.mndelete));
        EXPECT_EQ(prompts.messages(), QStringList{refusal});
        EXPECT_EQ(rowOf(kDefaultLocalAdminName), admin);

        // usera gets the right 2; then the administrator's may go down.
        prompts.clear();
        typeRight(a, QStringLiteral("2"), admin);
        // The order of the two calls matters: usera's right 2 is stored by the click on the
        // administrator's row, and with it there is a second manager when the lower right is
        // stored.
        typeRight(admin, QStringLiteral("1"), a);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(rightOf(userA), 2);
        EXPECT_EQ(rightOf(1), 1);
        w.close();
    });
    ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), manage));
    EXPECT_TRUE(shown);
}

using StatisticsWindowTest = LocalUiTest;

TEST_F(StatisticsWindowTest, TheSearchWindowsCountsAreReadOnly) {
    // Two downloads, one upload that went well and one that failed, by one user on one server. The
    // counts expected below are therefore 2 and 1, the failed upload being left out.
    for (const char* status : {"down", "down", "up_success", "up_failed"})
        db->Execute(QStringLiteral("INSERT INTO table_stat (user, server, status) VALUES ('usera', 'host:db', ?)"),
                    {QString::fromLatin1(status)});
    frmqueryresult* w1 = Window1();
    // The upload item is hidden (and a hidden item cannot be chosen); once
    // shown it opens the upload counts.
    EXPECT_FALSE(w1->mnu_upsum->isVisible());
    w1->mnu_upsum->setVisible(true);
    const struct {
        QAction* item;
        const char* header;
        const char* count;
    } cases[] = {{w1->mnu_downsum, "下载记录数", "2"}, {w1->mnu_upsum, "上载记录数", "1"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.item->isEnabled());
        bool shown = false;
        AnswerModal<Frmdata>([&](Frmdata& d) {
            shown = true;
            EXPECT_EQ(d.windowTitle(), QStringLiteral("日志统计窗体"));
            // All the log rows share user and server, so they fall into a single group.
            ASSERT_EQ(d.griduser->rowCount(), 1);
            EXPECT_EQ(d.griduser->horizontalHeaderItem(2)->text(), QString::fromUtf8(c.header));
            EXPECT_EQ(Text(d.griduser, 0, 0), QStringLiteral("usera"));
            EXPECT_EQ(Text(d.griduser, 0, 2), QString::fromLatin1(c.count));
            // Typing changes nothing.
            d.griduser->setCurrentCell(0, 2);
            d.griduser->editItem(d.griduser->item(0, 2));
            QTest::keyClicks(d.griduser, QStringLiteral("99"));
            EXPECT_EQ(Text(d.griduser, 0, 2), QString::fromLatin1(c.count));
            // The editable flag is missing on the item itself, so typing could not have opened an
            // editor in the first place.
            EXPECT_FALSE(d.griduser->item(0, 2)->flags() & Qt::ItemIsEditable);
            d.close();
        });
        c.item->trigger();
        EXPECT_TRUE(shown) << c.header;
    }
}

TEST_F(StatisticsWindowTest, AnEmptyLogShowsTheHeaderAndAFailureIsReported) {
    Frmdata d;
    // Form_Load picks the count by this string, so it has to be set before the call.
    d.statisticstr = QStringLiteral("downsum");
    d.Form_Load();
    EXPECT_EQ(d.griduser->rowCount(), 0);
    EXPECT_EQ(d.griduser->columnCount(), 3);
    EXPECT_EQ(prompts.messages(), QStringList());
    d.statisticstr = QStringLiteral("other");
    d.Form_Load();
    // The messages were not cleared after the first load, so the one message is the total of both
    // loads and belongs to the second.
    EXPECT_EQ(prompts.messages().size(), 1);
    // A failed load also takes away the three columns that the first load had set up, so no old
    // header is left standing over a failed count.
    EXPECT_EQ(d.griduser->columnCount(), 0);
}

}  // namespace
