// The editor window's load step, activation and closing: the default
// template, the caption, a cancelled record-file choice, the memo of a local
// row, the overwrite target, and the sizes it opens and resizes at.
#include "editor_window_support.h"
#include "platform/database.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "search/zclient.h"

#include <QFile>
#include <QMenu>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>

namespace {

using ewtest::EditorWindowTest;
// Settings application name under which these tests plant and read back the default template, the
// window size and the column widths. The host settings of the union test sit under the plain
// "d3950urodir" instead.
const QString kAppMy = QStringLiteral("d3950urodir\\myapp");

// Adds nothing to the shared fixture, so the frame and the opening helpers used below come from
// the base class; the subclass only gives these tests a suite name of their own.
class EditorWindowOpen : public EditorWindowTest {};

TEST_F(EditorWindowOpen, DefaultTemplateOpensWithItsFieldsAndKindCaption) {
    ScopedScriptedPrompts prompts;
    // Opens through the frame's menu action instead of OpenDefault(). A trigger returns no window,
    // so the editor is then looked up by its slot number, 1.
    frame->mnuOriginEdit->trigger();
    Settle();
    Formbm* w = EditorWindowAt(1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "编目窗体： BK-cnmarc1");
    EXPECT_EQ(w->state.Mcolfield_allRecord.count(), 15);
    // The working record and the original record must start with the same number of fields.
    EXPECT_EQ(w->state.col_origrecord.count(), 15);
    EXPECT_EQ(w->state.Ms_marcstring, "cnmarc");
    EXPECT_EQ(w->state.n_language, 0);
    EXPECT_EQ(w->state.flag_gridedit, -1);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    // Grid and tree show every field.
    int rows = 0;
    // Counting starts at row 2 and takes a row only when column 2 holds text, so blank rows do not
    // inflate the total that must match the 15 fields of the record.
    for (int r = 2; r < w->state.grid.Rows(); ++r)
        if (!w->state.grid.TextMatrix(r, 2).isEmpty()) ++rows;
    EXPECT_EQ(rows, 15);
    // The logo the seed installed shows on the toolbar.
    EXPECT_TRUE(QFile::exists(AppState().str_apppath + "ravozo.ico"));
    ASSERT_TRUE(w->pic2->pixmap().toImage().width() > 0);
}

TEST_F(EditorWindowOpen, DefaultNamingADeletedFileIsRewritten) {
    // The test never creates this file, so the setting names a template that cannot be loaded.
    const QString gone = AppState().str_apppath + "module/mine.cmu";
    SaveSetting(kAppMy, "defaultmodule\\defaultmodule", "filename", gone);
    Formbm* w = OpenDefault();
    ASSERT_TRUE(w);
    const QString fallback = AppState().str_apppath + "module/cnbk0.cmu";
    EXPECT_EQ(w->state.str_template, fallback);
    // The stored setting must change too, not just the window's state; otherwise the next window
    // would start from the missing file again.
    EXPECT_EQ(GetSetting(kAppMy, "defaultmodule\\defaultmodule", "filename"), fallback);
    EXPECT_EQ(w->state.Mcolfield_allRecord.count(), 15);
}

TEST_F(EditorWindowOpen, CancelledRecordFileClosesTheNewWindowUnasked) {
    // Takes slot 1, so the window that the load command creates lands in slot 2, the one checked
    // below.
    ASSERT_TRUE(OpenDefault());
    ScopedScriptedPrompts prompts;
    // The cancel has to be queued before the command runs, because the file question is asked
    // while the command is at work.
    prompts.answerCancel();
    Formbm* first = EditorWindowAt(1);
    first->RunCommand("mnuFileLoad");
    Settle();
    EXPECT_EQ(OpenEditors(), 1);
    EXPECT_EQ(EditorWindowAt(2), nullptr);
    // After the cancel, slot 2 must read -1 as well as hold no window.
    EXPECT_EQ(AppState().flag_bmwinfree.value(2), -1);
    // Asserted, not just expected, because the next line indexes the first entry.
    ASSERT_EQ(prompts.asked().size(), 1);
    EXPECT_EQ(prompts.asked()[0].kind, AskedPrompt::OpenFile);  // no closing question
}

TEST_F(EditorWindowOpen, MemoOfALocalRowIsReadWithTheNameBound) {
    auto db = AppState().db_local;
    ASSERT_TRUE(db);
    // The apostrophe in the name would end a quoted SQL literal early. It is bound as a parameter
    // here, and the editor's own lookup has to cope with the same name.
    db->Execute("insert into table_marc (recordid, editid, editstatus, message) values (?, ?, 0, ?)",
                {77, "O'Brien", "待核对出版年"});
    colfield rec;
    rec.append("000", "", "nam0 22", "cnmarc", "nothing");
    rec.append("200", "1 ", "|a书名", "cnmarc", "nothing");
    // The request points to a copy of the record, and the same request is opened twice below.
    EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(rec), "cnmarc");
    request.editId = "O'Brien";
    request.recordId = 77;
    Formbm* w = Open(request);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->txtmemo->toPlainText(), "待核对出版年");

    // A record from no local row reads no memo; a broken database stops no
    // load.
    AppState().db_local.reset();
    // The request still carries the row's name and number, but the application's database handle
    // is now empty. The memo therefore stays blank, while both fields still arrive because they
    // travel in the request itself.
    Formbm* other = Open(request);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->txtmemo->toPlainText().isEmpty());
    EXPECT_EQ(other->state.Mcolfield_allRecord.count(), 2);
}

