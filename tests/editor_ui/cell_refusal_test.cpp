// A cell edit the rules refuse, or an inserted row left untyped, through
// the real grid control of an editor window, offscreen: after a refused
// subfield code the grid and the record are as before the add-subfield
// command, whichever key or click ended the code cell and wherever the
// field stands; an inserted field row left without a tag goes, by a key or
// a click; Esc in an open cell cancels its edit, and commits nothing then
// or later.
#include "cell_editing_support.h"

#include "arriving_text.h"
#include "editor_input_support.h"
#include "grid_edit_support.h"
#include "ui_input.h"

#include "platform/user_prompts.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QToolBar>

using celltest::CellEditing;

namespace {

// The record of 红楼梦 with its summary, and with a field after it.
const std::vector<celltest::FieldSpec> kSummaryLast = [] {
    std::vector<celltest::FieldSpec> r = celltest::kHongloumeng;
    r.push_back({"330", "  ", "|a提要"});
    return r;
}();
const std::vector<celltest::FieldSpec> kSummaryInTheMiddle = [] {
    std::vector<celltest::FieldSpec> r = kSummaryLast;
    r.push_back({"801", " 0", "|aCN|b北京图书馆"});
    return r;
}();
const std::vector<celltest::FieldSpec> kSourceInTheMiddle = [] {
    std::vector<celltest::FieldSpec> r = celltest::kHongloumeng;
    r.push_back({"801", " 0", "|aCN|b北京图书馆"});
    r.push_back({"330", "  ", "|a提要"});
    return r;
}();

class CellRefusal : public CellEditing {
protected:
    // The key with the text a keyboard sends, to the open editor or the grid.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* target = C()->EditorWidget() ? C()->EditorWidget() : static_cast<QWidget*>(C());
        PressKey(target, key, mods);
        QApplication::processEvents();
    }
    // 编辑 › 恢复原记录 chosen by mouse from the window's menu.
    bool RestoreFromEditMenu() {
        QMenu* edit = nullptr;
        for (QMenu* m : w->OwnMenus())
            if (m->title().startsWith(QStringLiteral("编辑"))) edit = m;
        return edinput::ChooseMenuItem(*frame, edit, QStringLiteral("恢复原记录"));
    }
};

enum class Ending { Enter, Tab, AltRight, ClickOtherRow };

const char* Name(Ending e) {
    switch (e) {
    case Ending::Enter: return "Enter";
    case Ending::Tab: return "Tab";
    case Ending::AltRight: return "Alt+Right";
    case Ending::ClickOtherRow: return "click on 200";
    }
    return "";
}

}  // namespace

// Ctrl+Z on a subfield's row of 330 (its $a), the code list's letter
// refused as a code 330 has ("不能添加重复子字段") by Ctrl+A, whose new field
// row then waits; 608 typed into it and Enter.  The new field stands in its
// own place, above 330's row as an add from that row puts it, never among
// 330's subfields, and the tree, the grid's field rows and the record hold
// the same fields.
// Before, the refusal left the subfield as the current node while the grid
// stood on the field's row, and the new field's row was put above the
// subfield, inside 330.
TEST_F(CellRefusal, AFieldAddedAfterARefusedSubfieldCodeStandsOutsideTheFieldItBeganIn) {
    ASSERT_TRUE(Open("cnmarc", kSummaryInTheMiddle));
    ScopedScriptedPrompts prompts;
    ClickCell(Row("330", "|a"), 1);
    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget())) << "the new row's code cell is open";
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(prompts.messages(), QStringList{"不能添加重复子字段"});
    ASSERT_EQ(w->state.flag_newrow, -1) << "the field row waits";
    ASSERT_TRUE(qobject_cast<QLineEdit*>(C()->EditorWidget())) << "its tag cell is open";
    for (Qt::Key k : {Qt::Key_6, Qt::Key_0, Qt::Key_8}) Press(k);
    Press(Qt::Key_Return);
    RecordGrid& g = G();
    QStringList gridTags, recordTags, treeTags;
    for (int r = 2; r < g.Rows(); ++r) {
        const GridNode* n = g.NodeOfRow(r);
        ASSERT_TRUE(n) << "grid row " << r << " shows no node";
        if (!g.TextMatrix(r, 2).isEmpty()) {
            gridTags << g.TextMatrix(r, 2);
            continue;
        }
        // A subfield row stands under its own field's rows.
        int f = r;
        while (f > 2 && g.TextMatrix(f, 2).isEmpty()) --f;
        EXPECT_EQ(n->parent, g.NodeOfRow(f)) << "grid row " << r << " is not under its field";
    }
    for (const GridNode* n : g.Root()->children) treeTags << n->Tag;
    const colfield& rec = w->state.Mcolfield_allRecord;
    for (int i = 1; i <= rec.count(); ++i) recordTags << rec.Item(i).id;
    EXPECT_TRUE(recordTags.contains("608")) << recordTags.join(',').toStdString();
    EXPECT_EQ(treeTags.join(',').toStdString(), gridTags.join(',').toStdString());
    // The grid shows a field added there above the field it was added on,
    // as an add from the field's own row does; the record holds the same.
    gridTags.sort();
    recordTags.sort();
    EXPECT_EQ(gridTags.join(',').toStdString(), recordTags.join(',').toStdString());
}

