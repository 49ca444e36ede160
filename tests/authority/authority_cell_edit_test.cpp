// Typing into the authority editor without widgets: row heights, the
// delimiter normalisation, the keys of the in-grid text editor and code list,
// the Enter chain and the questions on leaving, and the editing strip.
#include "authority/authority_cell_edit.h"
#include "authority_fixture.h"
#include "editor/key_codes.h"

namespace {

// The window as the editing logic sees it: what it was asked to show, and
// the focus events the real widgets would raise.
class RecordingView : public AuthorityTestView {
public:
    // The grid's Click in full-screen editing ends by placing the editor.
    RecordingView() { placesEditor = true; }
    // Moving the grid's cursor enters the cell, as the grid control does.
    void MoveCursor(int row, int col) override {
        AuthorityTestView::MoveCursor(row, col);
        ed->Fg3EnterCell();
    }
    void ShowTextEditor(int row, int col, int maxLength, const QString& text) override {
        textRow = row;
        textCol = col;
        maxLen = maxLength;
        listShown = false;
        const bool hadFocus = textShown;
        textShown = true;
        ed->grid().EditText = text;
        if (!hadFocus) ed->Txt1GotFocus();
    }
    void FocusTextEditor() override {
        textShown = true;
        ++refocused;
    }
    void HideTextEditor() override { textShown = false; }
    bool TextEditorVisible() const override { return textShown; }
    void ShowCodeList(int row) override {
        listRow = row;
        textShown = false;
        listShown = true;
        ed->Combo1GotFocus();
    }
    void FillCodeList(const QStringList& c) override { codes = c; }
    void HideCodeList() override { listShown = false; }
    bool CodeListVisible() const override { return listShown; }
    void ShowStripCodeList(bool shown) override { stripListShown = shown; }
    void FillStripCodeList(const QStringList& c) override { stripCodes = c; }
    void ShowStrip() override {}

    // Types into the open text editor: the key first, then its text when the
    // editor let it through.
    bool Type(int keyCode, int shift = 0, const QString& text = {}) {
        int code = keyCode;
        ed->events().KeyDownEdit(ed->grid().n_editrow, ed->grid().n_editcol, code, shift);
        if (code != 0) ed->grid().EditText += text;
        return code != 0;
    }

    bool textShown = false;
    bool listShown = false;
    bool stripListShown = false;
    int textRow = -1, textCol = -1, maxLen = -1, listRow = -1, refocused = 0;
    QStringList codes, stripCodes;
};

class CellEdit : public AuthorityFixture {
protected:
    // The LuXun record in full-screen editing, the editor on (field, col).
    RecordingView& OpenAt(const QString& tag, int col, const std::vector<AuthField>& fields = LuXun(),
                          const QString& marc = QStringLiteral("cnmarc")) {
        v = std::make_unique<RecordingView>();
        Load(fields, marc, RecordGridColours::FromAppState(), v.get());
        ed->flag_gridedit = -1;
        GridNode* n = FieldNode(tag);
        EXPECT_TRUE(n);
        ed->grid().node_lastsub = n;
        grid().n_editrow = RowOf(n);
        grid().n_editcol = col;
        ed->editing().tvwdb_NodeClick(n);
        ed->PlaceCellEditor();
        return *v;
    }
    // The empty field row the add-field command inserts over `before` (the
    // root: appended) and the tag editor placed on it.
    void InsertPendingFieldRow(GridNode* before) {
        const int r = before == grid().Root() ? grid().Rows() : RowOf(before);
        ed->editing().tvwdb_NodeClick(before);
        ed->flag_newrow = -1;
        ed->flag_newrowgrid = -1;
        const int row = grid().AddItem(GridRowKind::Waiting, QString(), r);
        ed->grid().SetRowStatus(row, 2, "add");
        grid().SetRowData(row, 0);
        ed->n_newrow = row;
        grid().n_editrow = row;
        grid().n_editcol = 2;
        grid().SetCursor(row, 2);
        v->textShown = false;
        ed->PlaceCellEditor();
    }
    // The empty subfield row the add-subfield command inserts after the
    // field's last subfield, with the code list placed on it.
    void InsertPendingSubfieldRow(GridNode* fieldNode) {
        ed->editing().tvwdb_NodeClick(fieldNode);
        const int r = RowOf(fieldNode) + static_cast<int>(fieldNode->children.size()) + 1;
        ed->flag_newrow = -1;
        const int row = grid().AddItem(GridRowKind::Waiting, QString(), r);
        ed->grid().SetRowStatus(row, 2, "add");
        grid().SetRowData(row, 0);
        ed->n_newrow = row;
        grid().n_editrow = row;
        grid().n_editcol = 4;
        grid().SetCursor(row, 4);
        ed->PlaceCellEditor();
    }

