// The editor window's commands: every menu item, popup item, toolbar key and
// Ctrl key reaches its command through the one dispatch table, once;
// commands of other subsystems run what is registered under their id and
// say they are not available before anything else while none is; user
// management, the memo, Exit with two editors and the update-submit.
#include "editor/cell_events.h"
#include "editor/field_clipboard.h"
#include "editor/ui/record_grid_control.h"
#include "editor_window_support.h"
#include "../editor_ui/every_action.h"
#include "editorwindow/editor_window_commands.h"
#include "localdb/password_hash.h"
#include "platform/database.h"
#include "platform/settings_store.h"
#include "search/zclient.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "shell/ui/frmLogin.h"
#include "ui_input.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

namespace {

using ewtest::EditorWindowTest;

class EditorWindowCommands : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        w = OpenDefault();
        ASSERT_TRUE(w);
    }
    void TearDown() override {
        frmLogin::ResetInstance();
        EditorWindowTest::TearDown();
    }

    // Runs one way into a command: "menu:<item>", "popup:<item>",
    // "tool:<key>", "ctrl:<letter>".
    void Reach(const QString& way) {
        const QString what = way.section(':', 1);
        if (way.startsWith("menu:")) {
            QAction* a = w->MenuItem(what);
            ASSERT_TRUE(a) << what.toStdString();
            a->trigger();
        } else if (way.startsWith("popup:")) {
            QAction* a = w->pop_modify->findChild<QAction*>(what);
            ASSERT_TRUE(a) << what.toStdString();
            a->trigger();
        } else if (way.startsWith("tool:")) {
            QAction* a = w->ToolButton(what);
            ASSERT_TRUE(a) << what.toStdString();
            w->Toolbar1_ButtonClick(what);
        } else {
            PressKey(w, Qt::Key(Qt::Key_A + (what.at(0).unicode() - 'A')), Qt::ControlModifier);
        }
        Settle();
    }

    Formbm* w = nullptr;
};

TEST_F(EditorWindowCommands, LaterSubsystemsCommandsSayTheyAreNotAvailable) {
    const QPair<const char*, const char*> cases[] = {
        {"menu:mnusavetodb", "存入客户端临时库"}, {"tool:savetodb", "存入客户端临时库"},
        {"menu:mnu_replace", "覆盖记录"},         {"tool:replace", "覆盖记录"},
        {"menu:mnuSubmit", "提交"},               {"tool:submit", "提交"},
        {"ctrl:T", "提交"},                       {"tool:USubmit", "提交"},
        {"ctrl:F", "更新提交"},                   {"menu:mnuCheckData", "数据检测"},
        {"menu:mnueditedit", "修改"},             {"menu:mnupy", "生成所有拼音"},
        {"tool:createallpy", "生成所有拼音"},     {"ctrl:P", "生成所有拼音"},
        {"tool:addgc", "添加馆藏字段"},           {"tool:createpyzd", "生成拼音子字段"},
        {"tool:createrelative", "全部自动生成关联字段"},
        {"tool:ReportRecord", "问题报告"},        {"tool:DelRecord", "删除记录请求"},
        {"tool:viewnotify", "查看通知"},          {"menu:mnulogremote", "登录远程服务器"},
        {"tool:login", "登录远程服务器"},         {"menu:mnuusermanage", "用户管理"},
        {"menu:mnusetlibcode", "设置馆代码"},     {"menu:mnucheckmarc", "约束检查"},
        {"popup:pop_edit", "修改"},               {"popup:pop_controlledvol", "受控词表"},
        {"popup:pop_ReportRecord", "著录问题"},   {"popup:pop_HelpMarc", "MARC帮助"},
        {"popup:pop_RDAtoolkit", "RDA工具"},
    };
    const colfield before = w->state.Mcolfield_allRecord;
    for (const auto& c : cases) {
        ScopedScriptedPrompts prompts;
        Reach(QString::fromUtf8(c.first));
        // The caption and nothing else: no question first, no change.
        EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf8(c.second) + "尚不可用。"}) << c.first;
        EXPECT_EQ(prompts.asked().size(), 1) << c.first;
    }
    EXPECT_EQ(Tags(w->state.Mcolfield_allRecord), Tags(before));
    // Neither link was set up.
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->Timer2->isActive());
    EXPECT_TRUE(w->ZClient2->HostAddress().isEmpty());
}