// 增加字段 from the toolbar on 200, "0" typed as the new field's tag, then
// 生成拼音子字段 from the toolbar: the tag is refused ("找不到该字段设置")
// and its cell stays open for the correction, the row still waiting; the
// pinyin waits too, and every grid row shows a node but the waiting one.
// Before, the command made 200's pinyin after the refusal, and the new
// row stayed in the grid with no field and no longer waiting.
TEST_F(CellRefusal, APinyinCommandAfterARefusedNewTagLeavesTheRowWaitingForItsCorrection) {
    const celltest::AidsCommands aids;
    ASSERT_TRUE(Open("cnmarc", kSummaryInTheMiddle));
    ScopedScriptedPrompts prompts;
    const auto clickToolKey = [&](const char* key) {
        QWidget* button = w->Toolbar1->widgetForAction(w->ToolButton(QString::fromLatin1(key)));
        ASSERT_TRUE(button && button->isVisible()) << key;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    };
    ClickCell(Row("200"), 1);
    const QStringList recordBefore = RecordText();
    clickToolKey("addzd");
    ASSERT_EQ(w->state.flag_newrow, -1);
    ASSERT_TRUE(qobject_cast<QLineEdit*>(C()->EditorWidget())) << "the new row's tag cell is open";
    Press(Qt::Key_0);
    clickToolKey("createpyzd");
    EXPECT_EQ(prompts.messages(), QStringList{"找不到该字段设置"});
    EXPECT_EQ(RecordText(), recordBefore) << "no pinyin made, no field added";
    EXPECT_EQ(w->state.flag_newrow, -1) << "the row still waits for its tag";
    const int waiting = w->state.n_newrow;
    for (int r = 2; r < G().Rows(); ++r)
        if (r != waiting) EXPECT_TRUE(G().NodeOfRow(r)) << "grid row " << r << " shows no node";
    auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(line) << "the tag cell is open for its correction";
    EXPECT_EQ(G().Row(), waiting);
}