    ScopedScriptedPrompts prompts;
    std::unique_ptr<RecordingView> v;
};

TEST(CellEditRules, RowHeightsFollowLinesOfContentAndCaption) {
    struct Case {
        int content, caption, contentWidth, captionWidth, height;
    } cases[] = {
        {80, 5, 7000, 2200, 840},    // 80 / 36 = 2.2 lines
        {0, 0, 7000, 2200, 300},     // empty
        {36, 11, 7000, 2200, 300},   // exactly one line
        {54, 0, 7000, 2200, 560},    // 1.5 lines
        {360, 0, 7000, 2200, 3080},  // exactly 10 lines
        {378, 0, 7000, 2200, 3000},  // 10.5 lines
        {0, 33, 7000, 2200, 1120},   // the caption decides: 33 / 11 = 3 lines
        {0, 3, 7000, 100, 1120},     // a column under 190 twips counts one character a line
        {5, 0, 0, 2200, 1680},       // ... also a hidden content column
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellEditRowHeight(c.content, c.caption, c.contentWidth, c.captionWidth), c.height)
            << c.content << " / " << c.caption;
    EXPECT_EQ(CellCharsPerLine(7000), 36);
    EXPECT_EQ(CellCharsPerLine(2200), 11);
}

TEST(CellEditRules, ContentBoxGrowsBy65CharacterLines) {
    const std::pair<int, int> cases[] = {{0, 405}, {65, 405}, {66, 810}, {129, 810}, {130, 1215}, {140, 1215}, {200, 1620}};
    for (auto [chars, height] : cases) EXPECT_EQ(ContentBoxHeight(chars), height) << chars;
}

TEST(CellEditRules, NormalizeDelimitersSpacesEveryBar) {
    const std::pair<QString, QString> cases[] = {
        {"|aabc|bdef", "|a abc |b def"},
        {"|a  Smith  |b  John  ", "|a Smith |b John"},
        {"abc|ddef", "abc |d def"},
        {"abc", "abc"},
        {"|a", "|a "},
        {"|a abc |b def", "|a abc |b def"},  // a normalised text stays
        {"x", ""},                           // shorter than two characters
        {"|", ""},
        {"n|a", "n |a "},                    // a bar in control data is spaced too
        {"  |a x", " |a x"},                 // blanks before the first bar shrink to one
        {"|ax     |b|c", "|a x |b |c"},      // the search skips the last bar
        {"ab|", "ab | "},                    // a closing bar: no code, no data
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeDelimiters(in, "200"), out) << in.toStdString();
    EXPECT_EQ(NormalizeDelimiters("|aabc", "008"), NormalizeDelimiters("|aabc", "200"));
}

TEST(CellEditRules, InertKeysAndIndicatorForms) {
    for (int code : {0, 7, 9, 13, 16, 17, 27, 31, 33, 37, 40, 45, 47, 112, 123, 128}) EXPECT_TRUE(IsInertKey(code)) << code;
    for (int code : {8, 32, 46, 48, 57, 65, 90, 96, 105, 111, 129, 186, 229, 231}) EXPECT_FALSE(IsInertKey(code)) << code;
    EXPECT_EQ(IndicatorsShown(" 0"), "_0");
    EXPECT_EQ(IndicatorsShown(""), "");
    EXPECT_EQ(IndicatorsTyped("_0"), " 0");
    EXPECT_EQ(IndicatorsTyped("#1"), " 1");
}

TEST_F(CellEdit, BlankIndicatorsShowAsUnderscoreAndTheStripHoldsBlanks) {
    OpenAt("200", 3);
    const int r200 = RowOf(FieldNode("200"));
    EXPECT_EQ(grid().TextMatrix(r200, 3), "_0");
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("100")), 3), "__");
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("001")), 3), "");
    EXPECT_EQ(ed->grid().holder.maskedbox2, " 0");
    EXPECT_EQ(RecordField("200")->indicator, " 0");
    // The indicator editor opens on the shown pair, two characters at most.
    EXPECT_EQ(v->textCol, 3);
    EXPECT_EQ(v->maxLen, 2);
    EXPECT_EQ(ed->grid().EditText, "_0");
}

TEST_F(CellEdit, PlacingSizesTheRowAndOpensTheEditorOfTheColumn) {
    std::vector<AuthField> fields = LuXun();
    fields.push_back({"830", "  ", "|a" + QString(78, QChar(0x7b14))});  // 80 characters
    OpenAt("830", 5, fields);
    const int r = RowOf(FieldNode("830"));
    EXPECT_EQ(grid().RowHeight(r), 840);
    EXPECT_EQ(v->textRow, r);
    EXPECT_EQ(v->textCol, 5);
    EXPECT_EQ(v->maxLen, 0);
    EXPECT_EQ(grid().Col(), 5);
    // The tag editor takes three characters; the code column of a field row
    // opens nothing.
    grid().n_editcol = 2;
    ed->PlaceCellEditor();
    EXPECT_EQ(v->maxLen, 3);
    v->textShown = false;
    grid().n_editcol = 4;
    ed->PlaceCellEditor();
    EXPECT_FALSE(v->listShown);
    EXPECT_FALSE(v->textShown);
    // An edit row beyond the grid becomes the last row.
    grid().n_editrow = grid().Rows() + 3;
    grid().n_editcol = 5;
    ed->PlaceCellEditor();
    EXPECT_EQ(grid().n_editrow, grid().Rows() - 1);
}

