// What is typed into the authority window lands in the field it was typed
// into, or is given up only on the cataloguer's answer: under real keys,
// clicks and menu items on the shown window, an add command run from the
// strip's content box, the code list left by Enter or Tab, and the window
// hidden under its open editor (restored, or another window opened over it)
// each leave the typing where the grid and the record say.
#include "formgf_test_support.h"

#include "shown_boxes.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QTextEdit>

namespace {

class AuthorityTypingKept : public authtest::AuthorityInputTest {
protected:
    // The field's content in the record.
    static std::string Content(Formgf& w, const QString& tag) {
        GridNode* node = FieldNode(w, tag);
        return node && node->boundField ? node->boundField->content.toStdString() : std::string("(no field)");
    }
    // The frame made active again, as the window manager leaves it once a
    // box has closed.
    bool FrameActiveAgain() {
        frame->activateWindow();
        const bool active = QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs);
        QApplication::processEvents();
        return active;
    }
    static void Type(Formgf& w, const char* keys) {
        for (const QChar ch : QString::fromUtf8(keys)) Key(w, Qt::Key(ch.toUpper().unicode()));
    }
    // Clicks on a grid cell as a mouse gives them, through the window: the
    // second of two lands on the editor the first laid over the cell, and
    // is a double click.
    static void ClickCellAsAPerson(Formgf& w, int row, int col, int clicks = 1) {
        ClicksAsAPerson(w.fg3->viewport(), CellCentre(w, row, col), clicks);
    }
    // The CNMARC record in the grid layout, 200's content double-clicked
    // and "w" typed at its end (null, said, when the editor did not take
    // the keys); `held`: 200 as it was.
    Formgf* TypedAtTheEndOf200(std::string* held) {
        Formgf* w = OpenInActiveFrame(false);
        if (!w) return nullptr;
        *held = Content(*w, "200");
        ClickCellAsAPerson(*w, w->recordGrid().FindNodeRow(FieldNode(*w, "200")->Key()), 5, 2);
        if (!w->txt1->hasFocus()) {
            ADD_FAILURE() << "the text editor has no focus: " << FocusedName();
            return nullptr;
        }
        PressKey(w->txt1, Qt::Key_End);
        Type(*w, "w");
        return w;
    }
    // The field's code cell clicked and Ctrl+S (增加子字段): a subfield row
    // waits below the field's last subfield, its code list (closed if it
    // dropped down) has the focus.
    static void AddSubfieldFromTheCodeCell(Formgf& w, const QString& tag) {
        RecordGrid& g = w.recordGrid();
        ClickCell(w, g.FindNodeRow(FieldNode(w, tag)->Key()), 4);
        Key(w, Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(w.editor->flag_newrow, -1) << "a subfield row waits";
        if (QWidget* list = QApplication::activePopupWidget()) {
            PressKey(list, Qt::Key_Escape);
            QApplication::processEvents();
        }
        ASSERT_TRUE(w.Combo1->hasFocus()) << FocusedName();
    }
    // The field's indicators in the record.
    static std::string Indicators(Formgf& w, const QString& tag) {
        GridNode* node = FieldNode(w, tag);
        return node && node->boundField ? node->boundField->indicator.toStdString() : std::string("(no field)");
    }
    // The window closed, its questions answered 否 (not saved) and 确定.
    static void CloseWithoutSaving(Formgf& w, ShownBoxes& boxes) {
        boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
        w.close();
        QApplication::processEvents();
    }
    // The strip layout's first row, the record's root, clicked, 增加字段
    // (Ctrl+A), and the new field's content box clicked: the add waits for
    // its tag, the box has the focus.  `tag`, `content`: what the strip
    // showed for the root before the add.
    void AddFromTheRootIntoItsContentBox(Formgf& w, QString* tag = nullptr, QString* content = nullptr) {
        ClickCellAsAPerson(w, 1, 3);
        if (tag) *tag = w.maskedbox1->text();
        if (content) *content = w.rtx1->toPlainText();
        Key(w, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w.editor->flag_newrow, -1) << "a field waits in the strip";
        ClicksAsAPerson(w.rtx1->viewport(), w.rtx1->viewport()->rect().center(), 1);
        ASSERT_TRUE(w.rtx1->hasFocus()) << FocusedName();
    }
    // The grid layout: 200's content cell double-clicked, "5" typed into the
    // text editor over it, then 编辑 › 恢复原状 with "是否保存已修改内容" answered
    // 取消.  The typing is given up and the strip layout comes with nothing left
    // of the editor over the grid: the focus is not in it, so the keys that
    // follow (Enter, "E") open no editor over a grid row and type nothing into
    // one; a click on another row asks nothing, and 200 is as it was.  Before,
    // the hidden editor kept the focus: Enter laid it over 200 $a in the strip
    // layout, "E" went into it, and the click's question stored "鲁迅E".
    void RestoringTheLayoutWithTheCellTypingCancelled() {
        ShownBoxes boxes;
        Formgf* w = OpenInActiveFrame(false);
        ASSERT_TRUE(w);
        const std::string held = Content(*w, "200");
        const int row = w->editor->grid().FindNodeRow(FieldNode(*w, QStringLiteral("200"))->Key());
        ClickCellAsAPerson(*w, row, 5, 2);
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        Type(*w, "5");
        boxes.inTurn = {QStringLiteral("取消")};
        ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
        ASSERT_TRUE(FrameActiveAgain());
        ASSERT_EQ(w->editor->flag_gridedit, 0) << "the strip layout";
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("是否保存已修改内容")});
        EXPECT_FALSE(w->Pictext->isAncestorOf(QApplication::focusWidget())) << FocusedName();
        EXPECT_EQ(Content(*w, "200"), held);
        if (QWidget* f = QApplication::focusWidget(); f && w->isAncestorOf(f)) {
            PressKey(f, Qt::Key_Return);
            QApplication::processEvents();
        }
        if (QWidget* f = QApplication::focusWidget(); f && w->isAncestorOf(f)) {
            PressKey(f, Qt::Key_E);
            QApplication::processEvents();
        }
        EXPECT_FALSE(w->Pictext->isVisible()) << "no editor over a grid row in the strip layout";
        ClickCellAsAPerson(*w, w->editor->grid().Rows() - 1, 2);
        ASSERT_TRUE(FrameActiveAgain());
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("是否保存已修改内容")}) << boxes.texts.join('|').toStdString();
        EXPECT_EQ(Content(*w, "200"), held);
        ExpectInStep(*w);
        CloseWithoutSaving(*w, boxes);
    }

    // The grid layout: 001's tag cell clicked (its text editor opens), another
    // window activated and this one again: the keys go to the grid, not to
    // the hidden strip's tag box.  Ctrl+D cuts 001; End, Backspace, "5" and
    // Enter then change nothing: 100 keeps its tag and data.  Before, the
    // window's activation gave the hidden tag box the focus, and every key
    // went to a box no one sees (an earlier fault: its Enter committed the
    // tag the grid's tag cell editor still held, "001", as 100's tag).
    void GridLayoutFocusAfterAnotherWindow(Formgf* w, Formgf* other) {
        ASSERT_TRUE(w && other);
        ASSERT_EQ(w->editor->flag_gridedit, -1) << "the grid layout";
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_TRUE(sub && sub->mdiArea());
        sub->mdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
        ScopedScriptedPrompts prompts;
        RecordGrid& g = w->recordGrid();
        ASSERT_EQ(g.TextMatrix(3, 2), "001");
        ClickCell(*w, 3, 2);
        sub->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
        QApplication::processEvents();
        sub->mdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w->fg3) << FocusedName();
        const std::string content100 = Content(*w, "100");
        Key(*w, Qt::Key_D, Qt::ControlModifier);
        ASSERT_EQ(RecordTags(*w), "000,100,200,400,810") << "001 is cut";
        // Keys that would retype a tag: the grid, with no editor open, takes
        // none of them.
        for (const Qt::Key k : {Qt::Key_End, Qt::Key_Backspace, Qt::Key_5, Qt::Key_Return}) Key(*w, k);
        EXPECT_EQ(QApplication::focusWidget(), w->fg3) << FocusedName();

        EXPECT_EQ(RecordTags(*w), "000,100,200,400,810");
        EXPECT_EQ(Content(*w, "100"), content100);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
        ExpectInStep(*w);
        w->close();
        other->close();
        QApplication::processEvents();
    }
};

}  // namespace

