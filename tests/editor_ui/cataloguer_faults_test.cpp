// Faults a cataloguer met in the editor, each through the real
// grid control of an editor window, offscreen: blank indicators, Ctrl+A in
// an open cell, typing after a command that finished the cell edit, keys
// with no entry in the key table, the indicator help in the status bar and
// pasting with nothing copied.
#include "cell_editing_support.h"

#include "editor/field_clipboard.h"
#include "editor/key_codes.h"
#include "editor/ui/record_grid_adapters.h"
#include "platform/user_prompts.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QLineEdit>
#include <QStatusBar>

using celltest::CellEditing;

namespace {

using celltest::kHongloumeng;

const std::vector<celltest::FieldSpec> kUsRecord = {
    {"000", "", "cam a a"},
    {"001", "", "us0000000001"},
    {"010", "  ", "|a   00000001 "},
    {"245", "10", "|aTitle"},
    {"500", "  ", "|aNote"},
};

class CataloguerFaults : public CellEditing {
protected:
    const field* RecordField(const QString& tag, int n = 1) {
        const colfield& rec = w->state.Mcolfield_allRecord;
        for (int i = 1; i <= rec.count(); ++i)
            if (rec.Item(i).id == tag && --n == 0) return &rec.Item(i);
        return nullptr;
    }
    QLineEdit* LineEditor() { return qobject_cast<QLineEdit*>(C()->EditorWidget()); }
    // A key event as a European layout or an input method sends it.
    void SendKey(int qtKey, const QString& text) {
        QWidget* target = C()->EditorWidget() ? C()->EditorWidget() : static_cast<QWidget*>(C());
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    }
    // Adds a new field through Ctrl+A on the field row `beforeRow` and
    // types its tag and Enter; the indicator cell is then current.
    void AddField(int beforeRow, const QString& tag) {
        ClickCell(beforeRow, 1);
        Key(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, -1);
        if (!C()->EditorWidget()) C()->EditCell();
        ASSERT_TRUE(C()->EditorWidget());
        Type(tag);
        Key(Qt::Key_Return);
    }
};

// ---------------------------------------------------------------------------
// Blank indicators

TEST_F(CataloguerFaults, EnterThroughBlankIndicatorsKeepsThemAndContentTypingIsNotRefused) {
    for (const char* marc : {"cnmarc", "usmarc"}) {
        SCOPED_TRACE(marc);
        ASSERT_TRUE(Open(marc, QString(marc) == "cnmarc" ? kHongloumeng : kUsRecord));
        ScopedScriptedPrompts prompts;
        for (const char* tag : {"010", "210", "215", "500"}) {
            const int r = Row(tag);
            if (r < 0) continue;
            SCOPED_TRACE(tag);
            ClickCell(r, 3);
            ASSERT_TRUE(LineEditor());
            EXPECT_EQ(LineEditor()->text(), "__");
            Key(Qt::Key_Return);
            EXPECT_EQ(G().TextMatrix(r, 3), "__");
            EXPECT_EQ(G().Col(), 5);
            // Typing in the content meets no indicator refusal.
            ClickCell(r, 5);
            ASSERT_TRUE(LineEditor());
            LineEditor()->end(false);
            Type("x");
            Key(Qt::Key_Return);
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
            ASSERT_TRUE(RecordField(tag));
            EXPECT_EQ(RecordField(tag)->indicator, "  ");
            EXPECT_TRUE(RecordField(tag)->content.endsWith("x")) << RecordField(tag)->content.toStdString();
        }
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

TEST_F(CataloguerFaults, TypedBlanksAndHashesAreBlankPositions) {
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    ScopedScriptedPrompts prompts;
    const int r = Row("210");
    for (const char* typed : {" ", "  ", "__", "##", "_#"}) {
        SCOPED_TRACE(typed);
        ClickCell(r, 3);
        ASSERT_TRUE(LineEditor());
        LineEditor()->selectAll();
        Type(typed);
        Key(Qt::Key_Return);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
        EXPECT_EQ(G().TextMatrix(r, 3), "__");
        EXPECT_EQ(RecordField("210")->indicator, "  ");
    }
}

TEST_F(CataloguerFaults, NewFieldsWithBlankIndicatorsCommitTwoPositions) {
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    ScopedScriptedPrompts prompts;
    // A new 215: Enter through its indicators, then its content.
    AddField(Row("210"), "215");
    ASSERT_EQ(G().Col(), 3);
    Key(Qt::Key_Return);
    ASSERT_EQ(G().Col(), 5);
    ASSERT_TRUE(LineEditor());
    LineEditor()->setText(QString());
    Type("|a1v.");
    Key(Qt::Key_Return);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
    const field* f215 = RecordField("215");
    ASSERT_TRUE(f215);
    EXPECT_EQ(f215->indicator, "  ");

    // A new 606 typed "0_" keeps its trailing blank.
    AddField(Row("215"), "606");
    ASSERT_EQ(G().Col(), 3);
    ASSERT_TRUE(LineEditor());
    LineEditor()->selectAll();
    Type("0_");
    Key(Qt::Key_Return);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
    const field* f606 = RecordField("606");
    ASSERT_TRUE(f606);
    EXPECT_EQ(f606->indicator, "0 ");
    EXPECT_EQ(G().TextMatrix(Row("606"), 3), "0_");
    // One position typed: the other is blank.
    ClickCell(Row("606"), 3);
    LineEditor()->selectAll();
    Type("1");
    Key(Qt::Key_Return);
    EXPECT_EQ(RecordField("606")->indicator, "1 ");
}

TEST_F(CataloguerFaults, RefusedIndicatorsAreRefusedOnceWithTheCellOpen) {
    ASSERT_TRUE(Open("usmarc", kUsRecord));
    ScopedScriptedPrompts prompts;
    const int r = Row("245");
    ClickCell(r, 3);
    LineEditor()->selectAll();
    Type("9");
    Key(Qt::Key_Return);
    EXPECT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().value(0).startsWith("245指示符输入有误"));
    EXPECT_EQ(G().Col(), 3);
    ASSERT_TRUE(LineEditor()) << "the refused cell stays open";

    // A 245 whose stored indicators are wrong (a record read so): typing in
    // its content is refused once and the indicator cell opens for the
    // correction.
    RecordGrid::FieldOfNode(G().NodeOfRow(r))->indicator = QStringLiteral("9 ");
    G().SetCellEditMark(r, 3, 0);
    w->state.grid.Edit().changed = 0;
    prompts.clear();
    G().SetCursor(Row("500"), 5);
    ClickCell(r, 5);
    ASSERT_TRUE(LineEditor());
    Type("abc");
    EXPECT_EQ(prompts.messages().size(), 1) << prompts.messages().join('/').toStdString();
    EXPECT_EQ(G().Row(), r);
    EXPECT_EQ(G().Col(), 3);
    ASSERT_TRUE(LineEditor());
}

TEST_F(CataloguerFaults, ASaveTheCellRefusesSaysTheRecordWasNotSaved) {
    ASSERT_TRUE(Open("usmarc", kUsRecord));
    ScopedScriptedPrompts prompts;
    const int r = Row("245");
    ClickCell(r, 3);
    LineEditor()->selectAll();
    Type("9");
    // Save as, from the menu, with the refused indicators still in the cell.
    prompts.answer(vbOK);
    w->RunCommand("mnusaveas1");
    ASSERT_EQ(prompts.messages().size(), 2) << prompts.messages().join('/').toStdString();
    EXPECT_TRUE(prompts.messages().at(0).startsWith("245指示符输入有误"));
    EXPECT_TRUE(prompts.messages().at(1).startsWith("记录未保存"));
    for (const AskedPrompt& a : prompts.asked()) EXPECT_NE(a.kind, AskedPrompt::SaveFile);
    EXPECT_EQ(RecordField("245")->indicator, "10");
    ASSERT_TRUE(LineEditor());
    EXPECT_EQ(LineEditor()->text(), "9");
}

// ---------------------------------------------------------------------------
// Ctrl+A in an open cell

TEST_F(CataloguerFaults, CtrlAInAnOpenCellAddsAFieldAndEmptiesNone) {
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    ScopedScriptedPrompts prompts;
    for (const char* tag : {"200", "215"}) {
        SCOPED_TRACE(tag);
        const QString before = RecordField(tag)->content;
        const int r = Row(tag);
        ClickCell(r, 5);
        ASSERT_TRUE(LineEditor());
        Key(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, -1);
        // The new row is empty and its tag cell open; the field keeps its content.
        const int newRow = G().Row();
        EXPECT_EQ(G().Col(), 2);
        EXPECT_EQ(G().TextMatrix(newRow, 5), "");
        EXPECT_EQ(G().TextMatrix(newRow + 1, 2), tag);
        ASSERT_TRUE(LineEditor());
        EXPECT_EQ(LineEditor()->text(), "");
        // Abandoning the empty row removes that row only.
        Key(Qt::Key_Return);
        Key(Qt::Key_Escape);
        EXPECT_EQ(w->state.flag_newrow, 0);
        EXPECT_EQ(RecordField(tag)->content, before);
        EXPECT_EQ(G().TextMatrix(Row(tag), 5), before);
        EXPECT_EQ(Row(tag), r);
    }
    // An edit still in the cell is committed before the row goes in.
    const int r = Row("200");
    ClickCell(r, 5);
    LineEditor()->end(false);
    Type("X");
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(RecordField("200")->content, "|a红楼梦|f曹雪芹著X");
    ClickCell(Row("210"), 5);
    EXPECT_EQ(RecordField("200")->content, "|a红楼梦|f曹雪芹著X");
    EXPECT_EQ(G().TextMatrix(Row("200"), 5), "|a红楼梦|f曹雪芹著X");
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
}

// ---------------------------------------------------------------------------
// Typing after a command that finished the cell edit

TEST_F(CataloguerFaults, TypingAfterSaveAsIsNeverLostBetweenGridAndRecord) {
    ASSERT_TRUE(Open("usmarc", kUsRecord));
    ScopedScriptedPrompts prompts;
    const int r = Row("500");
    ClickCell(r, 5);
    ASSERT_TRUE(LineEditor());
    LineEditor()->end(false);
    Type("1");
    // Ctrl+S: the save-as dialog names a file, which is written.
    prompts.answerText(AppState().str_apppath + "temp/typing.usf");
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(RecordField("500")->content, "|aNote1");
    // Either the cell closed or its typing is tracked.
    const bool stillOpen = C()->EditorWidget() != nullptr;
    if (stillOpen) Type("2");
    else SendKey(Qt::Key_2, "2");
    Key(Qt::Key_Down);
    EXPECT_EQ(G().TextMatrix(r, 5), RecordField("500")->content);
    EXPECT_EQ(G().CellEditMark(r, 5), 0);
    if (stillOpen) EXPECT_EQ(RecordField("500")->content, "|aNote12") << "typed into the open cell, never committed";
    // Again with the export and the text save, each from its menu item.
    for (const char* command : {"mnuexport", "mnusaveas2"}) {
        SCOPED_TRACE(command);
        ClickCell(r, 5);
        ASSERT_TRUE(LineEditor());
        LineEditor()->end(false);
        Type("3");
        prompts.answerText(AppState().str_apppath + (QString(command) == "mnuexport" ? "temp/typing.uof" : "temp/typing.usf.txt"));
        w->RunCommand(command);
        const bool open = C()->EditorWidget() != nullptr;
        const QString before = RecordField("500")->content;
        if (open) Type("4");
        else SendKey(Qt::Key_4, "4");
        Key(Qt::Key_Down);
        EXPECT_EQ(G().TextMatrix(r, 5), RecordField("500")->content);
        if (open) EXPECT_EQ(RecordField("500")->content, before + "4");
    }
}

// ---------------------------------------------------------------------------
// Keys with no entry in the key table

TEST(KeyTable, KeysThatTypeTextHaveACode) {
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Eacute, {}, false, "é").keyCode, vk::Packet);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_ssharp, {}, false, "ß").keyCode, vk::Packet);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_unknown, {}, false, "中").keyCode, vk::Packet);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_sterling, {}, false, "£").keyCode, vk::Packet);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_A, {}, false, "a").keyCode, 65);  // the table decides the keys it names
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Eacute, {}).keyCode, 0);          // no text: no key
}

