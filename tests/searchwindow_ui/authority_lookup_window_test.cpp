// Authority lookups from a real editor window against the real test server:
// Ctrl+L on a heading opens the lookup window, which lists the authority
// records found; accepting one writes it back into the editor's row, giving
// up marks the row; the lookup's query dialog runs another query; a new
// authority record opens from the same window.  Screenshots of the lookup
// window and the query dialog.
#include "../editoraids_ui/aids_window_fixture.h"
#include "../search/z_test_support.h"
#include "authority/ui/Formgf.h"
#include "editor/ui/record_grid_control.h"
#include "editoraids/ui/editor_aids_commands.h"
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "screenshot.h"
#include "search/search_session.h"
#include "searchwindow/authority_lookup.h"
#include "searchwindow/search_window_context.h"
#include "searchwindow/ui/formtxt.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "menu_input.h"
#include "modal_answer.h"
#include "search_window_widgets.h"
#include "shell/ui/MDIMainForm.h"
#include "ui_input.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using celltest::FieldSpec;
using ztest::WaitFor;

QString UsAuthorityDb() {
    return QStringLiteral("demo_usgf=") + BuildPath(QStringLiteral("tools/testserver/data/usauth.mrc")) +
           QStringLiteral(",syntax=usmarc,charset=utf-8,authority");
}

const std::initializer_list<FieldSpec> kHongloumeng = {
    {"001", "", "CAL 012005000001"},
    {"200", "1 ", "|a红楼梦|f曹雪芹, 高鹗著"},
    {"701", " 0", "|a曹雪芹|f约1715-约1763|4著"},
    {"701", " 0", "|a高鹗|4续"},
};

class AuthorityLookupWindow : public EditorAidsFixture {
protected:

    // The demo catalogue (and `more`) as the authority host UnionGF.
    void StartServer(const QStringList& more = {}) {
        ASSERT_TRUE(server.start(QStringList{QStringLiteral("--demo")} + more));
        SaveSetting(kAppMain, "Hosts\\UnionGF", "port", QString::number(server.port()));
    }

    // Ctrl+L on the row of a field's $a; the lookup window it opened.
    frmqueryresult* LookUp(const QString& tag, int n = 1) {
        ClickCell(Row(tag, "|a", n), 2);
        PressKey(C(), Qt::Key_L, Qt::ControlModifier);
        QApplication::processEvents();
        for (const auto& s : frame->frm_querywin)
            if (s && s->IsLoaded() && s->winstate.startsWith("gf_default")) return s;
        return nullptr;
    }
    // Waits until the lookup window lists `rows` rows.
    bool Listed(frmqueryresult* s, int rows) {
        return WaitFor([&] { return s && s->rows().RowCount() == rows && s->n_currecord > 0; });
    }
    // Whether the window is there and loaded (a closed window goes).
    static bool IsOpen(const QPointer<frmqueryresult>& s) { return s && s->IsLoaded(); }

    QStringList Fields() const {
        QStringList out;
        const colfield& r = w->state.Mcolfield_allRecord;
        for (int i = 1; i <= r.count(); ++i)
            out << r.Item(i).id + " " + r.Item(i).indicator + " " + r.Item(i).contentrefresh();
        return out;
    }
    QStringList LogLines(const QString& prefix) const {
        QStringList out;
        for (const QString& l : server.log())
            if (l.startsWith(prefix)) out << l;
        return out;
    }

    ztest::TestServer server;
};

