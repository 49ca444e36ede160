// Ending the program or closing an editor that holds unsaved edits asks
// first, whichever way it goes: the frame's 连接 › 退出, the editor's
// 文件 › 退出, the search window's 连接 › 退出, the frame's close box, the
// editor's close box.
#include "app/install_commands.h"
#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_control.h"
#include "editorwindow/ui/Formbm.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "seed/seed_defaults.h"
#include "shell/program_end.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "ui_input.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// Gives each test a shown frame and one editor holding a three-field record opened for editing,
// not yet changed. The helpers edit that record through the grid as a user would, with mouse and
// keys.
class UnsavedEdits : public testing::Test {
protected:
    void SetUp() override {
        SeedDefaults();
        frame = std::make_unique<MDIMainForm>();
        frame->show();
        ASSERT_TRUE(frame->Load());
        auto rec = std::make_shared<colfield>();
        rec->marctype = "usmarc";
        rec->append("000", "", "nam a a", "usmarc", "nothing");
        // The second field appended, which the tests later read back as Item(2) of the editor's
        // record.
        rec->append("245", "10", "|aTitle", "usmarc", "nothing");
        rec->append("500", "  ", "|aNote", "usmarc", "nothing");
        EditorOpenRequest request = EditorOpenRequest::HandedOver(rec, "usmarc");
        request.forEditing = true;
        editor = OpenEditorWindow(request);
        ASSERT_TRUE(editor);
        // Lets the pending show and layout events run, so the grid has its place before a test
        // clicks in it.
        QApplication::processEvents();
    }
    // The frame goes after each test; the editor pointer is only a plain reference and is not used
    // past this point.
    void TearDown() override { frame.reset(); }

    // The first row from row 2 on whose column 2 holds the tag and whose column 4 is empty; rows
    // with the same tag but text in column 4 are passed over. Gives -1 when there is none.
    int RowOf(const QString& tag) {
        const RecordGrid& g = editor->state.grid;
        for (int r = 2; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 2) == tag && g.TextMatrix(r, 4).isEmpty()) return r;
        return -1;
    }
    // Types `text` at the end of the 245's content through the grid; with
    // `commit` Enter commits it, otherwise it stays in the open cell.
    void Edit245(const QString& text, bool commit) {
        RecordGridControl* c = editor->GridControl();
        c->setFocus();
        const QModelIndex i = c->GridIndex(RowOf("245"), 5);
        // The cell must be scrolled into view first, or the centre of its rectangle could lie
        // outside the viewport and the click would miss it.
        c->scrollTo(i);
        QTest::mouseClick(c->viewport(), Qt::LeftButton, {}, c->visualRect(i).center());
        QApplication::processEvents();
        // The click may already have opened the cell; it is opened here only if it did not.
        if (!c->EditorWidget()) c->EditCell();
        auto* edit = qobject_cast<QLineEdit*>(c->EditorWidget());
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        ASSERT_TRUE(edit);
        // Moves the cursor to the end without selecting, so the typed text is added to "|aTitle"
        // and replaces nothing.
        edit->end(false);
        QTest::keyClicks(edit, text);
        if (commit) PressKey(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The expected question comes from the program's message table, so the tests hold no copy of
    // its wording.
    QString Unsaved() const { return Message(35); }

    std::unique_ptr<MDIMainForm> frame;
    Formbm* editor = nullptr;
};

// Both answers in one test: Cancel leaves the program and the editor as they are, and the same
// command asks again, since the edit is still unsaved; OK then lets the program end.
TEST_F(UnsavedEdits, FrameExitAsksAndCancelKeepsTheProgram) {
    Edit245(" revised", true);
    // Created after the edit, so the list holds only what the exit command asks.
    ScopedScriptedPrompts prompts;
    prompts.answer(vbCancel);
    frame->mnuExit->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{Unsaved()});
    EXPECT_FALSE(ProgramEndRequested());
    EXPECT_TRUE(editor->isVisible());
    // Forgets the first question, so the next comparison again expects exactly one.
    prompts.clear();
    prompts.answer(vbOK);
    frame->mnuExit->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{Unsaved()});
    EXPECT_TRUE(ProgramEndRequested());
}

// The text is still in the open cell when the command runs. The question can appear only if the
// exit takes the cell's text into the record before it looks for unsaved edits.
TEST_F(UnsavedEdits, EditorExitAsksAboutAnEditStillInTheCell) {
    Edit245(" revised", false);
    ScopedScriptedPrompts prompts;
    prompts.answer(vbCancel);
    editor->RunCommand("mnuExit");
    QApplication::processEvents();
    EXPECT_EQ(prompts.messages(), QStringList{Unsaved()});
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->mdiArea()->subWindowList().contains(editor->parentWidget()));
    // The edit counted: it is in the record now.
    EXPECT_TRUE(editor->state.Mcolfield_allRecord.Item(2).content.endsWith(" revised"));
}