// A code the field has already, not repeatable: 330 $a (the letter the
// code cell opens with) and 801 $b (a letter chosen from the list), the
// field last or followed by another.  Ctrl+Z on the field, the letter
// typed in the new code cell, then the cell ended by a key or a click.  The
// refusal is said once; the waiting row goes and nothing else changes: no
// other field's cell is left open, and the keys typed next change no field.
TEST_F(CellRefusal, RefusedSubfieldCodeLeavesTheGridAsBeforeTheCommand) {
    struct Case {
        const std::vector<celltest::FieldSpec>* record;
        const char* tag;
        Qt::Key letter;
        const char* next;  // the field after it, or none
    };
    const Case cases[] = {
        {&kSummaryLast, "330", Qt::Key_A, nullptr},
        {&kSummaryInTheMiddle, "330", Qt::Key_A, "801"},
        {&kSummaryInTheMiddle, "801", Qt::Key_B, nullptr},
        {&kSourceInTheMiddle, "801", Qt::Key_B, "330"},
    };
    for (const Case& c : cases) {
        for (Ending ending : {Ending::Enter, Ending::Tab, Ending::AltRight, Ending::ClickOtherRow}) {
            SCOPED_TRACE(std::string(c.tag) + (c.next ? std::string(" before ") + c.next : " last") + ", " + Name(ending));
            ASSERT_TRUE(Open("cnmarc", *c.record));
            ScopedScriptedPrompts prompts;
            ClickCell(Row(c.tag), 1);
            const QStringList gridBefore = GridText();
            const QStringList recordBefore = RecordText();
            const QString nextContent = c.next ? G().TextMatrix(Row(c.next), 5) : QString();

            Press(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_EQ(w->state.flag_newrow, -1);
            ASSERT_EQ(G().Rows(), gridBefore.size() + 1);
            auto* codes = qobject_cast<QComboBox*>(C()->EditorWidget());
            ASSERT_TRUE(codes) << "the new row's code cell is open";
            Press(c.letter);
            ASSERT_EQ(codes->currentText(), KeyboardText(c.letter));
            switch (ending) {
            case Ending::Enter: Press(Qt::Key_Return); break;
            case Ending::Tab: Press(Qt::Key_Tab); break;
            case Ending::AltRight: Press(Qt::Key_Right, Qt::AltModifier); break;
            case Ending::ClickOtherRow: ClickCell(Row("200"), 1); break;
            }

            EXPECT_EQ(prompts.messages(), QStringList{"不能添加重复子字段"});
            EXPECT_EQ(w->state.flag_newrow, 0);
            EXPECT_EQ(GridText(), gridBefore);
            EXPECT_EQ(RecordText(), recordBefore);
            // No cell of another field is open for the next keys.
            const int at = G().Row();
            if (C()->EditorWidget()) {
                EXPECT_TRUE(at == Row(c.tag) || at == Row("200")) << "open on row " << at;
            }
            if (ending == Ending::ClickOtherRow) EXPECT_EQ(at, Row("200"));
            if (auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget())) {
                line->end(false);
                Press(Qt::Key_X);
                Press(Qt::Key_Escape);
            }
            if (c.next) EXPECT_EQ(G().TextMatrix(Row(c.next), 5), nextContent);
            frame->mdiArea()->closeAllSubWindows();
            w = nullptr;
        }
    }
}

// Ctrl+A with a cell open inserts an empty field row with its tag cell
// open; Esc, or a click on another row, leaves it and the untyped row goes.
TEST_F(CellRefusal, InsertedFieldRowLeftUntypedGoesByEscOrClick) {
    ASSERT_TRUE(Open("cnmarc", kSummaryInTheMiddle));
    ScopedScriptedPrompts prompts;
    for (const char* how : {"Esc", "click"}) {
        for (int col : {5, 3}) {
            SCOPED_TRACE(std::string(how) + " from column " + std::to_string(col));
            const QStringList gridBefore = GridText();
            const QStringList recordBefore = RecordText();
            ClickCell(Row("210"), col);
            ASSERT_TRUE(C()->EditorWidget());
            Press(Qt::Key_A, Qt::ControlModifier);
            ASSERT_EQ(w->state.flag_newrow, -1);
            ASSERT_EQ(G().Rows(), gridBefore.size() + 1);
            ASSERT_EQ(G().Col(), 2);
            if (QString(how) == "Esc") Press(Qt::Key_Escape);
            else ClickCell(Row("801"), 5);
            EXPECT_EQ(w->state.flag_newrow, 0);
            EXPECT_EQ(GridText(), gridBefore);
            EXPECT_EQ(RecordText(), recordBefore);
            if (QString(how) == "click") {
                // The click went where it aimed: 801's content is open.
                EXPECT_EQ(G().Row(), Row("801"));
                EXPECT_EQ(G().Col(), 5);
            }
            // The grid goes on taking keys: a click elsewhere moves the cursor.
            ClickCell(Row("200"), 1);
            EXPECT_EQ(G().Row(), Row("200"));
            if (C()->EditorWidget()) Press(Qt::Key_Escape);
        }
    }
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
}

