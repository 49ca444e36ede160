// What the authority window's grid shows is what its record holds, after
// the short runs of keys, clicks and answers that took them apart: a
// record drawn anew (重置, 切换模板) while a cell editor was open on a row
// that went, a subfield added after a field add the strip gave up, and the
// leader's tag typed over.  Real input on the shown window throughout, the
// boxes answered by clicking them.
#include "formgf_test_support.h"

#include "editor/subfield_text.h"
#include "editorwindow/ui/Formselmodule.h"
#include "modal_answer.h"
#include "platform/user_prompts.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "shown_boxes.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>


namespace {

class AuthorityCellsFollowRecord : public authtest::AuthorityInputTest {
protected:
    // A window on `rec` in the frame made active again.
    Formgf* Open(const std::shared_ptr<colfield>& rec, const QString& marcType) {
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(rec, marcType));
        QApplication::processEvents();
        return w && Activate() ? w : nullptr;
    }
    // The frame active again once a box or dialog closed, the focus where
    // the window left it, as the window manager leaves it (the offscreen
    // platform leaves no window active).
    bool Activate() {
        if (QApplication::activeWindow() == frame.get()) return true;
        frame->activateWindow();
        return QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs);
    }
    void Click(Formgf& w, int row, int col) {
        ASSERT_TRUE(Activate());
        ClickCell(w, row, col);
    }
    void Press(Formgf& w, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        ASSERT_TRUE(Activate());
        Key(w, key, mods);
    }
    // A window on LuXunRecord switched to the 西文 book template (000, 008,
    // 040, 100, 400, 670); nullptr when it did not come out so.
    Formgf* OpenWesternTemplate() {
        Formgf* w = Open(LuXunRecord(), QStringLiteral("cnmarc"));
        if (!w) return nullptr;
        AnswerModal<Formselmodule>([](Formselmodule& d) {
            d.model().SelectLanguage(1);
            d.model().SelectMaterial(0);
            QTest::mouseClick(d.Command1, Qt::LeftButton);
        });
        ClickMenuItem(*w, QStringLiteral("mnumoduleChg"));
        if (!Activate()) return nullptr;
        const std::string tags = RecordTags(*w);
        EXPECT_EQ(tags, "000,008,040,100,400,670") << "module/usbk.uml";
        return tags == "000,008,040,100,400,670" ? w : nullptr;
    }
    static int FieldRow(Formgf& w, const QString& tag) { return w.recordGrid().FindNodeRow(FieldNode(w, tag)->Key()); }
    static void ClickToolKey(Formgf& w, const QString& name) {
        QWidget* key = w.Toolbar1->widgetForAction(w.ToolButton(name));
        ASSERT_TRUE(key && key->isVisible()) << name.toStdString();
        QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
        QApplication::processEvents();
    }

    // Every row that shows a node shows what the record holds there: a
    // field row its tag, indicators and content, a subfield row its code
    // and data; no row is left without a node; and the record writes as
    // ISO 2709 and reads back field for field, the leader first.
    static void ExpectCellsShowTheRecord(Formgf& w) {
        const RecordGrid& g = w.recordGrid();
        for (int r = 2; r < g.Rows(); ++r) {
            const GridNode* n = g.NodeOfRow(r);
            if (!n) {
                ADD_FAILURE() << "grid row " << r << " shows no node";
                continue;
            }
            // Data as the grid shows data: a bar in it as "¦".
            if (n->boundSubfield) {
                EXPECT_EQ(g.TextMatrix(r, 4).toStdString(), n->boundSubfield->subid.toStdString()) << "row " << r;
                EXPECT_EQ(DataFromGrid(g.context().marcType, n->parent->boundField->id, g.TextMatrix(r, 5)).toStdString(),
                          n->boundSubfield->subcontent.toStdString())
                    << "row " << r;
            } else if (n->boundField) {
                EXPECT_EQ(g.TextMatrix(r, 2).toStdString(), n->boundField->id.toStdString()) << "row " << r;
                EXPECT_EQ(g.TextMatrix(r, 3).toStdString(), IndicatorsShown(n->boundField->indicator).toStdString())
                    << "row " << r;
                EXPECT_EQ(g.TextMatrix(r, 5).toStdString(), GridFieldContent(g.context().marcType, *n->boundField,
                                                                             n->boundField->content).toStdString())
                    << "row " << r;
            }
        }
        ExpectInStep(w);
        const colfield& rec = w.editor->col_record;
        ASSERT_GT(rec.count(), 0);
        EXPECT_EQ(rec.Item(1).id, "000") << "the leader comes first";
        Iso2709WriteResult written;
        const QByteArray bytes = EncodeIso2709Record(QStringLiteral("utf-8"), w.editor->str_marctype, rec, &written);
        ASSERT_TRUE(written.ok) << written.errorText.toStdString();
        const colfield back = ParseIso2709Record(QStringLiteral("utf-8"), w.editor->str_marctype, 0, bytes);
        ASSERT_EQ(back.count(), rec.count()) << "fields written and read back";
        for (int i = 2; i <= rec.count(); ++i) {
            EXPECT_EQ(back.Item(i).id, rec.Item(i).id);
            EXPECT_EQ(back.Item(i).contentrefresh(), rec.Item(i).contentrefresh());
        }
    }
    // The in-grid editors, when open, lie over a shown cell of the grid:
    // what is typed into them goes where the cataloguer sees it.
    static void ExpectEditorsOverShownCells(Formgf& w) {
        auto* view = qobject_cast<RecordGridView*>(w.fg3);
        ASSERT_TRUE(view);
        for (QWidget* e : {w.Pictext, static_cast<QWidget*>(w.Combo1)}) {
            if (!e->isVisible()) continue;
            const QPoint at = view->viewport()->mapFromGlobal(e->mapToGlobal(QPoint(2, 2)));
            const QModelIndex under = view->indexAt(at);
            EXPECT_TRUE(e->width() > 2 && e->height() > 2 && under.isValid())
                << e->objectName().toStdString() << " open at " << e->x() << "," << e->y() << " over no cell of a grid of "
                << w.recordGrid().Rows() << " rows";
        }
    }
    // The in-grid editors are closed, or open on a row the grid has.
    static void ExpectNoEditorPastTheGrid(Formgf& w) {
        const RecordGrid& g = w.recordGrid();
        if (w.Pictext->isVisible() || w.Combo1->isVisible())
            EXPECT_LT(g.n_editrow, g.Rows()) << "an editor open on row " << g.n_editrow << " of " << g.Rows();
    }
};

}  // namespace

