// The field commands of the editor core under the authority editor's
// profile (add, delete, cut, copy, paste), its coded-data edit, and the
// clipboard every editor window of the process shares, under the seeded
// authority rules.
#include "authority_fixture.h"

#include "authority/authority_coded_field.h"

namespace {

// 曹雪芹 as the union catalogue's authority file holds him.
std::vector<AuthField> CaoXueqin() {
    return {{"000", "", "00000nz  2200000   450 "},
            {"001", "", "CAL n2001000002"},
            {"100", "  ", "|a20011111acHIS"},
            {"200", " 0", "|a曹雪芹|f1715?-1763?"},
            {"400", " 0", "|a曹霑"},
            {"810", "  ", "|a红楼梦"}};
}

// A MARC 21 authority record with its coded data.
std::vector<AuthField> UsName() {
    return {{"000", "", "00000nz  a2200000n  4500"},
            {"001", "", "n  79021164"},
            {"008", "", "790604n| azannaabn          |a aaa     c"},
            {"100", "1 ", "|aTwain, Mark,|d1835-1910"},
            {"400", "1 ", "|aClemens, Samuel Langhorne,|d1835-1910"}};
}

QStringList Codes(GridNode* field) {
    QStringList out;
    for (const GridNode* c : field->children) out << c->text;
    return out;
}

}  // namespace

class AuthorityCommands : public AuthorityFixture {
protected:
    // Record subfield codes of a field, in order.
    QStringList RecordCodes(const QString& tag, int n = 1) {
        for (int i = 1; i <= ed->col_record.count(); ++i) {
            const field& f = ed->col_record.Item(i);
            if (f.id != tag || --n > 0) continue;
            QStringList out;
            if (f.subfields)
                for (int j = 1; j <= f.subfields->count(); ++j)
                    if (!f.subfields->Item(j).subid.isEmpty()) out << f.subfields->Item(j).subid;
            return out;
        }
        return {};
    }
};

TEST_F(AuthorityCommands, AddFieldPlacesAnEmptyRowOrRefuses) {
    struct Case {
        const char* tag;   // "" the root, "200|f" a subfield
        bool inGrid;
        int rowAt;         // where the empty row went: -1 last, 0 none, else above that field's row
        const char* message;
    } cases[] = {
        {"", true, -1, ""},
        {"400", true, 1, ""},
        {"200|f", true, 0, "请选择插入字段位置"},
        {"400", false, 0, ""},
        {"200|a", false, 0, "请选择插入字段位置"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.inGrid ? " grid" : " strip"));
        AuthorityEditor& e = Load(LuXun());
        ScopedScriptedPrompts prompts;
        e.flag_gridedit = c.inGrid ? -1 : 0;
        const QString spec = QString::fromUtf8(c.tag);
        GridNode* node = spec.isEmpty() ? grid().Root()
                         : spec.contains('|') ? SubNode(spec.left(3), spec.mid(3))
                                              : FieldNode(spec);
        e.editing().tvwdb_NodeClick(node);
        const int fieldRow = spec.size() == 3 ? RowOf(node) : 0;
        const int rows = grid().Rows();
        e.editing().pop_addzd_Click();
        EXPECT_EQ(prompts.messages(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(RecordTags(), (QStringList{"000", "001", "100", "200", "400", "810"}));
        if (c.rowAt == 0) {
            EXPECT_EQ(grid().Rows(), rows);
            if (!c.inGrid && !*c.message) {
                // The strip is emptied for the new field's tag.
                EXPECT_EQ(e.flag_newrow, -1);
                EXPECT_EQ(e.flag_newrowgrid, -1);
                EXPECT_TRUE(e.grid().holder.maskedbox1.isEmpty());
                EXPECT_TRUE(e.grid().holder.rtx1.isEmpty());
                EXPECT_TRUE(e.grid().holder.maskedbox1Enabled);
            }
            continue;
        }
        ASSERT_EQ(grid().Rows(), rows + 1);
        const int at = c.rowAt == -1 ? rows : fieldRow;
        EXPECT_EQ(e.n_newrow, at);
        EXPECT_EQ(grid().RowData(at), 0);
        EXPECT_TRUE(grid().TextMatrix(at, 2).isEmpty());
        EXPECT_EQ(grid().TextMatrix(at, 6), "add");
        EXPECT_EQ(grid().n_editrow, at);
        EXPECT_EQ(grid().n_editcol, 2);
        EXPECT_EQ(grid().Col(), 2);
        if (c.rowAt == 1) EXPECT_EQ(grid().TextMatrix(at + 1, 2), "400");
        // A second add takes the first empty row away before it inserts its own.
        e.editing().pop_addzd_Click();
        EXPECT_EQ(grid().Rows(), rows + 1);
    }
}

TEST_F(AuthorityCommands, AddSubfieldPlacesAnEmptyRowOrRefuses) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    e.flag_gridedit = -1;

    // After the field's last subfield row.
    e.editing().tvwdb_NodeClick(FieldNode("200"));
    const int f200 = RowOf(FieldNode("200"));
    e.editing().pop_addsubzd_Click();
    EXPECT_EQ(e.n_newrow, f200 + 3);
    EXPECT_EQ(grid().RowData(f200 + 3), 0);
    EXPECT_EQ(grid().n_editcol, 4);
    EXPECT_EQ(grid().Col(), 4);
    EXPECT_EQ(grid().TextMatrix(f200 + 4, 2), "400");

    // Directly above the selected subfield (the pending row settled first).
    e.editing().tvwdb_NodeClick(SubNode("400", "|c"));
    const int c400 = RowOf(SubNode("400", "|c"));
    e.editing().pop_addsubzd_Click();
    // The pending row above went first: the subfield's row moved up one.
    EXPECT_EQ(e.n_newrow, c400 - 1);
    EXPECT_EQ(grid().TextMatrix(e.n_newrow + 1, 4), "|c");
    EXPECT_TRUE(prompts.messages().isEmpty());

    // The root: nothing, without a message.
    const int rows = grid().Rows();
    e.editing().tvwdb_NodeClick(grid().Root());
    e.editing().pop_addsubzd_Click();
    EXPECT_EQ(grid().Rows(), rows - 1);  // only the pending row went
    EXPECT_TRUE(prompts.messages().isEmpty());

    // A field without subfields.
    e.editing().tvwdb_NodeClick(FieldNode("001"));
    e.editing().pop_addsubzd_Click();
    EXPECT_EQ(prompts.messages(), QStringList{"该字段不可增加子字段"});
    EXPECT_EQ(grid().Rows(), rows - 1);

    // Indicators the field's rules no longer allow: their message, no row.
    prompts.clear();
    const int r200 = RowOf(FieldNode("200"));
    grid().FieldOfRow(r200)->indicator = " 7";
    e.editing().tvwdb_NodeClick(FieldNode("200"));
    e.editing().pop_addsubzd_Click();
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith("200指示符输入有误"));
    EXPECT_EQ(grid().Rows(), rows - 1);
    EXPECT_EQ(RecordCodes("200"), (QStringList{"|a", "|f"}));
}