// The accepted code of a new subfield row: Enter keeps the chosen code,
// adds the subfield and opens its content, where the data is typed.
TEST_F(CellRefusal, AcceptedSubfieldCodeByEnterKeepsItAndOpensTheContent) {
    ASSERT_TRUE(Open("cnmarc", kSummaryLast));
    ScopedScriptedPrompts prompts;
    ClickCell(Row("200"), 1);
    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget()));
    Press(Qt::Key_E);
    Press(Qt::Key_Return);
    const int row = Row("200", "|e");
    ASSERT_GT(row, 0);
    EXPECT_EQ(G().TextMatrix(row, 4), "|e");
    EXPECT_EQ(G().Row(), row);
    EXPECT_EQ(G().Col(), 5);
    ASSERT_TRUE(qobject_cast<QLineEdit*>(C()->EditorWidget()));
    Type("xx");
    Press(Qt::Key_Return);
    const colfield& rec = w->state.Mcolfield_allRecord;
    QString content;
    for (int i = 1; i <= rec.count(); ++i)
        if (rec.Item(i).id == "200") content = rec.Item(i).content;
    EXPECT_EQ(content, "|a红楼梦|f曹雪芹著|exx");
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
}

// An emptied indicator cell is the field's two blanks, as "__" typed is:
// one rule for both.  The rules of 210 (blanks only) take them, so the
// emptied cell goes in as typing two blanks does; those of 200 (a first
// indicator of 0 or 1) refuse them, the cell staying open for the
// correction.  Before, the emptied cell was two empty positions, refused
// where two blanks typed were taken.
TEST_F(CellRefusal, EmptiedIndicatorsAreTheBlanksTypingThemGives) {
    struct Case {
        const char* tag;
        bool taken;
    };
    for (const Case& c : {Case{"210", true}, Case{"200", false}}) {
        SCOPED_TRACE(c.tag);
        for (const bool emptied : {true, false}) {
            SCOPED_TRACE(emptied ? "emptied" : "two blanks typed");
            ASSERT_TRUE(Open("cnmarc", kSummaryLast));
            ScopedScriptedPrompts prompts;
            const int r = Row(c.tag);
            const QString before = G().FieldOfRow(r)->indicator;
            ClickCell(r, 3);
            auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
            ASSERT_TRUE(line);
            Press(Qt::Key_End);
            Press(Qt::Key_Home, Qt::ShiftModifier);
            Press(Qt::Key_Delete);
            ASSERT_EQ(line->text(), "");
            if (!emptied) {
                Press(Qt::Key_Space);
                Press(Qt::Key_Space);
            }
            Press(Qt::Key_Return);
            if (c.taken) {
                EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
                EXPECT_EQ(G().FieldOfRow(r)->indicator, "  ");
                EXPECT_EQ(G().TextMatrix(r, 3), "__");
                EXPECT_EQ(G().Col(), 5) << "on to the content";
            } else {
                EXPECT_EQ(prompts.messages(),
                          QStringList{QStringLiteral("%1指示符输入有误\n指示符1取值范围:01\n指示符2取值范围:UN\n").arg(c.tag)});
                EXPECT_EQ(G().FieldOfRow(r)->indicator, before);
                ASSERT_TRUE(qobject_cast<QLineEdit*>(C()->EditorWidget())) << "the indicator cell stays open";
                EXPECT_EQ(G().Col(), 3);
                Press(Qt::Key_Escape);
            }
        }
    }
}