TEST_F(EditorWindowCommands, RegisteredCommandsAndEditingCommandsAreReachedEveryWay) {
    QStringList ran;
    // Commands of other subsystems, registered under their ids.
    for (const char* id : {"mnuSubmit", "ResubmitAsUpdate", "mnupy", "addgc", "mnu_replace", "savetodb"})
        EditorCommandRegistry().Register(QString::fromLatin1(id), [&ran, id](EditorWindowContext&) { ran << id; });
    // The window's own commands, observed where they run.
    for (const char* id : {"pop_addzd", "pop_addsubzd", "pop_delete", "mnuEditInsertWord", "mnuEditInsertSubword",
                           "mnuEditDelete", "mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuInsertS",
                           "mnuspansubfields"}) {
        const QString name = QString::fromLatin1(id);
        w->commands[name] = [&ran, name] { ran << name; };
    }
    // As when a content cell's edit begins.
    w->mnuInsertS->setEnabled(true);
    w->ToolButton("specialall")->setEnabled(true);

    const QPair<const char*, QStringList> cases[] = {
        {"menu:mnuSubmit", {"mnuSubmit"}},
        {"tool:submit", {"mnuSubmit"}},
        {"ctrl:T", {"mnuSubmit"}},
        {"ctrl:F", {"ResubmitAsUpdate"}},
        {"ctrl:P", {"mnupy"}},
        {"menu:mnupy", {"mnupy"}},
        {"tool:addgc", {"addgc"}},
        {"menu:mnu_replace", {"mnu_replace"}},
        {"tool:savetodb", {"savetodb"}},   // the key saves without asking
        {"menu:mnusavetodb", {"savetodb"}},  // the menu asks first (answered Yes)
        {"ctrl:A", {"pop_addzd"}},
        {"tool:addzd", {"pop_addzd"}},
        {"menu:mnuEditInsertWord", {"mnuEditInsertWord"}},
        {"ctrl:Z", {"pop_addsubzd"}},
        {"tool:addsubzd", {"pop_addsubzd"}},
        {"menu:mnuEditInsertSubword", {"mnuEditInsertSubword"}},
        {"ctrl:D", {"pop_delete"}},
        {"tool:delete", {"pop_delete"}},
        {"menu:mnuEditDelete", {"mnuEditDelete"}},
        {"menu:mnuEditCut", {"mnuEditCut"}},
        {"tool:cut", {"mnuEditCut"}},
        {"menu:mnuEditCopy", {"mnuEditCopy"}},
        {"tool:copy", {"mnuEditCopy"}},
        {"menu:mnuEditPaste", {"mnuEditPaste"}},
        {"tool:paste", {"mnuEditPaste"}},
        {"menu:mnuInsertS", {"mnuInsertS"}},
        {"tool:specialall", {"mnuInsertS"}},
        {"menu:mnuspansubfields", {"mnuspansubfields"}},
        {"tool:reset", {}},
        {"tool:corisbn", {}},
        {"tool:checkdata", {}},
        {"tool:", {}},
        {"tool:nosuchkey", {}},
    };
    for (const auto& c : cases) {
        ran.clear();
        ScopedScriptedPrompts prompts;  // questions get their first button
        const QString way = QString::fromUtf8(c.first);
        if (way == "tool:" || way == "tool:nosuchkey") w->Toolbar1_ButtonClick(way.section(':', 1));
        else Reach(way);
        EXPECT_EQ(ran, c.second) << c.first;
        if (way == "menu:mnusavetodb") EXPECT_EQ(prompts.messages(), QStringList{"是否保存到本地库?"});
    }
    // The three buttons without an action are disabled.
    for (const char* key : {"reset", "corisbn", "checkdata"}) EXPECT_FALSE(w->ToolButton(key)->isEnabled()) << key;

    // Exactly Ctrl: Ctrl+Shift+S and Alt+Ctrl+A run nothing.
    ran.clear();
    EXPECT_FALSE(w->Form_KeyDown(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(w->Form_KeyDown(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(w->Form_KeyDown(Qt::Key_A, Qt::NoModifier));
    EXPECT_TRUE(ran.isEmpty());

    // No to the local-save question: nothing saved, and the pending cell
    // edit was finished first.
    ScopedScriptedPrompts prompts;
    prompts.answer(vbNo);
    ran.clear();
    Reach("menu:mnusavetodb");
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(prompts.messages(), QStringList{"是否保存到本地库?"});
}

// Every action of the window, each fired once: every menu item, every item
// of the grid's popup menu, every toolbar key, the window's Ctrl keys and
// the grid's Ctrl keys (with and without an open cell editor) run their
// command exactly once, and nothing else (every_action.h, the check the
// authority window runs too).  Any run that passes the table by would show
// in the record or the clipboard.
class EveryAction : public EditorWindowCommands {
protected:
    void SetUp() override {
        EditorWindowCommands::SetUp();
        // A record with a 099 for the update-submit's mark, and a user who
        // may manage users.
        colfield rec;
        rec.append("000", "", "nam a  ", "usmarc", "nothing");
        rec.append("099", "  ", "|aX1", "usmarc", "nothing");
        rec.append("245", "10", "|aTitle", "usmarc", "nothing");
        rec.append("500", "  ", "|aA note.", "usmarc", "nothing");
        rec.append("650", " 0", "|aComputers", "usmarc", "nothing");
        w = OpenRecord(rec, "usmarc");
        ASSERT_TRUE(w);
        ProcessState& s = AppState();
        s.str_username = "admin";
        s.n_userright = 2;
        // The clipboard holds a field, so that a paste would show.
        ResetEditorClipboard();
        w->tvwdb_NodeClick(Node("650"));
        w->pop_copy_Click();
        clipboardBefore = EditorClipboard().col_clipboard;
        counter = std::make_unique<every_action::Counter>(*w, &RegisteredIdOf, [](const QString& id, auto count) {
            EditorCommandRegistry().Register(id, [count](EditorWindowContext&) { count(); });
        });
        recordBefore = Fields();
    }
    void TearDown() override {
        ResetEditorClipboard();
        EditorWindowCommands::TearDown();
    }

    // The commands the window runs through the registry, and the id each
    // runs there.
    static QString RegisteredIdOf(const QString& id) {
        if (id == "mnusavetodb") return "savetodb";
        if (id == "USubmit") return "mnuSubmit";
        if (id == "pop_edit") return "mnueditedit";
        return RegisteredCommandCaption(id).isEmpty() ? QString() : id;
    }

    GridNode* Node(const QString& tag) {
        const RecordGrid& g = w->state.grid;
        for (int r = 2; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 2) == tag) return g.NodeOfRow(r);
        return nullptr;
    }
    QStringList Fields() const {
        QStringList out;
        for (int i = 1; i <= w->state.Mcolfield_allRecord.count(); ++i) {
            const field& f = w->state.Mcolfield_allRecord.Item(i);
            out << f.id + f.indicator + f.content;
        }
        return out;
    }

    // Fires one action and checks that exactly `id` ran, once.
    void ExpectOneRun(const QString& what, const QString& id, const std::function<void()>& fire) {
        SCOPED_TRACE(what.toStdString());
        ScopedScriptedPrompts prompts;  // questions get their first button
        EXPECT_EQ(counter->RunsOf(fire).toStdString(), counter->Expected(id).toStdString())
            << what.toStdString() << " -> " << id.toStdString();
        // Nothing ran past the table: the record and the clipboard are as
        // they were (the update-submit marks its 099 first).
        if (id != "USubmit") EXPECT_EQ(Fields().join('\n').toStdString(), recordBefore.join('\n').toStdString());
        EXPECT_TRUE(EditorClipboard().col_clipboard == clipboardBefore) << "the clipboard changed";
        recordBefore = Fields();
        ++fired;
    }

    std::unique_ptr<every_action::Counter> counter;
    QStringList recordBefore;
    QList<QStringList> clipboardBefore;
    int fired = 0;
};

TEST_F(EveryAction, RunsItsCommandExactlyOnce) {
    // Menu items, popup items, toolbar keys and the window's Ctrl keys.
    for (const every_action::Route& r : every_action::TableRoutes(*w)) ExpectOneRun(r.what, r.id, r.fire);
    // The grid's Ctrl keys, on a content cell, without and with its editor
    // open.
    RecordGridControl* grid = w->GridControl();
    ASSERT_TRUE(grid);
    const int row245 = w->state.grid.FindNodeRow(Node("245")->Key());
    for (const bool editorOpen : {false, true}) {
        for (QChar letter : QStringLiteral("ADEFLPSTZ")) {
            const int key = Qt::Key_A + (letter.unicode() - 'A');
            const QString id = GridShortcutCommand(letter.unicode(), editorOpen);
            if (id.isEmpty()) continue;
            w->tvwdb_NodeClick(Node("245"));
            grid->MoveCursorTo(row245, 5);
            grid->setFocus();
            if (editorOpen) grid->EditCell();
            ASSERT_EQ(grid->EditorVisible(), editorOpen);
            QWidget* target = editorOpen ? grid->EditorWidget() : static_cast<QWidget*>(grid);
            ExpectOneRun(QStringLiteral("grid Ctrl+") + letter + (editorOpen ? " (editing)" : ""), id,
                         [target, key] { PressKey(target, Qt::Key(key), Qt::ControlModifier); });
            if (grid->EditorVisible()) grid->CloseCellEditor(false);
        }
    }
    // The field tree's Ctrl keys are the window's.
    for (QChar letter : QStringLiteral("ADZ")) {
        const int key = Qt::Key_A + (letter.unicode() - 'A');
        ExpectOneRun(QStringLiteral("tree Ctrl+") + letter, CtrlKeyCommand(letter, true),
                     [this, key] { PressKey(w->tvwdb, Qt::Key(key), Qt::ControlModifier); });
    }
    EXPECT_GT(fired, 90);
}

TEST_F(EditorWindowCommands, FileCommandsOpenTheirDialogs) {
    struct Case {
        const char* way;
        AskedPrompt::Kind kind;
    };
    const Case cases[] = {
        {"menu:mnusaveas1", AskedPrompt::SaveFile}, {"tool:save", AskedPrompt::SaveFile},
        {"ctrl:S", AskedPrompt::SaveFile},          {"menu:mnusaveas2", AskedPrompt::SaveFile},
        {"menu:mnuexport", AskedPrompt::SaveFile},  {"menu:mnusaveastemplate", AskedPrompt::SaveFile},
        {"menu:mnuFileLoad", AskedPrompt::OpenFile}, {"tool:load", AskedPrompt::OpenFile},
    };
    for (const Case& c : cases) {
        ScopedScriptedPrompts prompts;  // every dialog cancelled
        Reach(QString::fromUtf8(c.way));
        ASSERT_FALSE(prompts.asked().isEmpty()) << c.way;
        EXPECT_EQ(prompts.asked()[0].kind, c.kind) << c.way;
    }
    EXPECT_EQ(OpenEditors(), 1);  // cancelled 打开记录 leaves no window

    // New windows: 原编 opens an editor, 新建查询 a search window.
    Reach("menu:mnudefault");
    EXPECT_EQ(OpenEditors(), 2);
    EXPECT_EQ(EditorWindowAt(2)->state.flag_origin, -1);  // original cataloguing
    EXPECT_EQ(w->state.flag_origin, 0);
    const int searchBefore = [&] {
        int n = 0;
        for (const auto& q : frame->frm_querywin)
            if (q) ++n;
        return n;
    }();
    EditorWindowAt(1)->RunCommand("mnunewquery");
    Settle();
    int searchAfter = 0;
    for (const auto& q : frame->frm_querywin)
        if (q) ++searchAfter;
    EXPECT_EQ(searchAfter, searchBefore + 1);
}

TEST_F(EditorWindowCommands, MemoTogglesAndHidesWhenLeft) {
    EXPECT_FALSE(w->txtmemo->isVisible());
    Reach("menu:mnumemo");
    EXPECT_TRUE(w->txtmemo->isVisible());
    EXPECT_EQ(w->txtmemo->pos(), QPoint(50 / 15, 450 / 15));
    Reach("menu:mnumemo");
    EXPECT_FALSE(w->txtmemo->isVisible());
    Reach("menu:mnumemo");
    w->txtmemo->setFocus();
    Settle();
    w->fg3->setFocus();
    Settle();
    EXPECT_FALSE(w->txtmemo->isVisible());
}

// Logs in through the real login dialog when it shows; a refused login
// leaves the dialog by its close box.
class LoginDriver {
public:
    LoginDriver(const QString& user, const QString& password) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, user, password] {
            frmLogin& dlg = frmLogin::Instance();
            if (!dlg.isVisible()) return;
            ++logins;
            dlg.txtUserName()->setText(user);
            dlg.txtPassword()->setText(password);
            dlg.cmdOK_Click();
            if (dlg.isVisible()) dlg.done(QDialog::Rejected);
        });
        m_timer.start();
    }
    int logins = 0;

private:
    QTimer m_timer;
};