TEST_F(EditorWindowOpen, UnionWesternRecordIsTheOverwriteTargetAndHidesReplace) {
    // The three settings work as a chain: the default host is named "union", that name leads to
    // its address, and the last gives the database for western records. An editor opened with this
    // same address and database is the one expected to become the target.
    SaveSetting("d3950urodir", "defaulthost1", "hostname", "union");
    SaveSetting("d3950urodir", "hosts\\union", "url", "uc.example.org:210");
    SaveSetting("d3950urodir", "defaulthost1\\usdatabase", "databasename", "uc_west");
    colfield rec;
    rec.append("000", "", "nam a  ", "usmarc", "nothing");
    rec.append("001", "", "VSKB10999", "usmarc", "nothing");
    rec.append("245", "10", "|aTitle", "usmarc", "nothing");
    // Both windows get the same record, so only host and database can account for their different
    // behaviour.
    Formbm* local = OpenRecord(rec, "usmarc", "127.0.0.1:210", "demo");
    Formbm* uni = OpenRecord(rec, "usmarc", "uc.example.org:210", "uc_west");
    ASSERT_TRUE(local && uni);
    // Activation goes through the MDI subwindow, which is the editor's parent widget.
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(uni->parentWidget()));
    Settle();
    EXPECT_FALSE(uni->mnu_replace->isVisible());
    EXPECT_FALSE(uni->ToolButton("replace")->isEnabled());
    EXPECT_EQ(frame->unionEditor, uni);
    EXPECT_EQ(uni->state.n_language, 1);

    // Another record leaves the target; closing the target empties it.
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(local->parentWidget()));
    Settle();
    EXPECT_TRUE(local->mnu_replace->isVisible());
    EXPECT_TRUE(local->ToolButton("replace")->isEnabled());
    EXPECT_EQ(frame->unionEditor, uni);
    uni->UnloadSelf();
    Settle();
    EXPECT_FALSE(frame->unionEditor);
}

TEST_F(EditorWindowOpen, SizesFollowTheSavedValuesTheMinimumAndTheSplitter) {
    struct Case {
        const char* height;  // nullptr: nothing saved
        const char* width;
        int expectHeight, expectWidth;
    };
    // A height of 4000 gives 7600, while the width of 12000 beside it is kept, so each value is
    // judged by itself. 10000 by 16000 is not trimmed to a nearby limit but opens at the same 7600
    // by 11800 as with nothing saved. 9000 by 13000 is used as it stands.
    const Case cases[] = {
        {nullptr, nullptr, 7600, 11800},  // default 11200 wide grows to the minimum
        {"4000", "12000", 7600, 12000},
        {"10000", "16000", 7600, 11800},
        {"9000", "13000", 9000, 13000},
    };
    for (const Case& c : cases) {
        // Clears both values of the previous case; without this, a case with nothing saved could
        // pick up leftovers.
        DeleteSetting(kAppMy, "defaultwindowsize");
        if (c.height) {
            SaveSetting(kAppMy, "defaultwindowsize", "height", c.height);
            SaveSetting(kAppMy, "defaultwindowsize", "width", c.width);
        }
        Formbm* w = OpenDefault();
        ASSERT_TRUE(w);
        Settle();
        EXPECT_EQ(w->WindowHeightTwips(), c.expectHeight) << (c.height ? c.height : "none");
        EXPECT_EQ(w->WindowWidthTwips(), c.expectWidth) << (c.height ? c.height : "none");
        EXPECT_EQ(w->parentWidget()->pos(), QPoint(0, 0));
        // The tree starts at its default width beside the grid.
        EXPECT_EQ(w->TreeWidthTwips(), Formbm::DefaultTreeWidthTwips());
        EXPECT_GT(w->fg3->width(), 0);

        // A drag to 200 reveals a tree 1300 wide; to the right edge, the
        // width less 1500.
        w->SizeControls(200);
        EXPECT_EQ(w->TreeWidthTwips(), 1300);
        EXPECT_TRUE(w->tvwdb->isVisible());
        w->SizeControls(w->WindowWidthTwips());
        // For the window 13000 wide this is 11500, and for one 11800 wide it is 10300.
        EXPECT_EQ(w->TreeWidthTwips(), w->WindowWidthTwips() - 1500);
        w->UnloadSelf();
        Settle();
    }
}

