// The host and database chooser and the host and database dialog, driven
// through their widgets on the offscreen platform.
#include "../config/config_fixtures.h"
#include "config/host_records.h"
#include "config/ui/frmDbhost.h"
#include "config/ui/frmconnect.h"
#include "platform/user_prompts.h"
#include "ui_helpers.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace fixtures;
using namespace uitest;

namespace {

// --- frmconnect -----------------------------------------------------------------------

QTreeWidgetItem* HostItem(frmconnect& w, int h) { return w.trehost1->topLevelItem(0)->child(h); }

// Covers what Load puts into the tree and how a tick travels between levels. A database's tick
// goes up to its host, and a tick or untick on the root goes down through the hosts to their
// databases.
TEST(frmconnectUi, TreeAndCheckRules) {
    WriteThreeHosts();
    frmconnect w;
    w.Load();
    w.show();
    EXPECT_EQ(w.windowTitle(), "连接窗体");
    EXPECT_EQ(w.lbltitle->text(), "选择主机和数据库");
    QTreeWidgetItem* root = w.trehost1->topLevelItem(0);
    EXPECT_EQ(root->text(0), "host&database");
    ASSERT_EQ(root->childCount(), 3);
    // The host item carries its language tag in Qt::UserRole, behind the visible name. The OK test
    // finds the same "ucs-2" as the tag of a node in the window tree.
    EXPECT_EQ(HostItem(w, 1)->data(0, Qt::UserRole).toString(), "ucs-2");
    EXPECT_EQ(HostItem(w, 0)->childCount(), 3);
    // The host "empty" has no database at all, so it stays a leaf. Several tests below need such a
    // host.
    EXPECT_EQ(HostItem(w, 2)->childCount(), 0);

    // The user ticks the second database of the first host.
    HostItem(w, 0)->child(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(HostItem(w, 0)->checkState(0), Qt::Checked);
    // One ticked database of three ticks the host but leaves the root alone. With the second one
    // ticked the root follows, although nobody ticked the third database or another host.
    EXPECT_EQ(root->checkState(0), Qt::Unchecked);
    HostItem(w, 0)->child(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(root->checkState(0), Qt::Checked);
    root->setCheckState(0, Qt::Unchecked);
    // One change at the root has to reach both levels below it: the three hosts here, then a
    // database under the first of them. The tick set on the root afterwards has to travel the same
    // way.
    for (int h = 0; h < 3; ++h) EXPECT_EQ(HostItem(w, h)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(HostItem(w, 0)->child(1)->checkState(0), Qt::Unchecked);
    root->setCheckState(0, Qt::Checked);
    EXPECT_EQ(HostItem(w, 1)->child(0)->checkState(0), Qt::Checked);
}

// The explain button depends on the selected node, not on ticks. It is enabled on "union" and
// "local", which have databases, and disabled on a database, on the host without databases and on
// the root.
TEST(frmconnectUi, ExplainIsEnabledForHostsWithDatabases) {
    WriteThreeHosts();
    ScopedScriptedPrompts p;
    QString asked;
    // The callback stands in the constructor call and records the host name the button passes. It
    // holds a reference to asked, so asked has to be declared before w and so outlive it.
    frmconnect w(nullptr, [&](QWidget*, const QString& host) { asked = host; });
    w.Load();
    w.show();
    // Nothing is selected after Load, so there is no host to explain yet.
    EXPECT_FALSE(w.cmdexplain->isEnabled());
    ClickItem(w.trehost1, HostItem(w, 0));
    EXPECT_TRUE(w.cmdexplain->isEnabled());
    // A database below an enabled host still disables the button, because the node itself is no
    // host.
    ClickItem(w.trehost1, HostItem(w, 0)->child(0));
    EXPECT_FALSE(w.cmdexplain->isEnabled());
    ClickItem(w.trehost1, HostItem(w, 1));
    EXPECT_TRUE(w.cmdexplain->isEnabled());
    QTest::mouseClick(w.cmdexplain, Qt::LeftButton);
    EXPECT_EQ(asked, "local");
    ClickItem(w.trehost1, HostItem(w, 2));
    EXPECT_FALSE(w.cmdexplain->isEnabled());
    // The root has children too, but they are hosts. Having children is therefore not enough to
    // enable the button.
    ClickItem(w.trehost1, w.trehost1->topLevelItem(0));
    EXPECT_FALSE(w.cmdexplain->isEnabled());
}

// Repeats the enabling rule with the keyboard, since arrow keys move the current item without any
// mouse click. A button updated from clicks alone would keep the state of the node left behind.
TEST(frmconnectUi, ExplainFollowsTheNodeReachedByKeys) {
    WriteThreeHosts();
    ScopedScriptedPrompts p;
    QString asked;
    frmconnect w(nullptr, [&](QWidget*, const QString& host) { asked = host; });
    w.Load();
    w.show();
    // Down from nothing: the root, then the first host and its databases.
    struct Step {
        // Held as a plain int and turned back into a Qt::Key at the call.
        int key;
        const char* node;
        bool explain;
    } steps[] = {
        {Qt::Key_Down, "host&database", false}, {Qt::Key_Down, "union", true},  {Qt::Key_Down, "cnbib", false},
        {Qt::Key_Down, "usbib", false},         {Qt::Key_Down, "rubib", false}, {Qt::Key_Down, "local", true},
        {Qt::Key_Down, "Default", false},       {Qt::Key_Down, "empty", false}, {Qt::Key_Up, "Default", false},
        {Qt::Key_Up, "local", true},
    };
    // The steps build on each other, because a key moves from wherever the last one ended. Down
    // from "union" reaches "cnbib", which also shows that the hosts are expanded after Load, since
    // arrow keys skip the children of a collapsed item.
    for (const Step& s : steps) {
        PressKey(w.trehost1, Qt::Key(s.key));
        // ASSERT and not EXPECT, because the next line dereferences the current item.
        ASSERT_NE(w.trehost1->currentItem(), nullptr);
        EXPECT_EQ(w.trehost1->currentItem()->text(0), s.node);
        EXPECT_EQ(w.cmdexplain->isEnabled(), s.explain) << s.node;
    }
    // The last step ended on "local", so that is the name the callback must get.
    QTest::mouseClick(w.cmdexplain, Qt::LeftButton);
    EXPECT_EQ(asked, "local");

    // A host chosen by click, then a key away from it: the button follows.
    ClickItem(w.trehost1, HostItem(w, 0));
    EXPECT_TRUE(w.cmdexplain->isEnabled());
    PressKey(w.trehost1, Qt::Key_Up);
    EXPECT_EQ(w.trehost1->currentItem(), w.trehost1->topLevelItem(0));
    EXPECT_FALSE(w.cmdexplain->isEnabled());
    // End goes to the last visible item. The last host has no databases below it, so that item is
    // the host itself.
    PressKey(w.trehost1, Qt::Key_End);
    EXPECT_EQ(w.trehost1->currentItem(), HostItem(w, 2));
    EXPECT_FALSE(w.cmdexplain->isEnabled());
    EXPECT_TRUE(p.messages().isEmpty());
}

// Covers the three ways out of the dialog: OK, the close box and Cancel. flag3 tells the caller
// which kind it was, and the tree behind testnodes is filled on OK alone.
TEST(frmconnectUi, OkWritesTheWindowTreeAndCancelClearsTheFlag) {
    WriteThreeHosts();
    HostTreeNodes windowTree;
    frmconnect w;
    // The dialog writes through this pointer when OK is clicked. It must be set before that, and
    // windowTree, declared before w, outlives the dialog.
    w.testnodes = &windowTree;
    w.Load();
    w.show();
    // Ticking the host ticks its three databases as well, so nothing below it needs a tick of its
    // own.
    HostItem(w, 0)->setCheckState(0, Qt::Checked);
    HostItem(w, 1)->child(0)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(w.flag3);
    EXPECT_FALSE(w.isVisible());
    // Seven nodes in depth-first order: the root is 0, "union" is 1, its databases are 2 to 4,
    // "local" is 5 and "Default" is 6. The unticked host adds none.
    ASSERT_EQ(windowTree.count(), 7);
    // The written root has spaces around the ampersand, while the root shown in the dialog is
    // "host&database". Code that compares these texts must not mix up the two.
    EXPECT_EQ(windowTree.item(0).text, "host & database");
    EXPECT_EQ(windowTree.item(5).text, "local");
    EXPECT_EQ(windowTree.item(6).text, "Default");
    EXPECT_EQ(windowTree.item(6).tag, "ucs-2");
    // A database node carries the tag of its host's language: "GBK" below the first host, "ucs-2"
    // below the second.
    EXPECT_EQ(windowTree.item(2).tag, "GBK");

    // Every opening starts unticked; the close box gives flag3 False.
    w.Load();
    w.show();
    // The same dialog object is loaded again, so the ticks from the first opening would still be
    // there if Load did not rebuild or clear them.
    EXPECT_EQ(HostItem(w, 0)->checkState(0), Qt::Unchecked);
    w.close();
    EXPECT_FALSE(w.flag3);
    w.Load();
    w.show();
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(w.flag3);
    // The count still comes from the OK click above. Neither the close box nor Cancel may empty or
    // refill the caller's tree.
    EXPECT_EQ(windowTree.count(), 7);  // untouched
}

// Covers storing the ticks as the default selection. Unlike OK, this button reports success and
// leaves the window open for further changes.
TEST(frmconnectUi, DefaultSelectionIsSavedAndTheDialogStaysOpen) {
    WriteThreeHosts();
    ScopedScriptedPrompts p;
    frmconnect w;
    w.Load();
    w.show();
    HostItem(w, 0)->child(0)->setCheckState(0, Qt::Checked);
    // The first and third databases are ticked and the second is skipped, so the stored list shows
    // that ticks are saved one by one and not as a whole host.
    HostItem(w, 0)->child(2)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(w.cmdDefault, Qt::LeftButton);
    EXPECT_EQ(p.messages(), QStringList{"设置已保存"});
    EXPECT_TRUE(w.isVisible());
    // The selection is stored on two levels: "member" names the hosts taking part, and a section
    // named after each such host holds its ticked databases.
    EXPECT_EQ(ValueNames("d3950urodir", "searchhost\\member"), QStringList{"union"});
    EXPECT_EQ(ValueNames("d3950urodir", "searchhost\\union"), (QStringList{"cnbib", "rubib"}));
}

TEST(frmconnectUi, NoHostsGivesTheMessageAtLoadAndOk) {
    // The scripted prompts must be in place before Load, because Load itself already raises the
    // first message.
    ScopedScriptedPrompts p;
    frmconnect w;
    w.Load();
    w.show();
    // Without hosts not even the root is created, so code that reads topLevelItem(0) would get a
    // null pointer in this state.
    EXPECT_EQ(w.trehost1->topLevelItemCount(), 0);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    // One message comes from Load and one from OK. OK is refused and the window stays, so the user
    // has to leave by another way.
    EXPECT_EQ(p.messages().size(), 2);
    EXPECT_EQ(p.messages().last(), "主机注册表为空，请用配置窗体添加主机到注册表中");
}

// --- frmDbhost: hosts and databases -------------------------------------------------------

void Pick(QComboBox* box, const QString& text) {
    // findText gives -1 for an unknown text. Passing that on would silently clear the selection,
    // so the helper stops there.
    const int i = box->findText(text);
    // A failed ASSERT leaves this helper only, and the calling test goes on with the box
    // unchanged.
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    // QComboBox emits activated for a choice made by the user, not for setCurrentIndex. Emitting
    // it here makes the handlers run as they would after a real choice.
    emit box->activated(i);
}

// Collects the entries in box order, so a single comparison checks number, texts and order
// together.
QStringList ItemsOf(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// Covers the state of the form before the user touches it: which tab is open, what the lists offer
// and which options are preset.
TEST(frmDbhostUi, LoadFillsTheListsAndOpensOnTheHostTab) {
    WriteThreeHosts();
    // Query points are stored as number and name. The list shows the names, so "4" and "7" do not
    // appear in it.
    WriteSection(kAppMain, "Query_Points", {{"4", "题名"}, {"7", "ISBN"}});
    frmDbhost w;
    w.Load();
    w.show();
    EXPECT_EQ(w.windowTitle(), "主机和数据库配置");
    // The host tab is second in the row, after the query points, so the form has to select it
    // explicitly.
    EXPECT_EQ(w.SSTab1->currentIndex(), frmDbhost::TabHosts);
    QStringList tabs;
    for (int i = 0; i < w.SSTab1->count(); ++i) tabs << w.SSTab1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{" 检索点", "主机和数据库", "上载主机", "上载设置", "代理服务器"}));
    EXPECT_EQ(ItemsOf(w.cbohostname), (QStringList{"union", "local", "empty"}));
    // The host names are listed but none is chosen. An entry preselected here would make the form
    // look as if that host's record were loaded.
    EXPECT_EQ(w.cbohostname->currentText(), "");
    EXPECT_EQ(ItemsOf(w.cbolanguage), (QStringList{"GBK", "unicode(UCS-2)", "unicode(UTF-8)"}));
    EXPECT_EQ(ItemsOf(w.cboqueryall), (QStringList{"题名", "ISBN"}));
    EXPECT_EQ(w.cboloadtype->currentText(), "1----返回式馆际互借");
    EXPECT_TRUE(w.Opt_multidb[1]->isChecked());
    EXPECT_TRUE(w.Option3[0]->isChecked());
}

// The order of the two picks is the point: the first host has an account and the second has none.
// Boxes left unfilled for the second would go on showing "cataloguer" and "secret", and a save
// would store them under the wrong host.
TEST(frmDbhostUi, PickingHostsShowsTheirRecordsAndNeverAnotherHostsAccount) {
    WriteThreeHosts();
    ScopedScriptedPrompts p;
    frmDbhost w;
    w.Load();
    w.show();
    Pick(w.cbohostname, "union");
    EXPECT_EQ(w.txtport->text(), "2100");
    EXPECT_EQ(w.txtdescription->text(), "联合目录");
    EXPECT_EQ(w.cbolanguage->currentText(), "GBK");
    // An unticked Checkuser goes with a named account. For the anonymous host below it is ticked,
    // and the user name box and the password tick are disabled.
    EXPECT_FALSE(w.Checkuser->isChecked());
    EXPECT_EQ(w.txtusername->text(), "cataloguer");
    EXPECT_EQ(w.txtpasswd->text(), "secret");
    EXPECT_EQ(w.txtpasswd->echoMode(), QLineEdit::Password);
    // The first host has a stored password, so the remember tick is set on loading.
    EXPECT_TRUE(w.CheckPasswd->isChecked());
    EXPECT_TRUE(w.Opt_multidb[0]->isChecked());
    EXPECT_TRUE(w.Option3[1]->isChecked());
    EXPECT_EQ(ItemsOf(w.cbodb), (QStringList{"cnbib", "usbib", "rubib"}));

    Pick(w.cbohostname, "empty");
    EXPECT_TRUE(w.Checkuser->isChecked());
    EXPECT_EQ(w.txtusername->text(), "");
    EXPECT_EQ(w.txtpasswd->text(), "");
    EXPECT_FALSE(w.txtusername->isEnabled());
    EXPECT_FALSE(w.CheckPasswd->isChecked());
    EXPECT_FALSE(w.CheckPasswd->isEnabled());
    // Both option groups move back as well, from index 0 to 1 and from index 1 to 0, so nothing of
    // the first host's record remains on the form.
    EXPECT_TRUE(w.Opt_multidb[1]->isChecked());
    EXPECT_TRUE(w.Option3[0]->isChecked());
    EXPECT_EQ(w.cbodb->count(), 0);
    // These two are read from the store and not from the widgets, at a point where no save button
    // has been clicked.
    EXPECT_EQ(Host("empty", "checkuser"), "True");
    EXPECT_EQ(Host("empty", "version"), "2");
    EXPECT_TRUE(p.messages().isEmpty());

    // Saving the anonymous host now stores no account.
    p.answer(vbOK);
    QTest::mouseClick(w.cmdhostadd, Qt::LeftButton);
    EXPECT_EQ(p.messages(), QStringList{"是否修改主机?"});
    EXPECT_EQ(Host("empty", "username"), "");
    // The password must have no value at all, which is stricter than the user name check above,
    // where an empty text is enough.
    EXPECT_FALSE(HostHas("empty", "passwd"));
}

// A password is only remembered together with a user name. The rule is checked at two moments:
// when the tick is set, and when the user name box is left empty.
TEST(frmDbhostUi, RememberPasswordNeedsAUserName) {
    WriteThreeHosts();
    ScopedScriptedPrompts p;
    frmDbhost w;
    w.Load();
    w.show();
    Pick(w.cbohostname, "union");
    w.txtusername->clear();
    // Loading this host sets the tick. It is taken off first, so that the click below is an
    // attempt to set it.
    w.CheckPasswd->setChecked(false);
    QTest::mouseClick(w.CheckPasswd, Qt::LeftButton);
    // The click toggles the box before its handler runs, so a refusal means that the handler takes
    // the tick off again.
    EXPECT_FALSE(w.CheckPasswd->isChecked());
    EXPECT_EQ(p.messages(), QStringList{"对不起，请输入用户名和口令!"});
    // Leaving the user name box empty removes the tick.
    QTest::keyClicks(w.txtusername, "u");
    QTest::mouseClick(w.CheckPasswd, Qt::LeftButton);
    EXPECT_TRUE(w.CheckPasswd->isChecked());
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kWaitLimitMs));  // focus moves within the active window only
    // The check runs when the box loses the focus, so the box must have it first. Clearing the
    // text and moving to the URL box then makes the user leave it empty.
    w.txtusername->setFocus();
    w.txtusername->clear();
    w.txturl->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(w.CheckPasswd->isChecked());
}

TEST(frmDbhostUi, AddingAHost) {
    WriteThreeHosts();
    ScopedScriptedPrompts p;
    frmDbhost w;
    w.Load();
    w.show();
    // The host box is editable, and a name that is not in its list means a new host. The add
    // button then stores it without asking.
    w.cbohostname->setEditText("new");
    QTest::keyClicks(w.txtport, "8a0 80");  // the port box keeps digits only
    EXPECT_EQ(w.txtport->text(), "8080");
    QTest::keyClicks(w.txturl, "192.0.2.7");
    // Entry 2 of the language list is "unicode(UTF-8)", and its shown text is what gets stored.
    w.cbolanguage->setCurrentIndex(2);
    QTest::mouseClick(w.cmdhostadd, Qt::LeftButton);
    EXPECT_TRUE(p.messages().isEmpty());
    EXPECT_EQ(ItemsOf(w.cbohostname), (QStringList{"union", "local", "empty", "new"}));
    EXPECT_EQ(w.cbohostname->currentText(), "new");
    // No database was entered, so the host gets one named "default", and the database box is
    // refilled to show it.
    EXPECT_EQ(Host("new", "database"), "default");
    EXPECT_EQ(ItemsOf(w.cbodb), QStringList{"default"});
    EXPECT_EQ(Host("new", "language"), "unicode(UTF-8)");
    EXPECT_EQ(Host("new", "checkuser"), "False");
}

// Two refusals in turn: first a missing port, then a port beyond the valid range. Neither may
// leave a partly written host behind.
TEST(frmDbhostUi, PortsAndIncompleteFieldsAreRefused) {
    WriteThreeHosts();
    ScopedScriptedPrompts p;
    frmDbhost w;
    w.Load();
    w.show();
    w.activateWindow();
    w.cbohostname->setEditText("h");
    w.txturl->setText("u");
    w.cbolanguage->setCurrentIndex(0);
    // Name, URL and language are set, but the port is still empty, which is enough for the message
    // about incomplete fields.
    QTest::mouseClick(w.cmdhostadd, Qt::LeftButton);
    // 70000 has five digits, so the length limit of the box lets it through although the highest
    // port is 65535. The range therefore has to be checked again when saving.
    w.txtport->setText("70000");  // as from a pasted or stored text
    QTest::mouseClick(w.cmdhostadd, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(p.messages(), (QStringList{"请完全填写域值", "对不起，端口不正确，请重新输入！"}));
    // The refusal puts the focus back on the wrong field. This can be read only while the window
    // is active, hence the activateWindow call above.
    EXPECT_EQ(QApplication::focusWidget(), w.txtport);
    EXPECT_TRUE(FindListedHost("h").isEmpty());
    EXPECT_EQ(w.txtport->maxLength(), 5);
}

// Host names are compared without regard to case, so "UNION" means the stored "union" and leads to
// the question about changing it instead of a second entry.
TEST(frmDbhostUi, ModifyingAskAndCaseInsensitiveNames) {
    WriteThreeHosts();
    ScopedScriptedPrompts p;
    // The answers are used in the order they are queued: the first click is cancelled and the
    // second confirmed.
    p.answer(vbCancel).answer(vbOK);
    frmDbhost w;
    w.Load();
    w.show();
    Pick(w.cbohostname, "union");
    w.cbohostname->setEditText("UNION");
    w.txtport->setText("3100");
    QTest::mouseClick(w.cmdhostadd, Qt::LeftButton);
    // Cancel leaves the stored port at 2100. The typed 3100 stays in the box, so the second click
    // can save it without new input.
    EXPECT_EQ(Host("union", "port"), "2100");
    QTest::mouseClick(w.cmdhostadd, Qt::LeftButton);
    EXPECT_EQ(p.messages(), (QStringList{"是否修改主机?", "是否修改主机?"}));
    EXPECT_EQ(Host("union", "port"), "3100");
    EXPECT_EQ(w.cbohostname->count(), 3);
    // After the save the box shows the stored spelling and not the typed one, and the list still
    // has three entries.
    EXPECT_EQ(w.cbohostname->currentText(), "union");
}

// Follows one host's database list as it grows and shrinks, then deletes the host itself. The list
// is stored as one text with commas between the names.
TEST(frmDbhostUi, DatabasesAndDeletingAHost) {
    WriteThreeHosts();
    ScopedScriptedPrompts p;
    frmDbhost w;
    w.Load();
    w.show();
    Pick(w.cbohostname, "local");
    w.cbodb->setEditText("second");
    QTest::mouseClick(w.cmddbadd, Qt::LeftButton);
    EXPECT_EQ(Host("local", "database"), "Default,second");
    EXPECT_EQ(ItemsOf(w.cbodb), (QStringList{"Default", "second"}));
    // The box still holds "second" from the first click, so the same button now meets a duplicate
    // and refuses it.
    QTest::mouseClick(w.cmddbadd, Qt::LeftButton);
    EXPECT_EQ(p.messages(), QStringList{"数据库名重复"});
    // The new name is still in the edit field, so the entry to delete has to be selected first.
    // Entry 0 is "Default".
    w.cbodb->setCurrentIndex(0);
    QTest::mouseClick(w.cmddbDel, Qt::LeftButton);
    EXPECT_EQ(Host("local", "database"), "second");
    w.cbodb->setCurrentIndex(0);
    QTest::mouseClick(w.cmddbDel, Qt::LeftButton);
    // Deleting the last name does not leave the list empty: "default" takes its place, as it does
    // for a host added without databases.
    EXPECT_EQ(Host("local", "database"), "default");
    EXPECT_EQ(ItemsOf(w.cbodb), QStringList{"default"});

    // The host box still shows "local", so this deletes that host with its whole settings key, and
    // the form returns to its preset values.
    QTest::mouseClick(w.cmdhostDel, Qt::LeftButton);
    EXPECT_EQ(ItemsOf(w.cbohostname), (QStringList{"union", "empty"}));
    EXPECT_FALSE(SettingKeyExists(kAppMain, "Hosts\\local"));
    EXPECT_EQ(w.txtport->text(), "");
    EXPECT_EQ(w.cbolanguage->currentText(), "GBK");
    EXPECT_TRUE(w.Opt_multidb[1]->isChecked());
    // No host is chosen after the deletion, so a second click has nothing to act on and reports
    // that instead.
    QTest::mouseClick(w.cmdhostDel, Qt::LeftButton);
    EXPECT_EQ(p.messages().last(), "请选择主机名");
}

// --- frmDbhost: the other tabs --------------------------------------------------------

TEST(frmDbhostUi, QueryPointsTab) {
    WriteSection(kAppMain, "Query_Points", {{"4", "题名"}});
    // basic_key is a second record of the query points, a list of their numbers with commas.
    // Adding turns "4" into "4,1003", and deleting point 4 leaves "1003", without a stray comma.
    SaveSetting(kAppMain, "query_points_property", "basic_key", "4");
    ScopedScriptedPrompts p;
    p.answer(vbYes);
    frmDbhost w;
    w.Load();
    w.show();
    w.SSTab1->setCurrentIndex(frmDbhost::TabQueryPoints);
    // The number box drops the letter and keeps the digits, so "10a03" becomes "1003".
    QTest::keyClicks(w.txtquerynum, "10a03");
    EXPECT_EQ(w.txtquerynum->text(), "1003");
    w.txtqueryname->setText("责任者");
    QTest::mouseClick(w.cmdqueryAdd, Qt::LeftButton);
    EXPECT_EQ(ItemsOf(w.cboqueryall), (QStringList{"题名", "责任者"}));
    EXPECT_EQ(GetSetting(kAppMain, "query_points_property", "basic_key"), "4,1003");
    // Choosing a name fills the number and name boxes, and the delete button then removes that
    // point from the list and its number from basic_key.
    Pick(w.cboqueryall, "题名");
    EXPECT_EQ(w.txtquerynum->text(), "4");
    EXPECT_EQ(w.txtqueryname->text(), "题名");
    QTest::mouseClick(w.cmdqueryDel, Qt::LeftButton);
    EXPECT_EQ(ItemsOf(w.cboqueryall), QStringList{"责任者"});
    EXPECT_EQ(w.txtqueryname->text(), "");
    EXPECT_EQ(GetSetting(kAppMain, "query_points_property", "basic_key"), "1003");
}

// Covers the two groups of upload targets, def and loc, on the pages of the inner tab. It follows
// stored values into the boxes, through changes by the user and back into the store.
TEST(frmDbhostUi, UploadHostTabShowsAndSavesTheChoices) {
    WriteThreeHosts();
    WriteHost("japan", {{"database", "jp1,jp2"}});
    SaveSetting(kAppMain, "defaulthost1", "hostname", "union");
    SaveSetting(kAppMain, "defaulthost1\\cndatabase", "databasename", "cnbib");
    SaveSetting(kAppMain, "defaulthost1\\jpdatabase", "databasename", "jp2");
    // The Japanese database names a host of its own, different from the upload host. That is why
    // its host box is shown and its list comes from "japan".
    SaveSetting(kAppMain, "defaulthost1\\jpdatabase", "hostname", "japan");
    ScopedScriptedPrompts p;
    frmDbhost w;
    w.Load();
    w.show();
    w.SSTab1->setCurrentIndex(frmDbhost::TabUploadHosts);
    // After the stored hosts comes one empty entry, so this list is one longer than the one on the
    // host tab.
    EXPECT_EQ(ItemsOf(w.def.host), (QStringList{"union", "local", "empty", "japan", ""}));
    EXPECT_EQ(w.def.host->currentText(), "union");
    EXPECT_EQ(w.def.cn->currentText(), "cnbib");
    EXPECT_TRUE(w.def.jpHost->isVisible());
    // While a separate Japanese host is in use it cannot be added a second time. Removing it below
    // hides its box and enables the add button again.
    EXPECT_FALSE(w.def.addJp->isEnabled());
    EXPECT_EQ(w.def.jpHost->currentText(), "japan");
    EXPECT_EQ(ItemsOf(w.def.jp), (QStringList{"jp1", "jp2"}));
    EXPECT_EQ(w.def.jp->currentText(), "jp2");

    // Another upload host keeps the separate Japanese list.
    Pick(w.def.host, "local");
    EXPECT_EQ(ItemsOf(w.def.cn), QStringList{"Default"});
    // Only lists that depend on the upload host may be refilled by this pick. The Japanese one
    // belongs to the other host and stays as it was.
    EXPECT_EQ(ItemsOf(w.def.jp), (QStringList{"jp1", "jp2"}));
    Pick(w.def.cn, "Default");
    QTest::mouseClick(w.def.delJp, Qt::LeftButton);
    EXPECT_FALSE(w.def.jpHost->isVisible());
    EXPECT_TRUE(w.def.addJp->isEnabled());

    w.SSTab2->setCurrentIndex(1);
    Pick(w.loc.host, "union");
    Pick(w.loc.us, "usbib");
    // One click stores both groups, although the page with the def boxes is no longer in front.
    QTest::mouseClick(w.Cmdsave, Qt::LeftButton);
    EXPECT_TRUE(p.messages().isEmpty());
    EXPECT_EQ(GetSetting(kAppMain, "defaulthost1", "hostname"), "local");
    EXPECT_EQ(GetSetting(kAppMain, "defaulthost1\\cndatabase", "databasename"), "Default");
    // The host name of the removed Japanese setting must be gone and not just empty. GetSetting
    // could not show this, so the store is asked directly.
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMain, "defaulthost1\\jpdatabase", "hostname"));
    // The default language is saved along with the upload host. "ucs-2" is the tag the host
    // chooser shows for "local".
    EXPECT_EQ(GetSetting("d3950urodir\\myapp", "uploadtarget", "defaultlan"), "ucs-2");
    EXPECT_EQ(GetSetting(kAppMain, "localehost\\usdatabase", "databasename"), "usbib");