TEST_F(CellEdit, KeysOfTheTextEditor) {
    struct Case {
        const char* tag;  // field whose cell is edited
        int col;
        int key;
        int shift;
        bool passes;       // the key reaches the box
        const char* marker;
        const char* command;  // run by the key
        const char* message;
    };
    const int V = 'V', A = 'A', C = 'C', J = 'J', R = 'R', X = 'X', S = 'S', T = 'T', Z = 'Z', D = 'D';
    const Case cases[] = {
        {"200", 5, A, 2, false, "0", "pop_addzd", nullptr},
        {"200", 5, D, 2, false, "0", "pop_delete", nullptr},
        {"200", 5, S, 2, false, "0", "mnuFileSave", nullptr},
        {"200", 5, T, 2, false, "0", "mnuSubmit", nullptr},
        {"200", 5, Z, 2, false, "0", "pop_addsubzd", nullptr},
        {"200", 5, C, 2, true, "0", nullptr, nullptr},
        {"200", 5, V, 2, true, "1", nullptr, nullptr},
        {"200", 5, X, 2, true, "1", nullptr, nullptr},
        {"200", 5, vk::Control, 2, true, "0", nullptr, nullptr},
        {"200", 5, J, 2, false, "0", nullptr, nullptr},
        {"200", 5, R, 2, false, "0", nullptr, nullptr},
        {"200", 2, V, 2, false, "0", nullptr, nullptr},
        {"200", 2, '5', 0, true, "1", nullptr, nullptr},
        {"200", 2, 101, 0, true, "1", nullptr, nullptr},  // keypad 5
        {"200", 2, 'A', 0, false, "0", nullptr, nullptr},
        {"200", 2, vk::Escape, 0, false, "0", nullptr, nullptr},  // leaves the editor, nothing stored
        {"200", 2, vk::Back, 0, true, "1", nullptr, nullptr},
        {"001", 2, vk::Back, 0, false, "0", nullptr, "无权修改"},
        {"001", 2, vk::Delete, 0, false, "0", nullptr, "无权修改"},
        {"001", 2, '7', 0, false, "0", nullptr, "无权修改"},  // the control number's tag stays
        {"001", 5, vk::Left, 0, false, "0", nullptr, "无权修改"},
        {"001", 5, vk::Home, 0, false, "0", nullptr, "无权修改"},
        {"001", 5, vk::Shift, 1, false, "0", nullptr, "无权修改"},
        {"001", 5, 'X', 1, false, "0", nullptr, "无权修改"},
        {"001", 3, 'X', 0, false, "0", nullptr, "无权修改"},
        {"200", 3, vk::Escape, 0, false, "0", nullptr, nullptr},
        {"200", 3, vk::F1, 0, true, "0", nullptr, nullptr},
        {"200", 3, vk::Space, 0, true, "1", nullptr, nullptr},
        {"200", 5, vk::Escape, 0, false, "0", nullptr, nullptr},
        {"200", 5, vk::End, 0, true, "0", nullptr, nullptr},
        {"200", 5, 'Q', 0, true, "1", nullptr, nullptr},
        {"200", 5, vk::Packet, 0, true, "1", nullptr, nullptr},
        {"200", 5, vk::Return, 2, false, "0", nullptr, nullptr},  // Ctrl+Enter: no binding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " col " + std::to_string(c.col) + " key " + std::to_string(c.key));
        prompts.clear();
        OpenAt(c.tag, c.col);
        EXPECT_EQ(v->Type(c.key, c.shift), c.passes);
        EXPECT_EQ(ed->txt1Tag, c.marker);
        EXPECT_EQ(v->commands, c.command ? QStringList{c.command} : QStringList());
        EXPECT_EQ(prompts.messages(), c.message ? QStringList{c.message} : QStringList());
    }
}

TEST_F(CellEdit, ContentOfAFieldWithBadIndicatorsCannotBeTyped) {
    OpenAt("200", 5);
    grid().FieldOfRow(RowOf(FieldNode("200")))->indicator = "9 ";
    EXPECT_FALSE(v->Type('Q'));
    EXPECT_EQ(ed->txt1Tag, "0");
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().first().startsWith("200指示符输入有误"));
}