// The strip layout, 200's line clicked in the tree and a key typed at the
// end of its content box; then an add command from the box's own Ctrl key
// or the edit menu.  The box is left first, with its question: 确定 stores
// the typing and the add waits in the emptied boxes, 取消 puts the record's
// text back and the add goes on.  A content the commit refuses ("请输入|符",
// its leading bar deleted) stays in the box and the command adds nothing.
// Before, the add emptied the boxes unasked and the typing was gone.
TEST_F(AuthorityTypingKept, AnAddCommandLeavesTheStripBoxBeingTypedInFirst) {
    const std::string held = "|a鲁迅|f1881-1936";
    struct Case {
        const char* name;
        bool deleteBar;           // Home and Delete first: the content loses its leading bar
        const char* answer;       // to "是否保存已修改内容"
        std::function<void(AuthorityTypingKept&, Formgf&)> add;
        QStringList boxes;        // every box shown
        std::string stored;       // 200's content afterwards
        bool adds;                // the add waits in the strip afterwards
    };
    const auto ctrlA = [](AuthorityTypingKept&, Formgf& w) { Key(w, Qt::Key_A, Qt::ControlModifier); };
    const auto ctrlZ = [](AuthorityTypingKept&, Formgf& w) { Key(w, Qt::Key_Z, Qt::ControlModifier); };
    const auto menu = [](AuthorityTypingKept&, Formgf& w) { ClickMenuItem(w, QStringLiteral("mnuEditInsertWord")); };
    const Case cases[] = {
        {"Ctrl+A, 确定", false, "确定", ctrlA, {"是否保存已修改内容"}, held + "x", true},
        {"插入 › 字段, 确定", false, "确定", menu, {"是否保存已修改内容"}, held + "x", true},
        {"Ctrl+Z, 确定", false, "确定", ctrlZ, {"是否保存已修改内容"}, held + "x", true},
        {"Ctrl+A, 取消", false, "取消", ctrlA, {"是否保存已修改内容"}, held, true},
        {"bar deleted, Ctrl+A, 确定", true, "确定", ctrlA, {"是否保存已修改内容", "请输入|符"}, held, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        boxes.next = {QString::fromUtf8(c.answer), QStringLiteral("确定")};
        Formgf* w = OpenInStripLayout(false);
        ASSERT_TRUE(w) << "the strip layout";
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("200")));
        QApplication::processEvents();
        ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
        ASSERT_EQ(w->rtx1->toPlainText().toStdString(), held);
        if (c.deleteBar) {
            Key(*w, Qt::Key_Home);
            Key(*w, Qt::Key_Delete);
        }
        Key(*w, Qt::Key_End);
        Type(*w, "x");
        const QString typed = w->rtx1->toPlainText();
        c.add(*this, *w);
        ASSERT_TRUE(FrameActiveAgain());

        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(Content(*w, "200"), c.stored);
        EXPECT_EQ(w->editor->flag_newrow, c.adds ? -1 : 0);
        if (c.adds) {
            EXPECT_TRUE(w->rtx1->toPlainText().isEmpty()) << "the boxes wait for the new field or subfield";
        } else {
            EXPECT_EQ(w->rtx1->toPlainText(), typed) << "the refused typing stays for its correction";
            EXPECT_TRUE(w->rtx1->hasFocus()) << FocusedName();
        }
        EXPECT_EQ(RecordTags(*w), "000,001,100,200,400,810") << "nothing added yet";
        ExpectInStep(*w);
        w->close();
        QApplication::processEvents();
    }
}

// Full-screen editing, a field's code cell, Ctrl+S (a subfield row waits
// under the field with the code list open), the list closed with Esc and
// Enter pressed in it without a code: the row goes and the field's own
// content opens.  A key and Enter (or Shift+Enter) there store the key in
// that field; the field that follows keeps its content.  Before, the
// content editor opened on the row that took the waiting row's place, the
// next field's, and Enter gave its text to the current one.
TEST_F(AuthorityTypingKept, EnterInACodeListWithoutACodeOpensTheFieldsOwnContent) {
    struct Case {
        const char* name;
        bool marc21;
        const char* tag;   // the field Ctrl+S adds to
        const char* next;  // the field below it
        Qt::KeyboardModifiers enter;
    } cases[] = {
        {"CNMARC 100, Enter", false, "100", "200", {}},
        {"MARC 21 100, Shift+Enter", true, "100", "400", Qt::ShiftModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        Formgf* w = OpenInActiveFrame(c.marc21);
        ASSERT_TRUE(w);
        RecordGrid& g = w->recordGrid();
        const std::string own = Content(*w, c.tag), next = Content(*w, c.next);
        ASSERT_NO_FATAL_FAILURE(AddSubfieldFromTheCodeCell(*w, c.tag));
        Key(*w, Qt::Key_Return);
        EXPECT_EQ(w->editor->flag_newrow, 0) << "no row waits";
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        EXPECT_EQ(g.n_editrow, g.FindNodeRow(FieldNode(*w, c.tag)->Key())) << "the field's own row";
        EXPECT_EQ(w->txt1->toPlainText().toStdString(), own);
        Key(*w, Qt::Key_4);
        Key(*w, Qt::Key_Return, c.enter);
        EXPECT_EQ(Content(*w, c.tag), own + "4");
        EXPECT_EQ(Content(*w, c.next), next);
        EXPECT_FALSE(AnErrorBox(boxes.texts)) << boxes.texts.join(" / ").toStdString();
        ExpectInStep(*w);
        w->close();
        QApplication::processEvents();
    }
}

// Full-screen editing, 100's code cell clicked, Ctrl+S (增加子字段): a
// subfield row waits below 100's last subfield.  $a chosen with Home (100
// holds one, and gives it once) and the list left by a key that moves on:
// the refusal is said, the waiting row goes, and the move goes on from 100.
// The text editor then shows the content it commits to: "4" and Enter store
// "4" in the field the editor showed, and the field that took the waiting
// row's place keeps its own.  Before, Alt+Right opened the editor on the
// row standing where the waiting row stood (the next field's content),
// and Enter stored that text, "4" added, as 100's content.
TEST_F(AuthorityTypingKept, AMoveOffARefusedCodeOfAnAddOpensTheEditorOnTheFieldItCommitsTo) {
    struct Case {
        const char* name;
        bool marc21;
        const char* next;  // the field below 100
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } cases[] = {
        {"MARC 21, Alt+Right", true, "400", Qt::Key_Right, Qt::AltModifier},
        {"CNMARC, Alt+Right", false, "200", Qt::Key_Right, Qt::AltModifier},
        {"MARC 21, Down", true, "400", Qt::Key_Down, {}},
        {"MARC 21, Enter", true, "400", Qt::Key_Return, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        Formgf* w = OpenInActiveFrame(c.marc21);
        ASSERT_TRUE(w);
        RecordGrid& g = w->recordGrid();
        const std::string own = Content(*w, "100"), next = Content(*w, c.next);
        ASSERT_NO_FATAL_FAILURE(AddSubfieldFromTheCodeCell(*w, "100"));
        Key(*w, Qt::Key_Home);
        ASSERT_EQ(w->Combo1->currentText(), "|a");
        Key(*w, c.key, c.mods);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("不能添加重复子字段")});
        ASSERT_TRUE(FrameActiveAgain());
        EXPECT_EQ(w->editor->flag_newrow, 0) << "no row waits";
        EXPECT_EQ(Content(*w, "100"), own);
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        // The editor stands on the current node's row, over its content.
        GridNode* current = g.node_current;
        ASSERT_TRUE(current);
        EXPECT_EQ(g.n_editrow, g.FindNodeRow(current->Key()));
        EXPECT_EQ(g.Row(), g.n_editrow);
        EXPECT_EQ(g.n_editcol, 5);
        const QString shown = w->txt1->toPlainText();
        EXPECT_EQ(shown, g.TextMatrix(g.n_editrow, 5));
        const bool onField = current->Kind() == 2;
        GridNode* field = onField ? current : current->parent;
        ASSERT_TRUE(field);
        EXPECT_EQ(field->Tag, "100");
        PressKey(w->txt1, Qt::Key_End);
        Key(*w, Qt::Key_4);
        Key(*w, Qt::Key_Return);
        if (onField) {
            EXPECT_EQ(Content(*w, "100"), own + "4");
        } else {
            EXPECT_NE(Content(*w, "100"), own) << "the subfield shown took the 4";
            EXPECT_TRUE(QString::fromStdString(Content(*w, "100")).contains(shown + "4"));
        }
        EXPECT_EQ(Content(*w, c.next), next);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("不能添加重复子字段")}) << "nothing more said";
        ExpectInStep(*w);
        CloseWithoutSaving(*w, boxes);
    }
}