TEST_F(CataloguerFaults, KeysMissingFromTheKeyTableReachTheCell) {
    ASSERT_TRUE(Open("usmarc", kUsRecord));
    ScopedScriptedPrompts prompts;
    const int r = Row("500");
    ClickCell(r, 5);
    ASSERT_TRUE(LineEditor());
    LineEditor()->end(false);
    SendKey(Qt::Key_Eacute, "é");
    SendKey(Qt::Key_Udiaeresis, "ü");
    SendKey(Qt::Key_ssharp, "ß");
    SendKey(Qt::Key_Ccedilla, "ç");
    SendKey(Qt::Key_sterling, "£");
    SendKey(Qt::Key_unknown, "中");
    ASSERT_TRUE(LineEditor());
    EXPECT_EQ(LineEditor()->text(), "|aNoteéüßç£中");
    EXPECT_EQ(G().CellEditMark(r, 5), 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(RecordField("500")->content, "|aNoteéüßç£中");
}

// ---------------------------------------------------------------------------
// The indicator help, pasting with nothing copied

TEST_F(CataloguerFaults, StatusBarShowsTheIndicatorHelp) {
    ASSERT_TRUE(Open("usmarc", kUsRecord));
    ClickCell(Row("245"), 1);
    EXPECT_EQ(G().statusText, "指示符1:01 指示符2:0-9");
    EXPECT_TRUE(w->StatusBar1->currentMessage().contains("指示符1:01 指示符2:0-9"))
        << w->StatusBar1->currentMessage().toStdString();
}

TEST_F(CataloguerFaults, PastingWithNothingCopiedSaysWhy) {
    ResetEditorClipboard();
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    ScopedScriptedPrompts prompts;
    ClickCell(Row("200"), 1);
    w->RunCommand("mnuEditPaste");
    EXPECT_EQ(prompts.messages(), QStringList{"找不到该字段设置"});
    prompts.clear();
    ClickCell(Row("200", "|a"), 1);
    w->RunCommand("mnuEditPaste");
    EXPECT_EQ(prompts.messages(), QStringList{"字段不可粘贴为子字段"});
}

// ---------------------------------------------------------------------------
// Rows keep their height; one row looks current; activation re-reads the row

TEST_F(CataloguerFaults, RowsKeepTheirHeightAndOneRowLooksCurrent) {
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    const int r200 = Row("200"), r210 = Row("210"), r215 = Row("215");
    auto pixelHeight = [&](int row) { return C()->rowHeight(C()->adapter()->TableRowOf(row)); };
    QList<int> before;
    for (int r = 2; r < G().Rows(); ++r) before << pixelHeight(r);
    ClickCell(r200, 5);
    ClickCell(r200, 1);
    // The row aimed at by a second click is the row reached.
    const QPoint at215 = CellRect(r215, 1).center();
    QList<int> after;
    for (int r = 2; r < G().Rows(); ++r) after << pixelHeight(r);
    EXPECT_EQ(after, before);
    QTest::mouseClick(C()->viewport(), Qt::LeftButton, {}, at215);
    QApplication::processEvents();
    EXPECT_EQ(G().Row(), r215);
    ClickCell(r210, 5);
    ClickCell(r210, 1);
    // One row selected: the current one, whole.
    const QModelIndexList selected = C()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(C()->adapter()->GridRowOf(selected.first().row()), r210);
}

TEST_F(CataloguerFaults, SwitchingBackToTheWindowRereadsTheCurrentRow) {
    ASSERT_TRUE(Open("usmarc", kUsRecord));
    Formbm* first = w;
    ClickCell(Row("245"), 5);
    Key(Qt::Key_Escape);
    ASSERT_EQ(G().Row(), Row("245"));
    // What the row holder shows goes stale while another window is active.
    Formbm* second = nullptr;
    {
        colfield other;
        other.marctype = "usmarc";
        other.append("000", "", "cam a a", "usmarc", "nothing");
        other.append("500", "  ", "|aOther", "usmarc", "nothing");
        second = OpenEditorWindow(EditorOpenRequest::HandedOver(std::make_shared<colfield>(other), "usmarc"));
    }
    ASSERT_TRUE(second);
    QApplication::processEvents();
    first->state.grid.holder.maskedbox1.clear();
    first->state.grid.SetStatusText(QString());
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    QApplication::processEvents();
    EXPECT_EQ(first->state.grid.holder.maskedbox1, "245");
    EXPECT_EQ(first->state.grid.statusText, "指示符1:01 指示符2:0-9");
}

}  // namespace