TEST_F(EditorWindowCommands, UserManagementChecksTheRightAgainAfterALogin) {
    auto db = AppState().db_local;
    ASSERT_TRUE(db);
    db->Execute("insert into table_user (userid, username, password, userright) values (7, 'clerk', ?, 1)",
                {HashPassword("pw", 10)});
    int opened = 0;
    EditorCommandRegistry().Register("mnuusermanage", [&opened, this](EditorWindowContext& c) {
        EXPECT_EQ(c.DialogParent(), w);
        ++opened;
    });
    ProcessState& s = AppState();
    s.str_username = "clerk";
    s.str_password = "pw";
    s.n_userright = 1;

    {
        // Yes, a right-1 login (refused by the dialog, which is then
        // closed): the right is still too low, no user management.
        ScopedScriptedPrompts prompts;
        prompts.answer(vbYes);
        LoginDriver driver("clerk", "pw");
        Reach("menu:mnuusermanage");
        EXPECT_EQ(driver.logins, 1);
        EXPECT_EQ(prompts.messages(), (QStringList{"权限不够，是否重新登录？", "权限不够"}));
        EXPECT_EQ(opened, 0);
    }
    {
        // No: nothing.
        ScopedScriptedPrompts prompts;
        prompts.answer(vbNo);
        Reach("menu:mnuusermanage");
        EXPECT_EQ(prompts.messages(), QStringList{"权限不够，是否重新登录？"});
        EXPECT_EQ(opened, 0);
    }
    {
        // An administrator opens it directly.
        s.n_userright = 2;
        ScopedScriptedPrompts prompts;
        Reach("menu:mnuusermanage");
        EXPECT_TRUE(prompts.messages().isEmpty());
        EXPECT_EQ(opened, 1);
    }
}