// Full-screen editing, 100's $d code cell, its list closed with Esc, the
// next code chosen with Down and Tab pressed: the chosen code is taken and
// the same row's data opens, as after Enter.  Before, Tab moved on and the
// chosen code was given up unasked.
TEST_F(AuthorityTypingKept, TabFromTheCodeListTakesTheChosenCode) {
    ShownBoxes boxes;
    Formgf* w = OpenInActiveFrame(false);
    ASSERT_TRUE(w);
    RecordGrid& g = w->recordGrid();
    GridNode* f200 = FieldNode(*w, "200");
    ASSERT_EQ(f200->children.size(), 2u);
    const int fRow = g.FindNodeRow(f200->children.back()->Key());
    ASSERT_EQ(g.TextMatrix(fRow, 4), "|f");
    // The subfield rows show once their field is opened.
    if (g.RowHeight(fRow) == 0) {
        const QPoint caption = CellCentre(*w, g.FindNodeRow(f200->Key()), 1);
        QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, caption);
        QTest::mouseDClick(w->fg3->viewport(), Qt::LeftButton, {}, caption);
        QApplication::processEvents();
    }
    ASSERT_NE(g.RowHeight(fRow), 0);
    ClickCell(*w, fRow, 4);
    ASSERT_TRUE(w->Combo1->isVisible());
    if (QWidget* list = QApplication::activePopupWidget()) {
        PressKey(list, Qt::Key_Escape);
        QApplication::processEvents();
    }
    ASSERT_TRUE(w->Combo1->hasFocus()) << FocusedName();
    // |g chosen by typing its code into the list.
    Key(*w, Qt::Key_Bar);
    Key(*w, Qt::Key_G);
    ASSERT_EQ(w->Combo1->currentText(), "|g");
    ASSERT_TRUE(w->Combo1->hasFocus()) << FocusedName();
    Key(*w, Qt::Key_Tab);
    EXPECT_EQ(Content(*w, "200"), "|a鲁迅|g1881-1936");
    EXPECT_TRUE(w->txt1->hasFocus()) << FocusedName();
    EXPECT_EQ(g.n_editcol, 5);
    EXPECT_EQ(w->txt1->toPlainText(), "1881-1936");
    EXPECT_FALSE(AnErrorBox(boxes.texts)) << boxes.texts.join(" / ").toStdString();
    ExpectInStep(*w);
}

// Full-screen editing, a key typed at the end of 670's content; then the
// window is hidden under its open editor and shown again: restored from
// maximised (and maximised again), or 文件 › 加载 opening another window
// over it and this one brought back to the front.  The editor has the focus
// again with the typing, counted as typed: Enter stores it, and a click on
// another cell asks "是否保存已修改内容" first.  Before, the focus stayed
// in the grid, whose Enter opened the cell anew, or came back to the editor
// as if arriving, and the click left the typing unasked.
TEST_F(AuthorityTypingKept, AnEditorHiddenWithItsWindowTakesTheFocusBack) {
    using Hide = std::function<void(AuthorityTypingKept&, Formgf&, QMdiSubWindow&)>;
    const Hide restore = [](AuthorityTypingKept&, Formgf&, QMdiSubWindow& sub) {
        ASSERT_TRUE(sub.isMaximized());
        sub.showNormal();
        sub.resize(640, 420);
    };
    const Hide restoreAndMaximise = [restore](AuthorityTypingKept& t, Formgf& w, QMdiSubWindow& sub) {
        restore(t, w, sub);
        QApplication::processEvents();
        sub.showMaximized();
    };
    const Hide anotherWindow = [](AuthorityTypingKept&, Formgf& w, QMdiSubWindow& sub) {
        QMdiArea* area = sub.mdiArea();
        ASSERT_TRUE(area);
        const qsizetype windows = area->subWindowList().size();
        ClickMenuItem(w, QStringLiteral("mnuFileLoad"));
        ASSERT_EQ(area->subWindowList().size(), windows + 1) << "加载 opened a window";
        ASSERT_NE(area->activeSubWindow(), &sub);
        QApplication::processEvents();
        area->setActiveSubWindow(&sub);
    };
    struct Case {
        const char* name;
        Hide hide;
        bool clickAway;  // a click on 001's content instead of Enter
    } cases[] = {
        {"restored, Enter", restore, false},
        {"restored and maximised, a click away", restoreAndMaximise, true},
        {"another window over it, Enter", anotherWindow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        Formgf* w = OpenInActiveFrame(true);
        ASSERT_TRUE(w);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_TRUE(sub);
        sub->showMaximized();
        QApplication::processEvents();
        RecordGrid& g = w->recordGrid();
        const std::string held = Content(*w, "670");
        ClickCell(*w, g.FindNodeRow(FieldNode(*w, "670")->Key()), 5);
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        Key(*w, Qt::Key_End);
        Type(*w, "x");
        c.hide(*this, *w, *sub);
        QApplication::processEvents();
        ASSERT_TRUE(w->Pictext->isVisible());
        EXPECT_TRUE(w->txt1->hasFocus()) << FocusedName();
        EXPECT_EQ(w->txt1->toPlainText().toStdString(), held + "x");
        if (c.clickAway) {
            ClickCell(*w, g.FindNodeRow(FieldNode(*w, "001")->Key()), 5);
            EXPECT_EQ(boxes.texts, QStringList{"是否保存已修改内容"});
        } else {
            Key(*w, Qt::Key_Return);
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
        }
        EXPECT_EQ(Content(*w, "670"), held + "x");
        for (QMdiSubWindow* s : sub->mdiArea()->subWindowList())
            if (s != sub) s->widget()->close();
        w->close();
        QApplication::processEvents();
    }
}

// The strip layout, 200's line clicked, Enter (its $a current), a key typed
// into $a's data and a click on the code box: the question about the data
// comes up first (确定 stores it), and then the box of a subfield's code
// gives its place to the code list, as it does when it gets the focus
// without a question.  Before, the box stayed, took the keys typed into it
// and dropped them unasked when the strip was left.
TEST_F(AuthorityTypingKept, TheCodeBoxClickedPastAQuestionOpensTheCodeList) {
    ShownBoxes boxes;
    Formgf* w = OpenInStripLayout(false);
    ASSERT_TRUE(w) << "the strip layout";
    ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("200")));
    QApplication::processEvents();
    ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    Key(*w, Qt::Key_Return);
    ASSERT_EQ(w->recordGrid().node_current, FieldNode(*w, "200")->children.front()) << "200 $a";
    ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    Key(*w, Qt::Key_End);
    Type(*w, "y");
    QTest::mouseClick(w->maskedbox2, Qt::LeftButton, {}, w->maskedbox2->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(FrameActiveAgain());
    EXPECT_EQ(boxes.texts, QStringList{"是否保存已修改内容"});
    EXPECT_EQ(Content(*w, "200"), "|a鲁迅y|f1881-1936");
    EXPECT_TRUE(w->Combo2->isVisible()) << "the code list in the code box's place";
    EXPECT_FALSE(w->maskedbox2->isVisible());
    EXPECT_FALSE(w->maskedbox2->hasFocus()) << FocusedName();
}