// Esc in an open content or indicator cell cancels its edit: the cell shows
// again what it held when its editor opened, the record keeps its field,
// the row is not painted "update", and leaving the cell afterwards by a
// click on another row commits nothing.  The cell is opened by a click or
// by Enter on the grid.
TEST_F(CellRefusal, EscCancelsTheTypedEditAndLeavingCommitsNothing) {
    struct Case {
        const char* what;
        const char* tag;
        const char* code;  // a subfield row, or the field row
        int col;
        bool byEnter;
        Qt::Key typed;
    };
    const Case cases[] = {
        {"200 content, click", "200", nullptr, 5, false, Qt::Key_X},
        {"200 content, Enter", "200", nullptr, 5, true, Qt::Key_X},
        {"210 $c content, click", "210", "|c", 5, false, Qt::Key_X},
        {"200 indicators, click", "200", nullptr, 3, false, Qt::Key_0},
        {"200 indicators, Enter", "200", nullptr, 3, true, Qt::Key_0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open("cnmarc", kSummaryInTheMiddle));
        ScopedScriptedPrompts prompts;
        const int r = c.code ? Row(c.tag, c.code) : Row(c.tag);
        ASSERT_GT(r, 1);
        const QStringList gridBefore = GridText();
        const QStringList recordBefore = RecordText();
        const QString statusBefore = G().TextMatrix(r, 6);
        const QString cellBefore = G().TextMatrix(r, c.col);
        if (c.byEnter) {
            ClickCell(r, c.col);
            if (C()->EditorWidget()) Press(Qt::Key_Escape);
            ASSERT_FALSE(C()->EditorWidget());
            ASSERT_EQ(G().Row(), r);
            Press(Qt::Key_Return);
        } else {
            ClickCell(r, c.col);
        }
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line) << "the cell is open";
        if (c.col == 5) line->end(false);
        Press(c.typed);
        Press(c.typed);
        ASSERT_NE(line->text(), cellBefore) << "the typing reached the cell";

        Press(Qt::Key_Escape);
        EXPECT_FALSE(C()->EditorWidget()) << "Esc closes the cell's editor";
        EXPECT_EQ(G().TextMatrix(r, c.col), cellBefore);
        EXPECT_EQ(G().CellEditMark(r, c.col), 0);
        EXPECT_EQ(w->state.grid.Edit().changed, 0);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(G().TextMatrix(r, 6), statusBefore);
        EXPECT_EQ(G().Row(), r);

        // Leaving the cell afterwards commits nothing.
        ClickCell(Row("801"), 5);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(G().TextMatrix(r, 6), statusBefore);
        EXPECT_NE(G().TextMatrix(r, 6), "update");
        EXPECT_EQ(G().TextMatrix(r, c.col), cellBefore);
        if (C()->EditorWidget()) Press(Qt::Key_Escape);
        EXPECT_EQ(GridText(), gridBefore);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();

        // The cell still edits: typing, then leaving, commits as before.
        ClickCell(r, c.col);
        line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line);
        if (c.col == 5) line->end(false);
        Press(c.typed);
        ClickCell(Row("801"), 5);
        EXPECT_NE(RecordText(), recordBefore) << "a typed edit is committed on leaving";
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// Esc in the code cell of a subfield row that Ctrl+Z inserted: the row
// goes, nothing is added to the record, and a later click elsewhere adds
// no subfield.
TEST_F(CellRefusal, EscInTheCodeCellOfAnInsertedSubfieldRowTakesTheRowAway) {
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "a code typed" : "nothing typed");
        ASSERT_TRUE(Open("cnmarc", kSummaryInTheMiddle));
        ScopedScriptedPrompts prompts;
        ClickCell(Row("200"), 1);
        const QStringList gridBefore = GridText();
        const QStringList recordBefore = RecordText();
        Press(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, -1);
        ASSERT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget()));
        if (typed) Press(Qt::Key_E);
        Press(Qt::Key_Escape);
        EXPECT_FALSE(C()->EditorWidget());
        EXPECT_EQ(w->state.flag_newrow, 0);
        EXPECT_EQ(GridText(), gridBefore);
        EXPECT_EQ(RecordText(), recordBefore);
        ClickCell(Row("801"), 5);
        if (C()->EditorWidget()) Press(Qt::Key_Escape);
        EXPECT_EQ(GridText(), gridBefore);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}


// Esc in the code cell of a subfield the record has: the code chosen is
// dropped, the cell shows its code again and a later click commits nothing.
TEST_F(CellRefusal, EscInTheCodeCellOfAStoredSubfieldKeepsItsCode) {
    ASSERT_TRUE(Open("cnmarc", kSummaryInTheMiddle));
    ScopedScriptedPrompts prompts;
    const int r = Row("210", "|c");
    ASSERT_GT(r, 1);
    const QStringList gridBefore = GridText();
    const QStringList recordBefore = RecordText();
    ClickCell(r, 4);
    auto* codes = qobject_cast<QComboBox*>(C()->EditorWidget());
    ASSERT_TRUE(codes);
    ASSERT_EQ(codes->currentText(), "c");
    Press(Qt::Key_A);
    ASSERT_EQ(codes->currentText(), "a");
    Press(Qt::Key_Escape);
    EXPECT_FALSE(C()->EditorWidget());
    EXPECT_EQ(G().TextMatrix(r, 4), "|c");
    EXPECT_EQ(G().CellEditMark(r, 4), 0);
    EXPECT_EQ(w->state.grid.Edit().changed, 0);
    ClickCell(Row("801"), 5);
    if (C()->EditorWidget()) Press(Qt::Key_Escape);
    EXPECT_EQ(GridText(), gridBefore);
    EXPECT_EQ(RecordText(), recordBefore);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
}