// A cell editor open on a row, then the record drawn anew: 重置 (the
// question about the typed text answered 取消, the reset's 确定), or
// 切换模板 (确定, the chooser's 确定), then a key.  The editor closes with
// the rows it was on: the key changes nothing, no error box comes, and the
// grid shows the record.  The run: 切换模板 first, 400's tag cell,
// Enter six times (into 400's rows below), a key, 重置; or a field pasted
// from the popups, a key in the grid's last row, 重置.  Before, the editor
// stayed open on row 14 of a grid of 13 and the next key said
// "错误 9：Subscript out of range".
TEST_F(AuthorityCellsFollowRecord, ARecordDrawnAnewClosesTheCellEditorOnItsRows) {
    enum Route { SwitchThenEnters, PastedThenLastRow, TypedThenSwitch };
    for (const Route route : {SwitchThenEnters, PastedThenLastRow, TypedThenSwitch}) {
        SCOPED_TRACE(route == SwitchThenEnters ? "切换模板, Enter ×6, 重置"
                     : route == PastedThenLastRow ? "复制 / 粘贴, the last row, 重置"
                                                  : "a key, 切换模板");
        ShownBoxes boxes;
        Formgf* w = Open(LuXunRecord(), QStringLiteral("cnmarc"));
        ASSERT_TRUE(w);
        RecordGrid& g = w->recordGrid();
        const auto switchTemplate = [&] {
            AnswerModal<Formselmodule>([](Formselmodule& d) {
                d.model().SelectMaterial(0);
                QTest::mouseClick(d.Command1, Qt::LeftButton);
            });
            ClickMenuItem(*w, QStringLiteral("mnumoduleChg"));
        };
        QStringList expectedTags;
        if (route == SwitchThenEnters) {
            switchTemplate();
            ASSERT_EQ(RecordTags(*w), "000,100,152,200,400,801,810") << "module/cnbk.cml";
            Click(*w, FieldRow(*w, "400"), 2);
            for (int i = 0; i < 6; ++i) Press(*w, Qt::Key_Return);
            ASSERT_GT(g.n_editrow, 13) << "the editor went below the reset record's last row";
            Press(*w, Qt::Key_I);
        } else if (route == PastedThenLastRow) {
            Click(*w, FieldRow(*w, "400"), 5);
            ASSERT_EQ(ChooseFromGridPopup(*w, CellCentre(*w, FieldRow(*w, "400"), 5), "复制(&C)"), "复制(&C)");
            Click(*w, FieldRow(*w, "810"), 5);
            ASSERT_EQ(ChooseFromGridPopup(*w, CellCentre(*w, FieldRow(*w, "810"), 5), "粘贴(&P)"), "粘贴(&P)");
            ASSERT_EQ(RecordTags(*w), "000,001,100,200,400,400,810");
            Click(*w, FieldRow(*w, "810"), 5);
            ASSERT_EQ(g.n_editrow, 15) << "below the reset record's last row";
            Press(*w, Qt::Key_I);
        } else {
            Click(*w, FieldRow(*w, "810") + 1, 5);
            Press(*w, Qt::Key_I);
            switchTemplate();
            expectedTags = QStringList{"000", "100", "152", "200", "400", "801", "810"};
        }
        ASSERT_EQ(w->editor->txt1Tag, route == TypedThenSwitch ? "0" : "1");
        if (route != TypedThenSwitch) {
            boxes.inTurn = {QStringLiteral("取消"), QStringLiteral("确定")};
            ClickToolKey(*w, QStringLiteral("reset"));
            EXPECT_EQ(boxes.texts.mid(boxes.texts.size() - 2),
                      (QStringList{"是否保存已修改内容", "所有改动将丢失,是否继续?"}));
            expectedTags = QStringList{"000", "001", "100", "200", "400", "810"};
        }
        ExpectNoEditorPastTheGrid(*w);
        const QString before = QString::fromStdString(RecordTags(*w));
        ASSERT_TRUE(Activate());
        if (QWidget* focus = QApplication::focusWidget(); focus && w->isAncestorOf(focus)) {
            PressKey(focus, Qt::Key_H);
            QApplication::processEvents();
        }
        EXPECT_FALSE(AnErrorBox(boxes.texts)) << boxes.texts.join(" / ").toStdString();
        EXPECT_EQ(RecordTags(*w), expectedTags.join(',').toStdString());
        EXPECT_EQ(RecordTags(*w), before.toStdString());
        ExpectNoEditorPastTheGrid(*w);
        ExpectCellsShowTheRecord(*w);
        if (route != TypedThenSwitch)
            for (int i = 1; i <= w->editor->col_record.count(); ++i)
                EXPECT_EQ(w->editor->col_record.Item(i).content, LuXunRecord()->Item(i).content) << i;
        w->close();
        QApplication::processEvents();
    }
}