TEST_F(AuthorityCommands, AddSubfieldInTheStripOffersTheTagsCodes) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    e.editing().tvwdb_NodeClick(FieldNode("200"));
    e.editing().pop_addsubzd_Click();
    EXPECT_TRUE(prompts.messages().isEmpty());
    // The strip's indicator box takes the focus, and the code list shown in
    // its place offers the tag's codes.
    EXPECT_EQ(view->focus, StripBox::Indicators);
    e.Combo2GotFocus();
    EXPECT_EQ(view->stripCodes,
              (QStringList{"|a", "|A", "|b", "|c", "|d", "|f", "|g", "|j", "|x", "|y", "|z"}));
    EXPECT_EQ(e.flag_newrow, -1);
    EXPECT_TRUE(e.grid().holder.maskedbox2.isEmpty());
    EXPECT_EQ(e.grid().holder.Label3, "子字段");

    // A field whose indicator box is empty asks for them first.
    e.editing().tvwdb_NodeClick(FieldNode("400"));
    e.grid().holder.maskedbox2.clear();
    e.editing().pop_addsubzd_Click();
    EXPECT_EQ(prompts.messages(), QStringList{"请先输入指示符"});
}

TEST_F(AuthorityCommands, DeleteSelectsWhatTheCommandSays) {
    struct Case {
        const char* target;
        const char* selectedAfter;  // " " the root
        QStringList record;
    } cases[] = {
        // A field with subfields: the root, whatever follows it.
        {"200", " ", {"000", "001", "100", "400", "810"}},
        // A field without subfields: the next field.
        {"001", "100", {"000", "100", "200", "400", "810"}},
        // A subfield: the next one, or the field when it was the last.
        {"200|a", "|f", {"000", "001", "100", "200", "400", "810"}},
        {"200|f", "200", {"000", "001", "100", "200", "400", "810"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        AuthorityEditor& e = Load(LuXun());
        ScopedScriptedPrompts prompts;
        const QString spec = QString::fromUtf8(c.target);
        e.editing().tvwdb_NodeClick(spec.size() > 3 ? SubNode(spec.left(3), spec.mid(3)) : FieldNode(spec));
        e.editing().pop_delete_Click();
        EXPECT_TRUE(prompts.messages().isEmpty());
        EXPECT_EQ(RecordTags(), c.record);
        ASSERT_NE(grid().node_current, nullptr);
        if (QString::fromUtf8(c.selectedAfter) == " ") EXPECT_EQ(grid().node_current, grid().Root());
        else EXPECT_EQ(grid().node_current->text, QString::fromUtf8(c.selectedAfter));
        EXPECT_EQ(grid().n_editrow, RowOf(grid().node_current));
        ExpectInStep();
    }
    // The last field: the root.
    AuthorityEditor& e = Load(LuXun());
    e.editing().tvwdb_NodeClick(FieldNode("810"));
    GridNode* sub = FieldNode("810")->children.front();
    e.editing().tvwdb_NodeClick(sub);
    e.editing().pop_delete_Click();  // 810 keeps no subfield
    e.editing().tvwdb_NodeClick(FieldNode("810"));
    e.editing().pop_delete_Click();
    EXPECT_EQ(grid().node_current, grid().Root());
    EXPECT_EQ(RecordTags(), (QStringList{"000", "001", "100", "200", "400"}));
    ExpectInStep();
    // The root is never deleted.
    e.editing().pop_delete_Click();
    EXPECT_EQ(RecordTags(), (QStringList{"000", "001", "100", "200", "400"}));
}

TEST_F(AuthorityCommands, RowsCopiedInOneWindowPasteInAnother) {
    AuthorityEditor& source = Load(LuXun());
    std::unique_ptr<AuthorityEditor> first = std::move(ed);
    source.editing().tvwdb_NodeClick(source.grid().Root()->children[4]);  // 400 周树人
    ASSERT_EQ(source.grid().node_current->Tag, "400");
    source.editing().pop_copy_Click();
    const SharedFieldClipboard& clip = EditorClipboard();
    ASSERT_EQ(clip.col_clipboard.size(), 3);
    EXPECT_EQ(clip.col_clipboard[0].value(1), "400");
    EXPECT_EQ(clip.col_clipboard[1].value(3), "|a");
    EXPECT_EQ(clip.str_cliptag, "   ");

    AuthorityEditor& e = Load(CaoXueqin());
    ScopedScriptedPrompts prompts;
    for (int i = 0; i < 2; ++i) {
        e.editing().tvwdb_NodeClick(FieldNode("400", i + 1));
        e.editing().pop_paste_Click();
        // The pasted field is the selection, its subfields shown below it.
        ASSERT_NE(grid().node_current, nullptr);
        EXPECT_EQ(grid().node_current->Tag, "400");
        EXPECT_EQ(Codes(grid().node_current), (QStringList{"|a", "|c"}));
        const int r = RowOf(grid().node_current);
        EXPECT_EQ(grid().TextMatrix(r + 1, 5), "周树人");
        EXPECT_NE(grid().RowHeight(r + 1), 0);
    }
    EXPECT_TRUE(prompts.messages().isEmpty());
    // Three 400s in one order in grid, tree and record.
    const QStringList tags{"000", "001", "100", "200", "400", "400", "400", "810"};
    EXPECT_EQ(GridTags(), tags);
    EXPECT_EQ(TreeTags(), tags);
    EXPECT_EQ(RecordTags(), tags);
    QStringList gridHeadings, recordHeadings;
    for (int n = 1; n <= 3; ++n) {
        gridHeadings << grid().TextMatrix(RowOf(FieldNode("400", n)), 5);
        int seen = 0;
        for (int i = 1; i <= e.col_record.count(); ++i)
            if (e.col_record.Item(i).id == "400" && ++seen == n) recordHeadings << e.col_record.Item(i).content;
    }
    EXPECT_EQ(gridHeadings, (QStringList{"|a周树人|c作家", "|a周树人|c作家", "|a曹霑"}));
    EXPECT_EQ(recordHeadings, gridHeadings);
    ExpectInStep();

    // Refusals change nothing.
    struct Refusal {
        const char* copyFrom;  // in the 鲁迅 window
        const char* pasteOn;   // in this window
        QStringList messages;
    } refusals[] = {
        {"100", "200", {"不能添加重复字段"}},
        {"200", "200|a", {"字段不可粘贴为子字段"}},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.copyFrom);
        for (GridNode* n : source.grid().Root()->children)
            if (n->Tag == QString::fromUtf8(r.copyFrom)) source.editing().tvwdb_NodeClick(n);
        source.editing().pop_copy_Click();
        prompts.clear();
        const QString on = QString::fromUtf8(r.pasteOn);
        e.editing().tvwdb_NodeClick(on.size() > 3 ? SubNode(on.left(3), on.mid(3)) : FieldNode(on));
        const int rows = grid().Rows();
        e.editing().pop_paste_Click();
        EXPECT_EQ(prompts.messages(), r.messages);
        EXPECT_EQ(grid().Rows(), rows);
        EXPECT_EQ(RecordTags(), tags);
    }
}

TEST_F(AuthorityCommands, CopyWithoutARuleKeepsTheClipboard) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    e.editing().tvwdb_NodeClick(FieldNode("810"));
    e.editing().pop_copy_Click();
    ASSERT_EQ(EditorClipboard().col_clipboard.size(), 2);
    // The root has no rule.
    e.editing().tvwdb_NodeClick(grid().Root());
    e.editing().pop_copy_Click();
    EXPECT_EQ(prompts.messages(), QStringList{"找不到该字段设置"});
    EXPECT_EQ(EditorClipboard().col_clipboard.size(), 2);
    EXPECT_EQ(EditorClipboard().col_clipboard[0].value(1), "810");
}

