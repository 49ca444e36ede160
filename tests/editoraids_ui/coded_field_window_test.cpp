// The coded-field editors, the controlled-vocabulary menu and the
// special-character picker in the real editor window: Ctrl+E on a row, the
// dialogs driven by keys and clicks, the value written back, kept through a
// save and a reopen; the vocabulary menu's terms; the picker's characters in
// the cell being edited and in the query dialog's value cell.
#include "../editor_ui/cell_editing_support.h"
#include "aids/entry_date.h"
#include "aids/reference_store.h"
#include "aids/ui/Dlg_SpecialChar.h"
#include "aids/ui/form000.h"
#include "aids/ui/formedit.h"
#include "editor/ui/record_grid_control.h"
#include "editoraids/ui/coded_field_commands.h"
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/ui/Formbm.h"
#include "modal_answer.h"
#include "platform/database.h"
#include "platform/user_prompts.h"
#include "editor/subfield_text.h"
#include "query/ui/frmQuery.h"
#include "query/ui/query_value_cell.h"
#include "searchwindow/ui/search_window_services.h"
#include "shell/ui/window_openers.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

using celltest::FieldSpec;

const char* kBook008_38 = "200101s2020    xxua          000 0 eng";  // 38 characters

// Runs `act` on the next modal dialog once it shows, made the active window
// first: the keys `act` sends go to the active window.
void OnNextActiveModal(QObject* owner, std::function<void(QWidget*)> act) {
    OnNextModal(owner, [act](QWidget* m) {
        m->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m, kWaitLimitMs));
        act(m);
    });
}

// Runs `act` on the next popup menu once it shows.
void OnNextPopup(QObject* owner, std::function<void(QMenu*)> act) {
    OnceFound(
        owner,
        []() -> QWidget* {
            auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return m && m->objectName() == QLatin1String("vocabularymenu") && m->isVisible() ? m : nullptr;
        },
        [act](QWidget* m) { act(static_cast<QMenu*>(m)); });
}

QAction* ActionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