TEST_F(AuthorityLookupWindow, HeadingLookedUpAndAcceptedIntoTheEditorsRow) {
    StartServer();
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    QPointer<frmqueryresult> s = LookUp("701");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("规范查找窗体") + s->Tag());
    EXPECT_EQ(s->lookupEditor.data(), static_cast<MdiChildForm*>(w));
    EXPECT_FALSE(w->isEnabled());
    ASSERT_TRUE(Listed(s, 1)) << prompts.messages().join('|').toStdString();

    const QStringList searches = LogLines("search set=");
    ASSERT_EQ(searches.size(), 1);
    EXPECT_TRUE(searches[0].startsWith("search set=gf0 db=demo_gf ")) << searches[0].toStdString();
    // Use 1016, relation 111; the heading's $a goes in GBK (the log shows its
    // bytes) and finds the one authority record of 曹雪芹 (its row below).
    EXPECT_TRUE(searches[0].contains("@attr 1=1016 @attr 2=111 ")) << searches[0].toStdString();

    SearchRows& r = s->rows();
    EXPECT_EQ(r.Text(1, 0), "1");
    EXPECT_EQ(r.Text(1, 1), QStringLiteral("|a曹雪芹|f约1715-约1763"));
    EXPECT_EQ(r.Header(1), QStringLiteral("规范标目—个人名称"));
    EXPECT_EQ(r.Text(1, 2), QStringLiteral("曹霑"));
    EXPECT_EQ(r.Header(2), QStringLiteral("款目要素"));
    EXPECT_FALSE(s->findChild<QTreeWidget*>("treserver")->isVisible());
    EXPECT_TRUE(s->Button("newgf")->isVisible());
    EXPECT_EQ(s->Button("newgf")->toolTip(), QStringLiteral("新建规范记录"));
    EXPECT_TRUE(s->Button("gfok")->isVisible());
    EXPECT_FALSE(s->Button("gfok")->isEnabled());
    EXPECT_TRUE(s->Button("gfcancel")->isVisible());
    EXPECT_TRUE(s->Button("gfcancel")->isEnabled());
    for (const char* hidden : {"connect", "query", "search", "colorexp"})
        EXPECT_FALSE(s->Button(hidden)->isVisible()) << hidden;
    QTableWidget* view = swtest::RecordView(*s);
    ASSERT_GT(view->rowCount(), 0);
    EXPECT_EQ(view->item(0, 1)->text(), QStringLiteral("主机:\t127.0.0.1\t\t\t数据库:\tdemo_gf"));

    // 确认: the authority heading and its 001 in the record, grid and tree;
    // the relator $4 stays.
    s->mnuClose->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Fields().value(2), QStringLiteral("701  0 |a曹雪芹|f约1715-约1763|4著|=CALA01200000002"));
    EXPECT_EQ(G().TextMatrix(Row("701"), 5), QStringLiteral("|a曹雪芹|f约1715-约1763|4著|=CALA01200000002"));
    EXPECT_EQ(G().TextMatrix(Row("701", "|="), 5), QStringLiteral("CALA01200000002"));
    EXPECT_EQ(Fields().value(3), QStringLiteral("701  0 |a高鹗|4续"));
    EXPECT_FALSE(IsOpen(s));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

// The menu item 确认 clicked in the frame's menu bar: the field keeps its
// relator and the subfields the authority record does not control; the
// pinyin of an unchanged name stays, that of a changed name is made afresh.
TEST_F(AuthorityLookupWindow, AcceptedHeadingKeepsTheFieldsOwnSubfields) {
    StartServer();
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", {{"001", "", "1"},
                                {"701", " 0", "|a曹雪芹|Acao xue qin|4著|5本馆"},
                                {"701", " 0", "|a曹霑|Acao zhan|4著"}}));
    struct Case {
        int occurrence;
        const char* field;
    } cases[] = {
        {1, "701  0 |a曹雪芹|Acao xue qin|f约1715-约1763|4著|5本馆|=CALA01200000002"},
        {2, "701  0 |a曹雪芹|Acao xue qin|f约1715-约1763|4著|=CALA01200000002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.occurrence);
        QPointer<frmqueryresult> s = LookUp("701", c.occurrence);
        ASSERT_TRUE(s);
        ASSERT_TRUE(Listed(s, 1)) << prompts.messages().join('|').toStdString();
        ASSERT_TRUE(s->mnuClose->text().startsWith(QStringLiteral("确认"))) << s->mnuClose->text().toStdString();
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), s->mnuClose));
        ASSERT_TRUE(WaitFor([&] { return !IsOpen(s); }));
        EXPECT_EQ(Fields().value(c.occurrence), QString::fromUtf8(c.field));
        const QString shown = QString::fromUtf8(c.field).mid(7);
        EXPECT_EQ(G().TextMatrix(Row("701", "", c.occurrence), 5), shown);
        EXPECT_EQ(G().TextMatrix(Row("701", "|4", c.occurrence), 5), QStringLiteral("著"));
        EXPECT_EQ(G().TextMatrix(Row("701", "|A", c.occurrence), 5), QStringLiteral("cao xue qin"));
    }
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