// The run on two MARC 21 windows: 恢复原状, the other window and
// back, a click on row 3 (001), Ctrl+A in the strip (its field add waits in
// the strip's boxes), 全屏编辑 (which gives that add up), 100's indicator
// cell, Enter, Enter (into 100 $a), Ctrl+Z (a subfield row waits above
// $a with its code list), then the list closed by Esc and Enter in it with
// no code chosen, or a code chosen and Enter; then "m" and Enter.  The
// waiting row is the subfield row it is: with no code it goes and "m" is
// typed on at the end of $a; with a code it becomes the new subfield, which
// holds "m".  The grid shows the record either way.  Before, the add given
// up in the strip left the row's field-row flag set: the waiting subfield
// row was read as a field row and stayed, the editor opened on it, and "m"
// went into the record's 100 $a while $a's row still showed "Twain, Mark,".
TEST_F(AuthorityCellsFollowRecord, ASubfieldRowAddedAfterAFieldAddTheStripGaveUpIsASubfieldRow) {
    struct Case {
        const char* name;
        bool chooseCode;
        const char* content100;
    } cases[] = {
        {"no code chosen", false, "|aTwain, Mark,m|d1835-1910"},
        {"code b chosen", true, "|bm|aTwain, Mark,|d1835-1910"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        Formgf* w = Open(TwainRecord(), QStringLiteral("usmarc"));
        Formgf* other = Open(TwainRecord(), QStringLiteral("usmarc"));
        ASSERT_TRUE(w && other);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_TRUE(sub && sub->mdiArea());
        sub->mdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
        RecordGrid& g = w->recordGrid();
        ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
        ASSERT_EQ(w->editor->flag_gridedit, 0) << "the strip layout";
        sub->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
        QApplication::processEvents();
        sub->mdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
        Click(*w, 3, 2);
        ASSERT_EQ(g.TextMatrix(3, 2), "001");
        Press(*w, Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(w->maskedbox1->hasFocus()) << "the strip waits for a tag: " << FocusedName();
        ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
        ASSERT_EQ(w->editor->flag_gridedit, -1) << "full-screen editing";
        Click(*w, FieldRow(*w, "100"), 3);
        Press(*w, Qt::Key_Return);
        Press(*w, Qt::Key_Return);
        ASSERT_EQ(g.NodeOfRow(g.n_editrow), FieldNode(*w, "100")->children.front()) << "100 $a";
        Press(*w, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(w->editor->flag_newrow, -1) << "a subfield row waits";
        QWidget* list = QApplication::activePopupWidget();
        ASSERT_TRUE(list) << "its code list is open";
        if (c.chooseCode) {
            // Down to the list's second code, |b, and Enter.
            QAbstractItemView* view = w->Combo1->view();
            ASSERT_TRUE(view->isVisible());
            PressKey(view, Qt::Key_Down);
            ASSERT_EQ(view->currentIndex().data().toString(), "|b");
            PressKey(view, Qt::Key_Return);
        } else {
            PressKey(list, Qt::Key_Escape);
            QApplication::processEvents();
            ASSERT_TRUE(w->Combo1->hasFocus()) << FocusedName();
            Press(*w, Qt::Key_Return);
        }
        QApplication::processEvents();
        {
            SCOPED_TRACE("Enter in the list");
            EXPECT_EQ(w->editor->flag_newrow, 0) << "no row waits";
            ExpectInStep(*w);
        }
        Press(*w, Qt::Key_M);
        Press(*w, Qt::Key_Return);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
        EXPECT_EQ(w->editor->flag_newrow, 0);
        EXPECT_EQ(FieldNode(*w, "100")->boundField->content.toStdString(), c.content100);
        ExpectCellsShowTheRecord(*w);
        w->close();
        other->close();
        QApplication::processEvents();
    }
}

// The leader's tag typed over, in the grid (the run: 100's tag
// cell, Up, Up into the leader's content, a key, a click on 001's content
// (its question answered 确定; the leader refuses an eighth position), Ctrl+D there (the Ctrl key alone says
// "无权修改", D deletes 001), row 3's tag cell, Up, Tab into the leader's
// tag, Right, Backspace, "1", Ctrl+A) or in the strip's tag box ("005" over
// "000" and Enter): the leader keeps its tag, and the record keeps its
// leader and reads back as it was written.  Before, the leader became 001
// (or 005): a record without a leader, written with one of the writer's
// making and read back with one field more (5 fields written, 6 read back).
TEST_F(AuthorityCellsFollowRecord, TheLeadersTagTakesNoOtherTag) {
    for (const bool inStrip : {false, true}) {
        SCOPED_TRACE(inStrip ? "the strip's tag box" : "the grid");
        ShownBoxes boxes;
        // The leader as a read or a template gives it: the seven positions
        // the record keeps.
        auto rec = LuXunRecord();
        rec->Item(1).content = QStringLiteral("nz  2  ");
        Formgf* w = Open(rec, QStringLiteral("cnmarc"));
        ASSERT_TRUE(w);
        RecordGrid& g = w->recordGrid();
        const QString leader = FieldNode(*w, "000")->boundField->content;
        if (!inStrip) {
            Click(*w, FieldRow(*w, "100"), 2);
            Press(*w, Qt::Key_Up);
            Press(*w, Qt::Key_Up);
            ASSERT_EQ(g.NodeOfRow(g.n_editrow), FieldNode(*w, "000"));
            Press(*w, Qt::Key_C);
            Click(*w, FieldRow(*w, "001"), 5);
            Press(*w, Qt::Key_D, Qt::ControlModifier);
            ASSERT_EQ(RecordTags(*w), "000,100,200,400,810");
            Click(*w, 3, 2);
            for (const Qt::Key k : {Qt::Key_Up, Qt::Key_Tab, Qt::Key_Right, Qt::Key_Backspace, Qt::Key_1})
                Press(*w, k);
            ASSERT_EQ(g.NodeOfRow(g.n_editrow), FieldNode(*w, "000"));
            ASSERT_EQ(g.n_editcol, 2);
            Press(*w, Qt::Key_A, Qt::ControlModifier);
            // The key typed after the leader's seven positions is refused,
            // saying why, and the leader stays as it was.
            EXPECT_EQ(boxes.texts, (QStringList{"是否保存已修改内容", kLeaderTooLong, "无权修改"}));
            EXPECT_EQ(RecordTags(*w), "000,100,200,400,810");
            EXPECT_EQ(FieldNode(*w, "000")->boundField->content, leader);
            // The add Ctrl+A made waits; a click elsewhere gives it up.
            Click(*w, FieldRow(*w, "200"), 5);
        } else {
            ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
            ASSERT_EQ(w->editor->flag_gridedit, 0) << "the strip layout";
            ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("000")));
            QApplication::processEvents();
            QTest::mouseClick(w->maskedbox1, Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_TRUE(w->maskedbox1->hasFocus()) << FocusedName();
            Press(*w, Qt::Key_End);
            Press(*w, Qt::Key_Home, Qt::ShiftModifier);
            for (const Qt::Key k : {Qt::Key_0, Qt::Key_0, Qt::Key_5, Qt::Key_Return}) Press(*w, k);
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
            EXPECT_EQ(w->maskedbox1->text(), "000") << "the box shows the leader's tag again";
            EXPECT_EQ(RecordTags(*w), "000,001,100,200,400,810");
            EXPECT_EQ(FieldNode(*w, "000")->boundField->content, leader);
        }
        ExpectCellsShowTheRecord(*w);
        w->close();
        QApplication::processEvents();
    }
}

// Ctrl+D (删除) while an editor laid over the grid is open on the last
// field, 810: the text editor holding a typed key, its question answered
// 取消 (the typing given up, the cell shown again) or 确定 with a commit the
// rules refuse (indicators "g"); or the code list open on 810 $a, its list
// closed by Esc.  删除 and 剪切 do as 粘贴 and the adds do: an editor still
// shown once the window left it keeps its row, and nothing is deleted; the
// code list is closed first, and the subfield goes.  Whatever is left open
// lies over a shown cell, and a key typed next goes there.  Before, the
// field went while the editor stayed where its row had been, over no cell,
// taking the keys typed next (the random-input check's fault, in half of
// its authority seeds).
TEST_F(AuthorityCellsFollowRecord, DeleteWithAnEditorOpenLeavesNoEditorWhereARowWas) {
    struct Case {
        const char* name;
        int col;                 // the cell clicked on 810's row (4: its $a's code cell)
        Qt::Key key;             // typed into the editor
        QStringList answers;     // the boxes' answers, in turn
        const char* tags;        // the record's tags after
        const char* content810;  // 810's content after
    };
    const Case cases[] = {
        {"typed content, 取消", 5, Qt::Key_5, {QStringLiteral("取消")}, "000,001,100,200,400,810", "|a中国人名大辞典"},
        {"refused indicators, 确定", 3, Qt::Key_G, {QStringLiteral("确定"), QStringLiteral("确定")}, "000,001,100,200,400,810",
         "|a中国人名大辞典"},
        {"the code list", 4, Qt::Key_Escape, {}, "000,001,100,200,400,810", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        Formgf* w = Open(LuXunRecord(), QStringLiteral("cnmarc"));
        ASSERT_TRUE(w);
        ASSERT_EQ(w->editor->flag_gridedit, -1) << "full-screen editing";
        const int row = FieldRow(*w, "810") + (c.col == 4 ? 1 : 0);
        if (w->recordGrid().RowHeight(row) == 0) {
            // The last field's subfield rows shown: a double click on its caption.
            ASSERT_TRUE(Activate());
            const QPoint caption = CellCentre(*w, FieldRow(*w, "810"), 1);
            QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, caption);
            QTest::mouseDClick(w->fg3->viewport(), Qt::LeftButton, {}, caption);
            QApplication::processEvents();
            ASSERT_FALSE(w->Pictext->isVisible() || w->Combo1->isVisible());
            ASSERT_NE(w->recordGrid().RowHeight(row), 0);
        }
        Click(*w, row, c.col);
        if (c.col == 4) {
            ASSERT_TRUE(w->Combo1->isVisible()) << "row " << row << " of " << w->recordGrid().Rows() << " ["
                                                << w->recordGrid().TextMatrix(row, 4).toStdString() << "] height "
                                                << w->recordGrid().RowHeight(row) << " cursor " << w->recordGrid().Row() << ","
                                                << w->recordGrid().Col() << " focus " << FocusedName();
            ASSERT_TRUE(w->Combo1->view()->isVisible()) << "the list opens with the code list";
        } else {
            ASSERT_TRUE(w->Pictext->isVisible());
        }
        if (c.col == 4) {
            // Esc closes the list, as a person closes it; the code list stays.
            ASSERT_TRUE(QApplication::focusWidget());
            PressKey(QApplication::focusWidget(), c.key);
            QApplication::processEvents();
            ASSERT_FALSE(w->Combo1->view()->isVisible());
            ASSERT_TRUE(w->Combo1->isVisible());
        } else {
            Press(*w, c.key);
        }
        boxes.inTurn = c.answers;
        Press(*w, Qt::Key_D, Qt::ControlModifier);
        EXPECT_FALSE(AnErrorBox(boxes.texts)) << boxes.texts.join(" / ").toStdString();
        EXPECT_EQ(RecordTags(*w), c.tags);
        if (c.col != 4) EXPECT_TRUE(w->Pictext->isVisible()) << "the editor shown again keeps its row";
        if (const GridNode* f810 = FieldNode(*w, "810"); f810 && f810->boundField)
            EXPECT_EQ(f810->boundField->content.toStdString(), c.content810);
        ExpectEditorsOverShownCells(*w);
        ExpectNoEditorPastTheGrid(*w);
        ExpectCellsShowTheRecord(*w);
        // A key typed next goes to what is open over a shown cell, or to the grid.
        ASSERT_TRUE(Activate());
        if (QWidget* focus = QApplication::focusWidget(); focus && w->isAncestorOf(focus)) {
            PressKey(focus, Qt::Key_H);
            QApplication::processEvents();
        }
        ExpectEditorsOverShownCells(*w);
        ExpectNoEditorPastTheGrid(*w);
        EXPECT_FALSE(AnErrorBox(boxes.texts)) << boxes.texts.join(" / ").toStdString();
        w->close();
        QApplication::processEvents();
    }
}

// MARC 21, full-screen editing: 100's subfield rows shown (a double click
// on its caption), 100 $a's code cell clicked (the code list opens on the
// bare letter), its list closed by Esc, Ctrl+D (the code list closes, $a
// goes, and the cursor stands on $d's code cell), then a click on the next
// field's code cell.  The code cell left shows "|d", the code the record
// holds, as every code cell the cursor is not on does.  (It kept the bare
// "d" the code list edits.)
TEST_F(AuthorityCellsFollowRecord, ACodeCellTheCursorLeavesShowsTheRecordedCode) {
    ShownBoxes boxes;
    Formgf* w = Open(TwainRecord(), QStringLiteral("usmarc"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->editor->flag_gridedit, -1) << "full-screen editing";
    RecordGrid& g = w->recordGrid();
    const int field = FieldRow(*w, "100");
    if (g.RowHeight(field + 1) == 0) {
        ASSERT_TRUE(Activate());
        const QPoint caption = CellCentre(*w, field, 1);
        QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, caption);
        QTest::mouseDClick(w->fg3->viewport(), Qt::LeftButton, {}, caption);
        QApplication::processEvents();
    }
    ASSERT_NE(g.RowHeight(field + 1), 0);
    ASSERT_EQ(g.TextMatrix(field + 1, 4), "|a");
    Click(*w, field + 1, 4);
    ASSERT_TRUE(w->Combo1->isVisible());
    if (w->Combo1->view()->isVisible()) {
        PressKey(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
    }
    Press(*w, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(FieldNode(*w, "100")->boundField->content.toStdString(), "|d1835-1910");
    ASSERT_EQ(g.NodeOfRow(field + 1)->boundSubfield->subid, "|d");
    Click(*w, FieldRow(*w, "400") + 1, 4);
    if (w->Combo1->view()->isVisible()) {
        PressKey(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
    }
    EXPECT_EQ(g.TextMatrix(field + 1, 4).toStdString(), "|d");
    EXPECT_FALSE(AnErrorBox(boxes.texts)) << boxes.texts.join(" / ").toStdString();
    ExpectEditorsOverShownCells(*w);
    w->close();
    QApplication::processEvents();
}

// In full-screen editing, the indicators of a field the rules give no
// indicator values (801) emptied in their cell -- the text editor opened by
// a click, Backspace over the pair, Enter -- are stored as two blanks: a
// field with subfields keeps two indicator positions, and 保存 writes it
// with its subfields.  Before, the record kept "" and the writer took the
// field for a control field, writing "|aCN|b|c" as its data, bars and all.
TEST_F(AuthorityCellsFollowRecord, EmptiedIndicatorsKeepTheFieldADataField) {
    ShownBoxes boxes;
    auto rec = TwainRecord();
    rec->append("801", " 0", "|aCN|bNLC|c20260101", "usmarc", "nothing");
    Formgf* w = Open(rec, QStringLiteral("usmarc"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->editor->flag_gridedit, -1) << "full-screen editing";
    Click(*w, FieldRow(*w, "801"), 3);
    ASSERT_TRUE(w->Pictext->isVisible());
    Press(*w, Qt::Key_Backspace);
    Press(*w, Qt::Key_Return);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
    const field* f801 = FieldNode(*w, "801")->boundField;
    ASSERT_TRUE(f801 && f801->subfields);
    EXPECT_EQ(f801->indicator, "  ");
    EXPECT_EQ(f801->contentrefresh(), "|aCN|bNLC|c20260101");
    Iso2709WriteResult written;
    const QByteArray bytes = EncodeIso2709Record(QStringLiteral("utf-8"), w->editor->str_marctype, w->editor->col_record, &written);
    ASSERT_TRUE(written.ok) << written.errorText.toStdString();
    const colfield back = ParseIso2709Record(QStringLiteral("utf-8"), w->editor->str_marctype, 0, bytes);
    bool found = false;
    for (int i = 1; i <= back.count(); ++i)
        if (back.Item(i).id == QLatin1String("801")) {
            found = true;
            ASSERT_TRUE(back.Item(i).subfields.has_value()) << "written as a data field";
            EXPECT_EQ(back.Item(i).contentrefresh(), "|aCN|bNLC|c20260101");
        }
    EXPECT_TRUE(found);
    ExpectCellsShowTheRecord(*w);
    w->close();
    QApplication::processEvents();
}

// A bar typed into a subfield's data (full-screen editing: 400 $a's cell
// clicked open, End, "|x", Enter) is data, and the authority window's rows
// show it as the bibliographic grid shows a bar in data: "¦" in the
// field's row and in the subfield's, so a "|" there always marks a
// subfield.  Before, the field row showed "|x", which read as a subfield
// that is not there.
TEST_F(AuthorityCellsFollowRecord, ABarInDataShowsAsTheBrokenBar) {
    ShownBoxes boxes;
    Formgf* w = Open(LuXunRecord(), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    RecordGrid& g = w->recordGrid();
    const int row = FieldRow(*w, "400");
    GridNode* a = FieldNode(*w, "400")->children.front();
    const int aRow = g.FindNodeRow(a->Key());
    if (g.RowHeight(aRow) == 0) g.SetRowHeight(aRow, -1);
    QApplication::processEvents();
    Click(*w, aRow, 5);
    ASSERT_TRUE(w->Pictext->isVisible());
    Press(*w, Qt::Key_End);
    Press(*w, Qt::Key_Bar);
    Press(*w, Qt::Key_X);
    Press(*w, Qt::Key_Return);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
    ASSERT_TRUE(a->boundSubfield);
    EXPECT_EQ(a->boundSubfield->subcontent, QStringLiteral("周树人|x"));
    EXPECT_EQ(g.TextMatrix(row, 5), QStringLiteral("|a周树人¦x|c作家"));
    EXPECT_EQ(g.TextMatrix(aRow, 5), QStringLiteral("周树人¦x"));
    ExpectCellsShowTheRecord(*w);
    w->close();
    QApplication::processEvents();
}

// The CNMARC window switched to a 西文 template (its MARC 21 fields 040,
// 100, 400, 670 under the CNMARC authority rules): a click on a field row's
// content cell, End at once, then "ab cd", Enter.  A field the rules give
// no indicator values (670, 040) takes what is typed into its content, its
// blank indicators being no value; with End or without.  One whose
// indicators the rules refuse (100 "1 " where the rules want blanks) says
// so once and opens its indicators for their correction, with End or
// without.  Before, after End "ab" never appeared and for 670 no indicator
// value was accepted, so only Esc left the cell.
TEST_F(AuthorityCellsFollowRecord, EndThenTypingGoesWhereTheRulesLetIt) {
    ShownBoxes boxes;
    Formgf* w = OpenWesternTemplate();
    ASSERT_TRUE(w);
    boxes.texts.clear();
    for (const bool end : {true, false}) {
        for (const char* tag : {"670", "040"}) {
            SCOPED_TRACE(std::string(tag) + (end ? " End" : ""));
            Click(*w, FieldRow(*w, tag), 5);
            ASSERT_TRUE(w->Pictext->isVisible());
            if (end) Press(*w, Qt::Key_End);
            for (const Qt::Key k : {Qt::Key_A, Qt::Key_B, Qt::Key_Space, Qt::Key_C, Qt::Key_D}) Press(*w, k);
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
            EXPECT_TRUE(w->txt1->toPlainText().endsWith(QStringLiteral("ab cd"))) << w->txt1->toPlainText().toStdString();
            Press(*w, Qt::Key_Return);
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
            EXPECT_TRUE(FieldNode(*w, tag)->boundField->content.endsWith(QStringLiteral("ab cd")))
                << FieldNode(*w, tag)->boundField->content.toStdString();
            boxes.texts.clear();
        }
        SCOPED_TRACE(end ? "100 End" : "100");
        const QString before = FieldNode(*w, "100")->boundField->content;
        Click(*w, FieldRow(*w, "100"), 5);
        if (end) Press(*w, Qt::Key_End);
        Press(*w, Qt::Key_A);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("100指示符输入有误")));
        EXPECT_EQ(w->recordGrid().n_editcol, 3) << "the indicators open for their correction";
        EXPECT_EQ(FieldNode(*w, "100")->boundField->content, before);
        boxes.texts.clear();
        Press(*w, Qt::Key_Escape);
        Click(*w, FieldRow(*w, "670"), 1);
        boxes.texts.clear();
    }
    ExpectCellsShowTheRecord(*w);
}

// A click on the content cell of a one-line field row in full-screen
// editing: the row keeps at least the height of the rows around it, so the
// text editor laid over it shows its line.  Before, the row took the
// one-line height of 300 twips, lower than the grid's own rows, and the
// editor over it cut its line off: the content looked empty while it was
// edited.
TEST_F(AuthorityCellsFollowRecord, AOneLineRowEditedKeepsItsHeight) {
    ShownBoxes boxes;
    Formgf* w = Open(LuXunRecord(), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    auto* view = qobject_cast<RecordGridView*>(w->fg3);
    ASSERT_TRUE(view);
    const auto height = [&](int gridRow) { return view->visualRect(view->GridIndex(gridRow, 5)).height(); };
    const int row = FieldRow(*w, "400");
    const int tall = height(FieldRow(*w, "200"));
    Click(*w, row, 5);
    ASSERT_TRUE(w->Pictext->isVisible());
    EXPECT_GE(height(row), tall);
    EXPECT_EQ(w->txt1->toPlainText(), QStringLiteral("|a周树人|c作家"));
    const QFontMetrics metrics(w->txt1->font());
    EXPECT_GE(w->txt1->viewport()->height(), metrics.height()) << "the editor shows a whole line";
    Press(*w, Qt::Key_End);
    EXPECT_GE(w->txt1->viewport()->height(), metrics.height());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
    ExpectCellsShowTheRecord(*w);
    w->close();
    QApplication::processEvents();
}

// The strip layout, the leader's row: control characters pasted into the
// strip's content box, Enter (refused, saying why), then the grid popup's
// 复制 on that row, 全屏编辑, and the popup's 粘贴 on the leader's row.
// The copy takes the leader the record holds, not the refused box, so
// the paste stores no control character and no leader longer than the
// record keeps.  Before, the copy took the box's text and the paste
// stored "x␟ay␞z…" as the leader (AuthorityCnmarc seed 9260).
TEST_F(AuthorityCellsFollowRecord, ACopyOfARefusedStripBoxTakesWhatTheRecordHolds) {
    ShownBoxes boxes;
    Formgf* w = Open(LuXunRecord(), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    w->mnufullscreen_Click();
    QApplication::processEvents();
    const QString leader = w->editor->col_record.Item(1).content;
    const int row = FieldRow(*w, "000");
    Click(*w, row, 2);
    QTest::mouseClick(w->rtx1->viewport(), Qt::LeftButton);
    ASSERT_TRUE(w->rtx1->hasFocus());
    QApplication::clipboard()->setText(QStringLiteral("x\x1f" "ay\x1e" "z"));
    PressKey(w->rtx1, Qt::Key_End);
    PressKey(w->rtx1, Qt::Key_V, Qt::ControlModifier);
    PressKey(w->rtx1, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts, QStringList{kControlCharactersRefused});
    // The tree's popup on the leader's line.
    const QString chosen = ChooseFromTreePopup(*w, FieldNode(*w, "000"), QStringLiteral("复制(&C)"));
    ASSERT_EQ(chosen, QStringLiteral("复制(&C)")) << boxes.texts.join(" / ").toStdString();
    w->mnufullscreen_Click();
    QApplication::processEvents();
    ChooseFromGridPopup(*w, CellCentre(*w, FieldRow(*w, "000"), 1), "粘贴(&P)");
    const colfield& record = w->editor->col_record;
    for (int i = 1; i <= record.count(); ++i)
        EXPECT_FALSE(HoldsRecordControls(record.Item(i).content)) << record.Item(i).id.toStdString();
    EXPECT_EQ(record.Item(1).id, QStringLiteral("000"));
    EXPECT_EQ(record.Item(1).content, leader);
    ExpectCellsShowTheRecord(*w);
    QApplication::clipboard()->clear();
    w->close();
    QApplication::processEvents();
}

// The CNMARC window switched to the 西文 template, whose 100 holds the
// indicators "1 " where the rules want blanks; an editor open on 670's
// content (untyped, or with "q" typed and its question answered), or none.
// A click on 100's content cell puts the editor there, whatever was open:
// End and "ab cd" go to 100, whose indicators the rules refuse, said once,
// the indicator cell opening for their correction.  Esc leaves that
// editor, the record's "1 " shown again, and leaves the content editor
// too, nothing typed stored; a second Esc changes nothing.  Emptied, 100's
// indicators are its two blanks, taken as "__" typed is, and then "ab cd"
// typed into its content goes in.  Before, Esc left no editor laid over the
// grid (only a value the rules took did), and an emptied indicator cell
// was refused ("…取值范围:UN") where "__" was taken.
TEST_F(AuthorityCellsFollowRecord, EscLeavesAnEditorAndEmptiedIndicatorsAreBlanks) {
    ShownBoxes boxes;
    for (const char* before : {"none", "670 open", "670 typed"}) {
        SCOPED_TRACE(before);
        Formgf* w = OpenWesternTemplate();
        ASSERT_TRUE(w);
        const RecordGrid& g = w->recordGrid();
        field& f100 = *FieldNode(*w, "100")->boundField;
        const field& f670 = *FieldNode(*w, "670")->boundField;
        const QString content670 = f670.content;
        boxes.texts.clear();
        if (QLatin1String(before) != QLatin1String("none")) {
            Click(*w, FieldRow(*w, "670"), 5);
            ASSERT_TRUE(w->Pictext->isVisible());
            if (QLatin1String(before) == QLatin1String("670 typed")) Press(*w, Qt::Key_Q);
        }

        // The click's cell takes the editor and the keys.
        Click(*w, FieldRow(*w, "100"), 5);
        ASSERT_TRUE(Activate());
        EXPECT_EQ(std::pair(g.Edit().Row(), g.Edit().Col()), std::pair(FieldRow(*w, "100"), 5));
        EXPECT_TRUE(g.EditorOpen());
        EXPECT_EQ(w->txt1->toPlainText(), f100.content);
        boxes.texts.clear();
        Press(*w, Qt::Key_End);
        for (const Qt::Key k : {Qt::Key_A, Qt::Key_B, Qt::Key_Space, Qt::Key_C, Qt::Key_D}) Press(*w, k);
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(" / ").toStdString();
        EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("100指示符输入有误")));
        EXPECT_EQ(std::pair(g.Edit().Row(), g.Edit().Col()), std::pair(FieldRow(*w, "100"), 3))
            << "the indicators open for their correction";
        EXPECT_EQ(f100.content, QStringLiteral("|a"));
        EXPECT_EQ(f670.content, content670 + (QLatin1String(before) == QLatin1String("670 typed") ? "q" : ""));

        // Esc leaves it, the record's indicators shown again; twice, nothing more.
        for (int twice = 0; twice < 2; ++twice) {
            Press(*w, Qt::Key_Escape);
            EXPECT_FALSE(w->Pictext->isVisible());
            EXPECT_FALSE(g.EditorOpen());
            EXPECT_EQ(f100.indicator, QStringLiteral("1 "));
            EXPECT_EQ(g.TextMatrix(FieldRow(*w, "100"), 3), QStringLiteral("1_"));
        }
        // The content editor too: nothing typed is stored.
        Click(*w, FieldRow(*w, "670"), 5);
        ASSERT_TRUE(w->Pictext->isVisible());
        Press(*w, Qt::Key_End);
        Press(*w, Qt::Key_Z);
        Press(*w, Qt::Key_Escape);
        EXPECT_FALSE(w->Pictext->isVisible());
        EXPECT_FALSE(f670.content.endsWith(QLatin1Char('z')));
        EXPECT_EQ(g.TextMatrix(FieldRow(*w, "670"), 5), f670.content);

        // Emptied indicators are the two blanks; then the content takes "ab cd".
        boxes.texts.clear();
        Click(*w, FieldRow(*w, "100"), 3);
        ASSERT_TRUE(w->Pictext->isVisible());
        ASSERT_EQ(w->txt1->toPlainText(), QStringLiteral("1_"));
        Press(*w, Qt::Key_Delete);  // the cell's text is selected as it opens
        ASSERT_EQ(w->txt1->toPlainText(), QString());
        Press(*w, Qt::Key_Return);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
        EXPECT_EQ(f100.indicator, QStringLiteral("  "));
        Click(*w, FieldRow(*w, "100"), 5);
        Press(*w, Qt::Key_End);
        for (const Qt::Key k : {Qt::Key_A, Qt::Key_B, Qt::Key_Space, Qt::Key_C, Qt::Key_D}) Press(*w, k);
        Press(*w, Qt::Key_Return);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
        EXPECT_EQ(f100.content, QStringLiteral("|aab cd"));
        ExpectCellsShowTheRecord(*w);
        w->close();
        QApplication::processEvents();
    }
}

// In the strip layout a blank typed into the leader's box, Tab and 确定,
// which the leader's commit refuses; the grid layout (the strip hidden, the
// focus long gone from the box); 400's content typed into in the grid's
// text editor and stored by a click on another row; the strip layout again,
// on 400, and a click into the strip's content box and Enter.  The box
// shows what 400 holds and Enter keeps it.  Before, the refused typing's
// marker outlived the strip and kept the box's text while the grid changed
// the record: the box came back showing 400 as it was before, and Enter
// would have stored that, the typed text lost.
TEST_F(AuthorityCellsFollowRecord, RefusedStripTypingLeftForTheGridShowsWhatTheGridStored) {
    ShownBoxes boxes;
    Formgf* w = Open(LuXunRecord(), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
    ASSERT_EQ(w->editor->flag_gridedit, 0);
    RecordGrid& g = w->recordGrid();
    ASSERT_TRUE(Activate());
    ClicksAsAPerson(w->fg3->viewport(), CellCentre(*w, g.FindNodeRow(FieldNode(*w, "000")->Key()), 3), 2);
    ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    Press(*w, Qt::Key_Space);
    Press(*w, Qt::Key_Tab);
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts.at(0), QStringLiteral("是否保存已修改内容"));
    EXPECT_TRUE(boxes.texts.at(1).startsWith(QStringLiteral("头标区只保存7个字符"))) << boxes.texts.at(1).toStdString();

    ASSERT_TRUE(Activate());
    ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
    ASSERT_EQ(w->editor->flag_gridedit, -1);
    ASSERT_TRUE(Activate());
    GridNode* f400 = FieldNode(*w, "400");
    ASSERT_TRUE(f400);
    ClicksAsAPerson(w->fg3->viewport(), CellCentre(*w, g.FindNodeRow(f400->Key()), 5), 1);
    ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
    ASSERT_EQ(w->txt1->toPlainText().toStdString(), "|a周树人|c作家");
    Committed(*w, QStringLiteral("雪乐北"));
    ClicksAsAPerson(w->fg3->viewport(), CellCentre(*w, 1, 1), 1);
    EXPECT_EQ(boxes.texts.value(2), QStringLiteral("是否保存已修改内容"));
    ASSERT_EQ(f400->boundField->content.toStdString(), "|a周树人|c作家雪乐北");

    ASSERT_TRUE(Activate());
    ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
    ASSERT_EQ(w->editor->flag_gridedit, 0);
    ASSERT_TRUE(Activate());
    EXPECT_EQ(w->rtx1->toPlainText().toStdString(), "|a周树人|c作家雪乐北");
    ClicksAsAPerson(w->rtx1->viewport(), w->rtx1->viewport()->rect().center(), 1);
    ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    Press(*w, Qt::Key_Return);
    EXPECT_EQ(f400->boundField->content.toStdString(), "|a周树人|c作家雪乐北");
    EXPECT_EQ(boxes.texts.size(), 3) << boxes.texts.join(" / ").toStdString();
    boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
    w->close();
    QApplication::processEvents();
}

// In the strip layout Ctrl+A on 100: the add waits in the strip's emptied
// boxes, and Enter in the empty tag box is refused ("找不到该字段设置"); then
// 全屏编辑 hides the strip, and a click on 200's code cell.
// The add is left with the strip: no row waits, and the click opens no
// code list on the field's row.  Before, the add still waited with nowhere
// to stand, and the grid took the click for its code: a code list dropped
// down over 200's row.
TEST_F(AuthorityCellsFollowRecord, AnAddWaitingInTheStripIsLeftWhenTheGridLayoutHidesIt) {
    ShownBoxes boxes;
    Formgf* w = Open(LuXunRecord(), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
    ASSERT_EQ(w->editor->flag_gridedit, 0);
    ASSERT_TRUE(Activate());
    ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("100")));
    QApplication::processEvents();
    const QStringList recordBefore = QString::fromStdString(RecordTags(*w)).split(',');
    Press(*w, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(w->editor->flag_newrow, -1) << "the add waits in the strip";
    ASSERT_TRUE(w->maskedbox1->hasFocus()) << FocusedName();
    // Enter in the empty tag box: the tag is refused, the add still waits.
    Press(*w, Qt::Key_Return);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("找不到该字段设置")});
    ASSERT_EQ(w->editor->flag_newrow, -1);

    ASSERT_TRUE(Activate());
    ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
    ASSERT_EQ(w->editor->flag_gridedit, -1);
    EXPECT_EQ(w->editor->flag_newrow, 0) << "no add waits once the strip is hidden";
    ASSERT_TRUE(Activate());
    RecordGrid& g = w->recordGrid();
    GridNode* f200 = FieldNode(*w, "200");
    ASSERT_TRUE(f200);
    ClicksAsAPerson(w->fg3->viewport(), CellCentre(*w, g.FindNodeRow(f200->Key()), 4), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a code list dropped down over 200's row";
    EXPECT_FALSE(w->Combo1->isVisible());
    EXPECT_EQ(f200->boundField->content.toStdString(), "|a鲁迅|f1881-1936");
    EXPECT_EQ(QString::fromStdString(RecordTags(*w)).split(','), recordBefore);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
    w->close();
    QApplication::processEvents();
}
