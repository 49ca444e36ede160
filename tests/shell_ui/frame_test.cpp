// The frame window: its load step, menus, window tables, openers, the MDI
// menu rule and the window activated last.
#include "authority/ui/Formgf.h"
#include "editorwindow/ui/Formbm.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_file_writer.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "shell/program_end.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"
#include "ui_frame.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

// Drives a loaded frame through its menu actions and the window openers, then checks captions,
// slot tables and shared state. The fixture creates the local database and shows the frame, which
// opens search window 1 by itself; that window therefore holds the first search slot in the tests
// below. Search windows, record editors and authority editors have separate slot tables in
// AppState(), and the slot number ends the caption. Scripted answers must be queued before the
// action that asks for them. Activation and closing finish through events, so the helpers process
// events before a test looks at the result.
QStringList Titles(const QList<QMenu*>& menus) {
    QStringList out;
    for (QMenu* m : menus) out << m->title();
    return out;
}

// Reads the captions from the inner widgets, not from the MDI subwindows around them. The order is
// that of subWindowList(), which by default is the order of creation.
QStringList OpenCaptions(MDIMainForm& frame) {
    QStringList out;
    for (QMdiSubWindow* w : frame.mdiArea()->subWindowList()) out << w->widget()->windowTitle();
    return out;
}

// Owns the frame for one test. Child windows are reached through raw pointers or by slot number,
// and none may be used after TearDown has reset the frame.
class Frame : public testing::Test {
protected:
    // The database file and its tables come first, so that they exist when the frame loads. A
    // failed ASSERT here makes the test framework skip the test body, which is why the tests use
    // frame unchecked.
    void SetUp() override {
        auto db = Database::Create(ProgramFolder() + kLocalDbFile);
        CreateLocalDatabaseSchema(*db);
        frame = ShowLoadedFrame();
        ASSERT_TRUE(frame);
        QApplication::processEvents();
    }
    void TearDown() override { frame.reset(); }

    // The child must sit directly in its MDI subwindow. With another parent the cast gives null,
    // and setActiveSubWindow(nullptr) deactivates the current window instead of reporting an
    // error.
    void Activate(QWidget* child) {
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(child->parentWidget()));
        QApplication::processEvents();
    }
    // Closes the surrounding subwindow, as its close button would, so the child can still ask and
    // refuse. The child may therefore be open afterwards, and a closed one may still await its
    // deferred deletion.
    static void Close(QWidget* child) {
        child->parentWidget()->close();
        QApplication::processEvents();
    }
    // Lets closed windows go (their frames delete them later).
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<MDIMainForm> frame;
};

TEST_F(Frame, LoadsWithItsCaptionMenusAndSearchWindowOne) {
    EXPECT_EQ(frame->windowTitle(), "Brelmio V3.3.9");
    EXPECT_EQ(Titles(frame->FrameMenus()), (QStringList{"文件", "选项", "窗体", "帮助"}));
    // Search window 1 is the active child, so its menus are in view.
    EXPECT_EQ(frame->MenusInView(), SearchWindowAt(1)->OwnMenus());
    // One row for each checked menu entry. Submenus are represented by their menuAction(), which
    // carries the caption and visibility, so they fit the same table as plain items.
    struct Item {
        QAction* action;
        const char* caption;
        bool visible;
    } items[] = {
        {frame->mnuNew, "查询", true},
        {frame->mnumodule->menuAction(), "编目", true},
        {frame->mnuOriginEdit, "原编(缺省模板)", true},
        {frame->mnuFileLoad, "打开记录", true},
        {frame->mnuPrintSetup, "打印设置", false},
        {frame->mnuExit, "退出", true},
        {frame->mnuOptionTool, "工具条", true},
        {frame->mnuOptionStatus, "状态条", true},
        {frame->mnuOptionSetting->menuAction(), "设置", true},
        {frame->mnuSettingHost, "主机与数据库", true},
        {frame->mnuSettingAttribute, "属性设置", false},
        {frame->mnuSettingMarc, "marc设置", true},
    };
    for (const auto& i : items) {
        EXPECT_EQ(i.action->text(), QString::fromUtf8(i.caption));
        EXPECT_EQ(i.action->isVisible(), i.visible) << i.caption;
    }
    EXPECT_TRUE(frame->mnuLine11->isSeparator());
    EXPECT_TRUE(frame->mnuhelp->actions().isEmpty());

    EXPECT_EQ(OpenCaptions(*frame), QStringList{"查找窗体1"});
    frmqueryresult* w1 = SearchWindowAt(1);
    ASSERT_TRUE(w1);
    EXPECT_EQ(w1->Tag(), "1");
    EXPECT_TRUE(w1->winstate.isEmpty());
    EXPECT_TRUE(w1->str_RPN_Query.isEmpty());
    // Window 1 lists the user's own records when it turns to the local ones.
    EXPECT_EQ(w1->flag_ownrecords, -1);
    EXPECT_EQ(w1->flag_localwin, 0);
    // The index is the slot number: 0 marks a slot in use and -1 a free one. Entry 0 belongs to no
    // window and stays -1, so {-1, 0} means that slot 1 is taken.
    EXPECT_EQ(AppState().flag_querywinfree, (QVector<int>{-1, 0}));
}