TEST_F(AuthorityCommands, PasteBeforeAnyCopyDoesNothing) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    for (const char* on : {"200", "400"}) {
        e.editing().tvwdb_NodeClick(FieldNode(on));
        const int rows = grid().Rows();
        e.editing().pop_paste_Click();
        EXPECT_EQ(grid().Rows(), rows);
    }
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(RecordTags(), (QStringList{"000", "001", "100", "200", "400", "810"}));
}

TEST_F(AuthorityCommands, SingleSubfieldIsCheckedUnderTheFieldItGoesInto) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;

    // $c of 400 into 200, where the rules know it: above the selected $f.
    e.editing().tvwdb_NodeClick(SubNode("400", "|c"));
    e.editing().pop_copy_Click();
    EXPECT_EQ(EditorClipboard().str_cliptag, "400");
    EXPECT_EQ(EditorClipboard().str_clipcode, "|c");
    e.editing().tvwdb_NodeClick(SubNode("200", "|f"));
    e.editing().pop_paste_Click();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(Codes(FieldNode("200")), (QStringList{"|a", "|c", "|f"}));
    EXPECT_EQ(RecordCodes("200"), (QStringList{"|a", "|c", "|f"}));
    EXPECT_EQ(grid().node_current, FieldNode("200")->children[1]);
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("200")), 5), "|a鲁迅|c作家|f1881-1936");
    ExpectInStep();

    // $f of 200 into 810: 810 has no $f, whatever 200's rule says.
    prompts.clear();
    e.editing().tvwdb_NodeClick(SubNode("200", "|f"));
    e.editing().pop_copy_Click();
    e.editing().tvwdb_NodeClick(FieldNode("810"));
    e.editing().pop_paste_Click();
    EXPECT_EQ(prompts.messages(), QStringList{"找不到该字段设置"});
    EXPECT_EQ(RecordCodes("810"), QStringList{"|a"});

    // $f again into 200, which has one and may not repeat it.
    prompts.clear();
    e.editing().tvwdb_NodeClick(FieldNode("200"));
    e.editing().pop_paste_Click();
    EXPECT_EQ(prompts.messages(), (QStringList{"不能添加重复子字段", "不能添加重复字段"}));
    EXPECT_EQ(RecordCodes("200"), (QStringList{"|a", "|c", "|f"}));

    // A subfield on the clipboard with indicators beside it pastes nothing.
    EditorClipboard().str_clipind = " 0";
    prompts.clear();
    e.editing().tvwdb_NodeClick(FieldNode("400"));
    e.editing().pop_paste_Click();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(RecordCodes("400"), (QStringList{"|a", "|c"}));
    ExpectInStep();
}