    // Re-entering the tab shows what is stored now.
    w.SSTab1->setCurrentIndex(frmDbhost::TabHosts);
    w.SSTab1->setCurrentIndex(frmDbhost::TabUploadHosts);
    EXPECT_EQ(w.def.host->currentText(), "local");
    EXPECT_EQ(w.loc.host->currentText(), "union");
}

TEST(frmDbhostUi, UploadHostTabReportsAMissingHost) {
    WriteThreeHosts();
    // The stored name matches none of the hosts in the list, as happens when a host is deleted
    // after it was chosen here.
    SaveSetting(kAppMain, "defaulthost1", "hostname", "gone");
    ScopedScriptedPrompts p;
    frmDbhost w;
    w.Load();
    w.show();
    w.SSTab1->setCurrentIndex(frmDbhost::TabUploadHosts);
    EXPECT_EQ(p.messages(), QStringList{"设置出错，请重新设置"});
    EXPECT_EQ(w.def.host->count(), 4);
    // Nothing is selected, so no other host takes the missing one's place. The list is still
    // filled, with three hosts and the empty entry.
    EXPECT_EQ(w.def.host->currentIndex(), -1);
}

// The boxes on this tab influence each other, so each step starts from the state the last one
// left. click() is used because it toggles and signals like a user, which the rules depend on.
TEST(frmDbhostUi, UploadSettingsTabBoxRulesAndSave) {
    WriteSection("d3950urodir\\myapp", "uploadtarget", {{"localetarget", "server"}, {"defaultlan", "utf-8"}});
    ScopedScriptedPrompts p;
    frmDbhost w;
    w.Load();
    w.show();
    w.SSTab1->setCurrentIndex(frmDbhost::TabUploadSettings);
    EXPECT_EQ(w.Check1->text(), "上载主机");
    EXPECT_TRUE(w.Option1[1]->isChecked());
    // The stored "server" is shown as the checked option, but the user cannot choose it anew. Once
    // another option takes over, it is gone from this form.
    EXPECT_FALSE(w.Option1[1]->isEnabled());
    EXPECT_TRUE(w.Check_utf->isChecked());
    EXPECT_FALSE(w.Check3->isVisible());
    w.Check2->click();
    EXPECT_TRUE(w.Check2->isChecked());
    EXPECT_TRUE(w.Option1[2]->isChecked());  // "server" gave way
    w.Check1->click();
    // Check1 and Check2 exclude each other: ticking the first takes the tick off the second.
    EXPECT_FALSE(w.Check2->isChecked());
    w.Check_Default->click();
    EXPECT_FALSE(w.Check_utf->isChecked());
    // The language boxes give way to each other but can still be cleared one by one, so a state
    // with none ticked exists. Saving must catch it.
    w.Check_Default->click();  // cleared: nothing ticked now
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_EQ(p.messages(), QStringList{"请选择缺省语种!"});
    w.Check_Unicode->click();
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    // The stored target is now an empty text, because the option for "server" gave way earlier,
    // and the language is the one ticked last.
    EXPECT_EQ(ValueTexts("d3950urodir\\myapp", "uploadtarget"), (QStringList{"", "ucs-2", "True", "False", "False"}));
    EXPECT_EQ(GetSetting("d3950urodir\\myapp", "uploadtarget", "localetarget"), "");

    // The loan type: only a chosen entry is saved.
    w.cboloadtype->setCurrentIndex(3);
    QTest::mouseClick(w.cmdloadsave, Qt::LeftButton);
    // The position in the list is stored, not the shown text, so reordering the entries would
    // change the meaning of saved values.
    EXPECT_EQ(GetSetting("d3950urodir\\myapp", "loadtype", "loadtype"), "3");
    w.cboloadtype->setEditText("typed");
    QTest::mouseClick(w.cmdloadsave, Qt::LeftButton);
    EXPECT_EQ(GetSetting("d3950urodir\\myapp", "loadtype", "loadtype"), "3");
}