TEST_F(Frame, OptionMenuSeparatorIsALineNotATextItem) {
    QMenu* menu = frame->mnuOption;
    // popup() returns at once, where exec() would block the test until the menu closed. Once
    // shown, the menu has been laid out and its item heights can be measured.
    menu->popup(frame->mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[2], frame->mnuLine11);
    EXPECT_TRUE(frame->mnuLine11->isSeparator());
    EXPECT_TRUE(frame->mnuLine11->text().isEmpty());
    // Drawn as a thin line between the items, lower than any text item.
    const int lineHeight = menu->actionGeometry(frame->mnuLine11).height();
    // A text item must be more than twice as high as the line: with a line of 5 pixels, an item of
    // 10 fails and one of 11 passes.
    for (QAction* item : {frame->mnuOptionTool, frame->mnuOptionStatus, frame->mnuOptionSetting->menuAction()})
        EXPECT_LT(lineHeight * 2, menu->actionGeometry(item).height()) << item->text().toStdString();
    menu->hide();
}

TEST_F(Frame, SearchWindowSlotsAreReused) {
    frame->mnuNew->trigger();
    frame->mnuNew->trigger();
    EXPECT_EQ(OpenCaptions(*frame), (QStringList{"查找窗体1", "查找窗体2", "查找窗体3"}));
    // Closing the middle window leaves a gap: the table becomes {-1, 0, -1, 0}, and the next
    // window fills slot 2 instead of adding a slot 4.
    Close(SearchWindowAt(2));
    EXPECT_EQ(SearchWindowAt(2), nullptr);
    EXPECT_EQ(AppState().flag_querywinfree, (QVector<int>{-1, 0, -1, 0}));
    frmqueryresult* again = OpenSearchWindow("select", "", "cnmarc");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->windowTitle(), "查找窗体2");
    EXPECT_EQ(again->winstate, "select");
    // The closed window goes later; the new one in its slot stays.
    QPointer<frmqueryresult> guard(again);
    // Runs the pending deletion of the old window 2. The QPointer turns null if that also destroys
    // its successor, and the lookup below shows that the late cleanup leaves the reused slot
    // alone.
    Flush();
    EXPECT_TRUE(guard);
    EXPECT_EQ(SearchWindowAt(2), again);
    // All closed: the next one is 1 again, the table keeps its size.
    for (int s : {1, 2, 3}) Close(SearchWindowAt(s));
    EXPECT_EQ(OpenSearchWindow("select", "", "cnmarc")->windowTitle(), "查找窗体1");
    // Three slots plus the unused entry 0 make 4; closing windows marks slots free without
    // shrinking the table.
    EXPECT_EQ(AppState().flag_querywinfree.size(), 4);
}

TEST_F(Frame, SearchWindowModesAndCaptions) {
    // The first request flag makes the window a local one, the second limits it to the user's own
    // records. Both arrive in the window as -1 for true and 0 for false. Search window 1 is
    // already open, hence the 2 in the caption.
    frmqueryresult* local = OpenSearchWindow("select", "", "cnmarc", SearchWindowRequest{true, true});
    ASSERT_TRUE(local);
    EXPECT_EQ(local->windowTitle(), "本地记录2");
    EXPECT_EQ(local->flag_localwin, -1);
    EXPECT_EQ(local->flag_ownrecords, -1);
    // The proof-reading list, and a window opened later is no local one.
    frmqueryresult* proof = OpenSearchWindow("select", "", "cnmarc", SearchWindowRequest{true, false});
    ASSERT_TRUE(proof);
    EXPECT_EQ(proof->flag_localwin, -1);
    EXPECT_EQ(proof->flag_ownrecords, 0);
    frmqueryresult* plain = OpenSearchWindow("select", "", "cnmarc");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->flag_localwin, 0);
    EXPECT_EQ(plain->flag_ownrecords, 0);
    // Opening the two later windows must not alter the flags of the first, so the mode belongs to
    // the window and is not shared.
    EXPECT_EQ(local->flag_localwin, -1);
    // Frees slots 3 and 4 while the local window keeps slot 2, so the lookup window below takes 3,
    // the lowest free one.
    for (frmqueryresult* w : {proof, plain}) Close(w);

    // This mode changes the caption and keeps the query text unaltered in the window.
    frmqueryresult* lookup = OpenSearchWindow("gf_default1", "@attr 1=1003 \"李白\"", "cnmarc");
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->windowTitle(), "规范查找窗体3");
    EXPECT_EQ(lookup->str_RPN_Query, "@attr 1=1003 \"李白\"");
    EXPECT_EQ(lookup->flag_localwin, 0);
}