// The strip's tag box takes digits alone: characters of the input method
// that are not digits are discarded there, as the keys' are.  The empty
// tag box of a field Ctrl+A adds takes no Chinese; before, the box showed
// it and Enter dropped the typed tag unasked.
TEST_F(AuthorityTypingKept, TheTagBoxDiscardsLettersOfTheInputMethod) {
    ShownBoxes boxes;
    Formgf* w = OpenInStripLayout(true);
    ASSERT_TRUE(w) << "the strip layout";
    ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("670")));
    QApplication::processEvents();
    Key(*w, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(w->editor->flag_newrow, -1) << "a field waits in the strip";
    ASSERT_TRUE(w->maskedbox1->hasFocus()) << FocusedName();
    ASSERT_TRUE(w->maskedbox1->text().isEmpty());
    // As the input method sends it: the first character shown, then the
    // text committed.
    QWidget* box = QApplication::focusWidget();
    QInputMethodEvent preedit(QStringLiteral("长"), {});
    QApplication::sendEvent(box, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("长学"));
    QApplication::sendEvent(box, &commit);
    QApplication::processEvents();
    EXPECT_EQ(w->maskedbox1->text(), "");
    Key(*w, Qt::Key_6);
    EXPECT_EQ(w->maskedbox1->text(), "6") << "digits are taken";
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
}

// The strip layout, 670's line clicked and Ctrl+A: a field waits in the
// emptied boxes.  A tag typed ("5") and the grid's 001 row clicked, the
// question answered 取消 (the strip shows 670 again, the click taken by
// the question), or nothing typed and the tree's 100 line clicked: the add
// is left, and Enter in the tag box (the shown row's own tag) adds
// nothing.  Before, the add went on
// waiting and Enter added an empty field under the tag the box showed.
TEST_F(AuthorityTypingKept, AnAddLeftInTheStripAddsNothingLater) {
    struct Case {
        const char* name;
        bool typed;             // "5" typed into the tag box; the grid's 001 clicked
        const char* shownTag;   // the field the strip shows then
        QStringList boxes;
    } cases[] = {
        {"typed, then the grid", true, "670", {"是否保存已修改字段"}},
        {"untyped, then the tree", false, "100", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        boxes.next = {QStringLiteral("取消")};
        Formgf* w = OpenInStripLayout(true);
        ASSERT_TRUE(w) << "the strip layout";
        const std::string before = RecordTags(*w);
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("670")));
        QApplication::processEvents();
        Key(*w, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->editor->flag_newrow, -1) << "a field waits in the strip";
        ASSERT_TRUE(w->maskedbox1->hasFocus()) << FocusedName();
        if (c.typed) {
            Key(*w, Qt::Key_5);
            ClickCellAsAPerson(*w, w->recordGrid().FindNodeRow(FieldNode(*w, "001")->Key()), 1);
            ASSERT_TRUE(FrameActiveAgain());
        } else {
            ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("100")));
            QApplication::processEvents();
        }
        EXPECT_EQ(w->editor->flag_newrow, 0) << "no add waits";
        EXPECT_EQ(w->maskedbox1->text(), c.shownTag);
        QTest::mouseClick(w->maskedbox1, Qt::LeftButton, {}, w->maskedbox1->rect().center());
        QApplication::processEvents();
        ASSERT_TRUE(w->maskedbox1->hasFocus()) << FocusedName();
        Key(*w, Qt::Key_Return);
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(RecordTags(*w), before);
        ExpectInStep(*w);
        w->close();
        QApplication::processEvents();
    }
}

// The strip layout, the leader's line clicked, its tag box double-clicked
// (the tag selected): "9" typed over it, by a key or the input method, is
// not taken, as the grid's tag cell of the leader takes none, and Enter
// stores nothing.
// Before, the box showed the typing and Enter put the leader's tag back
// unsaid.
TEST_F(AuthorityTypingKept, TheLeadersTagBoxTakesNoTyping) {
    for (const bool inputMethod : {false, true}) {
        SCOPED_TRACE(inputMethod ? "input method" : "key");
        ShownBoxes boxes;
        Formgf* w = OpenInStripLayout(true);
        ASSERT_TRUE(w) << "the strip layout";
        const std::string before = RecordTags(*w);
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("000")));
        QApplication::processEvents();
        QTest::mouseClick(w->maskedbox1, Qt::LeftButton, {}, w->maskedbox1->rect().center());
        QApplication::processEvents();
        ASSERT_TRUE(w->maskedbox1->hasFocus()) << FocusedName();
        ASSERT_EQ(w->maskedbox1->text(), "000");
        // A double click selects the tag, for the digit to type over it.
        QTest::mouseDClick(w->maskedbox1, Qt::LeftButton, {}, w->maskedbox1->rect().center());
        QApplication::processEvents();
        if (inputMethod) {
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("9"));
            QApplication::sendEvent(w->maskedbox1, &commit);
            QApplication::processEvents();
        } else {
            Key(*w, Qt::Key_9);
        }
        EXPECT_EQ(w->maskedbox1->text(), "000");
        EXPECT_EQ(w->editor->maskedbox1Tag, "0") << "nothing typed";
        Key(*w, Qt::Key_Return);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
        EXPECT_EQ(RecordTags(*w), before);
        EXPECT_EQ(FieldNode(*w, "000")->boundField->content.toStdString(), "00000nz  a2200000n  4500");
        w->close();
        QApplication::processEvents();
    }
}