TEST_F(EditorWindowOpen, ResizeKeepsTheMinimumAndWidensTheContentColumn) {
    Formbm* w = OpenDefault();
    ASSERT_TRUE(w);
    QWidget* sub = w->parentWidget();
    // Both measures lie below the minimum. The height stops at 4000, which is lower than the 7600
    // a window opens at.
    sub->resize(TwipsToPixels(6000), TwipsToPixels(3000));
    Settle();
    EXPECT_EQ(w->WindowWidthTwips(), 11800);
    EXPECT_EQ(w->WindowHeightTwips(), 4000);

    const int before = w->state.grid.ColWidth(5);
    int others = 0;
    // Summed before the second resize, so the later check also fails if any of columns 0 to 4
    // changes width.
    for (int c = 0; c <= 4; ++c) others += w->state.grid.ColWidth(c);
    sub->resize(TwipsToPixels(15000), TwipsToPixels(8000));
    Settle();
    // Column 5 takes what the others leave, less 550: in a window 15000 wide whose other columns
    // add up to 4000, it would be 10450.
    EXPECT_EQ(w->state.grid.ColWidth(5), w->WindowWidthTwips() - others - 550);
    EXPECT_NE(w->state.grid.ColWidth(5), before);
}

TEST_F(EditorWindowOpen, SavedSizeAndColumnsOpenTheNextWindow) {
    Formbm* w = OpenDefault();
    ASSERT_TRUE(w);
    w->parentWidget()->resize(TwipsToPixels(13500), TwipsToPixels(9000));
    Settle();
    w->state.grid.SetColWidth(1, 2500);
    ScopedScriptedPrompts prompts;
    w->RunCommand("mnusavecolwidth");
    EXPECT_EQ(prompts.messages(), QStringList{"保存完毕"});
    EXPECT_EQ(GetSetting(kAppMy, "defaultcolwidth", "col1"), "2500");
    Formbm* next = OpenDefault();
    ASSERT_TRUE(next);
    Settle();
    // Compared with what the first window reports, not with 13500 and 9000, so pixel conversion
    // cannot upset the check.
    EXPECT_EQ(next->WindowWidthTwips(), w->WindowWidthTwips());
    EXPECT_EQ(next->WindowHeightTwips(), w->WindowHeightTwips());
    EXPECT_EQ(next->state.grid.ColWidth(1), 2500);
}

TEST_F(EditorWindowOpen, MissingLogoStopsNoPlacement) {
    // Removal fails if the file is absent, so this also proves that the logo was there to lose.
    ASSERT_TRUE(QFile::remove(AppState().str_apppath + "ravozo.ico"));
    ScopedScriptedPrompts prompts;
    Formbm* w = OpenDefault();
    ASSERT_TRUE(w);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_TRUE(w->pic2->pixmap().isNull());
    // The captions of the resource strings and the submit commands follow.
    EXPECT_EQ(w->mnuFile->title(), "文件(&F)");
    EXPECT_EQ(w->mnuSubmit->text(), "提交(&T)");
    EXPECT_EQ(w->MenuItem("mnuEditCopy")->text(), "复制(&C)");
    EXPECT_EQ(w->MenuItem("mnuarrange")->text(), "平铺(&P)");
    EXPECT_TRUE(w->mnuSubmit->isVisible());
    EXPECT_TRUE(w->ToolButton("submit")->isVisible());
    // The full opening height shows that loading went on to size the window after the logo was not
    // found.
    EXPECT_EQ(w->WindowHeightTwips(), 7600);
}