// Follows the two menu routes to a record editor, first the default template and then a record
// file, with a cancelled file choice in between.
TEST_F(Frame, EditorsOpenFromTheFrameMenu) {
    // The default template is missing: the window opens all the same.
    frame->mnuOriginEdit->trigger();
    Formbm* e1 = EditorWindowAt(1);
    ASSERT_TRUE(e1);
    EXPECT_EQ(e1->windowTitle(), "编目窗体： BK-cnmarc1");
    EXPECT_EQ(e1->state.str_template, ProgramFolder() + "module/cnbk0.cmu");
    // Opening from the default template also leaves its path in the settings, even though the file
    // is missing.
    EXPECT_EQ(GetSetting(kAppMy, "defaultmodule\\defaultmodule", "filename"), ProgramFolder() + "module/cnbk0.cmu");
    EXPECT_EQ(e1->state.flag_origin, 0);

    // 打开记录 with the file choice cancelled: no window, the slot free, no message.
    ScopedScriptedPrompts prompts;
    prompts.answerCancel();
    frame->mnuFileLoad->trigger();
    EXPECT_EQ(EditorWindowAt(2), nullptr);
    // The cancelled attempt had already extended the table for slot 2, and the slot is given back
    // as -1. That lets the next successful open take number 2.
    EXPECT_EQ(AppState().flag_bmwinfree, (QVector<int>{-1, 0, -1}));
    EXPECT_TRUE(prompts.messages().isEmpty());
    // asked() lists the file dialog as well, while messages() holds only message texts. One prompt
    // with no message shows that the cancel was silent.
    EXPECT_EQ(prompts.asked().size(), 1);
    EXPECT_EQ(prompts.asked()[0].kind, AskedPrompt::OpenFile);
    EXPECT_EQ(prompts.asked()[0].text, "载入文件");

    // A chosen record file: the second editor takes slot 2.
    colfield record;
    record.append("000", "", "00000nam  2200000   4500", "usmarc", "nothing");
    record.append("245", "10", "|aTitle", "usmarc", "nothing");
    bool built = false;
    // Success is reported through the last argument, so built is checked before the bytes are
    // written to disk.
    const QByteArray bytes = BuildRecordFileBytes(record, "usmarc", TestTempDir() + "/r.usu", false, {}, &built);
    ASSERT_TRUE(built);
    ASSERT_TRUE(WriteFileBytes(TestTempDir() + "/r.usu", bytes));
    prompts.answerText(TestTempDir() + "/r.usu");
    frame->mnuFileLoad->trigger();
    Formbm* e2 = EditorWindowAt(2);
    ASSERT_TRUE(e2);
    EXPECT_EQ(e2->windowTitle(), "编目窗体： BK-usmarc2");
    EXPECT_EQ(e2->state.str_filename, TestTempDir() + "/r.usu");
}