// Full-screen editing, 400's $d code cell of the MARC 21 record, its list
// closed with Esc, the last code chosen with End and the list left by Up,
// Down or Alt+Right: the chosen code is taken, as Enter and Tab take it,
// and the edit moves on.  A code the rules refuse ($a again, which 400
// gives once) is said and the record keeps $d.  Before, the move gave the
// chosen code up unasked.
TEST_F(AuthorityTypingKept, MovingOffTheCodeListTakesTheChosenCode) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool last;             // End chooses the last code; else $a
        const char* content;   // 400's content afterwards
        int movedBy;           // rows the edit moved
        const char* message;   // the refusal said, if any
    } cases[] = {
        {Qt::Key_Up, {}, true, "|aClemens, Samuel Langhorne,|z1835-1910", -1, nullptr},
        {Qt::Key_Down, {}, true, "|aClemens, Samuel Langhorne,|z1835-1910", 1, nullptr},
        {Qt::Key_Right, Qt::AltModifier, true, "|aClemens, Samuel Langhorne,|z1835-1910", 0, nullptr},
        {Qt::Key_Up, {}, false, "|aClemens, Samuel Langhorne,|d1835-1910", -1, "不能添加重复子字段"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString() + (c.last ? " last code" : " $a"));
        ShownBoxes boxes;
        Formgf* w = OpenInActiveFrame(true);
        ASSERT_TRUE(w);
        RecordGrid& g = w->recordGrid();
        GridNode* f400 = FieldNode(*w, "400");
        ASSERT_EQ(f400->children.size(), 2u);
        const int dRow = g.FindNodeRow(f400->children.back()->Key());
        ASSERT_EQ(g.TextMatrix(dRow, 4), "|d");
        if (g.RowHeight(dRow) == 0) {
            const QPoint caption = CellCentre(*w, g.FindNodeRow(f400->Key()), 1);
            QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, caption);
            QTest::mouseDClick(w->fg3->viewport(), Qt::LeftButton, {}, caption);
            QApplication::processEvents();
        }
        ASSERT_NE(g.RowHeight(dRow), 0);
        ClickCell(*w, dRow, 4);
        ASSERT_TRUE(w->Combo1->isVisible());
        if (QWidget* list = QApplication::activePopupWidget()) {
            PressKey(list, Qt::Key_Escape);
            QApplication::processEvents();
        }
        ASSERT_TRUE(w->Combo1->hasFocus()) << FocusedName();
        if (c.last) {
            Key(*w, Qt::Key_End);
            ASSERT_EQ(w->Combo1->currentText(), "|z");
        } else {
            Key(*w, Qt::Key_Home);
            ASSERT_EQ(w->Combo1->currentText(), "|a");
        }
        ASSERT_TRUE(w->Combo1->hasFocus()) << FocusedName();
        Key(*w, c.key, c.mods);
        EXPECT_EQ(Content(*w, "400"), c.content);
        if (c.message) {
            EXPECT_EQ(boxes.texts, QStringList{QString::fromUtf8(c.message)});
            ASSERT_TRUE(FrameActiveAgain());
        } else {
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
        }
        EXPECT_FALSE(w->Combo1->isVisible());
        EXPECT_TRUE(w->txt1->hasFocus()) << FocusedName();
        EXPECT_EQ(g.n_editrow, dRow + c.movedBy);
        EXPECT_EQ(g.n_editcol, 5);
        ExpectInStep(*w);
        w->close();
        QApplication::processEvents();
    }
}

// Full-screen editing, 670's content clicked, the text editor's own menu
// (a right click on it) and its Paste, then Up and Enter: the pasted text
// is the cataloguer's edit as typed text is.  Up keeps it in the editor,
// Enter stores it when the commit takes it, or refuses it, saying why, with
// the editor holding it for its correction when it has line breaks inside.
// Before, the menu's edit was not counted as typed: Up moved on and gave
// it up unasked.
TEST_F(AuthorityTypingKept, TheTextEditorsMenuEditsAreTyping) {
    struct Case {
        const char* pasted;
        const char* content;  // 670's content afterwards
        const char* message;  // the refusal, if any
    } cases[] = {
        {"xy", "|aHuck Finn, 1884xy", nullptr},
        {"line one\r\nline two\r\n", "|aHuck Finn, 1884",
         "内容不能含有控制字符（子字段标识符、字段结束符、记录结束符、换行符、制表符等），请删除后再输入"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        ShownBoxes boxes;
        Formgf* w = OpenInActiveFrame(true);
        ASSERT_TRUE(w);
        RecordGrid& g = w->recordGrid();
        const int row = g.FindNodeRow(FieldNode(*w, "670")->Key());
        // The cell's centre taken once: bringing the wide content cell into
        // view again would scroll the grid, which closes the editor.
        const QPoint cell = CellCentre(*w, row, 5);
        QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, cell);
        QApplication::processEvents();
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        PressKey(w->txt1, Qt::Key_End);
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        const QString shown = w->txt1->toPlainText();

        const QString chosen = ChooseFromEditorsMenu(*w, cell, QStringLiteral("Paste"));
        ASSERT_TRUE(FrameActiveAgain());
        ASSERT_FALSE(chosen.isEmpty()) << "the editor's own menu offered Paste";
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        const QString pasted = shown + QString::fromUtf8(c.pasted).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ASSERT_EQ(w->txt1->toPlainText(), pasted);
        // Up in typed text is the editor's own key: the edit goes on.
        Key(*w, Qt::Key_Up);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
        EXPECT_EQ(Content(*w, "670"), "|aHuck Finn, 1884");
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        EXPECT_EQ(w->txt1->toPlainText(), pasted);
        Key(*w, Qt::Key_Return);
        EXPECT_EQ(Content(*w, "670"), c.content);
        if (c.message) {
            EXPECT_EQ(boxes.texts, QStringList{QString::fromUtf8(c.message)});
            EXPECT_TRUE(w->Pictext->isVisible());
            EXPECT_EQ(w->txt1->toPlainText(), pasted);
            EXPECT_EQ(g.NodeOfRow(g.n_editrow), FieldNode(*w, "670"));
        } else {
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
        }
        w->close();
        QApplication::processEvents();
    }
}