TEST_F(AuthorityLookupWindow, GivingUpMarksTheHeadingOnce) {
    StartServer();
    ScopedScriptedPrompts prompts;
    struct Case {
        const char* name;
        std::function<void(frmqueryresult*)> end;
    };
    const QList<Case> cases = {
        {"menu 取消", [](frmqueryresult* s) { s->mnuCloseAll->trigger(); }},
        {"key 取消", [](frmqueryresult* s) { s->Button("gfcancel")->trigger(); }},
        {"close box", [](frmqueryresult* s) { qobject_cast<QMdiSubWindow*>(s->parentWidget())->close(); }},
    };
    ASSERT_TRUE(Open("cnmarc", {{"001", "", "1"}, {"701", " 0", "|a曹雪芹|=X"}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<frmqueryresult> s = LookUp("701");
        ASSERT_TRUE(s);
        ASSERT_TRUE(Listed(s, 1));
        EXPECT_FALSE(w->isEnabled());
        c.end(s);
        QApplication::processEvents();
        EXPECT_FALSE(IsOpen(s));
        EXPECT_TRUE(w->isEnabled());
        // One empty mark, however often it is given up.
        EXPECT_EQ(Fields().value(1), QStringLiteral("701  0 |a曹雪芹|?"));
    }
    // A connection refused (the server stopped) closes the window the same way.
    SaveSetting(kAppMain, "Hosts\\UnionGF", "port", QString::number(ztest::FreePort()));
    QPointer<frmqueryresult> s = LookUp("701");
    ASSERT_TRUE(s);
    ASSERT_TRUE(WaitFor([&] { return !IsOpen(s); }));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(Fields().value(1), QStringLiteral("701  0 |a曹雪芹|?"));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

TEST_F(AuthorityLookupWindow, SettingsThatDoNotHoldCloseTheWindowBeforeItConnects) {
    StartServer();
    struct Case {
        const char* name;
        std::function<void()> change;
        QStringList messages;
        const char* field;
    };
    const QList<Case> cases = {
        // The editor's start finds no authority host itself: said once, no
        // window opens, nothing is pending.
        {"no host name", [] { SaveSetting(kAppMain, "normhost", "hostname", ""); }, {"配置表中无缺省主机信息。"},
         "701  0 |a曹雪芹"},
        // The window's set-up fails: said, the window closes, the heading is marked.
        {"port 99x", [] { SaveSetting(kAppMain, "Hosts\\UnionGF", "port", "99x"); }, {"未配置数据库的端口号信息。"},
         "701  0 |a曹雪芹|?"},
        {"no authority tags",
         [] { DeleteSetting(AppState().str_appname, "configuration\\gfcnmarc\\member"); },
         {"注册表中规范内容出错"}, "701  0 |a曹雪芹|?"},
    };
    ASSERT_TRUE(Open("cnmarc", {{"001", "", "1"}, {"701", " 0", "|a曹雪芹"}}));
    const QString port = GetSetting(kAppMain, "Hosts\\UnionGF", "port");
    const QString members = "configuration\\gfcnmarc\\member";
    const QList<SettingPair> tags = GetAllSettings(AppState().str_appname, members);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ScopedScriptedPrompts prompts;
        ClickCell(Row("701", "|a"), 2);
        PressKey(C(), Qt::Key_L, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(prompts.messages(), c.messages);
        for (const auto& s : frame->frm_querywin) EXPECT_FALSE(s && s->IsLoaded() && s->winstate.startsWith("gf_"));
        EXPECT_TRUE(w->isEnabled());
        EXPECT_EQ(Fields().value(1), QString::fromUtf8(c.field));
        SaveSetting(kAppMain, "normhost", "hostname", "UnionGF");
        SaveSetting(kAppMain, "Hosts\\UnionGF", "port", port);
        for (const SettingPair& t : tags) SaveSetting(AppState().str_appname, members, t.first, t.second);
    }
    EXPECT_TRUE(LogLines("init").isEmpty());
}

TEST_F(AuthorityLookupWindow, UsmarcHeadingTakesTheAuthority100) {
    StartServer({QStringLiteral("--db"), UsAuthorityDb()});
    SaveSetting(kAppMain, "Hosts\\UnionGF", "language", "unicode(UTF-8)");
    SaveSetting(kAppMain, "normhost\\usdatabase", "namedb", "demo_usgf");
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("usmarc", {{"001", "", "1"}, {"100", "1 ", "|aTwain, Mark"}, {"245", "10", "|aTitle"}}));
    QPointer<frmqueryresult> s = LookUp("100");
    ASSERT_TRUE(s);
    ASSERT_TRUE(Listed(s, 1)) << LogLines("search").join('\n').toStdString();
    EXPECT_EQ(s->rows().Text(1, 1), QStringLiteral("|aTwain, Mark,|d1835-1910"));
    EXPECT_EQ(s->rows().Text(1, 2), QStringLiteral("Clemens, Samuel Langhorne,,Snodgrass, Quintus Curtius,"));
    s->mnuClose->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Fields().value(1), QStringLiteral("100 1  |aTwain, Mark,|d1835-1910|=n  79021164"));
    EXPECT_FALSE(IsOpen(s));
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(AuthorityLookupWindow, QueryDialogRunsAnotherAuthorityQuery) {
    StartServer({QStringLiteral("--db"), UsAuthorityDb()});
    SaveSetting(kAppMain, "normhost\\usdatabase", "titledb", "demo_usgf");
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    QPointer<frmqueryresult> s = LookUp("701");
    ASSERT_TRUE(Listed(s, 1));
    EXPECT_EQ(s->mnuQueryBuilder->text(), QStringLiteral("新建查询"));

    // A term of blanks (ASCII, then the ideographic spaces of a Chinese
    // input method) is refused and the dialog stays; then cancelled:
    // nothing changes.
    const QStringList blankTerms{"   ", QString(3, QChar(0x3000))};
    for (const QString& blanks : blankTerms) {
        AnswerModal<formtxt>([&](formtxt& d) {
            QTest::mouseClick(d.Text1, Qt::LeftButton);
            TypeText(d.Text1, blanks);
            QTest::mouseClick(d.OKButton, Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
            QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        });
        s->mnuQueryBuilder->trigger();
    }
    const QStringList refused{"请输入查询内容", "请输入查询内容"};
    EXPECT_EQ(prompts.messages(), refused);
    EXPECT_EQ(s->winstate, "gf_default1");
    EXPECT_EQ(LogLines("search set=").size(), 1);

    // "AC/DC" in the subject database, USMARC: twice.
    for (int round = 1; round <= 2; ++round) {
        AnswerModal<formtxt>([](formtxt& d) {
            d.Combo2->setCurrentIndex(1);
            d.Combo1->setCurrentText("usmarc");
            d.Text1->setText("AC/DC");
            d.OKButton->click();
        });
        s->mnuQueryBuilder->trigger();
        ASSERT_TRUE(WaitFor([&] { return LogLines("search set=").size() == 1 + round && s->rows().RowCount() == 1; }))
            << LogLines("search").join('\n').toStdString();
        EXPECT_EQ(s->winstate, "gf_default2");
        EXPECT_EQ(s->str_authdb, "demo_usgf");
        EXPECT_TRUE(LogLines("search set=").last().startsWith("search set=gf0 db=demo_usgf "));
        EXPECT_TRUE(LogLines("search set=").last().contains("AC/DC")) << LogLines("search").join('\n').toStdString();
        auto* tree = s->findChild<QTreeWidget*>("treserver");
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->child(0)->childCount(), 1);
    }
    ASSERT_TRUE(WaitFor([&] { return s->rows().Text(1, 1).contains("AC/DC"); }));
    EXPECT_EQ(s->rows().Text(1, 1), QStringLiteral("|aAC/DC (Musical group)"));
    EXPECT_EQ(prompts.messages(), refused);
}

TEST_F(AuthorityLookupWindow, AuthorityEditorsOpenFromTheLookupWhichStaysPending) {
    StartServer();
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    QPointer<frmqueryresult> s = LookUp("701");
    ASSERT_TRUE(Listed(s, 1));
    auto authorityEditors = [this] {
        QList<Formgf*> out;
        for (const auto& g : frame->frm_gfwin)
            if (g && g->IsLoaded()) out << g;
        return out;
    };
    // A double-click on the row, "是否下载记录？" Yes: that record in an authority editor.
    prompts.answer(vbYes);
    s->Grid1_DblClick();
    QApplication::processEvents();
    EXPECT_EQ(prompts.messages(), QStringList{"是否下载记录？"});
    ASSERT_EQ(authorityEditors().size(), 1);
    EXPECT_TRUE(authorityEditors()[0]->windowTitle().startsWith(QStringLiteral("规范编目窗体："))) << authorityEditors()[0]->windowTitle().toStdString();
    auto holds = [](const colfield& r, const QString& id) {
        for (int i = 1; i <= r.count(); ++i)
            if (r.Item(i).id == "001" && r.Item(i).content.trimmed() == id) return true;
        return false;
    };
    EXPECT_TRUE(holds(authorityEditors()[0]->editor->col_record, "CALA01200000002"));
    // 新建: another, from the default authority template.
    s->mnuNew->trigger();
    QApplication::processEvents();
    EXPECT_EQ(authorityEditors().size(), 2);
    EXPECT_TRUE(IsOpen(s));
    EXPECT_EQ(s->flag_lookuppending, -1);
    EXPECT_TRUE(s->lookup()->pending());
    EXPECT_FALSE(w->isEnabled());
}

// 重新查询 in the lookup (menu 查询) runs the lookup's own heading search
// again, into gf0: the row is listed again and 确认 takes it.  Once on the
// live connection, once after the server went away and came back (the
// connection is made again for the search).
TEST_F(AuthorityLookupWindow, SearchAgainRepeatsTheLookupsHeadingSearch) {
    StartServer();
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    QPointer<frmqueryresult> s = LookUp("701");
    ASSERT_TRUE(s);
    ASSERT_TRUE(Listed(s, 1)) << prompts.messages().join('|').toStdString();
    const QStringList first = LogLines("search set=");
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(s->mnuSearch->text(), QStringLiteral("重新查询"));

    for (const char* round : {"live connection", "server back"}) {
        SCOPED_TRACE(round);
        if (QLatin1String(round) == QLatin1String("server back")) {
            server.stop();
            ASSERT_TRUE(WaitFor([&] { return s->session().Client(0)->Tag() == ConnState::ClosedByServer; }));
            StartServer();
        }
        const qsizetype before = LogLines("search set=").size();
        ASSERT_TRUE(WaitFor([&] { return s->mnuSearch->isEnabled(); }));
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), s->mnuSearch));
        ASSERT_TRUE(WaitFor([&] { return LogLines("search set=").size() == before + 1; }))
            << prompts.messages().join('|').toStdString();
        EXPECT_EQ(LogLines("search set=").last(), first[0]);
        ASSERT_TRUE(WaitFor([&] { return Listed(s, 1) && !s->session().RequestOut(); }))
            << prompts.messages().join('|').toStdString();
        EXPECT_EQ(s->rows().Text(1, 1), QStringLiteral("|a曹雪芹|f约1715-约1763"));
        EXPECT_FALSE(s->findChild<QLineEdit*>("Textbox2")->text().contains(QStringLiteral("未查询到记录")));
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    }

    // 确认 takes the row found again.
    ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), s->mnuClose));
    ASSERT_TRUE(WaitFor([&] { return !IsOpen(s); }));
    EXPECT_EQ(Fields().value(2), QStringLiteral("701  0 |a曹雪芹|f约1715-约1763|4著|=CALA01200000002"));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