// Checks what an editor takes over from a request: the cleaned record in three separate copies and
// the plain values describing its origin.
TEST_F(Frame, HandedRecordGoesIntoThreeCopies) {
    auto rec = std::make_shared<colfield>();
    rec->append("000", "", "nam 2", "usmarc", "nothing");
    rec->append("245", "10", "|aTitle", "usmarc", "nothing");
    // Goes in as the third field, but its tag is not all digits and it is dropped. That is why the
    // three copies below count 2 fields.
    rec->append("2A5", "10", "|adropped", "usmarc", "nothing");
    EditorOpenRequest request = EditorOpenRequest::HandedOver(rec, "usmarc-rus");
    request.sourceHost = "127.0.0.1";
    request.sourceDb = "uc";
    request.editId = "3";
    request.recordId = 12;
    request.forEditing = false;
    Formbm* e = OpenEditorWindow(request);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->windowTitle(), "编目窗体 BK-usmarc1");
    EXPECT_EQ(e->state.Ms_marcstring, "usmarc");  // a USMARC record catalogued in Russian
    EXPECT_EQ(e->state.Mcolfield_allRecord.count(), 2);
    EXPECT_EQ(e->state.col_origrecord.count(), 2);
    EXPECT_EQ(e->state.col_serverrecord.count(), 2);
    // Independent copies.
    e->state.Mcolfield_allRecord.Item(2).content = "|achanged";
    EXPECT_EQ(e->state.col_origrecord.Item(2).content, "|aTitle");
    // The window keeps no share of the handed record.
    request = EditorOpenRequest();
    // The request held a share of the record too, so it is emptied first. A count of 1 then means
    // that rec is the sole owner and the editor works on its own data.
    EXPECT_EQ(rec.use_count(), 1);
    EXPECT_EQ(e->state.str_sourcehost, "127.0.0.1");
    EXPECT_EQ(e->state.str_sourcedb, "uc");
    EXPECT_EQ(e->state.str_editid, "3");
    EXPECT_EQ(e->state.n_recordid, 12);
    // Flags keep the -1 and 0 convention: forEditing = false becomes 0, and having received a
    // record becomes -1.
    EXPECT_EQ(e->state.flag_forediting, 0);
    EXPECT_EQ(e->state.flag_haverecord, -1);
    EXPECT_EQ(e->Tag(), "1");
}

// Covers the closing question: Cancel keeps the window, OK closes it and frees its slot, and
// UnloadSelf() skips the question.
TEST_F(Frame, EditorCloseAsksUnlessExempted) {
    const EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(), "cnmarc");
    Formbm* e = OpenEditorWindow(request);
    ASSERT_TRUE(e);
    ScopedScriptedPrompts prompts;
    prompts.answer(vbCancel);
    Close(e);
    ASSERT_TRUE(EditorWindowAt(1));
    EXPECT_EQ(prompts.messages(), QStringList{"是否要关闭窗口?"});
    // A refused close must reset this flag, so that the window is not left in a closing state and
    // the second attempt asks anew.
    EXPECT_EQ(e->state.flag_closing, 0);
    prompts.answer(vbOK);
    Close(e);
    EXPECT_FALSE(EditorWindowAt(1));
    EXPECT_EQ(AppState().flag_bmwinfree, (QVector<int>{-1, -1}));

    // A window closed from its own code closes unasked; the next one asks
    // again.
    Formbm* quiet = OpenEditorWindow(request);
    // Drops the messages recorded so far; the checks below compare whole lists and would otherwise
    // see the earlier question.
    prompts.clear();
    quiet->UnloadSelf();
    QApplication::processEvents();
    EXPECT_FALSE(EditorWindowAt(1));
    EXPECT_TRUE(prompts.asked().isEmpty());
    Formbm* next = OpenEditorWindow(request);
    ASSERT_TRUE(next);
    prompts.answer(vbCancel);
    Close(next);
    // The exemption ended with the window that used it: a later editor in the same slot asks
    // again.
    EXPECT_EQ(prompts.messages(), QStringList{"是否要关闭窗口?"});
    EXPECT_TRUE(EditorWindowAt(1));
}