// Full-screen editing, 400's tag ("8" typed over it), its indicators ("8"
// typed) or its content (its leading bar deleted) double-clicked and typed
// into; then a double click
// on 810's tag and a click on 000's tag, each question answered 确定: the
// question and the refusal are said once, the refused typing is given up
// and the click goes on; nothing typed into 400 reaches 810, and both keep
// what the record held.
TEST_F(AuthorityTypingKept, RefusedTagOrContentLeftByAClickStaysOutOfOtherFields) {
    struct Case {
        const char* name;
        int col;
        std::function<void(Formgf&)> type;
        QStringList boxes;  // every box shown
    };
    const Case cases[] = {
        {"tag", 2, [](Formgf& w) { Key(w, Qt::Key_8); }, {"是否保存已修改字段", "找不到该字段设置"}},
        {"content", 5, [](Formgf& w) { Key(w, Qt::Key_Home); Key(w, Qt::Key_Delete); },
         {"是否保存已修改内容", "请输入|符"}},
        {"indicators", 3, [](Formgf& w) { Key(w, Qt::Key_8); },
         {"是否保存已修改指示符", "400指示符输入有误\n指示符1取值范围:UN\n指示符2取值范围:01\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        Formgf* w = OpenInActiveFrame(false);
        ASSERT_TRUE(w);
        RecordGrid& g = w->recordGrid();
        const int r400 = g.FindNodeRow(FieldNode(*w, "400")->Key());
        const int r810 = g.FindNodeRow(FieldNode(*w, "810")->Key());
        ClickCellAsAPerson(*w, r400, c.col, 2);
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        c.type(*w);
        ClickCellAsAPerson(*w, r810, 2, 2);
        ASSERT_TRUE(FrameActiveAgain());
        ClickCellAsAPerson(*w, 2, 2);
        ASSERT_TRUE(FrameActiveAgain());
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(RecordTags(*w), "000,001,100,200,400,810");
        EXPECT_EQ(Indicators(*w, "400"), " 0");
        EXPECT_EQ(Content(*w, "400"), "|a周树人|c作家");
        EXPECT_EQ(Indicators(*w, "810"), "  ");
        EXPECT_EQ(Content(*w, "810"), "|a中国人名大辞典");
        ExpectInStep(*w);
        w->close();
        QApplication::processEvents();
    }
}

namespace {

using AuthorityTypingKeptOnDesktop = AuthorityTypingKept;

TEST_F(AuthorityTypingKept, AfterAnotherWindowTheGridLayoutsKeysGoToTheGrid) {
    Formgf* w = OpenInActiveFrame(false);
    GridLayoutFocusAfterAnotherWindow(w, OpenLuXun());
}

TEST_F(AuthorityTypingKeptOnDesktop, AfterAnotherWindowTheGridLayoutsKeysGoToTheGrid) {
    Formgf* w = OpenInActiveFrame(false);
    GridLayoutFocusAfterAnotherWindow(w, OpenLuXun());
}

}  // namespace

// The strip layout, 200's line clicked in the tree, its indicator box
// clicked and Ctrl+S (增加子字段): a subfield waits and its code list takes
// the box's place, dropped down, as when the add comes from the content
// box.  A code chosen with Down and Enter, "x" and Enter store the
// subfield; "n" (no code) and a click on the tag box store nothing.
// Before, the box kept the focus as the new subfield's code box, took the
// "n" as typed, and the click away gave it up unasked.
TEST_F(AuthorityTypingKept, ASubfieldAddedFromTheIndicatorBoxTakesItsCodeFromTheList) {
    const std::string held = "|a鲁迅|f1881-1936";
    struct Case {
        const char* name;
        std::function<void(Formgf&)> go;
        std::string stored;  // 200's content afterwards
    };
    const Case cases[] = {
        {"a code chosen, its data typed",
         [](Formgf& w) {
             PressKey(QApplication::focusWidget(), Qt::Key_Down);
             PressKey(QApplication::focusWidget(), Qt::Key_Return);
             QApplication::processEvents();
             ASSERT_TRUE(w.rtx1->hasFocus()) << FocusedName();
             Type(w, "x");
             Key(w, Qt::Key_Return);
         },
         held + "|Ax"},
        {"a key no code starts with, the tag box clicked",
         [](Formgf& w) {
             PressKey(QApplication::focusWidget(), Qt::Key_N);
             QApplication::processEvents();
             EXPECT_TRUE(w.maskedbox2->text().isEmpty()) << w.maskedbox2->text().toStdString();
             QWidget* top = w.window();
             QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                               w.maskedbox1->mapTo(top, w.maskedbox1->rect().center()));
             QApplication::processEvents();
         },
         held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        Formgf* w = OpenInStripLayout(false);
        ASSERT_TRUE(w) << "the strip layout";
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("200")));
        QApplication::processEvents();
        QTest::mouseClick(w->maskedbox2, Qt::LeftButton, {}, w->maskedbox2->rect().center());
        QApplication::processEvents();
        ASSERT_TRUE(w->maskedbox2->hasFocus()) << FocusedName();
        ASSERT_EQ(w->maskedbox2->text(), " 0");
        Key(*w, Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(w->editor->flag_newrow, -1) << "a subfield waits";
        EXPECT_TRUE(w->Combo2->isVisible());
        EXPECT_FALSE(w->maskedbox2->isVisible());
        ASSERT_TRUE(w->Combo2->view()->isVisible()) << "the list is dropped down";
        c.go(*w);
        ASSERT_TRUE(FrameActiveAgain());

        EXPECT_EQ(Content(*w, "200"), c.stored);
        EXPECT_EQ(Indicators(*w, "200"), " 0");
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
        EXPECT_EQ(RecordTags(*w), "000,001,100,200,400,810");
        ExpectInStep(*w);
        w->close();
        QApplication::processEvents();
    }
}


namespace {

// The grid layout, 100 $a's data double-clicked, 编辑 › 恢复原状 (the strip),
// 001 clicked in the grid and cut (Ctrl+D), the frame made 1600x1000 (the
// strip's grid shows its content column), 400 clicked, Enter in the
// content box (to 400 $a), 400's content double-clicked in the grid (the
// edit's cell), 400 $a's line clicked in the tree (the grid's cursor goes to
// $a's data, the edit stays on 400's content); 全屏编辑, a click on $a's
// data, "4" and Shift+Enter: $a holds "Clemens, Samuel Langhorne,4", 400
// keeps its $d.  Before, the click opened the editor on the cell the edit
// was left on, 400's content, and Shift+Enter stored the whole content,
// bars and all, as $a's data.
TEST_F(AuthorityTypingKept, AClickInTheGridLayoutOpensTheCellClickedAfterTheStrip) {
    ShownBoxes boxes;
    Formgf* w = OpenInActiveFrame(true);
    ASSERT_TRUE(w);
    RecordGrid& g = w->recordGrid();
    const auto rowOf = [&](const char* tag, int child = -1) {
        GridNode* f = FieldNode(*w, tag);
        return !f ? 0 : child < 0 ? g.FindNodeRow(f->Key()) : g.FindNodeRow(f->children[size_t(child)]->Key());
    };
    ClickCellAsAPerson(*w, rowOf("100", 0), 5, 2);
    ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
    ASSERT_EQ(w->editor->flag_gridedit, 0) << "the strip layout";
    ClickCellAsAPerson(*w, rowOf("001"), 3);
    Key(*w, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(RecordTags(*w), "000,008,100,400,670") << "001 is cut";
    w->window()->resize(1600, 1000);
    QApplication::processEvents();
    ClickCellAsAPerson(*w, rowOf("400"), 1);
    Key(*w, Qt::Key_Return);
    ClickCellAsAPerson(*w, rowOf("400"), 5, 2);
    GridNode* a400 = FieldNode(*w, "400")->children.front();
    ClicksAsAPerson(w->tvwdb->viewport(), NodeCentre(*w, a400), 1);
    ASSERT_TRUE(FrameActiveAgain());
    ASSERT_EQ(g.node_current, a400);
    ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
    ASSERT_EQ(w->editor->flag_gridedit, -1) << "the grid layout";
    ClickCellAsAPerson(*w, rowOf("400", 0), 5);
    ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
    EXPECT_EQ(w->txt1->toPlainText(), "Clemens, Samuel Langhorne,") << "the editor holds the cell clicked";
    Key(*w, Qt::Key_End);
    Key(*w, Qt::Key_4);
    Key(*w, Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(FrameActiveAgain());

    EXPECT_EQ(Content(*w, "400"), "|aClemens, Samuel Langhorne,4|d1835-1910");
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
    ExpectInStep(*w);
    w->close();
    QApplication::processEvents();
}

}  // namespace

namespace {

// The grid layout, 100's tag clicked, 编辑 › 恢复原状 (the strip shows 100),
// the tag box double-clicked (the tag selected), "110" or "1" typed over
// it, and Enter or Shift+Enter: "110" is stored as 100's new tag, "1" is
// refused ("找不到该字段设置") and stays in the box for its correction.
// Before, switching to the strip left the grid without a row kind, and the
// box's commit gave either tag up unsaid.
TEST_F(AuthorityTypingKept, TheStripsTagBoxCommitsRightAfterTheSwitchToTheStrip) {
    struct Case {
        const char* name;
        bool retag;                // "110" typed, else "1"
        Qt::KeyboardModifiers mods;  // with Enter
        const char* tags;            // the record's tags afterwards
        QStringList boxes;
        const char* box;             // the tag box afterwards
    };
    const QStringList refused{QStringLiteral("找不到该字段设置")};
    const Case cases[] = {
        {"110, Enter", true, {}, "000,001,008,110,400,670", {}, "110"},
        {"1, Enter", false, {}, "000,001,008,100,400,670", refused, "1"},
        {"1, Shift+Enter", false, Qt::ShiftModifier, "000,001,008,100,400,670", refused, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        Formgf* w = OpenInActiveFrame(true);
        ASSERT_TRUE(w);
        const std::string content100 = Content(*w, "100");
        ClickCellAsAPerson(*w, w->recordGrid().FindNodeRow(FieldNode(*w, "100")->Key()), 2);
        ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
        ASSERT_EQ(w->editor->flag_gridedit, 0) << "the strip layout";
        QTest::mouseClick(w->maskedbox1, Qt::LeftButton, {}, w->maskedbox1->rect().center());
        QApplication::processEvents();
        ASSERT_TRUE(w->maskedbox1->hasFocus()) << FocusedName();
        ASSERT_EQ(w->maskedbox1->text(), "100");
        // A double click selects the tag, for the digits to type over it.
        QTest::mouseDClick(w->maskedbox1, Qt::LeftButton, {}, w->maskedbox1->rect().center());
        QApplication::processEvents();
        Type(*w, c.retag ? "110" : "1");
        Key(*w, Qt::Key_Return, c.mods);
        ASSERT_TRUE(FrameActiveAgain());

        EXPECT_EQ(RecordTags(*w), c.tags);
        EXPECT_EQ(Content(*w, c.retag ? "110" : "100"), content100);
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(w->maskedbox1->text(), c.box);
        w->close();
        QApplication::processEvents();
    }
}

}  // namespace

// The strip layout, a field's line clicked in the tree, an add command
// (Ctrl+A) and a tag the rules do not know typed into the emptied tag box;
// the grid clicked: its question answered 确定, the tag is refused and the
// add still waits in the strip for its tag.  What is then typed into the
// content box or the indicator box has no field to go to: left by Enter or
// by going to the other window (its question answered 确定), it is refused
// with "字段名输入有误" and every field stays as it was.  Before, the
// commit took the field whose line was clicked for the typing's field: 001
// held "v" in place of its control number, 200 the indicators " 1".
TEST_F(AuthorityTypingKept, TypingForAnAddWhoseTagWasRefusedStaysOutOfTheFieldClicked) {
    enum class Leave { Enter, OtherWindow };
    struct Case {
        const char* name;
        const char* tag;  // the field whose line is clicked before the add
        bool indicators;  // typed into the indicator box, else the content box
        const char* typed;
        Leave leave;
        QStringList boxes;  // shown after the tag's refusal
    };
    const QString refused = QStringLiteral("字段名输入有误");
    const Case cases[] = {
        {"001, content, Enter", "001", false, "v", Leave::Enter, {refused}},
        {"001, content, the other window", "001", false, "v", Leave::OtherWindow, {"是否保存已修改内容", refused}},
        {"200, indicators, Enter", "200", true, " 1", Leave::Enter, {refused}},
        {"200, indicators, the other window", "200", true, " 1", Leave::OtherWindow, {"是否保存已修改指示符", refused}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        Formgf* other = OpenLuXun();
        Formgf* w = OpenInStripLayout(false);
        ASSERT_TRUE(w && other) << "the strip layout";
        const std::string tags = RecordTags(*w);
        const std::string c001 = Content(*w, "001"), c200 = Content(*w, "200"), i200 = Indicators(*w, "200");
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, QString::fromUtf8(c.tag)));
        QApplication::processEvents();
        Key(*w, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->editor->flag_newrow, -1) << "a field waits in the strip";
        ASSERT_TRUE(w->maskedbox1->hasFocus()) << FocusedName();
        Key(*w, Qt::Key_3);
        ClickCellAsAPerson(*w, 1, 1);
        ASSERT_TRUE(FrameActiveAgain());
        ASSERT_EQ(boxes.texts, (QStringList{"是否保存已修改字段", "找不到该字段设置"}));
        ASSERT_EQ(w->editor->flag_newrow, -1) << "the add still waits for its tag";
        boxes.texts.clear();
        QWidget* box = c.indicators ? static_cast<QWidget*>(w->maskedbox2) : w->rtx1->viewport();
        ClicksAsAPerson(box, box->rect().center(), 1);
        ASSERT_TRUE(c.indicators ? w->maskedbox2->hasFocus() : w->rtx1->hasFocus()) << FocusedName();
        Type(*w, c.typed);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_TRUE(sub && sub->mdiArea());
        if (c.leave == Leave::Enter) {
            Key(*w, Qt::Key_Return);
            ASSERT_TRUE(FrameActiveAgain());
        } else {
            sub->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
            QApplication::processEvents();
            ASSERT_TRUE(FrameActiveAgain());
            sub->mdiArea()->setActiveSubWindow(sub);
            QApplication::processEvents();
        }
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_TRUE(w->maskedbox1->hasFocus()) << "the tag is what to correct: " << FocusedName();
        EXPECT_EQ(w->editor->flag_newrow, -1) << "the add still waits";
        EXPECT_EQ(RecordTags(*w), tags);
        EXPECT_EQ(Content(*w, "001"), c001);
        EXPECT_EQ(Content(*w, "200"), c200);
        EXPECT_EQ(Indicators(*w, "200"), i200);
        ExpectInStep(*w);
        boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
        w->close();
        other->close();
        QApplication::processEvents();
    }
}

// The strip layout, an add command (Ctrl+A) on the grid's root row with no
// tag typed yet, and Enter in the empty content box: the add has no field to go on from, so
// Enter is refused with "字段名输入有误" and the tag box gets the focus.
// The strip still shows the add's empty boxes.  Before, Enter went on to the
// next row and the strip showed the leader's content while the add still
// waited: a "d" typed there stood before the leader's text, was refused
// as the add's, and was lost unsaid when the add was left.
TEST_F(AuthorityTypingKept, EnterInTheContentBoxOfAnAddWithoutItsTagGoesNowhere) {
    ShownBoxes boxes;
    Formgf* w = OpenInStripLayout(false);
    ASSERT_TRUE(w) << "the strip layout";
    const std::string tags = RecordTags(*w);
    const std::string leader = Content(*w, "000");
    AddFromTheRootIntoItsContentBox(*w);
    ASSERT_EQ(w->rtx1->toPlainText().toStdString(), "");
    Key(*w, Qt::Key_Return);
    ASSERT_TRUE(FrameActiveAgain());
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("字段名输入有误")});
    EXPECT_TRUE(w->maskedbox1->hasFocus()) << "the tag is what to give: " << FocusedName();
    EXPECT_EQ(w->editor->flag_newrow, -1) << "the add still waits";
    EXPECT_EQ(w->rtx1->toPlainText().toStdString(), "") << "the strip shows the add's boxes";
    EXPECT_EQ(w->maskedbox1->text().toStdString(), "");
    EXPECT_EQ(RecordTags(*w), tags);
    EXPECT_EQ(Content(*w, "000"), leader);
    ExpectInStep(*w);
    CloseWithoutSaving(*w, boxes);
}

// The strip layout: the record's first row, 增加字段 (Ctrl+A), "end" typed
// into the new field's content box, Enter refused ("字段名输入有误", the tag
// box given the focus), then the grid right-clicked (its popup closed
// unused) with the tag still empty.  The add is given up, and the content
// typed for it goes with it: the strip shows the current row as it is, and
// leaving it asks nothing and changes nothing.  Before, the box kept "end"
// under the current row's tag, counted as that row's typing: its next
// question stored "end" as the row's content, and a click on the tree
// dropped it unsaid.
TEST_F(AuthorityTypingKept, TheContentTypedForAnAddGivenUpGoesWithTheAdd) {
    ShownBoxes boxes;
    Formgf* w = OpenInStripLayout(true);
    ASSERT_TRUE(w) << "the strip layout";
    const std::string tags = RecordTags(*w);
    const std::string leader = Content(*w, "000");
    QString shownTag, shownContent;
    AddFromTheRootIntoItsContentBox(*w, &shownTag, &shownContent);
    Type(*w, "end");
    Key(*w, Qt::Key_Return);
    ASSERT_TRUE(FrameActiveAgain());
    ASSERT_EQ(boxes.texts, QStringList{QStringLiteral("字段名输入有误")});
    ASSERT_TRUE(w->maskedbox1->hasFocus()) << FocusedName();
    ClicksAsAPerson(w->fg3->viewport(), CellCentre(*w, 2, 1), -1);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    ASSERT_TRUE(FrameActiveAgain());
    EXPECT_EQ(w->editor->flag_newrow, 0) << "the add is given up";
    EXPECT_EQ(w->maskedbox1->text(), shownTag);
    EXPECT_EQ(w->rtx1->toPlainText(), shownContent) << "the current row as it is";
    EXPECT_NE(w->editor->rtx1Tag, QStringLiteral("1")) << "no typing is counted for the row";
    ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("400")));
    ASSERT_TRUE(FrameActiveAgain());
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("字段名输入有误")}) << "nothing more asked";
    EXPECT_EQ(RecordTags(*w), tags);
    EXPECT_EQ(Content(*w, "000"), leader);
    ExpectInStep(*w);
    CloseWithoutSaving(*w, boxes);
}