void Click(QMenu* menu, QAction* action) {
    QTest::mouseMove(menu, menu->actionGeometry(action).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

int VisibleBoxes(formedit* d) {
    int n = 0;
    for (QLineEdit* box : d->mskcontent) n += !box->isHidden();
    return n;
}

class CodedFieldsInEditorWindow : public celltest::CellEditing {
protected:
    void SetUp() override {
        savedCommands = EditorCommandRegistry();
        savedServices = EditorServices();
        savedSearchServices = SearchWindowServicesRegistry();
        RegisterCodedFieldCommands();
        SetEntryDateClock([] { return QDate(2031, 5, 6); });
        CellEditing::SetUp();
    }
    void TearDown() override {
        CellEditing::TearDown();
        SetEntryDateClock({});
        EditorCommandRegistry() = savedCommands;
        EditorServices() = savedServices;
        SearchWindowServicesRegistry() = savedSearchServices;
    }

    // Ctrl+E on the row, with `act` on the dialog it opens.
    void CtrlE(int row, std::function<void(QWidget*)> act) {
        bool shown = false;
        OnNextActiveModal(frame.get(), [&](QWidget* m) {
            shown = true;
            act(m);
        });
        // A click on the caption column makes the row current without
        // opening a cell editor; Ctrl+E is the grid's key.
        ClickCell(row, 1);
        ASSERT_FALSE(C()->EditorWidget());
        PressKey(C(), Qt::Key_E, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_TRUE(shown) << "no dialog for row " << row;
    }
    QString FieldContent(Formbm* window, const QString& tag) const {
        const colfield& r = window->state.Mcolfield_allRecord;
        for (int i = 1; i <= r.count(); ++i)
            if (r.Item(i).id == tag) return r.Item(i).contentrefresh();
        return {};
    }
    Formbm* NewestEditor(Formbm* besides) const {
        for (const auto& e : frame->frm_bmwin)
            if (e && e != besides) return e;
        return nullptr;
    }

    EditorCommands savedCommands;
    EditorWindowServices savedServices;
    SearchWindowServices savedSearchServices;
};

// A CNMARC 106 whose lone subfield has another code than $a ("|1h", as a
// record from elsewhere or a typed "|1" leaves it): Ctrl+E on the field and
// 确定 make its content one $a, and the field's subfield row and the tree's
// line show $a.  Before, the row and the tree's line still showed "|1" for
// a subfield the record no longer held.
TEST_F(CodedFieldsInEditorWindow, AFieldMadeOneSubfieldAShowsItsRowAsSubfieldA) {
    ASSERT_TRUE(Open("cnmarc", {{"000", "", "nam0 22"}, {"001", "", "012000000001"}, {"106", "  ", "|1h"}, {"200", "1 ", "|a书名"}}));
    ScopedScriptedPrompts prompts;
    ASSERT_GT(Row("106", "|1"), 0);
    CtrlE(Row("106"), [](QWidget* m) {
        auto* d = qobject_cast<formedit*>(m);
        ASSERT_TRUE(d);
        d->OKButton->click();
    });
    const QString content = FieldContent(w, "106");
    ASSERT_TRUE(content.startsWith("|a")) << content.toStdString();
    EXPECT_EQ(Row("106", "|1"), -1);
    const int a = Row("106", "|a");
    ASSERT_GT(a, 0);
    GridNode* node = G().NodeOfRow(a);
    ASSERT_TRUE(node && node->boundSubfield);
    EXPECT_EQ(node->boundSubfield->subid.toStdString(), "|a");
    EXPECT_EQ(node->text.toStdString(), "|a");
    EXPECT_EQ(G().TextMatrix(a, 4).toStdString(), "|a");
}

// ---------------------------------------------------------------------------
// The leader editor

TEST_F(CodedFieldsInEditorWindow, LeaderEditorSetsTheRecordTypeAndMaterial) {
    ASSERT_TRUE(Open("usmarc", {{"000", "", "nam   a"}, {"008", "", kBook008_38}, {"245", "10", "|aTitle"}}));
    ScopedScriptedPrompts prompts;
    ASSERT_EQ(Row("000"), 2);
    // Cancel and the close box change nothing and derive nothing.
    w->state.n_material = 0;
    CtrlE(2, [](QWidget* m) { qobject_cast<form000*>(m)->cmdcancel->click(); });
    CtrlE(2, [](QWidget* m) {
        auto* d = qobject_cast<form000*>(m);
        d->Option1[1]->click();
        d->List1->item(9)->setCheckState(Qt::Checked);
        d->close();
    });
    EXPECT_EQ(FieldContent(w, "000"), "nam   a");
    EXPECT_EQ(w->state.n_material, 0);

    CtrlE(2, [](QWidget* m) {
        auto* d = qobject_cast<form000*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "头标定长字段编辑");
        EXPECT_EQ(d->txtContent->text(), "nam   a");
        EXPECT_EQ(d->Option1[1]->text(), "记录类型(06)");
        d->Option1[1]->click();
        QListWidgetItem* computer = nullptr;
        for (int i = 0; i < d->List1->count(); ++i)
            if (d->List1->item(i)->text() == "m<=>计算机文件") computer = d->List1->item(i);
        ASSERT_TRUE(computer);
        EXPECT_EQ(d->List1->item(0)->checkState(), Qt::Checked);  // "a", the record's type
        computer->setCheckState(Qt::Checked);
        EXPECT_EQ(d->List1->item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(d->Text1[1]->text(), "m");
        d->cmdsubmit->click();
    });
    EXPECT_EQ(FieldContent(w, "000"), "nmm   a");
    EXPECT_EQ(G().TextMatrix(2, 5), "nmm   a");
    EXPECT_EQ(w->state.n_material, 5);
}

TEST_F(CodedFieldsInEditorWindow, CnmarcLeaderListsAndPadding) {
    ASSERT_TRUE(Open("cnmarc", {{"000", "", "nam"}, {"200", "1 ", "|a书名"}}));
    ScopedScriptedPrompts prompts;
    CtrlE(Row("000"), [](QWidget* m) {
        auto* d = qobject_cast<form000*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->txtContent->text(), "nam    ");
        EXPECT_EQ(d->Option1[3]->text(), "层次等级代码(08)");
        d->Option1[6]->click();
        ASSERT_EQ(d->List1->count(), 1);
        EXPECT_EQ(d->List1->item(0)->text(), "#<=>完全采用ISBD格式");
        EXPECT_EQ(d->List1->item(0)->checkState(), Qt::Checked);
        d->cmdcancel->click();
    });
    EXPECT_EQ(FieldContent(w, "000"), "nam");
}

// ---------------------------------------------------------------------------
// The position editor on a MARC 21 008

TEST_F(CodedFieldsInEditorWindow, Book008EditedPositionByPositionSurvivesSaveAndReopen) {
    ASSERT_TRUE(Open("usmarc", {{"000", "", "nam   a"}, {"008", "", kBook008_38}, {"245", "10", "|aTitle"}}));
    ScopedScriptedPrompts prompts;
    w->state.n_language = 1;
    auto store = ReferenceStore::Open();
    const QStringList seeded = store->FindPositionValues("0080", "06")->sel_value.split(',');
    CtrlE(Row("008"), [&](QWidget* m) {
        auto* d = qobject_cast<formedit*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "编辑窗体");
        EXPECT_EQ(d->lblfield->text(), "008");
        EXPECT_EQ(d->mskall->text(), QString(kBook008_38) + "  ");
        EXPECT_TRUE(d->mskall->isReadOnly());
        EXPECT_EQ(VisibleBoxes(d), 19);
        EXPECT_EQ(d->lblcap[0]->text(), "(00-05)Entrd:");
        EXPECT_EQ(d->lblcap[18]->text(), "(39)Source:");
        // The focus on "(06)Dat tp:" lists the seeded entries.
        QLineEdit* dateType = d->mskcontent[1];
        dateType->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(dateType->hasFocus());
        EXPECT_EQ(d->List1->count(), seeded.size() - 1);  // without the fill character's entry
        EXPECT_EQ(d->List1->item(0)->text(), seeded.first());
        EXPECT_EQ(d->CurrentGroup(), 1);
        QTest::keyClick(dateType, 'x');
        EXPECT_EQ(d->mskall->text().mid(6, 1), "s");
        QTest::keyClick(dateType, 'p');
        EXPECT_EQ(d->mskall->text().mid(6, 1), "p");
        EXPECT_EQ(dateType->text(), "p");
        // The last character of the box moves on to the next group.
        EXPECT_TRUE(d->mskcontent[2]->hasFocus());
        const QString before = d->mskall->text();
        PressKey(d->mskcontent[2], Qt::Key_Delete);
        PressKey(d->mskcontent[2], Qt::Key_Backspace);
        EXPECT_EQ(d->mskall->text(), before);
        // Tab from "(39)Source:" reaches "(06)Dat tp:", the date skipped.
        d->mskcontent[18]->setFocus();
        QApplication::processEvents();
        PressKey(d->mskcontent[18], Qt::Key_Tab);
        EXPECT_TRUE(d->mskcontent[1]->hasFocus());
        // "rus" in "(35-37)Lang:".
        d->mskcontent[16]->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(d->mskcontent[16], "rus");
        EXPECT_EQ(d->mskall->text().mid(35, 3), "rus");
        d->OKButton->click();
    });
    QString expected = QString(kBook008_38) + "  ";
    expected[6] = 'p';
    expected.replace(35, 3, "rus");
    EXPECT_EQ(FieldContent(w, "008"), expected);
    EXPECT_EQ(G().TextMatrix(Row("008"), 5), expected);
    EXPECT_EQ(w->state.n_language, 3);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();

    // Catalogued in Russian now: the next opening shows the Russian captions.
    CtrlE(Row("008"), [](QWidget* m) {
        auto* d = qobject_cast<formedit*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->lblcap[0]->text(), "入档日期(00-05)");
        d->close();  // the close box is Cancel
    });
    EXPECT_EQ(FieldContent(w, "008"), expected);

    // Saved and opened again, the record keeps the edit.
    QTemporaryDir dir;
    const QString path = dir.filePath("book.usf");
    prompts.answerText(path);
    w->RunCommand("mnusaveas1");
    QApplication::processEvents();
    ASSERT_TRUE(QFileInfo::exists(path));
    prompts.answerText(path);
    Formbm* again = OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::RecordFile));
    ASSERT_TRUE(again);
    QApplication::processEvents();
    EXPECT_EQ(FieldContent(again, "008"), expected);
}