// Opens authority editors from a handed record, from a template picked in the dialog and from the
// stored default template, then checks how slots are released on cancel and on close.
TEST_F(Frame, AuthorityEditors) {
    ProcessState& s = AppState();
    auto rec = std::make_shared<colfield>();
    rec->append("000", "", "nz  a", "usmarc", "nothing");
    rec->append("100", "1 ", "|aLi, Bai", "usmarc", "nothing");
    const EditorOpenRequest handed = EditorOpenRequest::HandedOver(rec, "usmarc");
    Formgf* a1 = OpenAuthorityEditorWindow(handed);
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->windowTitle(), "规范编目窗体：1");
    // The authority format is the record format with "gf" in front, so "usmarc" gives "gfusmarc".
    EXPECT_EQ(a1->editor->str_gfmarc, "gfusmarc");
    EXPECT_EQ(a1->editor->col_record.count(), 2);
    QTemporaryDir templates;
    const QString templatePath = templates.filePath("gfcn.cmu");
    {
        // The file object lives in an inner scope, so its data is flushed and the file closed
        // before an editor reads the template.
        QFile t(templatePath);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        const QString text = QStringLiteral("200, 0,|a\x1C");
        // FF FE is the byte order mark of UTF-16 little endian, so the loop appends the low byte
        // of each character first: "2" becomes 32 00. The explicit length sets the size of the
        // mark without counting to a terminator.
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar ch : text) bytes.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
        t.write(bytes);
    }
    // A template window opens on the template picked in the dialog; Cancel
    // opens nothing.
    ScopedScriptedPrompts prompts;
    EditorOpenRequest templateWindow = handed;
    templateWindow.templateEditing = true;
    prompts.answerCancel();
    // The cancelled choice returns null and uses up no number, so the next template window is
    // still number 2.
    EXPECT_FALSE(OpenAuthorityEditorWindow(templateWindow));
    prompts.answerText(templatePath);
    Formgf* a2 = OpenAuthorityEditorWindow(templateWindow);
    ASSERT_TRUE(a2);
    EXPECT_EQ(a2->windowTitle(), "规范模板窗体：2");
    EXPECT_EQ(a2->editor->str_template, templatePath);

    // A new record from the default authority template.
    EditorOpenRequest newRecord;
    newRecord.newAuthorityRecord = true;
    // The new record gets its template from this setting, so no dialog is needed. The template's
    // single line becomes the single field 200 checked below.
    SaveSetting(kAppMy, "defaultmodule\\gfdefaultmodule", "filename", templatePath);
    Formgf* a3 = OpenAuthorityEditorWindow(newRecord);
    ASSERT_TRUE(a3);
    EXPECT_EQ(a3->editor->str_template, templatePath);
    EXPECT_EQ(a3->editor->str_gfmarc, "gfcnmarc");
    EXPECT_EQ(a3->editor->str_marctype, "cnmarc");
    ASSERT_EQ(a3->editor->col_record.count(), 1);
    EXPECT_EQ(a3->editor->col_record.Item(1).id, "200");

    // No default template and the choice cancelled: no window, slot free.
    DeleteSetting(kAppMy, "defaultmodule\\gfdefaultmodule");
    prompts.answerCancel();
    EXPECT_FALSE(OpenAuthorityEditorWindow(newRecord));
    // Slots 1 to 3 are the open editors. The cancelled fourth attempt extended the table, but its
    // slot is free again.
    EXPECT_EQ(s.flag_gfwinfree, (QVector<int>{-1, 0, 0, 0, -1}));

    // Closing asks; Cancel keeps the window and its slot.
    prompts.answer(vbCancel).answer(vbOK);
    Close(a2);
    EXPECT_TRUE(AuthorityEditorWindowAt(2));
    Close(a2);
    EXPECT_FALSE(AuthorityEditorWindowAt(2));
    EXPECT_EQ(s.flag_gfwinfree[2], -1);
    EXPECT_EQ(prompts.messages(), (QStringList{"是否要关闭窗口?", "是否要关闭窗口?"}));
}

// The Active functions filter one remembered window by kind: when a search window is active,
// ActiveEditorWindow() returns null although editors are open, and the reverse holds too. Tags are
// slot numbers within one kind, so an editor and a search window can both have tag "2".
TEST_F(Frame, ActiveChildFollowsTheLastActivatedWindow) {
    const EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(), "cnmarc");
    Formbm* e1 = OpenEditorWindow(request);
    Formbm* e2 = OpenEditorWindow(request);
    ASSERT_TRUE(e1 && e2);
    EXPECT_EQ(frame->activeChild, e2);
    EXPECT_EQ(ActiveEditorWindow(), e2);
    EXPECT_EQ(ActiveSearchWindow(), nullptr);
    EXPECT_EQ(ActiveWindowTag(), "2");
    frmqueryresult* s2 = OpenSearchWindow("select", "", "cnmarc");
    ASSERT_TRUE(s2);
    EXPECT_EQ(frame->activeChild, s2);
    EXPECT_EQ(ActiveSearchWindow(), s2);
    EXPECT_EQ(ActiveEditorWindow(), nullptr);
    EXPECT_EQ(ActiveWindowTag(), "2");  // search window 2 (slot of the search table)
    Activate(e1);
    EXPECT_EQ(ActiveEditorWindow(), e1);
    EXPECT_EQ(ActiveWindowTag(), "1");
    Activate(e2);
    Activate(SearchWindowAt(1));
    EXPECT_EQ(ActiveSearchWindow(), SearchWindowAt(1));
    EXPECT_EQ(ActiveWindowTag(), "1");
    // Authority editors do not become it.
    Activate(e2);
    ASSERT_TRUE(OpenAuthorityEditorWindow(request));
    // The authority editor has just been opened, yet the remembered child is still e2, so code
    // that asks for the active editor keeps its target.
    EXPECT_EQ(frame->activeChild, e2);
    EXPECT_EQ(ActiveEditorWindow(), e2);
    // A closed window is no active window.
    e2->UnloadSelf();
    Flush();
    // Editor e1 is still open, but it does not silently take the place of the closed one.
    EXPECT_EQ(ActiveEditorWindow(), nullptr);
}