// The lookup's count says what its last answer brought: a heading found
// in all four authority records, two to a batch, reads "返回2条/4条记录;"
// after every 重新查询 (it grew by a batch with each), and 取下一批数据
// after them lists records 3 and 4 under the same count.
TEST_F(AuthorityLookupWindow, SearchAgainCountsItsAnswerAfreshAndTheNextBatchFollowsIt) {
    StartServer();
    SaveSetting(kAppMain, "batch", "batch", "2");
    ScopedScriptedPrompts prompts;
    // "1" stands in every record's 100 $a.
    ASSERT_TRUE(Open("cnmarc", {{"001", "", "1"}, {"200", "1 ", "|a书名"}, {"701", " 0", "|a1"}}));
    QPointer<frmqueryresult> s = LookUp("701");
    ASSERT_TRUE(s);
    auto* batch = s->findChild<QLineEdit*>("txtbatch");
    auto* status = s->findChild<QLineEdit*>("Textbox2");
    const QString count = QStringLiteral("127.0.0.1返回2条/4条记录;");
    ASSERT_TRUE(WaitFor([&] { return Listed(s, 2) && status->text() == count; }))
        << status->text().toStdString() << " " << prompts.messages().join('|').toStdString();
    EXPECT_EQ(batch->text(), count);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const qsizetype before = LogLines("search set=").size();
        ASSERT_TRUE(WaitFor([&] { return s->mnuSearch->isEnabled(); }));
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), s->mnuSearch));
        ASSERT_TRUE(WaitFor([&] {
            return LogLines("search set=").size() == before + 1 && Listed(s, 2) && !s->session().RequestOut() &&
                   s->mnuSearch->isEnabled();
        }));
        EXPECT_EQ(status->text(), count);
        EXPECT_EQ(batch->text(), count);
        EXPECT_EQ(s->rows().Text(1, 0), QStringLiteral("1"));
    }

    ASSERT_TRUE(WaitFor([&] { return s->mnuNextBatch->isEnabled(); }));
    ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), s->mnuNextBatch));
    ASSERT_TRUE(WaitFor([&] { return s->rows().Text(1, 0) == QStringLiteral("3") && !s->session().RequestOut(); }))
        << s->rows().Text(1, 0).toStdString();
    EXPECT_EQ(s->rows().RowCount(), 2);
    EXPECT_EQ(s->rows().Text(2, 0), QStringLiteral("4"));
    EXPECT_EQ(status->text(), count);
    EXPECT_EQ(batch->text(), count);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