// 文件 › 退出 chosen with the mouse in a second editor while a search window
// stands in front of the first: each window that asks its closing question
// is the frame's front window while it asks.
TEST_F(UnsavedEdits, EachClosingQuestionStandsOverItsOwnWindow) {
    RegisterWindowCommands();
    Edit245(" revised", true);
    frmqueryresult* search = OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("usmarc"));
    ASSERT_TRUE(search);
    auto rec = std::make_shared<colfield>();
    rec->marctype = "usmarc";
    rec->append("000", "", "nam a a", "usmarc", "nothing");
    rec->append("245", "10", "|aOther", "usmarc", "nothing");
    EditorOpenRequest request = EditorOpenRequest::HandedOver(rec, "usmarc");
    request.forEditing = true;
    Formbm* second = OpenEditorWindow(request);
    ASSERT_TRUE(second);
    QApplication::processEvents();
    // Activates the search window, then the second editor. The second editor is then in front with
    // its menus in the frame's bar, and the edited first editor stands behind both.
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(search->parentWidget()));
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
    QApplication::processEvents();

    // One question as it was asked: its text and the widget in front at that moment. It must be
    // noted while asking, because the front window may change afterwards.
    struct Asked {
        QString text;
        QWidget* front;
    };
    QList<Asked> asked;
    // Scripted prompts with a hook that runs before the scripted answer is given, so the hook sees
    // the windows as the user would see them behind the box.
    class Watching : public ScopedScriptedPrompts {
    public:
        std::function<void(const QString&)> onAsk;
        MsgResult MsgBox(const QString& text, int style, const QString& title) override {
            if (onAsk) onAsk(text);
            return ScopedScriptedPrompts::MsgBox(text, style, title);
        }
    } prompts;
    prompts.onAsk = [&](const QString& text) {
        QMdiSubWindow* front = frame->mdiArea()->activeSubWindow();
        // With no active sub-window the front is null, which the comparison with the editor below
        // reports as a failure.
        asked << Asked{text, front ? front->widget() : nullptr};
    };
    prompts.answer(vbCancel);

    QMenu* file = second->Menu(QStringLiteral("mnuFile"));
    ASSERT_TRUE(file);
    QMenuBar* bar = frame->menuBar();
    // Opens the menu by a real click on its title in the frame's menu bar, where the active
    // editor's menus are expected.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    QApplication::processEvents();
    // The popup has to be up before an item in it can be clicked.
    ASSERT_TRUE(file->isVisible());
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(second->MenuItem(QStringLiteral("mnuExit"))).center());
    QApplication::processEvents();

    // The second editor went without a question; the first asks about its
    // edits, in front; 取消 keeps the program.
    ASSERT_FALSE(asked.isEmpty());
    // Holds for each question asked, not just the first: the edited editor was in front, although
    // the exit was chosen in the second one.
    for (const Asked& a : asked) {
        SCOPED_TRACE(a.text.toStdString());
        EXPECT_EQ(a.front, static_cast<QWidget*>(editor));
    }
    EXPECT_EQ(asked.first().text, Unsaved());
    EXPECT_FALSE(ProgramEndRequested());
}

// The exit is chosen in a window that has no edits of its own, yet the editor's question must
// still come and its Cancel must stop the program's end.
TEST_F(UnsavedEdits, SearchWindowExitAsks) {
    RegisterWindowCommands();
    Edit245(" revised", true);
    frmqueryresult* search = OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("usmarc"));
    ASSERT_TRUE(search);
    ScopedScriptedPrompts prompts;
    prompts.answer(vbCancel);
    search->mnuExit->trigger();
    QApplication::processEvents();
    // Looks for the question among all those asked, so other questions on this way out do not fail
    // the test.
    EXPECT_TRUE(prompts.messages().contains(Unsaved())) << prompts.messages().join('/').toStdString();
    EXPECT_FALSE(ProgramEndRequested());
}

// Closes first the editor's sub-window, then the frame, each answered with Cancel. The refused
// close leaves the sub-window in the area, so the edit is still there for the frame's close to ask
// about.
TEST_F(UnsavedEdits, CloseBoxesAskTheUnsavedEditsQuestion) {
    Edit245(" revised", true);
    auto* sub = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
    ASSERT_TRUE(sub);
    ScopedScriptedPrompts prompts;
    prompts.answer(vbCancel);
    sub->close();
    EXPECT_EQ(prompts.messages(), QStringList{Unsaved()});
    EXPECT_TRUE(frame->mdiArea()->subWindowList().contains(sub));
    // Clears the recorded question and scripts Cancel anew for the frame's close box.
    prompts.clear();
    prompts.answer(vbCancel);
    frame->close();
    EXPECT_TRUE(prompts.messages().contains(Unsaved())) << prompts.messages().join('/').toStdString();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(ProgramEndRequested());
}

// The counterpart of the other tests: the record was opened for editing but not changed, so the
// exit asks nothing and no answer is scripted.
TEST_F(UnsavedEdits, AnUneditedEditorAsksNothingOnExit) {
    ScopedScriptedPrompts prompts;
    frame->mnuExit->trigger();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_TRUE(ProgramEndRequested());
}

TEST_F(UnsavedEdits, ReopenFinishesTheCellEditBeforeItAsks) {
    const QString path = AppState().str_apppath + "temp/reopen.usf";
    {
        // The write has its own prompts, so anything it asks stays out of the list compared below.
        ScopedScriptedPrompts prompts;
        ASSERT_TRUE(editor->WriteRecordFile(path, 0, false));
    }
    Edit245(" revised", false);
    ScopedScriptedPrompts prompts;
    prompts.answer(vbCancel);
    editor->RunCommand("mnulastfile1");
    QApplication::processEvents();
    EXPECT_EQ(prompts.messages(), QStringList{Unsaved()});
    // The cell's text is in the record although the question was cancelled: Cancel stops the
    // reopening, not the commit that came before it.
    EXPECT_TRUE(editor->state.Mcolfield_allRecord.Item(2).content.endsWith(" revised"));
}

}  // namespace