// Moves between an editor and search window 1 and checks that the menus in view are those of the
// active child, also after a close makes another child active.
TEST_F(Frame, ActiveChildMenusReplaceTheFrameMenus) {
    Formbm* e = OpenEditorWindow(EditorOpenRequest::HandedOver(std::make_shared<colfield>(), "cnmarc"));
    ASSERT_TRUE(e);
    EXPECT_EQ(Titles(frame->MenusInView()),
              (QStringList{"文件(&F)", "编辑(&E)", "模板(&M)", "选项(&O)", "设置(&S)", "窗口(&W)", "帮助(&H)"}));
    Activate(SearchWindowAt(1));
    EXPECT_EQ(frame->MenusInView(), SearchWindowAt(1)->OwnMenus());
    EXPECT_EQ(frame->MenusInView().first(), SearchWindowAt(1)->mnuSession);
    Activate(e);
    EXPECT_EQ(frame->MenusInView().first(), e->mnuFile);
    e->UnloadSelf();
    QApplication::processEvents();
    // The search window is the active child again: its menus are back.
    EXPECT_EQ(frame->MenusInView(), SearchWindowAt(1)->OwnMenus());
    // The window list names the open windows.
    frame->FillWindowList(frame->mnuWindow);
    // The editor has been closed, so the list holds one entry. The "&" before the number makes the
    // digit its shortcut key.
    ASSERT_EQ(frame->mnuWindow->actions().size(), 1);
    EXPECT_EQ(frame->mnuWindow->actions()[0]->text(), "&1 查找窗体1");
}

TEST_F(Frame, SettingsItemsOpenTheirDialogs) {
    struct Case {
        QAction* item;
        const char* dialog;
    } cases[] = {{frame->mnuSettingHost, "frmDbhost"}, {frame->mnuSettingMarc, "Formset"}};
    for (const auto& c : cases) {
        ScopedScriptedPrompts prompts;
        QString shown;
        // trigger() does not return while a modal dialog is open, so the check is queued
        // beforehand and runs inside the dialog's own event loop. Closing the dialog there lets
        // trigger() return; the captured locals are still alive at that point.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = modal->metaObject()->className();
                EXPECT_EQ(modal->parentWidget(), frame.get());
                modal->close();
            }
        });
        c.item->trigger();
        // An empty string here means that no modal window was found.
        EXPECT_EQ(shown, c.dialog);
    }
}

TEST_F(Frame, ExitEndsAtOnceAndClosesTheDatabase) {
    Formbm* e = OpenEditorWindow(EditorOpenRequest::HandedOver(std::make_shared<colfield>(), "cnmarc"));
    ASSERT_TRUE(e);
    // Keeps a handle of its own, because leaving the program clears the one in AppState(). Without
    // it the test could not see that the database itself was closed.
    auto db = AppState().db_local;
    ASSERT_TRUE(db);
    ScopedScriptedPrompts prompts;
    frame->mnuExit->trigger();
    EXPECT_TRUE(ProgramEndRequested());
    // The open editor would ask on an ordinary close; the exit item bypasses that question.
    EXPECT_TRUE(prompts.asked().isEmpty());  // no window was asked
    EXPECT_FALSE(db->IsOpen());
    EXPECT_FALSE(AppState().db_local);
}

// One refusing child stops the whole close: the frame stays visible and no program end is
// requested. When the editor agrees, the frame closes and the end is requested.
TEST_F(Frame, ClosingTheFrameAsksTheChildrenFirst) {
    OpenEditorWindow(EditorOpenRequest::HandedOver(std::make_shared<colfield>(), "cnmarc"));
    ScopedScriptedPrompts prompts;
    prompts.answer(vbCancel);
    frame->close();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(ProgramEndRequested());
    prompts.answer(vbOK);
    frame->close();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(ProgramEndRequested());
}

}  // namespace