// The lookup's searches on a server whose process was stopped after the
// lookup listed its heading: 重新查询 and a new heading query from the
// lookup's query dialog each connect again, say at once that the connect
// failed, and give the commands back; the window stays, its editor still
// waiting for the heading.  The list was emptied for the new answer, and
// its count with it.  Back on a port, 重新查询 lists again.
TEST_F(AuthorityLookupWindow, TheLookupsSearchesOnAStoppedServerSayTheConnectFailedAndKeepTheWindow) {
    StartServer();
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    QPointer<frmqueryresult> s = LookUp("701");
    ASSERT_TRUE(Listed(s, 1)) << prompts.messages().join('|').toStdString();
    auto* batch = s->findChild<QLineEdit*>("txtbatch");
    ASSERT_TRUE(WaitFor([&] { return batch->text() == QStringLiteral("127.0.0.1返回1条/1条记录;"); }))
        << batch->text().toStdString();
    server.stop();
    ASSERT_TRUE(WaitFor([&] { return s->session().Client(0)->Tag() == ConnState::ClosedByServer; }));
    auto* status = s->findChild<QLineEdit*>("Textbox2");
    const QString failed = QStringLiteral("127.0.0.1的demo_gf连接失败");

    const std::function<void()> searches[] = {
        [&] { ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), s->mnuSearch)); },
        [&] {
            AnswerModal<formtxt>([](formtxt& d) {
                QTest::mouseClick(d.Text1, Qt::LeftButton);
                TypeText(d.Text1, QStringLiteral("鲁迅"));
                QTest::mouseClick(d.OKButton, Qt::LeftButton);
            });
            ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), s->mnuQueryBuilder));
        },
    };
    for (const auto& search : searches) {
        ASSERT_TRUE(WaitFor([&] { return s->mnuSearch->isEnabled() && s->mnuQueryBuilder->isEnabled(); }));
        search();
        ASSERT_TRUE(WaitFor([&] {
            return IsOpen(s) && status->text() == failed && s->mnuSearch->isEnabled() && s->mnuQueryBuilder->isEnabled();
        })) << (IsOpen(s) ? status->text().toStdString() : std::string("the window closed"));
        QApplication::processEvents();  // the window's own queued steps after the failure
        ASSERT_TRUE(IsOpen(s));
        EXPECT_FALSE(s->session().RequestOut());
        EXPECT_FALSE(s->session().Timer(0)->isActive());
        EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(s->rows().RowCount(), 0);
        EXPECT_EQ(batch->text(), QString());
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    }
    EXPECT_EQ(Fields().value(2), QStringLiteral("701  0 |a曹雪芹|f约1715-约1763|4著"));

    StartServer();
    ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), s->mnuSearch));
    ASSERT_TRUE(WaitFor([&] { return !LogLines("search set=").isEmpty() && Listed(s, 1) && !s->session().RequestOut(); }))
        << status->text().toStdString();
    EXPECT_EQ(batch->text(), QStringLiteral("127.0.0.1返回1条/1条记录;"));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

// The lookup window with its rows and the record view (explanations on),
// and the authority query dialog.
TEST_F(AuthorityLookupWindow, LookupScreenshots) {
    ChineseFont font;
    StartServer();
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    QPointer<frmqueryresult> s = LookUp("701");
    ASSERT_TRUE(Listed(s, 1));
    s->mnuexplain->trigger();
    s->ShowRow(1);
    // The lookup over the upper part of the frame, its (disabled) editor under it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) {
        sub->showNormal();
        sub->setGeometry(0, 0, sub->mdiArea()->width(), sub->mdiArea()->height() * 3 / 5);
    }
    QApplication::processEvents();
    Snap(*frame, "lookup-window.png");

    formtxt dlg(s);
    dlg.Text1->setText("曹雪芹");
    dlg.show();
    Snap(dlg, "lookup-formtxt.png");
    dlg.close();
}

}  // namespace