// The code list open over a stored subfield's code cell shows its bare
// letter; a command that closes the list (增加子字段 from the toolbar,
// 恢复原记录 from the menu) ends that edit: the cell shows the record's code
// again and nothing the list showed is left in it, given up later.
TEST_F(CellRefusal, ACommandThatClosesTheCodeListLeavesTheRecordsCodeInItsCell) {
    enum class Command { AddSubfieldKey, RestoreFromMenu };
    for (Command command : {Command::AddSubfieldKey, Command::RestoreFromMenu}) {
        SCOPED_TRACE(command == Command::AddSubfieldKey ? "增加子字段" : "恢复原记录");
        ASSERT_TRUE(Open("cnmarc", kSummaryInTheMiddle));
        ScopedScriptedPrompts prompts;
        GridEditFaults faults;
        const QStringList recordBefore = RecordText();
        ClickCell(Row("210", "|c"), 4);
        auto* codes = qobject_cast<QComboBox*>(C()->EditorWidget());
        ASSERT_TRUE(codes);
        ASSERT_EQ(codes->currentText(), "c");
        if (command == Command::AddSubfieldKey) {
            QAction* add = w->ToolButton(QStringLiteral("addsubzd"));
            ASSERT_TRUE(add && add->isEnabled());
            QWidget* key = w->Toolbar1->widgetForAction(add);
            ASSERT_TRUE(key);
            QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
        } else {
            prompts.answer(vbOK);
            ASSERT_TRUE(RestoreFromEditMenu());
        }
        // The step that settles the windows after the event has run.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        if (C()->EditorWidget()) Press(Qt::Key_Escape);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();

        for (const GridEditFault& f : faults.faults()) ADD_FAILURE() << f.Describe().toStdString();
        const int r = Row("210", "|c");
        ASSERT_GT(r, 1);
        EXPECT_EQ(G().TextMatrix(r, 4), "|c");
        EXPECT_EQ(RecordText(), recordBefore);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}


// Indicators the rules refuse ("q" for 215's, which must be blank), kept
// in the cell for their correction; an input method then puts the blanks
// back in place of all of it, which is no edit; a command closes the cell
// (增加字段 by Ctrl+A).  The cell shows what the record holds.  Before, it
// kept showing the refused "q_" over the record's blanks.
TEST_F(CellRefusal, IndicatorsTypedBackToTheRecordsAfterARefusalShowTheRecordOnceTheCellCloses) {
    ASSERT_TRUE(Open("cnmarc", kSummaryLast));
    ScopedScriptedPrompts prompts;
    prompts.answer(vbOK);
    GridEditFaults faults;
    const QStringList recordBefore = RecordText();
    const int r = Row("215");
    ClickCell(r, 3);
    auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(line);
    Press(Qt::Key_Home);
    Press(Qt::Key_Q);
    Press(Qt::Key_Return);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().front().startsWith(QStringLiteral("215指示符输入有误")));
    ASSERT_EQ(C()->EditorWidget(), line) << "the indicator cell stays open for its correction";
    const int typed = int(line->text().size());
    ASSERT_GT(typed, 0);
    arriving::CommitReplacing(line, typed, QStringLiteral("  "), -typed, typed);
    Press(Qt::Key_A, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    if (C()->EditorWidget()) Press(Qt::Key_Escape);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();

    for (const GridEditFault& f : faults.faults()) ADD_FAILURE() << f.Describe().toStdString();
    const int now = Row("215");
    ASSERT_GT(now, 1);
    EXPECT_EQ(G().TextMatrix(now, 3), "__");
    EXPECT_EQ(G().FieldOfRow(now)->indicator, "  ");
    EXPECT_EQ(RecordText(), recordBefore);
}

// A MARC 21 title whose $c may not be there twice.
const std::vector<celltest::FieldSpec> kTitleWithStatement = {
    {"000", "", "cam a a"}, {"001", "", "us0000000001"}, {"245", "10", "|aTitle :|bsubtitle /|cby someone."},
    {"260", "  ", "|aNew York :|bHarper,|c1900."},
};

// A code the field may not hold twice, chosen for a stored subfield (245
// $b changed to $c), then a command that ends the edit: 增加子字段 by its
// key (Ctrl+Z) waits, the refusal said, and the subfield keeps its code;
// leaving by a click on another row says it too and keeps the cursor.
// Before, leaving said nothing, and Ctrl+Z added its row and gave the
// refused edit up behind the cataloguer's back.  A code the field may take
// then goes through, and the command runs.
TEST_F(CellRefusal, ARefusedCodeChangeIsSaidAndTheCommandThatEndsItWaits) {
    enum class Leaving { AddSubfieldKey, ClickOtherRow };
    for (Leaving leaving : {Leaving::AddSubfieldKey, Leaving::ClickOtherRow}) {
        SCOPED_TRACE(leaving == Leaving::AddSubfieldKey ? "Ctrl+Z" : "click on 260");
        ASSERT_TRUE(Open("usmarc", kTitleWithStatement));
        ScopedScriptedPrompts prompts;
        GridEditFaults faults;
        const QStringList recordBefore = RecordText();
        const int row = Row("245", "|b");
        ClickCell(row, 4);
        ASSERT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget()));
        Press(Qt::Key_C);
        if (leaving == Leaving::AddSubfieldKey) Press(Qt::Key_Z, Qt::ControlModifier);
        else ClickCell(Row("260"), 5);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();

        EXPECT_EQ(prompts.messages(), QStringList{"不能添加重复子字段"});
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(G().Row(), row);
        EXPECT_EQ(G().Col(), 4);
        EXPECT_EQ(Row("245", "|b"), row) << "no row was put in above it";
        auto* codes = qobject_cast<QComboBox*>(C()->EditorWidget());
        ASSERT_TRUE(codes) << "the code list stays open for the correction";
        EXPECT_EQ(codes->currentText(), "b");

        // A code the field may take goes in, and the key's command runs.
        Press(Qt::Key_F);
        Press(Qt::Key_Z, Qt::ControlModifier);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        QString content;
        for (const QString& f : RecordText())
            if (f.startsWith("245\t")) content = f.section('\t', 2);
        EXPECT_EQ(content, "|aTitle :|fsubtitle /|cby someone.");
        if (leaving == Leaving::AddSubfieldKey) {
            EXPECT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget())) << "增加子字段 opened its new code cell";
            Press(Qt::Key_Escape);
        }
        for (const GridEditFault& f : faults.faults()) ADD_FAILURE() << f.Describe().toStdString();
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// 恢复原记录 confirmed while a cell's editor holds an edit (a tag emptied,
// indicators, a chosen code or content typed): the edit goes with the
// record the cataloguer let go, the record comes back as it was handed
// over, and the grid shows it.  Before, the emptied tag was left in its
// cell once the editor closed and given up there.
TEST_F(CellRefusal, RestoringTheRecordDropsTheEditUnderWayInEveryCell) {
    struct Case {
        const char* what;
        const char* tag;
        const char* code;
        int col;
        std::vector<Qt::Key> keys;
    };
    const Case cases[] = {
        {"tag emptied", "210", "", 2, {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace}},
        {"indicators typed", "200", "", 3, {Qt::Key_Return, Qt::Key_0}},
        {"code chosen", "210", "|c", 4, {Qt::Key_D}},
        {"content typed", "215", "|a", 5, {Qt::Key_X, Qt::Key_Y}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open("cnmarc", kSummaryInTheMiddle));
        ScopedScriptedPrompts prompts;
        GridEditFaults faults;
        const QStringList recordBefore = RecordText();
        const QStringList gridBefore = GridText();
        ClickCell(Row(c.tag, c.code), c.col);
        for (Qt::Key k : c.keys) Press(k);
        ASSERT_TRUE(C()->EditorWidget()) << "the edit is under way in its editor";
        prompts.answer(vbOK);
        ASSERT_TRUE(RestoreFromEditMenu());
        for (int i = 0; i < 3; ++i) QApplication::processEvents();

        EXPECT_EQ(prompts.messages(), QStringList{"所有改动将丢失,是否继续?"});
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(GridText(), gridBefore);
        for (const GridEditFault& f : faults.faults()) ADD_FAILURE() << f.Describe().toStdString();
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// 增加子字段 on 215, then the pinyin (Ctrl+P) from the new code cell: the
// cursor lands on 701's pinyin subfield.  A key there opens its code list
// on the subfield's own code ("A", a key that is no code chooses nothing),
// and 增加子字段 again puts a row in above it: the pinyin subfield keeps
// its code, in the record and in its cell, and nothing typed is given up.
// Before, the list took the last edit's changed state along, and the
// subfield's bare letter was given up in its cell when the row went in.
TEST_F(CellRefusal, ACodeListOpensWithNothingChangedWhateverTheEditBeforeIt) {
    const celltest::AidsCommands aids;
    std::vector<celltest::FieldSpec> record = celltest::kHongloumengWithHeadings;
    record.push_back({"330", "  ", "|a提要"});
    ASSERT_TRUE(Open("cnmarc", record));
    ScopedScriptedPrompts prompts;
    GridEditFaults faults;
    QAction* add = w->ToolButton(QStringLiteral("addsubzd"));
    ASSERT_TRUE(add);
    QWidget* addKey = w->Toolbar1->widgetForAction(add);
    ASSERT_TRUE(addKey);

    ClickCell(Row("215", "|d"), 1);
    QTest::mouseClick(addKey, Qt::LeftButton, {}, addKey->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget()));
    Press(Qt::Key_P, Qt::ControlModifier);
    const int pinyin = G().Row();
    ASSERT_EQ(G().TextMatrix(pinyin, 4), "|A") << "the cursor is on the pinyin subfield the command added";
    const QStringList recordBefore = RecordText();
    Press(Qt::Key_5);
    ASSERT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget()));
    QTest::mouseClick(addKey, Qt::LeftButton, {}, addKey->rect().center());
    for (int i = 0; i < 3; ++i) QApplication::processEvents();

    for (const GridEditFault& f : faults.faults()) ADD_FAILURE() << f.Describe().toStdString();
    EXPECT_EQ(RecordText(), recordBefore);
    EXPECT_EQ(G().TextMatrix(pinyin + 1, 4), "|A") << "a row went in above it";
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
    if (C()->EditorWidget()) Press(Qt::Key_Escape);
}