// A window whose own record came from a server keeps its entry date even
// after another editor was opened for original cataloguing.
TEST_F(CodedFieldsInEditorWindow, EntryDateStaysInADownloadedRecordAfterAnOriginalWindow) {
    ASSERT_TRUE(Open("usmarc", {{"000", "", "nam   a"}, {"008", "", kBook008_38}, {"245", "10", "|aTitle"}}));
    ScopedScriptedPrompts prompts;
    Formbm* first = w;
    first->RunCommand("mnudefault");
    QApplication::processEvents();
    Formbm* original = NewestEditor(first);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->state.flag_origin, -1);
    EXPECT_EQ(first->state.flag_origin, 0);
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    w = first;
    QApplication::processEvents();
    CtrlE(Row("008"), [](QWidget* m) {
        auto* d = qobject_cast<formedit*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->mskcontent[0]->text(), "200101");
        d->OKButton->click();
    });
    EXPECT_EQ(FieldContent(first, "008").left(6), "200101");
}

// ---------------------------------------------------------------------------
// The position editor on a CNMARC 100 $a of a new record

TEST_F(CodedFieldsInEditorWindow, NewCnmarcRecordStampsTheEntryDateOnOkOnly) {
    ASSERT_TRUE(Open("cnmarc", {{"000", "", "nam    "}, {"200", "1 ", "|a书名"}}));
    ScopedScriptedPrompts prompts;
    w->RunCommand("mnudefault");
    QApplication::processEvents();
    Formbm* fresh = NewestEditor(w);
    ASSERT_TRUE(fresh);
    w = fresh;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->showMaximized();
    QApplication::processEvents();
    ASSERT_EQ(w->state.Ms_marcstring, "cnmarc");
    // The record is dated 2020-01-01 in its 100 $a (a cataloguer cannot
    // type into it: the coded-data editor is its only way in).
    const int row = Row("100", "|a");
    ASSERT_GT(row, 0);
    QString dated = DataFromGrid("cnmarc", "100", G().TextMatrix(row, 5));
    ASSERT_GE(dated.size(), 25);
    dated.replace(0, 8, "20200101");
    ClickCell(row, 1);
    w->state.str_updatetext = dated;
    w->state.Edits().ApplyFieldEdit("update", "|a", 3, Row("100"), nullptr, 0);
    ASSERT_EQ(FieldContent(w, "100"), "|a" + dated);

    CtrlE(row, [](QWidget* m) {
        auto* d = qobject_cast<formedit*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->lblfield->text(), "100a");
        EXPECT_EQ(VisibleBoxes(d), 12);
        EXPECT_EQ(d->lblcap[0]->text(), "入档日期(0-7)");
        EXPECT_EQ(d->mskcontent[0]->text(), "20310506");
        d->CancelButton->click();
    });
    EXPECT_EQ(FieldContent(w, "100"), "|a" + dated);

    CtrlE(row, [](QWidget* m) {
        auto* d = qobject_cast<formedit*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->lblcap[7]->text(), "编目语种(22-24)");
        d->mskcontent[7]->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(d->mskcontent[7], "jpn");
        d->OKButton->click();
    });
    QString expected = dated;
    expected.replace(0, 8, "20310506");
    expected.replace(22, 3, "jpn");
    EXPECT_EQ(FieldContent(w, "100"), "|a" + expected);
    EXPECT_EQ(w->state.n_language, 2);
}