TEST_F(AuthorityCommands, CutMovesAFieldAndASubfield) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    // A field with subfields: rows on the clipboard, the root selected.
    e.editing().tvwdb_NodeClick(FieldNode("400"));
    e.editing().pop_cut_Click();
    EXPECT_EQ(grid().node_current, grid().Root());
    EXPECT_EQ(RecordTags(), (QStringList{"000", "001", "100", "200", "810"}));
    ASSERT_EQ(EditorClipboard().col_clipboard.size(), 3);
    e.editing().tvwdb_NodeClick(FieldNode("810"));
    e.editing().pop_paste_Click();
    EXPECT_EQ(RecordTags(), (QStringList{"000", "001", "100", "200", "400", "810"}));
    EXPECT_EQ(GridTags(), (QStringList{"000", "001", "100", "200", "400", "810"}));

    // A subfield: the next one selected, the field shows the rest.
    e.editing().tvwdb_NodeClick(SubNode("200", "|a"));
    e.editing().pop_cut_Click();
    EXPECT_EQ(grid().node_current, SubNode("200", "|f"));
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("200")), 5), "|f1881-1936");
    EXPECT_EQ(EditorClipboard().str_clipcontent, "鲁迅");
    EXPECT_TRUE(EditorClipboard().col_clipboard.isEmpty());
    e.editing().pop_paste_Click();
    EXPECT_EQ(RecordCodes("200"), (QStringList{"|a", "|f"}));
    EXPECT_TRUE(prompts.messages().isEmpty());
    ExpectInStep();
    // The root cannot be cut.
    e.editing().tvwdb_NodeClick(grid().Root());
    e.editing().pop_cut_Click();
    EXPECT_EQ(RecordTags(), (QStringList{"000", "001", "100", "200", "400", "810"}));
}