// 增加子字段 (Ctrl+Z) from 245 $b's code list, the new row given up
// (Ctrl+D), then a code typed on $b and the cell left by Up, Down, Enter
// or a click on another row: the code is stored, in the record and its
// cell.  Before, the edit the add ended was taken for no edit, and the
// chosen code was dropped when the cell was left, nothing said.
TEST_F(CellRefusal, ACodeChosenAfterAnAddWasGivenUpIsStoredHoweverTheCellIsLeft) {
    enum class Leaving { Up, Down, Enter, ClickOtherRow };
    for (Leaving leaving : {Leaving::Up, Leaving::Down, Leaving::Enter, Leaving::ClickOtherRow}) {
        SCOPED_TRACE(int(leaving));
        ASSERT_TRUE(Open("usmarc", kTitleWithStatement));
        ScopedScriptedPrompts prompts;
        GridEditFaults faults;
        ClickCell(Row("245", "|b"), 4);
        Press(Qt::Key_Z, Qt::ControlModifier);
        Press(Qt::Key_D, Qt::ControlModifier);
        ASSERT_EQ(G().TextMatrix(G().Row(), 4), "|b") << "the added row is gone, the cursor on $b";
        Press(Qt::Key_6);
        ASSERT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget()));
        switch (leaving) {
        case Leaving::Up: Press(Qt::Key_Up); break;
        case Leaving::Down: Press(Qt::Key_Down); break;
        case Leaving::Enter: Press(Qt::Key_Return); break;
        case Leaving::ClickOtherRow: ClickCell(Row("260"), 5); break;
        }
        for (int i = 0; i < 3; ++i) QApplication::processEvents();

        QString content;
        for (const QString& f : RecordText())
            if (f.startsWith("245\t")) content = f.section('\t', 2);
        EXPECT_EQ(content, "|aTitle :|6subtitle /|cby someone.");
        EXPECT_EQ(G().TextMatrix(Row("245", "|6"), 4), "|6");
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
        for (const GridEditFault& f : faults.faults()) ADD_FAILURE() << f.Describe().toStdString();
        if (C()->EditorWidget()) Press(Qt::Key_Escape);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}