// ---------------------------------------------------------------------------
// A refused tag whose inserted row a command took away

// Ctrl+A on 010, a tag the rules refuse typed into the inserted row, and
// Ctrl+D: the row goes with its refused tag, and the cursor stands on 010's
// tag.  Nothing was typed there: leaving it (a click on another row, Ctrl+Z
// on it) stores nothing, and the LCCN keeps its trailing blank.
TEST_F(CataloguerFaults, ATagCellLeftAfterARefusedInsertedRowWentStoresNothing) {
    for (bool addSubfield : {false, true}) {
        SCOPED_TRACE(addSubfield ? "Ctrl+Z" : "a click on 245");
        ASSERT_TRUE(Open("usmarc", kUsRecord));
        ScopedScriptedPrompts prompts;
        const QString lccn = RecordField("010")->content;
        ASSERT_EQ(lccn, "|a   00000001 ");
        ClickCell(Row("010"), 1);
        Key(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, -1);
        ASSERT_TRUE(LineEditor());
        Type(QStringLiteral("文"));
        Key(Qt::Key_D, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, 0);
        ASSERT_EQ(G().TextMatrix(G().Row(), 2), "010");
        if (addSubfield) {
            Key(Qt::Key_Z, Qt::ControlModifier);
            if (C()->EditorWidget()) Key(Qt::Key_Escape);
        } else {
            ClickCell(Row("245"), 5);
        }
        EXPECT_EQ(RecordField("010")->content, lccn);
        EXPECT_EQ(G().TextMatrix(Row("010"), 5), lccn);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}
