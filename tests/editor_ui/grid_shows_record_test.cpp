// The grid shows what the record holds after the cataloguer's keys and
// clicks, through the real grid control of an editor window, offscreen: an
// inserted field row left empty or refused by Enter, a refused tag left by
// a click on the tree, and a subfield's data the commit trims.
#include "cell_editing_support.h"

#include "grid_edit_support.h"
#include "ui_input.h"

#include "editor/subfield_text.h"
#include "platform/process_state.h"
#include "platform/ui/guarded_application.h"
#include "platform/user_prompts.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>
#include <QToolBar>

using celltest::CellEditing;

namespace {

const std::vector<celltest::FieldSpec> kMarc21 = {
    {"000", "", "cam a a"},
    {"001", "", "us0000000001"},
    {"010", "  ", "|a   00000001 "},
    {"100", "1 ", "|aTwain, Mark,|d1835-1910."},
    {"245", "10", "|aTitle :|bsubtitle /|cby someone."},
    {"260", "  ", "|aNew York :|bHarper,|c1900."},
    {"500", "  ", "|aNote"},
};

class GridShowsRecord : public CellEditing {
protected:
    void SetUp() override {
        CellEditing::SetUp();
        ASSERT_TRUE(GuardedApplication::guarded());
        caughtBefore = GuardedApplication::guarded()->caughtCount();
    }
    // No exception left a handler.
    int Caught() const { return GuardedApplication::guarded()->caughtCount() - caughtBefore; }

    // The key with the text a keyboard sends, to the widget with the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        PressKey(target, key, mods);
        QApplication::processEvents();
    }

    int caughtBefore = 0;
};

}  // namespace

// Ctrl+A, then Enter in the inserted row's tag cell, with nothing typed or
// with a tag the window refuses: in a freshly opened window with no field
// chosen (the row waits at the end of the grid) and with a field chosen
// (the row waits before it), on both formats.  No run-time error leaves a
// handler, the inserted row goes and the grid and the record are as before
// the command; no cell of another field is left open for the next keys.
TEST_F(GridShowsRecord, EnterInAnInsertedRowLeftEmptyOrRefused) {
    struct Case {
        const char* marc;
        const char* chosen;  // the field whose caption is clicked first, or none
        const char* typed;
    };
    const Case cases[] = {
        {"cnmarc", nullptr, ""},   {"usmarc", nullptr, ""},   {"cnmarc", "200", ""},
        {"usmarc", "245", ""},     {"cnmarc", nullptr, "099"}, {"usmarc", "245", "099"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + ", " + (c.chosen ? c.chosen : "no field") + " chosen, typed \"" + c.typed + '"');
        ASSERT_TRUE(Open(c.marc, c.marc == QString("cnmarc") ? celltest::kHongloumeng : kMarc21));
        ScopedScriptedPrompts prompts;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        if (c.chosen) ClickCell(Row(c.chosen), 1);
        const QStringList gridBefore = GridText();
        const QStringList recordBefore = RecordText();
        Press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, -1);
        ASSERT_EQ(G().Rows(), gridBefore.size() + 1);
        const int inserted = w->state.n_newrow;
        for (QChar ch : QString(c.typed)) Press(Qt::Key(ch.unicode()));
        Press(Qt::Key_Return);

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        for (const QString& m : prompts.messages()) EXPECT_FALSE(m.contains("Subscript")) << m.toStdString();
        EXPECT_EQ(w->state.flag_newrow, 0);
        EXPECT_EQ(GridText(), gridBefore);
        EXPECT_EQ(RecordText(), recordBefore);
        // The cursor stands on the row that took the inserted row's place,
        // and no cell is open for the next keys.
        EXPECT_EQ(G().Row(), std::min(inserted, G().Rows() - 1));
        EXPECT_FALSE(C()->EditorWidget());
        Press(Qt::Key_5);
        EXPECT_EQ(RecordText(), recordBefore);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// A tag the window refuses typed over an existing field's tag cell (a digit
// with no rules, or Chinese through the input method), the cell then left by
// a click on a tree line: the refusal is said, the record keeps the field,
// and the tag cell shows its tag again.
TEST_F(GridShowsRecord, RefusedTagLeftByATreeClickShowsTheRecordsTag) {
    struct Case {
        const char* marc;
        const char* tag;
        const char* typed;
        const char* line;  // the tree line clicked
    };
    const Case cases[] = {
        {"usmarc", "260", "9", "000"},
        {"usmarc", "500", "出", "245"},
        {"cnmarc", "215", "9", "200"},
        {"cnmarc", "210", "鲁行", "000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.tag + " typed \"" + c.typed + "\", click on " + c.line);
        ASSERT_TRUE(Open(c.marc, c.marc == QString("cnmarc") ? celltest::kHongloumeng : kMarc21));
        ScopedScriptedPrompts prompts;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const int row = Row(c.tag);
        ClickCell(row, 1);
        const QStringList gridBefore = GridText();
        const QStringList recordBefore = RecordText();
        Press(Qt::Key_Tab);
        ASSERT_EQ(G().Col(), 2);
        ASSERT_TRUE(qobject_cast<QLineEdit*>(C()->EditorWidget())) << "the tag cell is open";
        Type(QString::fromUtf8(c.typed));
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, c.line));
        QApplication::processEvents();

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        EXPECT_EQ(prompts.messages(), QStringList{"找不到该字段设置"});
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(G().TextMatrix(row, 2), QString(c.tag));
        EXPECT_EQ(GridText(), gridBefore);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// A subfield's code changed (010 $a "   00000001 " made $z, the code cell
// left by Enter): the subfield is added again under its new code, its data
// without the trailing blank, and its row shows the data as the record now
// holds it.
TEST_F(GridShowsRecord, ChangedCodeShowsTheDataAsTheRecordHoldsIt) {
    ASSERT_TRUE(Open("usmarc", kMarc21));
    ScopedScriptedPrompts prompts;
    caughtBefore = GuardedApplication::guarded()->caughtCount();
    ClickCell(Row("010", "|a"), 4);
    ASSERT_TRUE(C()->EditorWidget()) << "the code cell is open";
    Press(Qt::Key_Z);
    Press(Qt::Key_Return);
    EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
    // The record's field reads "|z   00000001"; the row shows the subfield
    // it is bound to.
    EXPECT_TRUE(RecordText().contains("010\t  \t|z   00000001")) << RecordText().join('/').toStdString();
    const int row = Row("010", "|z");
    ASSERT_GT(row, 0);
    const GridNode* node = G().NodeOfRow(row);
    ASSERT_TRUE(node && node->boundSubfield);
    EXPECT_EQ(node->boundSubfield->subcontent, "   00000001");
    EXPECT_EQ(G().TextMatrix(row, 5), "   00000001");
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
}

// A tag typed into the row Ctrl+A inserted, the row then left by a click on
// the tree: the tag is committed as Enter would commit it.  A refused one is
// said and takes the row away, so no row without a field waits unseen while
// the cataloguer edits other cells: a tag typed over another field's tag
// afterwards, and left the same way, is refused and shows the field's tag
// again.  A tag the rules take becomes a field, in the record and the grid.
TEST_F(GridShowsRecord, TagTypedInAnInsertedRowLeftByATreeClick) {
    struct Case {
        const char* typed;
        bool added;
    };
    for (const Case& c : {Case{"5", false}, Case{"59", false}, Case{"500", true}}) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + '"');
        ASSERT_TRUE(Open("usmarc", kMarc21));
        ScopedScriptedPrompts prompts;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const QStringList gridBefore = GridText();
        const QStringList recordBefore = RecordText();
        Press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, -1);
        Type(QString::fromLatin1(c.typed));
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, "编目字段"));
        QApplication::processEvents();

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        EXPECT_EQ(w->state.flag_newrow, 0) << "no inserted row waits";
        for (int r = 2; r < G().Rows(); ++r) EXPECT_TRUE(G().NodeOfRow(r)) << "row " << r << " shows no field";
        if (c.added) {
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
            EXPECT_EQ(RecordText().size(), recordBefore.size() + 1);
            EXPECT_EQ(RecordText().count("500\t  \t"), 1) << RecordText().join('/').toStdString();
            EXPECT_EQ(G().Rows(), gridBefore.size() + 1);
            frame->mdiArea()->closeAllSubWindows();
            w = nullptr;
            continue;
        }
        EXPECT_EQ(prompts.messages(), QStringList{"找不到该字段设置"});
        EXPECT_EQ(GridText(), gridBefore);
        EXPECT_EQ(RecordText(), recordBefore);

        // Another field's tag typed over and left by a tree click.
        const int row = Row("260");
        ClickCell(row, 2);
        ASSERT_TRUE(qobject_cast<QLineEdit*>(C()->EditorWidget())) << "the tag cell is open";
        Type("5");
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, "编目字段"));
        QApplication::processEvents();
        EXPECT_EQ(prompts.messages(), (QStringList{"找不到该字段设置", "找不到该字段设置"}));
        EXPECT_EQ(G().TextMatrix(row, 2), "260");
        EXPECT_EQ(GridText(), gridBefore);
        EXPECT_EQ(RecordText(), recordBefore);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// The leader's tag cell, clicked or double-clicked and typed over with a