TEST_F(CellEdit, TabArrowsAndAltMoveTheEditor) {
    OpenAt("200", 2);
    const int r200 = RowOf(FieldNode("200"));
    // Tab cycles tag, indicators, content and back on a field row.
    for (int expected : {3, 5, 2, 3}) {
        EXPECT_FALSE(v->Type(vk::Tab));
        EXPECT_EQ(grid().n_editcol, expected);
        EXPECT_EQ(v->textCol, expected);
    }
    EXPECT_FALSE(v->Type(vk::Tab, 1));  // Shift+Tab does the same
    EXPECT_EQ(grid().n_editcol, 5);
    // Down moves to the next row's content: 200's $a.
    EXPECT_FALSE(v->Type(vk::Down));
    EXPECT_EQ(grid().n_editrow, r200 + 1);
    EXPECT_EQ(grid().node_current, FieldNode("200")->children.front());
    EXPECT_EQ(grid().n_rowkind, 3);
    // Tab on a subfield row alternates content and code.
    EXPECT_FALSE(v->Type(vk::Tab));
    EXPECT_EQ(grid().n_editcol, 4);
    EXPECT_TRUE(v->listShown);
    int key = vk::Tab;
    ed->events().KeyDownEdit(grid().n_editrow, grid().n_editcol, key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(grid().n_editcol, 5);
    EXPECT_TRUE(v->textShown);
    // Alt+Up from a subfield row: the previous row (the field), content column.
    EXPECT_FALSE(v->Type(vk::Up, 4));
    EXPECT_EQ(grid().n_editrow, r200);
    // Alt+Up on a field row: the previous field, same column; Alt+Down the next.
    grid().n_editcol = 3;
    ed->PlaceCellEditor();
    EXPECT_FALSE(v->Type(vk::Up, 4));
    EXPECT_EQ(grid().n_editrow, RowOf(FieldNode("100")));
    EXPECT_EQ(grid().n_editcol, 3);
    EXPECT_FALSE(v->Type(vk::Down, 4));
    EXPECT_EQ(grid().n_editrow, r200);
    // Alt+Right from the indicators to the content; Alt+Left back.
    EXPECT_FALSE(v->Type(vk::Right, 4));
    EXPECT_EQ(grid().n_editcol, 5);
    EXPECT_FALSE(v->Type(vk::Left, 4));
    EXPECT_EQ(grid().n_editcol, 3);
    // Once something is typed, Tab and arrows are ordinary keys of the box.
    EXPECT_TRUE(v->Type(vk::Space, 0, " "));
    EXPECT_EQ(ed->txt1Tag, "1");
    EXPECT_TRUE(v->Type(vk::Tab));
    EXPECT_EQ(grid().n_editcol, 3);
}

TEST_F(CellEdit, EnterChainOfANewFieldFromTagToContentToTheNextRow) {
    OpenAt("810", 5);
    InsertPendingFieldRow(grid().Root());
    const int newRow = grid().n_editrow;
    EXPECT_EQ(v->textCol, 2);
    for (QChar c : QString("801")) ASSERT_TRUE(v->Type(c.unicode(), 0, c));
    EXPECT_FALSE(v->Type(vk::Return));
    GridNode* f801 = FieldNode("801");
    ASSERT_TRUE(f801);
    EXPECT_EQ(RowOf(f801), newRow);
    EXPECT_EQ(grid().n_editcol, 3);
    EXPECT_EQ(v->textCol, 3);
    EXPECT_EQ(ed->txt1Tag, "0");
    EXPECT_EQ(ed->flag_newrow, 0);

    ed->grid().EditText.clear();
    ASSERT_TRUE(v->Type(vk::Space, 0, " "));
    ASSERT_TRUE(v->Type('0', 0, "0"));
    EXPECT_FALSE(v->Type(vk::Return));
    EXPECT_EQ(RecordField("801")->indicator, " 0");
    EXPECT_EQ(grid().TextMatrix(newRow, 3), "_0");
    EXPECT_EQ(grid().n_editcol, 5);

    ed->grid().EditText.clear();
    for (QChar c : QString("|aCN|bNLC")) ASSERT_TRUE(v->Type(c == '|' ? 220 : c.unicode(), 0, c));
    EXPECT_FALSE(v->Type(vk::Return));
    EXPECT_EQ(RecordField("801")->content, "|aCN|bNLC");
    EXPECT_EQ(grid().TextMatrix(newRow, 5), "|aCN|bNLC");
    ASSERT_EQ(f801->children.size(), 2u);
    EXPECT_EQ(grid().TextMatrix(newRow + 1, 4), "|a");
    EXPECT_EQ(grid().TextMatrix(newRow + 1, 5), "CN");
    EXPECT_EQ(grid().TextMatrix(newRow + 2, 4), "|b");
    EXPECT_EQ(grid().TextMatrix(newRow + 2, 5), "NLC");
    EXPECT_EQ(grid().TextMatrix(newRow + 1, 6), "update");
    EXPECT_EQ(grid().TextMatrix(newRow + 2, 6), "update");
    EXPECT_EQ(grid().RowHeight(newRow + 2), -1);
    // The editor moved on to the next row's content.
    EXPECT_EQ(grid().n_editrow, newRow + 1);
    EXPECT_EQ(grid().node_current, f801->children.front());
    EXPECT_EQ(v->textRow, newRow + 1);
    EXPECT_EQ(v->textCol, 5);
    ExpectInStep();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}

TEST_F(CellEdit, RefusedTagKeepsTheEditorAndItsText) {
    OpenAt("810", 5);
    InsertPendingFieldRow(FieldNode("810"));
    for (QChar c : QString("999")) ASSERT_TRUE(v->Type(c.unicode(), 0, c));
    EXPECT_FALSE(v->Type(vk::Return));
    EXPECT_EQ(prompts.messages(), QStringList({"找不到该字段设置"}));
    EXPECT_EQ(ed->txt1Tag, "1");
    EXPECT_EQ(ed->grid().EditText, "999");
    EXPECT_EQ(grid().n_editcol, 2);
    EXPECT_EQ(ed->flag_newrow, -1);
    EXPECT_FALSE(FieldNode("999"));
}

TEST_F(CellEdit, TagOfAFieldWithoutSubfieldsGoesOnToItsContent) {
    OpenAt("810", 5);
    InsertPendingFieldRow(grid().Root());
    for (QChar c : QString("005")) ASSERT_TRUE(v->Type(c.unicode(), 0, c));
    EXPECT_FALSE(v->Type(vk::Return));
    ASSERT_TRUE(FieldNode("005"));
    EXPECT_EQ(grid().n_editcol, 5);
}

TEST_F(CellEdit, ContentWithoutABarIsRefusedOnEnterAndOnLeaving) {
    OpenAt("200", 5);
    const QString before = RecordField("200")->content;
    ed->grid().EditText.clear();
    for (QChar c : QString("abc")) ASSERT_TRUE(v->Type(c.unicode(), 0, c));
    EXPECT_FALSE(v->Type(vk::Return));
    EXPECT_EQ(prompts.messages(), QStringList({"请输入|符"}));
    EXPECT_EQ(RecordField("200")->content, before);
    EXPECT_EQ(ed->txt1Tag, "1");
    EXPECT_EQ(grid().n_editrow, RowOf(FieldNode("200")));

    // Leaving with OK: the same message, the focus back, the text unsaved
    // and counted unchanged.
    prompts.clear();
    prompts.answer(vbOK);
    ed->Txt1LostFocus();
    EXPECT_EQ(prompts.messages(), QStringList({"是否保存已修改内容", "请输入|符"}));
    EXPECT_EQ(RecordField("200")->content, before);
    EXPECT_EQ(ed->txt1Tag, "0");
    EXPECT_TRUE(v->textShown);
    EXPECT_GE(v->refocused, 1);
}

TEST_F(CellEdit, LeavingAChangedContentAsks) {
    OpenAt("200", 5);
    const int r200 = RowOf(FieldNode("200"));
    ed->grid().EditText.clear();
    for (QChar c : QString("|aX")) ASSERT_TRUE(v->Type(c.unicode(), 0, c));
    prompts.answer(vbCancel);
    ed->Txt1LostFocus();
    EXPECT_EQ(RecordField("200")->content, "|a鲁迅|f1881-1936");
    EXPECT_EQ(ed->txt1Tag, "0");
    // Cancel puts the editor back on the unchanged cell.
    EXPECT_TRUE(v->textShown);
    EXPECT_EQ(ed->grid().EditText, "|a鲁迅|f1881-1936");

    // OK commits as Enter does, and closes the editor where it is.
    ed->grid().EditText = "|a周树人|f1881-1936";
    ed->txt1Tag = "1";
    prompts.answer(vbOK);
    ed->Txt1LostFocus();
    EXPECT_EQ(RecordField("200")->content, "|a周树人|f1881-1936");
    EXPECT_EQ(grid().TextMatrix(r200 + 1, 5), "周树人");
    EXPECT_FALSE(v->textShown);
    EXPECT_EQ(grid().n_editrow, r200);
    EXPECT_EQ(prompts.messages(), QStringList({"是否保存已修改内容", "是否保存已修改内容"}));
    ExpectInStep();
}

TEST_F(CellEdit, ContentCommitRebuildsTheSubfieldRowsFromTheRecord) {
    // As many subfields as before, other codes: rows and nodes follow.
    OpenAt("200", 5);
    GridNode* f200 = FieldNode("200");
    const int r200 = RowOf(f200);
    ed->grid().EditText = "|a甲 |c 乙";
    ed->txt1Tag = "1";
    EXPECT_FALSE(v->Type(vk::Return));
    EXPECT_EQ(RecordField("200")->content, "|a甲|c乙");
    ASSERT_EQ(f200->children.size(), 2u);
    EXPECT_EQ(f200->children.at(1)->text, "|c");
    EXPECT_EQ(grid().TextMatrix(r200 + 2, 4), "|c");
    EXPECT_EQ(grid().TextMatrix(r200 + 2, 1), "名称附加");
    EXPECT_EQ(grid().TextMatrix(r200 + 2, 5), "乙");
    EXPECT_EQ(grid().TextMatrix(r200 + 1, 5), "甲");
    for (int r : {r200 + 1, r200 + 2}) {
        EXPECT_EQ(grid().TextMatrix(r, 6), "update");
        EXPECT_EQ(grid().RowHeight(r) == 0, false);
    }
    EXPECT_EQ(f200->image, "update");
    ExpectInStep();
    // Fewer subfields: the rows go with them.
    OpenAt("200", 5);
    f200 = FieldNode("200");
    const int rows = grid().Rows();
    ed->grid().EditText = "|a甲";
    ed->txt1Tag = "1";
    EXPECT_FALSE(v->Type(vk::Return));
    EXPECT_EQ(f200->children.size(), 1u);
    EXPECT_EQ(grid().Rows(), rows - 1);
    ExpectInStep();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}

TEST_F(CellEdit, LeavingUnchangedOrAbandoningANewFieldRowRemovesIt) {
    OpenAt("810", 5);
    const int rows = grid().Rows();
    InsertPendingFieldRow(FieldNode("810"));
    ASSERT_EQ(grid().Rows(), rows + 1);
    ed->Txt1LostFocus();  // nothing typed
    EXPECT_EQ(grid().Rows(), rows);
    EXPECT_EQ(ed->flag_newrow, 0);
    EXPECT_FALSE(v->textShown);
    EXPECT_TRUE(prompts.messages().isEmpty());

    InsertPendingFieldRow(FieldNode("810"));
    ASSERT_TRUE(v->Type('7', 0, "7"));
    prompts.answer(vbCancel);
    ed->Txt1LostFocus();
    EXPECT_EQ(prompts.messages(), QStringList({"是否保存已修改字段"}));
    EXPECT_EQ(grid().Rows(), rows);
    EXPECT_EQ(ed->flag_newrow, 0);
    EXPECT_FALSE(v->textShown);
    ExpectInStep();
}

TEST_F(CellEdit, LeavingChangedIndicatorsChecksThemOnOk) {
    OpenAt("200", 3);
    ed->grid().EditText = "9 ";
    ed->txt1Tag = "1";
    prompts.answer(vbOK);
    ed->Txt1LostFocus();
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_EQ(prompts.messages().at(1),
              "200指示符输入有误\n指示符1取值范围:UN\n指示符2取值范围:01\n");
    EXPECT_EQ(RecordField("200")->indicator, " 0");
    EXPECT_TRUE(v->textShown);

    prompts.clear();
    ed->grid().EditText = "_1";
    ed->txt1Tag = "1";
    prompts.answer(vbOK);
    ed->Txt1LostFocus();
    EXPECT_EQ(RecordField("200")->indicator, " 1");
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("200")), 3), "_1");
    EXPECT_EQ(FieldNode("200")->image, "update");
    EXPECT_FALSE(v->textShown);
}