TEST_F(AuthorityTypingKept, RestoringTheLayoutWithTheCellTypingCancelledLeavesNoEditorOverTheGrid) {
    RestoringTheLayoutWithTheCellTypingCancelled();
}

namespace {

// The same on a desktop, where the window manager hands the focus about as
// the boxes come and go.
TEST_F(AuthorityTypingKeptOnDesktop, RestoringTheLayoutWithTheCellTypingCancelledLeavesNoEditorOverTheGrid) {
    RestoringTheLayoutWithTheCellTypingCancelled();
}

}  // namespace

// The grid layout: 200's content double-clicked, "g" typed at its end into
// the text editor over it, then a middle click on the grid's column
// headings, a part of the grid that takes no click of its own.  The text
// editor keeps the focus, its edit going on: Enter stores "1881-1936g".  Before, the press
// handed the focus to the grid, the editor stayed shown with its typing and
// nothing asked, and the grid's Enter drew the cell anew over it: the
// typing was lost unsaid.
TEST_F(AuthorityTypingKept, AMiddleClickOnTheGridsHeadingsLeavesTheEditGoingOn) {
    ShownBoxes boxes;
    Formgf* w = OpenInActiveFrame(false);
    ASSERT_TRUE(w);
    const int row = w->editor->grid().FindNodeRow(FieldNode(*w, QStringLiteral("200"))->Key());
    ClickCellAsAPerson(*w, row, 5, 2);
    ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
    Key(*w, Qt::Key_End);
    Type(*w, "g");
    QHeaderView* headings = w->fg3->horizontalHeader();
    ASSERT_TRUE(headings->isVisible());
    ClickThroughWindow(headings, headings->rect().center(), 1, {}, Qt::MiddleButton);
    EXPECT_TRUE(w->txt1->hasFocus()) << FocusedName();
    Key(*w, Qt::Key_Return);
    ASSERT_TRUE(FrameActiveAgain());
    EXPECT_EQ(Content(*w, "200"), "|a鲁迅|f1881-1936g");
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    ExpectInStep(*w);
    CloseWithoutSaving(*w, boxes);
}