TEST_F(AuthorityCommands, RowsCopiedInABibliographicEditorPasteWithTheirSubfields) {
    // The bibliographic editor's rows: blank indicators shown as "_".
    SharedFieldClipboard& clip = EditorClipboard();
    clip.col_clipboard = {{"记录来源", "801", "_0", "", "|aCN|bNLC|c20010101"},
                          {"国家代码", "", "", "|a", "CN"},
                          {"机构", "", "", "|b", "NLC"},
                          {"处理日期", "", "", "|c", "20010101"}};
    clip.SetClipTag(QString());
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    e.editing().tvwdb_NodeClick(FieldNode("810"));
    e.editing().pop_paste_Click();
    EXPECT_TRUE(prompts.messages().isEmpty());
    GridNode* f801 = FieldNode("801");
    ASSERT_NE(f801, nullptr);
    EXPECT_EQ(Codes(f801), (QStringList{"|a", "|b", "|c"}));
    const int r = RowOf(f801);
    EXPECT_EQ(grid().TextMatrix(r, 3), "_0");  // a blank shows as "_"
    EXPECT_EQ(grid().TextMatrix(r + 2, 5), "NLC");
    ASSERT_NE(RecordField("801"), nullptr);
    EXPECT_EQ(RecordField("801")->indicator, " 0");
    EXPECT_EQ(RecordCodes("801"), (QStringList{"|a", "|b", "|c"}));
    ExpectInStep();
}

TEST_F(AuthorityCommands, EditCodedDataOnlyOnAMarc21Authority008) {
    AuthorityEditor& e = Load(UsName(), QStringLiteral("usmarc"));
    QStringList asked;
    std::optional<QString> answer;
    // The command as the window runs it: the coded-data editor opened with
    // what the selection offers, its answer applied.
    const auto edit = [&](AuthorityEditor& editor) {
        const std::optional<CodedDataEdit> request = CodedDataToEdit(editor);
        if (!request) return;
        asked << request->code + "=" + request->value + "#" + QString::number(request->type);
        if (answer) ApplyCodedData(editor, *answer);
    };
    const QString old008 = "790604n| azannaabn          |a aaa     c";
    const QString new008 = "790604n| azannaabn          |a aaa     d";
    e.editing().tvwdb_NodeClick(FieldNode("008"));
    // Cancelled, or answered "||||": nothing changes.
    for (const std::optional<QString>& a : {std::optional<QString>(), std::optional<QString>("||||")}) {
        answer = a;
        edit(e);
        EXPECT_EQ(RecordField("008")->content, old008);
    }
    EXPECT_EQ(asked, (QStringList{"008=" + old008 + "#3", "008=" + old008 + "#3"}));
    answer = new008;
    edit(e);
    EXPECT_EQ(RecordField("008")->content, new008);
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("008")), 5), new008);
    EXPECT_EQ(e.grid().holder.rtx1, new008);

    // A subfield: the editor is not even opened, nothing changes.
    asked.clear();
    e.editing().tvwdb_NodeClick(SubNode("100", "|a"));
    edit(e);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(RecordField("100")->content, "|aTwain, Mark,|d1835-1910");

    // Any other field, or a CNMARC authority record.
    e.editing().tvwdb_NodeClick(FieldNode("100"));
    edit(e);
    AuthorityEditor& cn = Load(LuXun());
    cn.editing().tvwdb_NodeClick(FieldNode("100"));
    edit(cn);
    EXPECT_TRUE(asked.isEmpty());
}