TEST_F(CellEdit, CodeListOfferingChoosingAndLeaving) {
    OpenAt("200", 5);
    GridNode* f200 = FieldNode("200");
    const int rows = grid().Rows();
    InsertPendingSubfieldRow(f200);
    EXPECT_TRUE(v->listShown);
    EXPECT_EQ(v->codes, QStringList({"|a", "|A", "|b", "|c", "|d", "|f", "|g", "|j", "|x", "|y", "|z"}));

    // A choice, then leaving: nothing added, the pending row gone.
    ed->grid().EditText = "c";
    ed->Combo1LostFocus();
    EXPECT_FALSE(v->listShown);
    EXPECT_EQ(grid().Rows(), rows);
    EXPECT_EQ(f200->children.size(), 2u);
    EXPECT_EQ(ed->flag_newrow, 0);

    // A choice and Enter: the subfield is added and its content cell opens.
    InsertPendingSubfieldRow(f200);
    ed->grid().EditText = "c";
    int key = vk::Return;
    ed->Combo1KeyPress(key);
    ASSERT_EQ(f200->children.size(), 3u);
    GridNode* c = f200->children.back();
    EXPECT_EQ(c->text, "|c");
    EXPECT_EQ(grid().n_editrow, RowOf(c));
    EXPECT_EQ(grid().n_editcol, 5);
    EXPECT_EQ(v->textRow, RowOf(c));
    EXPECT_FALSE(v->listShown);
    EXPECT_EQ(grid().Rows(), rows + 1);
    // Its data typed and Enter: into the record.
    ASSERT_TRUE(v->Type('Q', 0, "作家"));
    EXPECT_FALSE(v->Type(vk::Return));
    EXPECT_EQ(RecordField("200")->content, "|a鲁迅|f1881-1936|c作家");
    ExpectInStep();
}