namespace {

// Prompts that answer as scripted, and before they answer "是否保存已修改内容"
// hand the text editor the focus back as a window manager does when the box
// closes: a focus the window is given again, which reaches the editor
// before the box's answer reaches the question's asker.
class FocusBackPrompts : public ScopedScriptedPrompts {
public:
    explicit FocusBackPrompts(QWidget* editor) : m_editor(editor) {}
    MsgResult MsgBox(const QString& text, int style, const QString& title) override {
        if (text == QStringLiteral("是否保存已修改内容") && m_editor) {
            QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(m_editor, &back);
        }
        return ScopedScriptedPrompts::MsgBox(text, style, title);
    }

private:
    QPointer<QWidget> m_editor;
};

}  // namespace

// Full-screen editing, "w" typed at the end of 200's content, then a
// command of the edit menu that ends the edit first: its question
// "是否保存已修改内容" answered 确定 stores the typing, also when the editor
// had the focus back before the answer came (as a window manager gives it
// back when the box closes).  Before, that focus counted as the editor
// arriving at its cell: the typing was taken as untyped and 确定 stored
// nothing, unsaid -- under a window manager now and then, by the timing of
// the box's closing.
TEST_F(AuthorityTypingKept, SaveAnsweredWhileTheFocusComesBackStoresTheTyping) {
    const char* commands[] = {"mnuEditInsertWord", "mnuEditInsertSubword", "mnuEditCopy"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        std::string held;
        Formgf* w = TypedAtTheEndOf200(&held);
        ASSERT_TRUE(w);
        {
            FocusBackPrompts prompts(w->txt1);
            prompts.answer(vbOK);
            ClickMenuItem(*w, QString::fromLatin1(command));
            EXPECT_EQ(prompts.messages().value(0), "是否保存已修改内容");
        }
        EXPECT_EQ(Content(*w, "200"), held + "w");
        ShownBoxes boxes;
        CloseWithoutSaving(*w, boxes);
    }
}

// The same on the desktop, with the box shown and answered by a click: the
// window manager's timing decides when the focus comes back.
TEST_F(AuthorityTypingKeptOnDesktop, SaveAnsweredWhileTheFocusComesBackStoresTheTyping) {
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        ShownBoxes boxes;
        std::string held;
        Formgf* w = TypedAtTheEndOf200(&held);
        ASSERT_TRUE(w);
        boxes.inTurn = {QStringLiteral("确定")};
        ClickMenuItem(*w, QStringLiteral("mnuEditInsertWord"));
        ASSERT_TRUE(FrameActiveAgain());
        EXPECT_EQ(boxes.texts.value(0), "是否保存已修改内容");
        EXPECT_EQ(Content(*w, "200"), held + "w");
        CloseWithoutSaving(*w, boxes);
    }
}