TEST_F(EditorWindowOpen, ActivationReturnsToTheGridCell) {
    Formbm* a = OpenDefault();
    Formbm* b = OpenDefault();
    ASSERT_TRUE(a && b);
    auto activate = [this](Formbm* f) {
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(f->parentWidget()));
        Settle();
    };
    // The grid's click handler makes the cursor's row the current row.
    RecordGrid& g = a->state.grid;
    g.SetCursor(4, 3);
    // Zero serves as a marker: it differs from the cursor's row 4, so any click replayed on
    // activation shows up as a change.
    g.n_currow = 0;
    // The other window has to become active first, or activating this one would be no change at
    // all.
    activate(b);
    activate(a);
    EXPECT_EQ(a->state.flag_editing, -1);
    EXPECT_EQ(g.n_currow, 0) << "no click on an indicator cell";
    EXPECT_EQ(frame->activeChild, a);
    g.SetCursor(4, 5);
    activate(b);
    EXPECT_EQ(frame->activeChild, b);
    activate(a);
    EXPECT_EQ(g.n_currow, 4) << "the content cell is clicked again";
    EXPECT_EQ(frame->activeChild, a);
}

TEST_F(EditorWindowOpen, ServicesReachEveryNewWindowThroughItsContext) {
    // The links of every new window are set up once, through its context.
    QStringList linked;
    // Registered before the first window opens, since the hook runs while a window is being set
    // up.
    EditorServices().connectLinks = [&linked](EditorWindowContext& w) {
        const EditorWindowLinks links = w.Links();
        linked << links.upload->objectName() + "," + links.notification->objectName() + "," +
                      links.uploadWatchdog->objectName() + "," + links.notificationWatchdog->objectName();
    };
    Formbm* w = OpenDefault();
    ASSERT_TRUE(w);
    EXPECT_EQ(linked, QStringList{"ZClient1,ZClient2,Timer1,Timer2"});
    ASSERT_TRUE(OpenDefault());
    EXPECT_EQ(linked.size(), 2);
    // A follow-up does nothing while its service is empty; a registered one
    // runs with the window's context.
    int runs = 0;
    w->AddPinyinSubfield("200", "|a", 0);
    EditorServices().addPinyinSubfield = [&runs, w](EditorWindowContext& c, const QString& tag, const QString& code,
                                                    int) {
        // Comparing addresses proves that the service receives the window's live record and not a
        // copy.
        EXPECT_EQ(&c.Record(), &w->state.Mcolfield_allRecord);
        EXPECT_EQ(tag + code, "200|a");
        ++runs;
    };
    w->AddPinyinSubfield("200", "|a", 0);
    EXPECT_EQ(runs, 1);
}

TEST_F(EditorWindowOpen, StateOfOtherSubsystemsIsKeptPerWindowAndGoesWithIt) {
    // Counts its living instances, so the test can see when a window destroys its state. The
    // counter sits in a static function because a local class cannot have static data members.
    struct Session {
        explicit Session(EditorWindowContext& w) : record(&w.Record()) { ++alive(); }
        ~Session() { --alive(); }
        static int& alive() {
            static int n = 0;
            return n;
        }
        colfield* record;
        int uses = 0;
    };
    Formbm* a = OpenDefault();
    Formbm* b = OpenDefault();
    ASSERT_TRUE(a && b);
    EditorWindowContext& ca = *a;
    EditorWindowContext& cb = *b;
    // Looking up state does not create it; the first Attached() call below does, and later calls
    // return the same object.
    EXPECT_EQ(ca.FindAttached<Session>(), nullptr);
    ++ca.Attached<Session>().uses;
    ++ca.Attached<Session>().uses;
    ++cb.Attached<Session>().uses;
    EXPECT_EQ(ca.Attached<Session>().uses, 2);
    EXPECT_EQ(cb.Attached<Session>().uses, 1);
    EXPECT_EQ(ca.Attached<Session>().record, &a->state.Mcolfield_allRecord);
    EXPECT_EQ(Session::alive(), 2);
    // Closing a window destroys its state with it.
    a->UnloadSelf();
    // Objects handed to deleteLater() go only when this event is delivered, so it is sent
    // explicitly. Neither the first window nor its context reference may be used afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Session::alive(), 1);
    // State can also be dropped while its window stays open.
    cb.DropAttached<Session>();
    EXPECT_EQ(Session::alive(), 0);
}

}  // namespace