// tag, on both formats: it opens no editor and the record keeps its leader
// (a tag typed there made the leader a data field holding the leader's
// text, and the record had no leader left).
TEST_F(GridShowsRecord, TheLeadersTagCellTakesNoTag) {
    for (const char* marc : {"cnmarc", "usmarc"}) {
        SCOPED_TRACE(marc);
        ASSERT_TRUE(Open(marc, marc == QString("cnmarc") ? celltest::kHongloumeng : kMarc21));
        ScopedScriptedPrompts prompts;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const QStringList gridBefore = GridText();
        const QStringList recordBefore = RecordText();
        const int leader = Row("000");
        ASSERT_EQ(leader, 2);
        ClickCell(leader, 2);
        EXPECT_FALSE(C()->EditorWidget()) << "a click opens no editor";
        for (Qt::Key k : {Qt::Key_4, Qt::Key_4, Qt::Key_3, Qt::Key_Return}) Key(k);
        QTest::mouseDClick(C()->viewport(), Qt::LeftButton, {}, CellRect(leader, 2).center());
        QApplication::processEvents();
        EXPECT_FALSE(C()->EditorWidget()) << "a double click opens no editor";
        for (Qt::Key k : {Qt::Key_3, Qt::Key_8, Qt::Key_5, Qt::Key_Down}) Key(k);

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(GridText(), gridBefore);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// A right click beside the open content cell of a field (its tag cell),
// then Down, Enter, a letter and a click on the tree: the keys go on
// editing as in the open cell, the row Down reaches is the window's current
// row, and the letter typed reaches the record, every subfield row showing
// its subfield as the record holds it.  (The right click took the focus from
// the open editor; Down then moved the cursor without making its row
// current, and the letter typed next stayed in the cell, never committed.)
TEST_F(GridShowsRecord, KeysAfterARightClickBesideAnOpenCellEditAsInIt) {
    ASSERT_TRUE(Open("usmarc", kMarc21));
    ScopedScriptedPrompts prompts;
    caughtBefore = GuardedApplication::guarded()->caughtCount();
    const QStringList recordBefore = RecordText();
    const int fieldRow = Row("100");
    ClickCell(fieldRow, 3);
    Press(Qt::Key_Return);
    ASSERT_EQ(G().Col(), 5);
    ASSERT_TRUE(C()->EditorWidget()) << "the content cell is open";
    ClickCell(fieldRow, 2, Qt::RightButton);
    Press(Qt::Key_Down);
    EXPECT_EQ(G().node_current, G().NodeOfRow(G().Row())) << "the row reached is current";
    const int reached = G().Row();
    Press(Qt::Key_Return);
    ASSERT_TRUE(C()->EditorWidget()) << "Enter opens the reached row's content";
    Press(Qt::Key_F);
    ASSERT_TRUE(ClickItemByText(*w->tvwdb, "编目字段"));
    QApplication::processEvents();

    EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
    for (int r = 2; r < G().Rows(); ++r) {
        const GridNode* n = G().NodeOfRow(r);
        ASSERT_TRUE(n) << "row " << r;
        if (n->Kind() == 3 && n->boundSubfield)
            EXPECT_EQ(G().TextMatrix(r, 5), n->boundSubfield->subcontent) << "row " << r;
    }
    const GridNode* edited = G().NodeOfRow(reached);
    ASSERT_TRUE(edited);
    const field* f = edited->Kind() == 3 ? edited->parent->boundField : edited->boundField;
    ASSERT_TRUE(f);
    QStringList changed;
    const QStringList after = RecordText();
    for (int i = 0; i < after.size(); ++i)
        if (i >= recordBefore.size() || after[i] != recordBefore[i]) changed << after[i];
    ASSERT_EQ(changed.size(), 1) << changed.join('/').toStdString();
    EXPECT_TRUE(changed[0].startsWith(f->id + '\t')) << changed[0].toStdString();
    // The field holds one more "f" than before: the letter typed.
    QString before;
    for (const QString& line : recordBefore)
        if (line.startsWith(f->id + '\t')) before = line;
    EXPECT_EQ(changed[0].count('f'), before.count('f') + 1) << changed[0].toStdString();
}

// The code cell of an upper-case subfield code (CNMARC 200 $A, the title's
// pinyin) opened by a click or a double click and left by each key and
// click a cataloguer ends a cell with, then opened again and left by Enter:
// the record keeps the code "|A", and no cell shows the code list's mark
// that follows an upper-case letter (the mark once went into the record's
// code, a subfield delimiter inside a subfield code).
TEST_F(GridShowsRecord, UpperCaseCodeCellLeftAsItWas) {
    const std::vector<celltest::FieldSpec> record = {
        {"000", "", "nam0 22"},
        {"001", "", "012000000001"},
        {"200", "1 ", "|a红楼梦|Ahong lou meng|f曹雪芹著"},
        {"210", "  ", "|a北京|c人民文学出版社|d1982"},
    };
    struct Case {
        const char* how;
        int clicks;
        std::vector<Qt::Key> keys;
        const char* treeLine;  // clicked last, or none
    };
    const Case cases[] = {
        {"click, Enter", 1, {Qt::Key_Return}, nullptr},
        {"click, Tab", 1, {Qt::Key_Tab}, nullptr},
        {"click, Esc", 1, {Qt::Key_Escape}, nullptr},
        {"click, Down", 1, {Qt::Key_Down}, nullptr},
        {"click, tree", 1, {}, "210"},
        {"double click, Esc, Down, tree", 2, {Qt::Key_Escape, Qt::Key_Down}, "000"},
        {"double click, Tab, Enter, Esc, Down, Up, tree", 2,
         {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Down, Qt::Key_Up}, "编目字段"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(Open("cnmarc", record));
        ScopedScriptedPrompts prompts;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const QStringList recordBefore = RecordText();
        const int row = Row("200", "|A");
        ASSERT_GT(row, 0);
        if (c.clicks == 2) QTest::mouseDClick(C()->viewport(), Qt::LeftButton, {}, CellRect(row, 4).center());
        else ClickCell(row, 4);
        QApplication::processEvents();
        for (Qt::Key k : c.keys) Press(k);
        if (c.treeLine) ASSERT_TRUE(ClickItemByText(*w->tvwdb, c.treeLine));
        QApplication::processEvents();

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        EXPECT_EQ(RecordText(), recordBefore);
        const field& title = w->state.Mcolfield_allRecord.Item(3);
        ASSERT_TRUE(title.subfields);
        for (int i = 1; i <= title.subfields->count(); ++i)
            EXPECT_FALSE(title.subfields->Item(i).subid.contains(QChar(31))) << i;
        for (int r = 2; r < G().Rows(); ++r)
            if (!(C()->EditorWidget() && r == G().n_editrow))
                EXPECT_FALSE(G().TextMatrix(r, 4).contains(QChar(31))) << "row " << r;
        // The same cell opened again and left by Enter changes nothing.
        ClickCell(Row("200", "|A"), 4);
        Press(Qt::Key_Return);
        EXPECT_EQ(RecordText(), recordBefore);
        for (int i = 1; i <= title.subfields->count(); ++i)
            EXPECT_FALSE(title.subfields->Item(i).subid.contains(QChar(31))) << i;
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// A field given another tag, the tag cell left by Enter or by Ctrl+A: 010
// typed over as 016 in a MARC 21 record (the new tag keeps no trailing
// blank in $a) and as 470 in a CNMARC record (its content parsed otherwise
// under the new tag).  The field's subfield rows show its subfields as the
// record now holds them, one row each.
TEST_F(GridShowsRecord, RetaggedFieldShowsItsDataAsTheRecordHoldsIt) {
    struct Case {
        const char* marc;
        std::vector<Qt::Key> keys;  // typed over the selected tag "010"
        const char* tag;
        Qt::Key end;
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {
        {"usmarc", {Qt::Key_Right, Qt::Key_Backspace, Qt::Key_6}, "016", Qt::Key_Return, {}},
        {"usmarc", {Qt::Key_Right, Qt::Key_Backspace, Qt::Key_6}, "016", Qt::Key_A, Qt::ControlModifier},
        {"cnmarc", {Qt::Key_4, Qt::Key_7, Qt::Key_0}, "470", Qt::Key_Return, {}},
        {"cnmarc", {Qt::Key_4, Qt::Key_7, Qt::Key_0}, "470", Qt::Key_A, Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " 010 as " + c.tag + (c.mods ? ", Ctrl+A" : ", Enter"));
        ASSERT_TRUE(Open(c.marc, c.marc == QString("cnmarc") ? celltest::kHongloumeng : kMarc21));
        ScopedScriptedPrompts prompts;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        ClickCell(Row("010"), 2);
        ASSERT_TRUE(C()->EditorWidget()) << "the tag cell is open";
        for (Qt::Key k : c.keys) Press(k);
        Press(c.end, c.mods);

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        const int fieldRow = Row(c.tag);
        ASSERT_GT(fieldRow, 0) << GridText().join('/').toStdString();
        const GridNode* fieldNode = G().NodeOfRow(fieldRow);
        ASSERT_TRUE(fieldNode && fieldNode->boundField && fieldNode->boundField->subfields);
        const colsubfield& subs = *fieldNode->boundField->subfields;
        ASSERT_EQ(int(fieldNode->children.size()), subs.count()) << GridText().join('/').toStdString();
        for (int i = 1; i <= subs.count(); ++i) {
            const int r = fieldRow + i;
            const GridNode* node = G().NodeOfRow(r);
            ASSERT_TRUE(node && node->boundSubfield == &subs.Item(i)) << "row " << r;
            EXPECT_EQ(G().TextMatrix(r, 4), subs.Item(i).subid);
            EXPECT_EQ(DataFromGrid(c.marc, c.tag, G().TextMatrix(r, 5)), subs.Item(i).subcontent) << "row " << r;
        }
        if (QString(c.tag) == "016") EXPECT_EQ(subs.Item(1).subcontent, "   00000001");
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// Data typed into a subfield's open content cell, then Ctrl+A, refused on a
// subfield row ("请选择插入字段位置") after it committed the cell, then Esc
// (straight away, or after a further letter): the record keeps the data the
// command committed and the cell shows it (Esc put back the text the cell
// had when it opened, over what the record now holds).
TEST_F(GridShowsRecord, EscAfterACommandCommittedTheCellKeepsWhatTheRecordHolds) {
    // Keys typed after the command, before Esc: none, or a further letter.
    for (const char* after : {"", "w"}) {
        SCOPED_TRACE(std::string("typed after the command: \"") + after + '"');
        ASSERT_TRUE(Open("cnmarc", celltest::kHongloumengWithHeadings));
        ScopedScriptedPrompts prompts;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const int row = Row("701", "|a");
        ASSERT_GT(row, 0);
        ClickCell(row, 5);
        if (!C()->EditorWidget()) Press(Qt::Key_Return);
        ASSERT_TRUE(C()->EditorWidget()) << "the content cell is open";
        Press(Qt::Key_End);
        Press(Qt::Key_V);
        Press(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(prompts.messages(), QStringList{"请选择插入字段位置"});
        for (QChar ch : QString(after)) Press(Qt::Key(ch.toUpper().unicode()));
        Press(Qt::Key_Escape);

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        const GridNode* node = G().NodeOfRow(row);
        ASSERT_TRUE(node && node->boundSubfield);
        EXPECT_EQ(node->boundSubfield->subcontent, "曹雪芹v");
        EXPECT_EQ(G().TextMatrix(row, 5), "曹雪芹v");
        EXPECT_EQ(G().CellEditMark(row, 5), 0) << "nothing is left to commit";
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// A control field's tag typed over with a tag that takes subfields (MARC 21
// 001 as 514 or 501, CNMARC 001 as 300 or 330), the cell ended by Enter or
// by Ctrl+Z: "请输入|符", no subfield row is inserted, the record keeps the
// field as it was, and Esc then shows its tag again.  (The control number
// became a field whose first two characters were read as a subfield code;
// Ctrl+Z went on after the refusal and inserted a subfield row under it.)
TEST_F(GridShowsRecord, AControlFieldKeepsItsTagWhenItsDataWouldNotSuitTheNewOne) {
    struct Case {
        const char* marc;
        const char* typed;
        Qt::Key end;  // the key that ends the cell
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {
        {"usmarc", "514", Qt::Key_Return, {}},
        {"cnmarc", "300", Qt::Key_Return, {}},
        {"usmarc", "501", Qt::Key_Z, Qt::ControlModifier},
        {"cnmarc", "330", Qt::Key_Z, Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " 001 as " + c.typed + (c.mods ? ", Ctrl+Z" : ", Enter"));
        ASSERT_TRUE(Open(c.marc, QString(c.marc) == "cnmarc" ? celltest::kHongloumeng : kMarc21));
        ScopedScriptedPrompts prompts;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const QStringList gridBefore = GridText();
        const QStringList recordBefore = RecordText();
        ClickCell(Row("001"), 2);
        ASSERT_TRUE(C()->EditorWidget()) << "the tag cell is open";
        Type(QString::fromLatin1(c.typed));
        Press(c.end, c.mods);
        EXPECT_EQ(prompts.messages(), QStringList{"请输入|符"});
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(w->state.flag_newrow, 0) << "no row was inserted";
        EXPECT_TRUE(C()->EditorWidget()) << "the tag cell stays open for its correction";
        Press(Qt::Key_Escape);

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(GridText(), gridBefore);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// A MARC 21 data field's tag typed over with a control tag (100 or 010 as
// 008, 245 as 005), the cell ended by Down or Enter ("字段名输入有误") or
// by a click on another row (the cell is kept): the record keeps the field
// with its tag, indicators and subfields, and Esc shows its tag again.  (The field took
// the tag with its indicators, a control field that cannot hold them, and
// 保存 was refused: "字段 008 有指示符但没有子字段".)
TEST_F(GridShowsRecord, ADataFieldKeepsItsTagWhenTheNewOneIsAControlTag) {
    struct Case {
        const char* field;
        const char* typed;
        Qt::Key end;  // the key that ends the cell; none: a click on 500
    };
    const Case cases[] = {
        {"100", "008", Qt::Key_Down},
        {"010", "008", Qt::Key_Return},
        {"245", "005", Qt::Key_unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " as " + c.typed);
        ASSERT_TRUE(Open("usmarc", kMarc21));
        ScopedScriptedPrompts prompts;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const QStringList gridBefore = GridText();
        const QStringList recordBefore = RecordText();
        const int row = Row(c.field);
        ClickCell(row, 2);
        ASSERT_TRUE(C()->EditorWidget()) << "the tag cell is open";
        Type(QString::fromLatin1(c.typed));
        if (c.end == Qt::Key_unknown) ClickCell(Row("500", "|a"), 5);
        else Press(c.end);
        if (c.end == Qt::Key_unknown) {
            // A click away refuses quietly and keeps the cell.
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
            EXPECT_EQ(G().Row(), row);
            EXPECT_EQ(G().Col(), 2);
        } else {
            EXPECT_EQ(prompts.messages(), QStringList{"字段名输入有误"});
        }
        EXPECT_EQ(RecordText(), recordBefore);
        Press(Qt::Key_Escape);
        ClickCell(Row("500", "|a"), 5);
        Press(Qt::Key_Escape);

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(G().TextMatrix(row, 2), c.field);
        EXPECT_EQ(GridText(), gridBefore);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// A subfield's code cell left by Esc (500 $a), a click on another
// subfield's tree line (245 $b), Tab back to the grid and a code letter
// typed there that the rules refuse for the field (245 $c, already there),
// Enter, then a click on the tree: the refusal is said, the record keeps
// 245 $b, and its code cell shows "|b" again.  (The code put back was the text of the cell
// entered before the tree moved the cursor, "|a".)
TEST_F(GridShowsRecord, ARefusedCodeShowsTheCodeTheRecordHolds) {
    ASSERT_TRUE(Open("usmarc", kMarc21));
    ScopedScriptedPrompts prompts;
    caughtBefore = GuardedApplication::guarded()->caughtCount();
    const QStringList recordBefore = RecordText();
    ClickCell(Row("500", "|a"), 4);
    Press(Qt::Key_Escape);
    ASSERT_TRUE(ClickItemByText(*w->tvwdb, "|b"));
    QApplication::processEvents();
    const int row = Row("245", "|b");
    ASSERT_EQ(G().Row(), row);
    Press(Qt::Key_Tab);
    Press(Qt::Key_C);
    Press(Qt::Key_Return);
    EXPECT_EQ(prompts.messages(), QStringList{"不能添加重复子字段"});
    ASSERT_TRUE(ClickItemByText(*w->tvwdb, "000"));
    QApplication::processEvents();

    EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
    EXPECT_EQ(RecordText(), recordBefore);
    EXPECT_EQ(G().TextMatrix(row, 4), "|b");
}

// A double click on a shown subfield row folds its field's subfield rows
// (the first click of it opened the cell's editor), on the data cell and
// on the code cell: the cursor goes to the field's row, no cell editor is
// left open on a row the fold hid, and a letter typed next shows where it
// goes; the record keeps the subfield as it was.
TEST_F(GridShowsRecord, DoubleClickFoldingTheEditedRowLeavesNoEditorOnAHiddenRow) {
    for (int col : {5, 4}) {
        SCOPED_TRACE(col);
        ASSERT_TRUE(Open("cnmarc", celltest::kHongloumeng));
        ScopedScriptedPrompts prompts;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const QStringList recordBefore = RecordText();
        const int fieldRow = Row("200");
        const int subRow = Row("200", "|a");
        ASSERT_GT(subRow, fieldRow);
        // The field's subfield rows unfolded by a double click on its row.
        const QPoint field = CellRect(fieldRow, 1).center();
        QTest::mouseClick(C()->viewport(), Qt::LeftButton, {}, field);
        QTest::mouseDClick(C()->viewport(), Qt::LeftButton, {}, field);
        QApplication::processEvents();
        ASSERT_NE(G().RowHeight(subRow), 0);
        const QRect cell = C()->visualRect(C()->GridIndex(subRow, col));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(C()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(C()->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();

        EXPECT_EQ(G().RowHeight(subRow), 0) << "the double click folds the subfield rows";
        EXPECT_EQ(G().Row(), fieldRow);
        const auto editorOnShownRow = [&] {
            return !C()->EditorWidget() || G().RowHeight(G().Row()) != 0;
        };
        EXPECT_TRUE(editorOnShownRow()) << "an editor open on hidden row " << G().Row();
        Key(Qt::Key_X);
        EXPECT_TRUE(editorOnShownRow()) << "the letter went to hidden row " << G().Row();
        Key(Qt::Key_Escape);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// A subfield whose code the code list does not offer: "|q" and Chinese from
// the input method typed at the end of 500's content, Enter (the commit makes
// "|q" a subfield of its own; 500 offers a, 3, 5, 6 and 8); its code
// cell clicked (the list opens on its first letter, the code not being
// among its letters), the list closed by Esc, then the editor by Esc.  The
// cell shows the code the record holds again, and stays so when the cursor
// goes on to another cell.  (It kept the list's first letter, "a", which
// leaving the cell would have committed as the code.)
TEST_F(GridShowsRecord, EscOnACodeTheListDoesNotOfferShowsTheRecordedCode) {
    ASSERT_TRUE(Open("usmarc", kMarc21));
    ScopedScriptedPrompts prompts;
    caughtBefore = GuardedApplication::guarded()->caughtCount();
    ClickCell(Row("500"), 5);
    ASSERT_TRUE(C()->EditorWidget());
    Key(Qt::Key_End);
    Type(QStringLiteral("|q人"));
    Key(Qt::Key_Return);
    int row = -1;
    for (const GridNode* s : G().NodeByKey(G().GetTagNodeKey("500", 1))->children)
        if (s->boundSubfield && s->boundSubfield->subid == "|q") row = G().FindNodeRow(s->Key());
    ASSERT_GT(row, 0) << RecordText().join(" / ").toStdString();
    const QStringList recordBefore = RecordText();
    ClickCell(row, 4);
    ASSERT_TRUE(C()->EditorWidget());
    // Esc to the list when it is open, then to the editor.
    for (int i = 0; i < 2 && C()->EditorWidget(); ++i) Press(Qt::Key_Escape);
    EXPECT_FALSE(C()->EditorWidget());
    EXPECT_EQ(G().TextMatrix(row, 4).toStdString(), "|q");
    ClickCell(Row("245"), 1);
    EXPECT_EQ(G().TextMatrix(row, 4).toStdString(), "|q");
    EXPECT_EQ(RecordText(), recordBefore);
    EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
}

// The code cell of a subfield whose code the list does not offer ($? in
// 650) opens on the list's first letter, and nothing is chosen yet: a
// double click as a person's clicks land (the second falls on the list the
// first laid over the cell), the list closed by Esc, then the cell left by
// a click elsewhere, keeps $? in the record and in the cell, and so does
// Enter, which goes on to the data.  A letter the cataloguer picks -- the
// shown one too, by its key or in the list -- is the code stored.  A
// linked heading's $3, which the list leaves out, stays $3 in the same way.
TEST_F(GridShowsRecord, ACodeTheListDoesNotOfferChangesOnlyByAChoice) {
    struct Case {
        const char* how;
        std::function<void()> act;
        const char* code;  // the code the record holds after
    };
    // The list dropped down (F4), the letter reached with Down, and Enter.
    const auto listItem = [&](const QString& letter) {
        auto* combo = qobject_cast<QComboBox*>(C()->EditorWidget());
        ASSERT_TRUE(combo);
        PressKey(combo, Qt::Key_F4);
        QApplication::processEvents();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(view->isVisible());
        for (int i = combo->currentIndex(); i < combo->count() && combo->itemText(i) != letter; ++i)
            PressKey(view, Qt::Key_Down);
        PressKey(view, Qt::Key_Return);
        QApplication::processEvents();
    };
    int row = 0;
    const Case cases[] = {
        {"double click, Esc, a click elsewhere", [&] {
             ClickThroughWindow(C()->viewport(), CellRect(row, 4).center(), 2);
             if (QWidget* list = QApplication::activePopupWidget()) PressKey(list, Qt::Key_Escape);
             QApplication::processEvents();
         }, "|?"},
        {"click, Tab", [&] { ClickCell(row, 4); Press(Qt::Key_Tab); }, "|?"},
        {"click, Enter", [&] { ClickCell(row, 4); Press(Qt::Key_Return); }, "|?"},
        {"click, the key a", [&] { ClickCell(row, 4); Press(Qt::Key_A); }, "|a"},
        {"click, a from the list", [&] { ClickCell(row, 4); listItem(QStringLiteral("a")); }, "|a"},
        {"click, c from the list", [&] { ClickCell(row, 4); listItem(QStringLiteral("c")); }, "|c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<celltest::FieldSpec> record = kMarc21;
        record.push_back({"650", " 0", "|xAmerican fiction.|?"});
        ASSERT_TRUE(Open("usmarc", record));
        ScopedScriptedPrompts prompts;
        const QStringList recordBefore = RecordText();
        row = Row("650", "|?");
        ASSERT_GT(row, 0);
        c.act();
        ClickCell(Row("245"), 1);
        QStringList expected = recordBefore;
        expected.last().replace(QStringLiteral("|?"), QString::fromLatin1(c.code));
        EXPECT_EQ(RecordText(), expected);
        EXPECT_EQ(G().TextMatrix(row, 4).toStdString(), c.code);
        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
    // A linked heading's $3, which the list leaves out: opened and left, the
    // link stays $3.
    ASSERT_TRUE(Open("cnmarc", {{"000", "", "nam0 22"}, {"200", "1 ", "|a红楼梦"}, {"702", " 0", "|a高鹗|3VSK  0001"}}));
    ScopedScriptedPrompts prompts;
    const QStringList recordBefore = RecordText();
    row = Row("702", "|3");
    ASSERT_GT(row, 0);
    ClickThroughWindow(C()->viewport(), CellRect(row, 4).center(), 2);
    if (QWidget* list = QApplication::activePopupWidget()) PressKey(list, Qt::Key_Escape);
    ClickCell(Row("200"), 1);
    EXPECT_EQ(RecordText(), recordBefore);
    EXPECT_EQ(G().TextMatrix(row, 4).toStdString(), "|3");
}

// 增加子字段 (Ctrl+Z) on 200, then the pinyin (Ctrl+P) from the new row's
// code list: the row is stored as an empty $a, the pinyin subfields are
// added, and the cursor stands on the last of them (701's $A) with no
// editor open and the list's "a" left behind.  A key there that opens no
// code list -- Ctrl+S, whose Ctrl goes down first; Ctrl+V; Shift on its
// own; a sign -- types nothing into the cell, and what ends the cell after
// it (the save, Down) stores nothing.  A letter opens the list on that
// cell and its code is stored.  (The Ctrl marked the cell typed, and the
// save stored the "a" left behind over the code the cell showed.)
TEST_F(GridShowsRecord, AKeyThatOpensNoCodeListTypesNothingIntoACodeCell) {
    const celltest::AidsCommands aids;
    std::vector<celltest::FieldSpec> record = celltest::kHongloumeng;
    record.insert(record.end(), {{"606", "0 ", "|a章回小说"}, {"701", " 0", "|a曹雪芹|4著"}, {"330", "  ", "|a提要"}});
    struct Case {
        const char* what;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        const char* code;  // the code of the cursor's subfield afterwards
    };
    const Case cases[] = {
        {"Ctrl+S", {{Qt::Key_S, Qt::ControlModifier}}, "|A"},
        {"Ctrl+V, Down", {{Qt::Key_V, Qt::ControlModifier}, {Qt::Key_Down, {}}}, "|A"},
        {"Shift, Down", {{Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_Down, {}}}, "|A"},
        {"a sign, Down", {{Qt::Key_Minus, {}}, {Qt::Key_Down, {}}}, "|A"},
        {"b, Enter", {{Qt::Key_B, {}}, {Qt::Key_Return, {}}}, "|b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open("cnmarc", record));
        ScopedScriptedPrompts prompts;
        GridEditFaults faults;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, "200"));
        QApplication::processEvents();
        Press(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget())) << "the new row's code list is open";
        Press(Qt::Key_P, Qt::ControlModifier);
        const int pinyin = G().Row();
        ASSERT_EQ(pinyin, Row("701", "|A"));
        ASSERT_EQ(G().Col(), 4);
        ASSERT_FALSE(C()->EditorWidget());
        const QStringList recordBefore = RecordText();
        ASSERT_TRUE(recordBefore.contains(QStringLiteral("200\t1 \t|a红楼梦|Ahong lou meng|f曹雪芹著|a|A")))
            << recordBefore.join('\n').toStdString();

        for (const auto& [key, mods] : c.keys) Press(key, mods);

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        for (const GridEditFault& f : faults.faults()) ADD_FAILURE() << f.Describe().toStdString();
        QStringList expected = recordBefore;
        expected.replaceInStrings(QStringLiteral("|Acao xue qin"), QString::fromLatin1(c.code) + "cao xue qin");
        EXPECT_EQ(RecordText(), expected);
        EXPECT_EQ(G().TextMatrix(pinyin, 4), c.code);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
        if (C()->EditorWidget()) Press(Qt::Key_Escape);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// A bar and the blank before it typed at the end of a MARC 21 control
// field's data (001, and the fill characters of a 007), the cell left by a
// click on a tag or by Enter: the field stores the data as typed, blank
// and bars in place, and the file 保存 writes holds it (read by
// yaz-marcdump).  (The subfield parse
// trimmed the blank before the bar, "us0000000001|G", which moves every
// later position of a 007; a bar at the end was refused as a subfield
// without a code.)
TEST_F(GridShowsRecord, AControlFieldKeepsABarAndTheBlankBeforeItAsTyped) {
    std::vector<celltest::FieldSpec> record = kMarc21;
    record.insert(record.begin() + 2, {"007", "", "cr un"});
    struct Case {
        const char* field;
        const char* typed;   // at the end of its data
        bool leaveByClick;   // else Enter
        const char* stored;
    };
    const Case cases[] = {
        {"001", " |G", true, "us0000000001 |G"},
        {"007", " |||", false, "cr un |||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(Open("usmarc", record));
        ScopedScriptedPrompts prompts;
        GridEditFaults faults;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const int row = Row(c.field);
        ClickCell(row, 5);
        if (!C()->EditorWidget()) Press(Qt::Key_Return);
        ASSERT_TRUE(C()->EditorWidget()) << "the content cell is open";
        Press(Qt::Key_End);
        Type(QString::fromLatin1(c.typed));
        if (c.leaveByClick) ClickCell(Row("245"), 2);
        else Press(Qt::Key_Return);

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        for (const GridEditFault& f : faults.faults()) ADD_FAILURE() << f.Describe().toStdString();
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
        const field* f = G().FieldOfRow(row);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->content, c.stored);
        EXPECT_EQ(G().TextMatrix(row, 5), c.stored);

        // Saved (Ctrl+S, a UTF-8 file) and read back by yaz-marcdump.
        const QString path = AppState().str_apppath + "temp/control-" + c.field + ".usf";
        QFile::remove(path);
        prompts.answerText(path);
        Press(Qt::Key_S, Qt::ControlModifier);
        QProcess dump;
        dump.start("yaz-marcdump", {path});
        ASSERT_TRUE(dump.waitForFinished(30000));
        const QString lines = QString::fromUtf8(dump.readAllStandardOutput());
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.field) + " " + c.stored + "\n")) << lines.toStdString();
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// Alt+Right, 001's line double-clicked in the tree, Ctrl+Z (refused: "该
// 字段不可增加子字段"), Shift+Tab, Ctrl+A (a row waits for a new tag),
// 生成拼音子字段 (the add is given up), Enter on 001's tag cell, the
// tag cleared (an input method's Chinese in the digits-only cell, or
// Backspace), then Up: the emptied tag is refused and stays in its cell for
// its correction, Esc shows 001 again, and the record keeps 001.  (The edit
// kept the empty tag the given-up row began from, so the emptied cell
// counted as unchanged: Up left it showing nothing over the record's 001.)
TEST_F(GridShowsRecord, AnEditOpenedAfterAGivenUpAddStartsFromTheTagItShows) {
    const celltest::AidsCommands aids;
    for (const bool inputMethod : {true, false}) {
        SCOPED_TRACE(inputMethod ? "input method" : "Backspace");
        ASSERT_TRUE(Open("usmarc", kMarc21));
        ScopedScriptedPrompts prompts;
        GridEditFaults faults;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const QStringList recordBefore = RecordText();
        const QStringList gridBefore = GridText();
        const int row = Row("001");
        Press(Qt::Key_Right, Qt::AltModifier);
        ASSERT_TRUE(DoubleClickItemByText(*w->tvwdb, "001"));
        QApplication::processEvents();
        Press(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(prompts.messages(), QStringList{"该字段不可增加子字段"});
        w->fg3->setFocus();
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        Press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, -1) << "a row waits for its tag";
        QAction* pinyin = w->ToolButton(QStringLiteral("createpyzd"));
        ASSERT_TRUE(pinyin);
        QWidget* key = w->Toolbar1->widgetForAction(pinyin);
        ASSERT_TRUE(key);
        QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
        QApplication::processEvents();
        ASSERT_EQ(w->state.flag_newrow, 0) << "the add was given up";
        ASSERT_EQ(G().Row(), row);
        ASSERT_EQ(G().Col(), 2);
        Press(Qt::Key_Return);
        auto* edit = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(edit) << "001's tag cell is open";
        ASSERT_EQ(edit->text(), "001");
        if (inputMethod) {
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromUtf8("长曹雪"));
            QApplication::sendEvent(edit, &commit);
            QApplication::processEvents();
        } else {
            edit->selectAll();
            Press(Qt::Key_Backspace);
        }
        ASSERT_EQ(edit->text(), "");
        prompts.clear();
        Press(Qt::Key_Up);
        EXPECT_EQ(prompts.messages(), QStringList{"找不到该字段设置"});
        EXPECT_EQ(G().Row(), row) << "the refused tag keeps its cell";
        EXPECT_EQ(RecordText(), recordBefore);
        Press(Qt::Key_Escape);

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        for (const GridEditFault& f : faults.faults()) ADD_FAILURE() << f.Describe().toStdString();
        EXPECT_EQ(G().TextMatrix(row, 2), "001");
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(GridText(), gridBefore);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// 701's code cells opened by a click: a subfield whose code the list
// offers ($4) opens on it, one whose code it does not offer ($m) on the
// list's first code, marked as an edit.  "A" chosen there and Down: the
// rules refuse a second $A ("不能添加重复子字段") and the list keeps
// showing "A" for its correction; the toolbar's 复制字段或子字段 commits
// the list's "A" again and is refused again (and says it has no rule to
// copy $m by).  Esc then puts the code back: the record holds 701 as it
// was.  (The refusal sized the row anew, which
// made the edit the cell's text again while the list still showed "A":
// the copy then stored the "a" the cell opened on, 701 $m became $a.)
TEST_F(GridShowsRecord, ARefusedCodeStaysInItsListAndNoOtherIsStored) {
    const QString field = QStringLiteral("701\t 0\t|Acao xue qin|4著|mz");
    std::vector<celltest::FieldSpec> record = celltest::kHongloumeng;
    record.insert(record.end(), {{"701", " 0", "|Acao xue qin|4著|mz"}});
    const QString refused = QStringLiteral("不能添加重复子字段");
    struct Case {
        const char* code;    // the subfield whose code cell is clicked
        const char* opens;   // what its list shows first
        QStringList boxes;   // every box, the copy's own last
    };
    const Case cases[] = {{"|4", "4", {refused, refused}},
                          {"|m", "a", {refused, refused, QStringLiteral("找不到该字段设置")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(Open("cnmarc", record));
        ScopedScriptedPrompts prompts;
        GridEditFaults faults;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const int r = Row("701", c.code);
        ASSERT_GT(r, 1);
        ClickCell(r, 4);
        auto* list = qobject_cast<QComboBox*>(C()->EditorWidget());
        ASSERT_TRUE(list) << "the code list is open";
        ASSERT_EQ(list->currentText(), c.opens);
        Press(Qt::Key_A, Qt::ShiftModifier);
        ASSERT_EQ(list->currentText(), "A");
        Press(Qt::Key_Down);
        EXPECT_EQ(prompts.messages(), QStringList{refused});
        ASSERT_EQ(C()->EditorWidget(), list) << "the list stays open for the correction";
        EXPECT_EQ(list->currentText(), "A");
        QWidget* copy = w->Toolbar1->widgetForAction(w->ToolButton(QStringLiteral("copy")));
        ASSERT_TRUE(copy && copy->isEnabled());
        QTest::mouseClick(copy, Qt::LeftButton, {}, copy->rect().center());
        QApplication::processEvents();
        EXPECT_EQ(prompts.messages(), c.boxes);
        EXPECT_TRUE(RecordText().contains(field)) << RecordText().join('\n').toStdString();
        if (C()->EditorWidget()) Press(Qt::Key_Escape);

        EXPECT_TRUE(RecordText().contains(field)) << RecordText().join('\n').toStdString();
        EXPECT_EQ(G().TextMatrix(r, 4), QString::fromLatin1(c.code));
        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        for (const GridEditFault& f : faults.faults()) ADD_FAILURE() << f.Describe().toStdString();
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

// 701 $a's code cell clicked (its list opens on "a"), another code chosen
// in the list and "a" chosen back (End or 4, then the letter), then a
// subfield added before it -- by the toolbar's 增加子字段 or Ctrl+Z, the
// command of the menu's 编辑 › 插入 › 子字段: nothing is stored, the new
// row waits before $a with its own code list open, and $a's code cell
// shows the code the record holds, "|a".  No edit is given up on the way.  (The commit found the code
// the same as the record's and stored nothing, but kept the list's edit
// changed: the list closing for the new row left the bare "a" in the cell,
// which the grid then gave up as a lost edit.)
TEST_F(GridShowsRecord, ACodeChosenBackBeforeAnAddedSubfieldShowsTheRecordedCode) {
    std::vector<celltest::FieldSpec> record = celltest::kHongloumeng;
    record.insert(record.end(), {{"701", " 0", "|a曹雪芹|4著"}});
    enum class Add { Toolbar, CtrlZ };
    struct Case {
        const char* what;
        Add add;
        std::vector<Qt::Key> keys;  // into the open code list
    };
    const Case cases[] = {
        {"End, a, toolbar", Add::Toolbar, {Qt::Key_End, Qt::Key_A}},
        {"End, a, Ctrl+Z", Add::CtrlZ, {Qt::Key_End, Qt::Key_A}},
        {"4, a, toolbar", Add::Toolbar, {Qt::Key_4, Qt::Key_A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open("cnmarc", record));
        ScopedScriptedPrompts prompts;
        GridEditFaults faults;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        const QStringList recordBefore = RecordText();
        const int code = Row("701", "|a");
        ASSERT_GT(code, 1);
        ClickCell(code, 4);
        auto* list = qobject_cast<QComboBox*>(C()->EditorWidget());
        ASSERT_TRUE(list) << "the code list is open";
        ASSERT_EQ(list->currentText(), "a");
        for (Qt::Key key : c.keys) Press(key);
        ASSERT_EQ(list->currentText(), "a");
        switch (c.add) {
        case Add::Toolbar: {
            QWidget* key = w->Toolbar1->widgetForAction(w->ToolButton(QStringLiteral("addsubzd")));
            ASSERT_TRUE(key && key->isEnabled());
            QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
            QApplication::processEvents();
            break;
        }
        case Add::CtrlZ: Press(Qt::Key_Z, Qt::ControlModifier); break;
        }

        EXPECT_TRUE(faults.faults().isEmpty()) << "an edit was given up by the add";
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(w->state.flag_newrow, -1) << "a row waits for its code";
        EXPECT_EQ(w->state.n_newrow, code);
        EXPECT_EQ(Row("701", "|a"), code + 1);
        EXPECT_EQ(G().TextMatrix(code + 1, 4), "|a");
        EXPECT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget())) << "the new row's code list is open";
        EXPECT_EQ(G().Row(), code);
        // Esc gives the new row up: the grid shows the record as it was.
        for (int i = 0; i < 2 && C()->EditorWidget(); ++i) Press(Qt::Key_Escape);
        ClickCell(Row("200"), 1);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(G().TextMatrix(Row("701", "|a"), 4), "|a");
        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        for (const GridEditFault& f : faults.faults()) ADD_FAILURE() << f.Describe().toStdString();
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}