TEST(frmDbhostUi, ProxyTab) {
    WriteSection("d3950urodir", "proxy",
                 {{"Proxy Protocal", "Not"}, {"Proxy Server", "p.example"}, {"Port", "3128"}, {"Password", "pw"}});
    ScopedScriptedPrompts p;
    frmDbhost w;
    w.Load();
    w.show();
    w.SSTab1->setCurrentIndex(frmDbhost::TabProxy);
    EXPECT_FALSE(w.chkproxy->isChecked());
    // The stored "Not" disables the proxy boxes, but their values are still loaded, so switching
    // the proxy on brings them back without retyping.
    EXPECT_FALSE(w.txtproxyip->isEnabled());
    EXPECT_EQ(w.txtproxyip->text(), "p.example");
    EXPECT_EQ(w.txtproxyps->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.txtproxyport->maxLength(), 5);
    w.chkproxy->click();
    EXPECT_TRUE(w.txtproxyport->isEnabled());
    // One above the highest port, 65535, and still within the five characters the box allows. The
    // refusal must leave the whole section as it was, so the switch still reads "Not".
    w.txtproxyport->setText("65536");
    QTest::mouseClick(w.cmdproxyok, Qt::LeftButton);
    EXPECT_EQ(p.messages(), QStringList{"对不起，端口不正确，请重新输入！"});
    EXPECT_EQ(GetSetting("d3950urodir", "proxy", "Proxy Protocal"), "Not");
    w.txtproxyport->setText("65535");
    QTest::mouseClick(w.cmdproxyok, Qt::LeftButton);
    // The section began with four values. Saving adds a fifth, which is empty because nothing was
    // entered for it.
    EXPECT_EQ(ValueTexts("d3950urodir", "proxy"), (QStringList{"Yes", "p.example", "65535", "pw", ""}));
}

}  // namespace