// The map 008 of a window that names no format shows every group, whatever
// a Russian edit before asked for.
TEST_F(CodedFieldsInEditorWindow, AFormatNeverCarriesOverToTheNextCaller) {
    CodedFieldRequest russian;
    russian.code = "008";
    russian.value = QString(40, ' ');
    russian.marc = "usmarc-rus";
    formedit first(russian);
    EXPECT_EQ(first.lblcap[0]->text(), "入档日期(00-05)");
    CodedFieldRequest map;
    map.code = "008";
    map.type = 3;
    map.value = QString(40, ' ');
    formedit second(map);
    EXPECT_EQ(VisibleBoxes(&second), 19);
    EXPECT_EQ(second.lblcap[5]->text(), "(18-21)Relief:");
    // 115 $b: its tenth group holds six positions.
    CodedFieldRequest film;
    film.code = "115b";
    formedit third(film);
    EXPECT_EQ(third.lblcap[9]->text(), "影片检验日期(9-14)");
    EXPECT_EQ(third.mskcontent[9]->maxLength(), 6);
}

// ---------------------------------------------------------------------------
// The controlled-vocabulary menu

TEST_F(CodedFieldsInEditorWindow, VocabularyMenuWritesItsTerm) {
    ASSERT_TRUE(Open("usmarc", {{"000", "", "nam   a"},
                                {"100", "1 ", "|aName|eauthor"},
                                {"245", "10", "|aTitle"},
                                {"310", "  ", "|aannual"},
                                {"336", "  ", "|atext"},
                                {"338", "  ", "|acard"}}));
    ScopedScriptedPrompts prompts;
    const auto vocabulary = [&](int row, std::function<void(QMenu*)> act) {
        // The grid's popup on the row, and its 受控词表(&V).
        ClickCell(row, 1);
        ClickCell(row, 1, Qt::RightButton);
        EXPECT_TRUE(w->pop_modify->isVisible());
        EXPECT_TRUE(w->pop_controlledvol->isVisible());
        bool shown = false;
        OnNextPopup(frame.get(), [&](QMenu* m) {
            shown = true;
            act(m);
        });
        Click(w->pop_modify, w->pop_controlledvol);
        QApplication::processEvents();
        return shown;
    };

    // 338 $a: "volume" under "unmediated".
    const int row338 = Row("338", "|a");
    EXPECT_TRUE(vocabulary(row338, [](QMenu* m) {
        QAction* group = ActionNamed(m, "unmediated");
        ASSERT_TRUE(group);
        ASSERT_TRUE(group->menu());
        Click(m, group);
        ASSERT_TRUE(QTest::qWaitFor([&] { return group->menu()->isVisible(); }, kWaitLimitMs));  // the submenu opens
        QAction* volume = ActionNamed(group->menu(), "volume");
        ASSERT_TRUE(volume);
        Click(group->menu(), volume);
    }));
    EXPECT_EQ(FieldContent(w, "338"), "|avolume");
    EXPECT_EQ(G().TextMatrix(row338, 5), "volume");
    EXPECT_EQ(G().TextMatrix(row338, 6), "update");

    // 自拟: the cell opens with all of its text selected, unchanged.
    const int row336 = Row("336", "|a");
    EXPECT_TRUE(vocabulary(row336, [](QMenu* m) {
        QAction* own = ActionNamed(m, "自拟");
        ASSERT_TRUE(own);
        Click(m, own);
    }));
    auto* edit = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), "text");
    EXPECT_EQ(edit->selectedText(), "text");
    EXPECT_EQ(FieldContent(w, "336"), "|atext");
    Key(Qt::Key_Escape);

    // 100 $e reads the key 1XXe.
    auto store = ReferenceStore::Open();
    const QString firstRelator = store->ControlledVocabulary("1XXe").first().value;
    EXPECT_TRUE(vocabulary(Row("100", "|e"), [&](QMenu* m) {
        ASSERT_FALSE(m->actions().isEmpty());
        EXPECT_EQ(m->actions().first()->text(), firstRelator);
        m->close();
    }));
    EXPECT_EQ(FieldContent(w, "100"), "|aName|eauthor");

    // A key without rows shows no menu.
    store->database().Execute("DELETE FROM controlledvol WHERE field = '310a'");
    store.reset();
    EXPECT_FALSE(vocabulary(Row("310", "|a"), [](QMenu* m) { m->close(); }));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}