// The remote login and the notification link are the submission's commands
// (tests/submission_ui); the local login and help are the window's.
TEST_F(EditorWindowCommands, LocalLoginAndHelpAreTheWindowsOwn) {
    // Local login: the dialog shows in its local editing mode.
    LoginMode shownIn = LoginMode::Remote;
    QTimer::singleShot(0, [&shownIn] {
        shownIn = frmLogin::Instance().Mode();
        frmLogin::Instance().done(QDialog::Rejected);
    });
    Reach("menu:mnuloglocale");
    EXPECT_EQ(shownIn, LoginMode::LocalEditing);
    EXPECT_TRUE(frmLogin::Instance().okflag.isEmpty());

    // Help: no help folder here, which the user is told.
    ScopedScriptedPrompts prompts;
    Reach("menu:mnuhelptopic");
    EXPECT_EQ(prompts.messages().size(), 1);
}

TEST_F(EditorWindowCommands, ExitClosesTheGiverUnaskedAndAsksTheOthers) {
    Formbm* other = OpenDefault();
    ASSERT_TRUE(other);
    ASSERT_EQ(OpenEditors(), 2);
    ScopedScriptedPrompts prompts;
    prompts.answer(vbCancel);
    other->RunCommand("mnuExit");
    Settle();
    // The giver went without a question; the first editor asked and stays.
    EXPECT_EQ(prompts.messages(), QStringList{AppState().str_message.value(32)});
    EXPECT_EQ(EditorWindowAt(2), nullptr);
    EXPECT_EQ(EditorWindowAt(1), w);
    EXPECT_FALSE(AppState().flag_programend);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(EditorWindowCommands, UpdateSubmitLeavesOneBUAndRefreshesTheRows) {
    colfield rec;
    rec.append("000", "", "nam a  ", "usmarc", "nothing");
    rec.append("099", "  ", "|aX1|bn|cq|bm", "usmarc", "nothing");
    rec.append("245", "10", "|aTitle", "usmarc", "nothing");
    Formbm* u = OpenRecord(rec, "usmarc");
    ASSERT_TRUE(u);
    QString submittedWith;
    EditorCommandRegistry().Register("mnuSubmit", [&submittedWith](EditorWindowContext& c) {
        submittedWith = c.Record().Item(2).content;
    });
    u->Toolbar1_ButtonClick("USubmit");
    EXPECT_EQ(submittedWith, "|aX1|cq|bu");
    // The grid shows the new subfields.
    const RecordGrid& g = u->state.grid;
    QStringList codes;
    for (int r = 2; r < g.Rows(); ++r)
        if (g.FieldOfRow(r) == &u->state.Mcolfield_allRecord.Item(2) && g.TextMatrix(r, 2).isEmpty())
            codes << g.TextMatrix(r, 4) + g.TextMatrix(r, 5);
    EXPECT_EQ(codes.join(','), "|aX1,|cq,|bu");

    // Without 099 nothing is submitted.
    colfield no099;
    no099.append("000", "", "nam a  ", "usmarc", "nothing");
    no099.append("245", "10", "|aTitle", "usmarc", "nothing");
    Formbm* n = OpenRecord(no099, "usmarc");
    submittedWith = "none";
    n->Toolbar1_ButtonClick("USubmit");
    EXPECT_EQ(submittedWith, "none");
}

}  // namespace