TEST_F(CellEdit, CodeListOfATagWithoutMembersSaysSoAndDropsThePendingRow) {
    OpenAt("810", 5);
    const int rows = grid().Rows();
    // A field whose rule lists no subfield codes.
    DeleteSetting(AppState().str_appname, "configuration\\gfcnmarc\\810\\member");
    InsertPendingSubfieldRow(FieldNode("810"));
    EXPECT_EQ(prompts.messages(), QStringList({"找不到该子字段设置"}));
    EXPECT_FALSE(v->listShown);
    EXPECT_EQ(grid().Rows(), rows);
    EXPECT_EQ(ed->flag_newrow, 0);
}

TEST_F(CellEdit, FieldsWithoutSubfieldsAreCommittedExactlyAsTyped) {
    // A MARC 21 008: "|" is the fill character and the last position a blank.
    const QString f008 = "010101n| azannaabn           |a aaa     ";
    ASSERT_EQ(f008.size(), 40);
    const std::vector<AuthField> fields = {{"000", "", "00000nz  a2200000n  4500"},
                                           {"001", "", "n2001000001"},
                                           {"008", "", f008},
                                           {"100", "1 ", "|aLu, Xun,|d1881-1936"}};
    OpenAt("008", 5, fields, "usmarc");
    ASSERT_EQ(ed->str_gfmarc, "gfusmarc");
    const QString changed = f008.left(39) + "|";
    ed->grid().EditText = changed;
    ed->txt1Tag = "1";
    EXPECT_FALSE(v->Type(vk::Return));
    EXPECT_EQ(RecordField("008")->content, changed);
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("008")), 5), changed);

    // A trailing blank stays, in the grid and in the strip.
    const QString blankEnd = f008.left(38) + "b ";
    OpenAt("008", 5, fields, "usmarc");
    ed->grid().EditText = blankEnd;
    ed->txt1Tag = "1";
    EXPECT_FALSE(v->Type(vk::Return));
    EXPECT_EQ(RecordField("008")->content, blankEnd);

    v = std::make_unique<RecordingView>();
    Load(fields, "usmarc", RecordGridColours::FromAppState(), v.get());
    ed->editing().tvwdb_NodeClick(FieldNode("008"));
    ed->Rtx1GotFocus();
    int key = 'X';
    ed->Rtx1KeyDown(key, 0);
    ASSERT_EQ(ed->rtx1Tag, "1");
    ed->grid().holder.rtx1 = blankEnd;
    key = vk::Return;
    ed->Rtx1KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(RecordField("008")->content, blankEnd);
    EXPECT_EQ(RecordField("008")->content.size(), 40);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}