// ---------------------------------------------------------------------------
// The special-character picker

QTableWidgetItem* FindCell(QTableWidget* grid, const QString& text) {
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->item(r, c) && grid->item(r, c)->text() == text) return grid->item(r, c);
    return nullptr;
}

TEST_F(CodedFieldsInEditorWindow, PickerInsertsIntoTheCellBeingEdited) {
    ASSERT_TRUE(Open("usmarc", {{"000", "", "nam   a"}, {"245", "10", "|aabc"}}));
    ScopedScriptedPrompts prompts;
    EXPECT_TRUE(w->specialCharsOffered);
    const int row = Row("245", "|a");
    ClickCell(row, 5);
    auto* edit = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(edit);
    edit->setCursorPosition(1);
    QAction* special = w->ToolButton("special");
    ASSERT_TRUE(special);
    ASSERT_TRUE(special->isEnabled());
    bool shown = false;
    OnNextActiveModal(frame.get(), [&](QWidget* m) {
        auto* d = qobject_cast<Dlg_SpecialChar*>(m);
        ASSERT_TRUE(d);
        shown = true;
        EXPECT_EQ(d->Ranges, "register");
        EXPECT_EQ(d->TextBox_Source->text(), "abc");
        EXPECT_EQ(d->TextBox_Source->cursorPosition(), 1);
        QTableWidgetItem* item = FindCell(d->MSG_SC, "ā");
        ASSERT_TRUE(item);
        d->MSG_SC->setCurrentItem(item);
        d->Command_Insert->click();
        EXPECT_EQ(d->TextBox_Source->text(), "aābc");
        d->OKButton->click();
    });
    special->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(shown);
    EXPECT_EQ(FieldContent(w, "245"), "|aaābc");
    ASSERT_TRUE(C()->EditorVisible());
    EXPECT_EQ(C()->EditSelStart(), 2);
}