class Strip : public CellEdit {
protected:
    void SetUp() override {
        CellEdit::SetUp();
        v = std::make_unique<RecordingView>();
        Load(LuXun(), QStringLiteral("cnmarc"), RecordGridColours::FromAppState(), v.get());
    }
    int Press(void (AuthorityEditor::*handler)(int&, int), int key, int shift = 0) {
        (ed.get()->*handler)(key, shift);
        return key;
    }
    int Enter2() {
        int k = vk::Return;
        ed->Maskedbox2KeyPress(k);
        return k;
    }
};

TEST_F(Strip, ContentEnterCommitsTheParsedContentAndMovesOn) {
    GridNode* f200 = FieldNode("200");
    ed->editing().tvwdb_NodeClick(f200);
    ed->Rtx1GotFocus();
    EXPECT_EQ(Press(&AuthorityEditor::Rtx1KeyDown, 'Q'), 'Q');
    ed->grid().holder.rtx1 = "|a鲁迅|f1881-1936|c作家";
    EXPECT_EQ(Press(&AuthorityEditor::Rtx1KeyDown, vk::Return), 0);
    EXPECT_EQ(RecordField("200")->content, "|a鲁迅|f1881-1936|c作家");
    ASSERT_EQ(f200->children.size(), 3u);
    EXPECT_EQ(grid().TextMatrix(RowOf(f200->children.back()), 5), "作家");
    EXPECT_EQ(ed->rtx1Tag, "0");
    // On to the next row: 200's $a, its data in the box.
    EXPECT_EQ(grid().node_current, f200->children.front());
    EXPECT_EQ(ed->grid().holder.rtx1, "鲁迅");
    // The strip's commit does not paint the field's row as changed.
    EXPECT_EQ(grid().TextMatrix(RowOf(f200), 6), "");
    ExpectInStep();

    // A subfield's data: trailing blanks go, the field's content follows.
    ed->Rtx1GotFocus();
    Press(&AuthorityEditor::Rtx1KeyDown, 'Q');
    ed->grid().holder.rtx1 = "周树人  ";
    EXPECT_EQ(Press(&AuthorityEditor::Rtx1KeyDown, vk::Return), 0);
    EXPECT_EQ(RecordField("200")->content, "|a周树人|f1881-1936|c作家");
    EXPECT_EQ(grid().node_current, f200->children.at(1));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}