// The toolbar keys clicked with the mouse while a content cell is edited:
// each opens the picker on the cell's text and caret, and the choice lands
// in the cell.
TEST_F(CodedFieldsInEditorWindow, SpecialCharacterToolbarKeysClickedOpenThePickerOnTheCell) {
    // Wide enough that the toolbar shows every key.
    frame->resize(2000, 800);
    ASSERT_TRUE(Open("usmarc", {{"000", "", "nam   a"}, {"245", "10", "|aabc"}}));
    ScopedScriptedPrompts prompts;
    struct Case {
        const char* key;
        const char* ranges;
        const char* content;
    };
    for (const Case& c : {Case{"special", "register", "|aāabc"}, Case{"specialall", "all", "|aāāabc"}}) {
        SCOPED_TRACE(c.key);
        ClickCell(Row("245", "|a"), 5);
        ASSERT_TRUE(C()->EditorWidget());
        PressKey(C()->EditorWidget(), Qt::Key_Home);
        auto* button = qobject_cast<QToolButton*>(w->Toolbar1->widgetForAction(w->ToolButton(c.key)));
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        bool shown = false;
        OnNextActiveModal(frame.get(), [&](QWidget* m) {
            auto* d = qobject_cast<Dlg_SpecialChar*>(m);
            ASSERT_TRUE(d);
            shown = true;
            EXPECT_EQ(d->Ranges, c.ranges);
            EXPECT_EQ(d->TextBox_Source->cursorPosition(), 0);
            if (QString(c.ranges) == "all") {
                for (int i = 0; i < d->LstKind->count(); ++i)
                    if (d->LstKind->itemText(i) == "拉丁语") d->LstKind->setCurrentIndex(i);
            }
            QTableWidgetItem* item = FindCell(d->MSG_SC, "ā");
            ASSERT_TRUE(item);
            d->MSG_SC->setCurrentItem(item);
            d->Command_Insert->click();
            d->OKButton->click();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(shown);
        EXPECT_EQ(FieldContent(w, "245"), c.content);
        ASSERT_TRUE(C()->EditorVisible());
        EXPECT_EQ(C()->EditSelStart(), 1);
        PressKey(C()->EditorWidget(), Qt::Key_Return);
    }
}

// Typing goes on after a character inserted with 插入符号: the next key
// lands after that character in the text as committed (the blank the
// commit trims at the end, the blank it drops after a subfield code).
TEST_F(CodedFieldsInEditorWindow, TypingResumesAfterTheInsertedCharacter) {
    frame->resize(2000, 800);
    ScopedScriptedPrompts prompts;
    struct Case {
        const char* code;      // the row edited: $a's row, or the field row
        const char* typed;     // typed after End
        const char* inserted;  // the picker's character
        const char* then;      // typed after the insertion, then Enter
        const char* content;   // 300 in the record
    };
    const Case cases[] = {
        {"|a", "xy", " ", "z", "|aabcxyz"},
        {"", "|b de", "!", "f", "|aabc|bde!f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(Open("usmarc", {{"000", "", "nam   a"}, {"300", "  ", "|aabc"}}));
        ClickCell(Row("300", c.code), 5);
        ASSERT_TRUE(C()->EditorWidget());
        PressKey(C()->EditorWidget(), Qt::Key_End);
        QTest::keyClicks(C()->EditorWidget(), c.typed);
        auto* button = qobject_cast<QToolButton*>(w->Toolbar1->widgetForAction(w->ToolButton("specialall")));
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
        bool shown = false;
        OnNextActiveModal(frame.get(), [&](QWidget* m) {
            auto* d = qobject_cast<Dlg_SpecialChar*>(m);
            ASSERT_TRUE(d);
            shown = true;
            for (int i = 0; i < d->LstKind->count(); ++i)
                if (d->LstKind->itemText(i) == "拉丁语") d->LstKind->setCurrentIndex(i);
            QTableWidgetItem* item = FindCell(d->MSG_SC, c.inserted);
            ASSERT_TRUE(item) << "no " << c.inserted << " in the picker";
            QTest::mouseClick(d->MSG_SC->viewport(), Qt::LeftButton, {}, d->MSG_SC->visualItemRect(item).center());
            QTest::mouseClick(d->Command_Insert, Qt::LeftButton);
            QTest::mouseClick(d->OKButton, Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(C()->EditorWidget());
        QTest::keyClicks(C()->EditorWidget(), c.then);
        PressKey(C()->EditorWidget(), Qt::Key_Return);
        EXPECT_EQ(FieldContent(w, "300"), c.content);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
    }
}

TEST_F(CodedFieldsInEditorWindow, PickerInsertsIntoTheQueryValueCell) {
    frmQuery dlg;
    dlg.Load();
    dlg.specialCharPicker = SearchWindowServicesRegistry().pickSpecialChar;
    ASSERT_TRUE(dlg.specialCharPicker);
    dlg.show();
    QApplication::processEvents();
    QueryValueCell* cell = dlg.cbosample1[0];
    cell->setFocus();
    QApplication::processEvents();
    cell->setText("ab");
    cell->setCursorPosition(1);
    OnNextActiveModal(frame.get(), [](QWidget* m) {
        auto* d = qobject_cast<Dlg_SpecialChar*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->LstKind->currentText(), "拉丁语");
        QTableWidgetItem* item = FindCell(d->MSG_SC, "é");
        ASSERT_TRUE(item);
        d->MSG_SC->setCurrentItem(item);
        d->Command_Insert->click();
        d->OKButton->click();
    });
    dlg.Toolbar1_ButtonClick("specialall");
    QApplication::processEvents();
    EXPECT_EQ(cell->text(), "aéb");
    EXPECT_EQ(cell->cursorPosition(), 2);
}

}  // namespace