TEST_F(Strip, ContentWithoutABarAndBadIndicatorsAreRefused) {
    GridNode* f200 = FieldNode("200");
    ed->editing().tvwdb_NodeClick(f200);
    ed->Rtx1GotFocus();
    Press(&AuthorityEditor::Rtx1KeyDown, 'Q');
    ed->grid().holder.rtx1 = "abc";
    EXPECT_EQ(Press(&AuthorityEditor::Rtx1KeyDown, vk::Return), 0);
    EXPECT_EQ(prompts.messages(), QStringList({"请输入|符"}));
    EXPECT_EQ(RecordField("200")->content, "|a鲁迅|f1881-1936");
    EXPECT_EQ(grid().node_current, f200);

    prompts.clear();
    v->focus.reset();  // the click's own focus on the content box
    ed->Maskedbox2GotFocus();
    ed->grid().holder.maskedbox2 = "1 ";
    ed->maskedbox2Tag = "1";
    EXPECT_EQ(Enter2(), 0);
    EXPECT_EQ(prompts.messages(), QStringList({"200指示符输入有误\n指示符1取值范围:UN\n指示符2取值范围:01\n"}));
    EXPECT_EQ(RecordField("200")->indicator, " 0");
    EXPECT_FALSE(v->focus.has_value());

    // Valid indicators commit and send the focus to the content box.
    prompts.clear();
    ed->grid().holder.maskedbox2 = " 1";
    EXPECT_EQ(Enter2(), 0);
    EXPECT_EQ(RecordField("200")->indicator, " 1");
    EXPECT_EQ(grid().TextMatrix(RowOf(f200), 3), "_1");
    EXPECT_EQ(v->focus, StripBox::Content);
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(Strip, TagBoxTakesDigitsAndEnterCommitsTheTag) {
    for (int ascii : {int('a'), int('Z'), int('-'), int(' '), vk::Back}) {
        int k = ascii;
        ed->Maskedbox1KeyPress(k);
        EXPECT_EQ(k, 0) << ascii;
    }
    int k = '4';
    ed->Maskedbox1KeyPress(k);
    EXPECT_EQ(k, '4');

    // A new field typed into the emptied strip.
    ed->editing().tvwdb_NodeClick(FieldNode("810"));
    ed->flag_newrow = -1;
    ed->flag_newrowgrid = -1;
    ed->grid().holder.maskedbox1 = "801";
    ed->maskedbox1Tag = "1";
    k = vk::Return;
    ed->Maskedbox1KeyPress(k);
    EXPECT_TRUE(FieldNode("801"));
    EXPECT_EQ(ed->maskedbox1Tag, "0");
    EXPECT_EQ(v->focus, StripBox::Indicators);

    // A refused tag keeps the box changed and the focus.
    ed->editing().tvwdb_NodeClick(FieldNode("810"));
    v->focus.reset();  // the click's own focus on the content box
    ed->flag_newrow = -1;
    ed->grid().holder.maskedbox1 = "999";
    ed->maskedbox1Tag = "1";
    k = vk::Return;
    ed->Maskedbox1KeyPress(k);
    EXPECT_EQ(prompts.messages(), QStringList({"找不到该字段设置"}));
    EXPECT_EQ(ed->maskedbox1Tag, "1");
    EXPECT_FALSE(v->focus.has_value());
}

TEST_F(Strip, CtrlKeysOfTheContentBox) {
    ed->editing().tvwdb_NodeClick(FieldNode("200"));
    const std::tuple<int, const char*, bool> cases[] = {
        {'A', "pop_addzd", false}, {'D', "pop_delete", false}, {'S', "mnuFileSave", false},
        {'T', "mnuSubmit", false}, {'Z', "pop_addsubzd", false}, {'M', nullptr, false},
        {'J', nullptr, false},     {'C', nullptr, true},
    };
    for (const auto& [key, command, passes] : cases) {
        v->commands.clear();
        ed->Rtx1GotFocus();
        EXPECT_EQ(Press(&AuthorityEditor::Rtx1KeyDown, key, 2) != 0, passes) << key;
        EXPECT_EQ(v->commands, command ? QStringList{command} : QStringList()) << key;
        EXPECT_EQ(ed->rtx1Tag, "0") << key;
    }
    EXPECT_NE(Press(&AuthorityEditor::Rtx1KeyDown, 'V', 2), 0);
    EXPECT_EQ(ed->rtx1Tag, "1");
}

TEST_F(Strip, LeavingAChangedContentBoxAsksAndOkCommits) {
    GridNode* f400 = FieldNode("400");
    ed->editing().tvwdb_NodeClick(f400);
    ed->Rtx1GotFocus();
    ed->Rtx1LostFocus();  // unchanged: no question
    EXPECT_TRUE(prompts.messages().isEmpty());

    Press(&AuthorityEditor::Rtx1KeyDown, 'Q');
    ed->grid().holder.rtx1 = "|a周樟寿";
    prompts.answer(vbCancel);
    ed->Rtx1LostFocus();
    EXPECT_EQ(RecordField("400")->content, "|a周树人|c作家");
    EXPECT_EQ(ed->rtx1Tag, "0");

    Press(&AuthorityEditor::Rtx1KeyDown, 'Q');
    ed->grid().holder.rtx1 = "|a周樟寿";
    prompts.answer(vbOK);
    ed->Rtx1LostFocus();
    EXPECT_EQ(RecordField("400")->content, "|a周樟寿");
    EXPECT_EQ(grid().node_current, f400);  // leaving does not move on
    EXPECT_EQ(prompts.messages(), QStringList({"是否保存已修改内容", "是否保存已修改内容"}));
    ExpectInStep();
}

TEST_F(Strip, CodeListOfTheStrip) {
    GridNode* f200 = FieldNode("200");
    ed->editing().tvwdb_NodeClick(f200->children.front());
    ed->Maskedbox2GotFocus();
    EXPECT_TRUE(v->stripListShown);
    EXPECT_EQ(v->focus, StripBox::CodeList);
    ed->Combo2GotFocus();
    EXPECT_EQ(v->stripCodes.value(0), "|a");
    EXPECT_EQ(v->stripCodes.size(), 11);
    ed->Combo2LostFocus();
    EXPECT_FALSE(v->stripListShown);
    EXPECT_EQ(f200->children.size(), 2u);
}

TEST_F(Strip, ContentBoxHeightFollowsItsText) {
    ed->editing().tvwdb_NodeClick(FieldNode("200"));
    ed->grid().holder.rtx1 = QString(140, 'x');
    ed->FitContentBox();
    EXPECT_EQ(ed->rtx1Height, 1215);
    ed->grid().holder.rtx1 = "short";
    ed->FitContentBox();
    EXPECT_EQ(ed->rtx1Height, 405);
    // Full-screen editing leaves it alone.
    ed->flag_gridedit = -1;
    ed->grid().holder.rtx1 = QString(140, 'x');
    ed->FitContentBox();
    EXPECT_EQ(ed->rtx1Height, 405);
}

}  // namespace
