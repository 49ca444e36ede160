// Committing typed tags, codes and indicators, and the record edits of
// ApplyFieldEdit, under the seeded authority rules.
#include "authority_fixture.h"
#include "grid_edit_support.h"

#include "platform/rule_tree.h"
#include "platform/runtime_error.h"

namespace {

// A new field row as the add-field command leaves it: an empty row before
// the current field (or last), waiting for its tag.
void InsertPendingFieldRow(AuthorityEditor& e) {
    RecordGrid& g = e.grid();
    const int kind = g.n_rowkind;
    // Row kind 1 is the root, where the index is one past the last row, so the pending row goes to
    // the end. In other cases the current node's own row index is used, which pushes that field
    // down. A node must have been clicked beforehand, because node_current is dereferenced here.
    const int at = kind == 1 ? g.Rows() : g.FindNodeRow(g.node_current->Key());
    e.n_newrow = g.AddItem(GridRowKind::Waiting, QString(), at);
    // Flags in this editor are numbers: -1 is set, 0 is cleared. A tag that is accepted puts
    // flag_newrow back to 0.
    e.flag_newrow = -1;
    e.flag_newrowgrid = -1;
}

}  // namespace

// Each case loads a record, selects a node, and feeds the tag in by one of two routes: as cell
// text in a row already inserted in the grid, or through the strip's maskedbox1 with no row yet.
// Both must end with the same grid, tree and record.
TEST_F(AuthorityFixture, NewFieldsFromTypedTags) {
    struct Case {
        const char* current;  // "" the root
        const char* tag;
        bool inGrid;
        const char* message;
        QStringList grid;    // field rows afterwards
        // Kept apart from the grid list because the two orders can differ. With 200 current, a new
        // 400 stands before 200 in the grid, but in the record it joins the other 4xx field: 000,
        // 001, 100, 200, 400, 400, 810.
        QStringList record;  // record tags afterwards
    } cases[] = {
        {"", "801", true, "", {"000", "001", "100", "200", "400", "810", "801"},
         {"000", "001", "100", "200", "400", "810", "801"}},
        {"", "801", false, "", {"000", "001", "100", "200", "400", "810", "801"},
         {"000", "001", "100", "200", "400", "810", "801"}},
        // Before the current field; in the record before it too when it is in
        // the new tag's group.
        {"400", "410", true, "", {"000", "001", "100", "200", "410", "400", "810"},
         {"000", "001", "100", "200", "410", "400", "810"}},
        {"200", "400", false, "", {"000", "001", "100", "400", "200", "400", "810"},
         {"000", "001", "100", "200", "400", "400", "810"}},
        {"", "100", true, "不能添加重复字段", {"000", "001", "100", "200", "400", "810"},
         {"000", "001", "100", "200", "400", "810"}},
        {"", "999", false, "找不到该字段设置", {"000", "001", "100", "200", "400", "810"},
         {"000", "001", "100", "200", "400", "810"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " + " + c.tag + (c.inGrid ? " grid" : " strip"));
        // Reloaded for each case, since a committed tag alters the record, the grid and the tree
        // together.
        AuthorityEditor& e = Load(LuXun());
        ScopedScriptedPrompts prompts;
        e.flag_gridedit = c.inGrid ? -1 : 0;
        e.editing().tvwdb_NodeClick(*c.current ? FieldNode(QString::fromUtf8(c.current)) : grid().Root());
        // Counted before the pending row goes in. A refused tag therefore leaves one row more than
        // this on the grid route, where the waiting row stays, and exactly this many on the strip
        // route.
        const int rowsBefore = grid().Rows();
        if (c.inGrid) {
            InsertPendingFieldRow(e);
            e.grid().EditText = QString::fromUtf8(c.tag);
        } else {
            // The strip route raises the flag without adding a row, so the commit has to create
            // the row itself. Without the flag the tag would count as a change to the current
            // node.
            e.flag_newrow = -1;
            e.grid().holder.maskedbox1 = QString::fromUtf8(c.tag);
        }
        e.CommitTypedTag();
        // An empty message in the table means that no prompt may appear at all, so the expected
        // list is empty rather than a list holding one empty string.
        const QStringList expected = *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{};
        EXPECT_EQ(prompts.messages(), expected);
        if (*c.message) {
            // Refused: the pending row waits for another tag, nothing else changed.
            EXPECT_EQ(e.flag_newrow, -1);
            EXPECT_EQ(grid().Rows(), rowsBefore + (c.inGrid ? 1 : 0));
            EXPECT_EQ(RecordTags(), c.record);
            continue;
        }
        EXPECT_EQ(e.flag_newrow, 0);
        EXPECT_EQ(GridTags(), c.grid);
        // The tree follows the grid's order, not the record's, so it is compared with the grid
        // list.
        EXPECT_EQ(TreeTags(), c.grid);
        EXPECT_EQ(RecordTags(), c.record);
        ExpectInStep();
        // The new field is current, marked added, with two blank indicators.
        GridNode* node = grid().node_current;
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Tag, QString::fromUtf8(c.tag));
        EXPECT_EQ(node->image, "add");
        EXPECT_EQ(e.grid().node_lastsub, node);
        EXPECT_EQ(grid().n_rowkind, 2);
        const int row = RowOf(node);
        // The row is looked up through the node because its index depends on the case: last under
        // the root, or the place of the field that was current.
        EXPECT_EQ(grid().n_currow, row);
        EXPECT_EQ(grid().TextMatrix(row, 6), "add");
        EXPECT_TRUE(e.IsRowBold(row));
        // The expected caption is read from the rule settings, so one check serves all the
        // accepted tags in the table.
        EXPECT_EQ(grid().TextMatrix(row, 1), GetRuleValue("gfcnmarc", QString::fromUtf8(c.tag), "caption"));
        EXPECT_EQ(node->boundField->indicator, "  ");
        EXPECT_TRUE(node->boundField->content.isEmpty());
    }
}

// Complements the blank pair expected for data fields: here the indicator string must be empty,
// not two blanks.
TEST_F(AuthorityFixture, ControlFieldsGetNoIndicators) {
    AuthorityEditor& e = Load({{"200", " 0", "|a鲁迅"}});
    ScopedScriptedPrompts prompts;
    e.editing().tvwdb_NodeClick(grid().Root());
    e.flag_newrow = -1;
    e.grid().holder.maskedbox1 = "001";
    e.CommitTypedTag();
    // An ASSERT, because a refused tag would leave no 001 in the record and the next line
    // dereferences the result of the lookup.
    ASSERT_TRUE(prompts.messages().isEmpty());
    EXPECT_TRUE(RecordField("001")->indicator.isEmpty());
    // "005" takes no subfields by its rule: no indicators either.
    e.editing().tvwdb_NodeClick(grid().Root());
    // The first commit cleared the flag and made 001 the current field. Without selecting the root
    // and raising the flag again, 005 would be taken as a new tag for 001 instead of a second new
    // field.
    e.flag_newrow = -1;
    e.grid().holder.maskedbox1 = "005";
    e.CommitTypedTag();
    ASSERT_NE(RecordField("005"), nullptr);
    EXPECT_TRUE(RecordField("005")->indicator.isEmpty());
}

// Tag 100 may not be repeated, so this also shows that a field is not counted as a duplicate of
// itself. The image stays "closed" and status column 6 stays empty, so an unchanged tag never
// marks the field as edited.
TEST_F(AuthorityFixture, RetypingTheTagAFieldHasChangesNothing) {
    for (const char* tag : {"100", "200"}) {
        AuthorityEditor& e = Load(LuXun());
        ScopedScriptedPrompts prompts;
        e.editing().tvwdb_NodeClick(FieldNode(tag));
        e.grid().holder.maskedbox1 = tag;
        e.CommitTypedTag();
        EXPECT_TRUE(prompts.messages().isEmpty()) << tag;
        EXPECT_EQ(FieldNode(tag)->image, "closed");
        EXPECT_TRUE(grid().TextMatrix(RowOf(FieldNode(tag)), 6).isEmpty());
        EXPECT_EQ(RecordTags(), QStringList({"000", "001", "100", "200", "400", "810"}));
    }
}

TEST_F(AuthorityFixture, ChangedTagRecaptionsTheSubfieldsInPlace) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    GridNode* node = FieldNode("400");
    // Node and row are fetched once and used again after the commit. The checks below hold only if
    // the change keeps the same node object at the same row, rather than removing the field and
    // adding another.
    const int row = RowOf(node);
    e.flag_gridedit = -1;
    e.editing().tvwdb_NodeClick(node);
    e.grid().EditText = "410";
    e.CommitTypedTag();
    ASSERT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(RecordTags(), QStringList({"000", "001", "100", "200", "410", "810"}));
    EXPECT_EQ(GridTags(), RecordTags());
    EXPECT_EQ(TreeTags(), RecordTags());
    EXPECT_EQ(node->Tag, "410");
    EXPECT_EQ(node->text, "410");
    EXPECT_EQ(node->image, "update");
    EXPECT_EQ(grid().TextMatrix(row, 1), "单纯参照根查—团体名称");
    EXPECT_EQ(grid().TextMatrix(row, 6), "update");
    EXPECT_EQ(grid().TextMatrix(row + 1, 1), "款目要素");
    EXPECT_EQ(grid().TextMatrix(row + 2, 1), "名称附加或限定");  // $c under 410
    // The subfields are marked as updated although their codes and data are the same, because the
    // new tag gives them new captions.
    for (GridNode* child : node->children) EXPECT_EQ(child->image, "update");
    const field* f = RecordField("410");
    // A change of tag carries the old indicators and content over untouched; it does not reset
    // them to blanks as a new field would have them.
    EXPECT_EQ(f->indicator, " 0");
    EXPECT_EQ(f->content, "|a周树人|c作家");
    ExpectInStep();
}

TEST_F(AuthorityFixture, FailedTagChangeChangesNothing) {
    // A rule without caption and repeat: the caption reads empty, the field
    // repeatable.
    SaveSetting(AppState().str_appname, "configuration\\gfcnmarc\\499", "indicator1", "UN");
    struct Case {
        const char* tag;
        const char* message;
        // A null caption marks a refused tag. An empty string marks an accepted one whose caption
        // reads empty, as for 499, so the branch below tests the pointer and not the text.
        const char* caption;
    } cases[] = {{"999", "找不到该字段设置", nullptr}, {"100", "不能添加重复字段", nullptr}, {"499", "", ""}};
    for (const Case& c : cases) {
        AuthorityEditor& e = Load(LuXun());
        ScopedScriptedPrompts prompts;
        GridNode* node = FieldNode("400");
        e.editing().tvwdb_NodeClick(node);
        e.grid().holder.maskedbox1 = QString::fromUtf8(c.tag);
        e.CommitTypedTag();
        const QStringList expected = *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{};
        EXPECT_EQ(prompts.messages(), expected) << c.tag;
        // Checked before the branch, so grid, tree and record must agree after a refusal as well
        // as after an accepted change.
        ExpectInStep();
        if (c.caption) {
            EXPECT_EQ(RecordTags(), QStringList({"000", "001", "100", "200", "499", "810"}));
            EXPECT_EQ(grid().TextMatrix(RowOf(node), 1), QString::fromUtf8(c.caption));
        } else {
            EXPECT_EQ(RecordTags(), QStringList({"000", "001", "100", "200", "400", "810"})) << c.tag;
            EXPECT_EQ(node->image, "closed");
        }
    }
}

TEST_F(AuthorityFixture, IndicatorsAgainstTheRules) {
    const QChar lf(10);
    struct Case {
        const char* tag;
        const char* value;
        bool ok;
    } cases[] = {
        {"200", " 0", true},
        {"200", " 1", true},
        {"200", "10", false},   // first must be a blank (UN)
        {"200", " 2", false},
        {"200", "0", false},    // one character fails at once
        {"200", "", false},     // empty passes only with both rules empty
        {"001", "", true},
        {"001", "  ", false},     // an empty rule admits only the empty value
        {"410", "12", true},
        {"410", "1,", false},   // a comma never passes
    };
    for (const Case& c : cases) {
        std::vector<AuthField> fields = LuXun();
        // The sample record has no 410, and the cases for that tag need a field node to select.
        fields.push_back({"410", "01", "|a机构"});
        Load(fields);
        ScopedScriptedPrompts prompts;
        AuthorityEditor& e = *ed;
        GridNode* node = FieldNode(QString::fromUtf8(c.tag));
        e.flag_gridedit = -1;
        e.editing().tvwdb_NodeClick(node);
        grid().SetCursor(RowOf(node), 3);
        e.Fg3EnterCell();
        // Column 3 holds the indicators. Its text is kept so that the check can be shown to leave
        // the cell alone, whether it passes or fails.
        const QString before = grid().TextMatrix(RowOf(node), 3);
        // Each character is tested against its own rule. For 200 the rules are UN and 01: "10"
        // fails on its first character, which is not a blank, while " 2" passes the first rule and
        // fails the second, since 2 is neither 0 nor 1.
        EXPECT_EQ(e.IndicatorsAllowed(c.tag, QString::fromUtf8(c.value)), c.ok)
            << c.tag << " [" << c.value << "]";
        // The check only answers: the cell shows the record's indicators
        // until a commit stores the pair.
        EXPECT_EQ(grid().TextMatrix(RowOf(node), 3), before);
        if (!c.ok) {
            // The message quotes both ranges whichever indicator failed, so both rules are read.
            // For 001 they are empty and the ranges are blank.
            const QString r1 = GetRuleValue("gfcnmarc", c.tag, "indicator1");
            const QString r2 = GetRuleValue("gfcnmarc", c.tag, "indicator2");
            EXPECT_EQ(prompts.messages(),
                      QStringList({QString::fromUtf8(c.tag) + "指示符输入有误" + lf + "指示符1取值范围:" + r1 + lf +
                                   "指示符2取值范围:" + r2 + lf}));
        }
    }
    // The message of the example, spelt out.
    Load(LuXun());
    ScopedScriptedPrompts prompts;
    // The loop builds its expected text from the same settings the editor reads, so a wrong
    // setting would go unnoticed there. The literal text pins the actual ranges for 200.
    EXPECT_FALSE(ed->IndicatorsAllowed("200", "10"));
    EXPECT_EQ(prompts.messages(),
              QStringList({QStringLiteral("200指示符输入有误\n指示符1取值范围:UN\n指示符2取值范围:01\n")}));
    RecordRuleGrid cells(grid());
    // With "other" as the kind of check, the function returns true even for "xx", which the
    // indicator rules of 200 would refuse.
    EXPECT_TRUE(CheckIndicatorRule(ed->RuleState(), &cells, "other", "200", "xx", QString(), true));
}

TEST_F(AuthorityFixture, PasteAllGoesBeforeTheSelectedField) {
    AuthorityEditor& e = Load({{"200", " 0", "|a鲁迅"}, {"400", " 0", "|a周树人"}, {"410", "01", "|a机构"},
                               {"810", "  ", "|a来源"}});
    // The clipboard entry holds caption, tag, indicators, an empty part and content. The two
    // trailing blanks are deliberate: the stored content must come out as "|a豫才".
    EditorClipboard().col_clipboard = {{"单纯参照根查—个人名称", "400", " 1", "", "|a豫才  "}};
    e.editing().tvwdb_NodeClick(FieldNode("410"));
    // The tag passed is that of the selected field, 410, while the pasted field keeps its own tag,
    // 400. It lands before 410, as item 3 counting from 1.
    ASSERT_TRUE(e.Edits().ApplyFieldEdit("pasteall", "410", 2, 0, nullptr, 0));
    EXPECT_EQ(RecordTags(), QStringList({"200", "400", "400", "410", "810"}));
    const field* pasted = e.fieldAdded;
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(e.col_record.Item(3).content, "|a豫才");
    // Compares addresses: fieldAdded must point at the field inside the record, not at a copy, so
    // that later edits through it reach the record.
    EXPECT_EQ(&e.col_record.Item(3), pasted);
    EXPECT_EQ(pasted->indicator, " 1");

    // "paste" goes before the located field as well; a tag the record does
    // not hold is appended after its group.
    EditorClipboard().str_clipind = " 0";
    EditorClipboard().str_clipcontent = "|a树人";
    e.ShowRecord();  // the paste command shows what it pasted
    // With the root current there is no field to go before, so the new 400 goes after the last 4xx
    // field. That is 410, which puts it between 410 and 810.
    e.editing().tvwdb_NodeClick(grid().Root());
    ASSERT_TRUE(e.Edits().ApplyFieldEdit("paste", "400", 2, 0, nullptr, 0));
    EXPECT_EQ(RecordTags(), QStringList({"200", "400", "400", "410", "400", "810"}));
}

TEST_F(AuthorityFixture, FieldsWithoutSubfieldsKeepTheirBlanks) {
    // Both "|" characters are data here, though the second is followed by a letter and looks like
    // a subfield code. The blanks at either end count too, since the meaning of an 008 depends on
    // character positions.
    const QString f008 = QStringLiteral("      n| aznnnaabn          |a aaa      ");
    // Guards the literal: a blank lost while editing this file would otherwise shift the positions
    // unnoticed.
    ASSERT_EQ(f008.size(), 40);
    AuthorityEditor& e = Load({{"001", "", "n 1"}, {"100", "1 ", "|aTwain"}}, QStringLiteral("usmarc"));
    e.editing().tvwdb_NodeClick(grid().Root());
    e.str_pendingind.clear();
    // The "add" edit takes the new field's content from this member, so it must be filled before
    // the call.
    e.str_pendingcontent = f008;
    ASSERT_TRUE(e.Edits().ApplyFieldEdit("add", "008", 2, 0, nullptr, 0));
    EXPECT_EQ(e.fieldAdded->content, f008);

    // An update keeps them too, while a data field loses trailing blanks.
    e.ShowRecord();
    e.editing().tvwdb_NodeClick(FieldNode("008"));
    // 39 characters plus two blanks make 41, one more than before. The longer text shows that the
    // update neither trims the end nor cuts the field to its former length.
    e.grid().holder.rtx1 = f008.left(39) + "  ";
    ASSERT_TRUE(e.Edits().ApplyFieldEdit("update", "008", 2, 0, nullptr, 0));
    EXPECT_EQ(RecordField("008")->content, f008.left(39) + "  ");
    e.editing().tvwdb_NodeClick(FieldNode("100"));
    e.grid().holder.rtx1 = "|aTwain, Mark  ";
    ASSERT_TRUE(e.Edits().ApplyFieldEdit("update", "100", 2, 0, nullptr, 0));
    EXPECT_EQ(RecordField("100")->content, "|aTwain, Mark");
    // The parsed subfields must follow the trimmed content; checking the content string alone
    // would miss a stale subfield list.
    EXPECT_EQ(RecordField("100")->subfields->Item(1).subcontent, "Twain, Mark");
    ExpectInStep();
}

// A field edit whose field has left the record (the grid still shows it)
// fails with error 91 for its command to report; the record stays as it is.
TEST_F(AuthorityFixture, FieldEditOfALostFieldFails) {
    for (const char* mode : {"update", "updateflag"}) {
        SCOPED_TRACE(mode);
        AuthorityEditor& e = Load({{"200", " 0", "|a鲁迅"}, {"400", " 0", "|a周树人"}});
        e.editing().tvwdb_NodeClick(FieldNode("400"));
        // Deletes from the record collection directly, bypassing the grid, so the clicked node
        // still refers to a field that is gone.
        ASSERT_TRUE(e.col_record.Delete(2));
        // New content and indicators are supplied so that an edit falling on the remaining 200 by
        // mistake would show in the checks at the end.
        e.grid().holder.rtx1 = "|a豫才";
        e.grid().holder.maskedbox2 = " 1";
        try {
            e.Edits().ApplyFieldEdit(mode, "400", 2, 0, nullptr, 0);
            // Records a failure without throwing, so the handler below is skipped and the record
            // checks still run.
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& err) {
            EXPECT_EQ(err.number(), 91);
        }
        ASSERT_EQ(e.col_record.count(), 1);
        EXPECT_EQ(e.col_record.Item(1).contentrefresh(), "|a鲁迅");
        EXPECT_EQ(e.col_record.Item(1).indicator, " 0");
    }
}

TEST_F(AuthorityFixture, FieldLevelEditsReachTheBoundField) {
    AuthorityEditor& e = Load({{"200", " 0", "|a鲁迅"}, {"400", " 0", "|a周树人"}, {"400", " 0", "|a豫才"}});
    // The second 400: found through its node, not by counting.
    e.editing().tvwdb_NodeClick(FieldNode("400", 2));
    // The indicators come from the field row, where a commit puts them.
    TypeIntoCell(e.grid(), e.grid().FindNodeRow(FieldNode("400", 2)->Key()), 3, "_1");
    ASSERT_TRUE(e.Edits().ApplyFieldEdit("updateflag", "400", 2, 0, nullptr, 0));
    EXPECT_EQ(e.col_record.Item(3).indicator, " 1");
    EXPECT_EQ(e.col_record.Item(3).content, "|a豫才");
    EXPECT_EQ(e.col_record.Item(2).indicator, " 0");

    // The position counts from 1 and follows the selected node: the answer is 3, the second 400,
    // not 2, the first field with that tag.
    ASSERT_TRUE(e.Edits().ApplyFieldEdit("find", "400", 2, 0, nullptr, 0));
    EXPECT_EQ(e.n_foundfield, 3);
    // A missing tag is not a failed edit. The call still returns true, and callers must look for
    // -1 in n_foundfield.
    ASSERT_TRUE(e.Edits().ApplyFieldEdit("find", "700", 2, 0, nullptr, 0));
    EXPECT_EQ(e.n_foundfield, -1);

    ASSERT_TRUE(e.Edits().ApplyFieldEdit("delete", "400", 2, 0, nullptr, 0));
    EXPECT_EQ(e.col_record.count(), 2);
    EXPECT_EQ(e.col_record.Item(2).content, "|a周树人");
    // An unknown mode is refused by returning false, not by throwing.
    EXPECT_FALSE(e.Edits().ApplyFieldEdit("whatever", "400", 2, 0, nullptr, 0));
}

TEST_F(AuthorityFixture, NewSubfieldsFromChosenCodes) {
    struct Case {
        // The selection decides the place. With the field row current, "|c" goes last, after "|f";
        // with "|f" current it goes before "|f". Codes are case-sensitive, so "|A" is accepted
        // beside "|a".
        const char* current;  // "200" the field, or a code of 200
        const char* code;
        const char* message;
        QStringList codes;  // 200's subfield rows afterwards
        const char* content;
    } cases[] = {
        {"200", "|c", "", {"|a", "|f", "|c"}, "|a鲁迅|f1881-1936|c"},
        {"|f", "|c", "", {"|a", "|c", "|f"}, "|a鲁迅|c|f1881-1936"},
        {"|a", "|A", "", {"|A", "|a", "|f"}, "|A|a鲁迅|f1881-1936"},
        {"200", "|f", "不能添加重复子字段", {"|a", "|f"}, "|a鲁迅|f1881-1936"},
        {"200", "|q", "找不到该字段设置", {"|a", "|f"}, "|a鲁迅|f1881-1936"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " + " + c.code);
        AuthorityEditor& e = Load(LuXun());
        ScopedScriptedPrompts prompts;
        GridNode* fieldNode = FieldNode("200");
        GridNode* cur = QString::fromUtf8(c.current) == "200" ? fieldNode : SubNode("200", QString::fromUtf8(c.current));
        e.editing().tvwdb_NodeClick(cur);
        e.flag_newrow = -1;
        e.flag_newrowgrid = 0;
        e.grid().holder.maskedbox1 = "200";
        // The strip's list supplies the code with its "|", whereas a code typed into a grid cell
        // is the bare letter.
        e.grid().holder.Combo2 = QString::fromUtf8(c.code);
        e.CommitChosenCode();
        const QStringList expected = *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{};
        EXPECT_EQ(prompts.messages(), expected);
        // Cleared even when the code is refused, unlike a refused tag, which leaves the flag at -1
        // for another try.
        EXPECT_EQ(e.flag_newrow, 0);
        QStringList rows;
        const int r = RowOf(fieldNode);
        // Subfield rows have their code in column 4. The walk ends at the next field row, where
        // that column is empty, or at the end of the grid.
        for (int k = r + 1; k < grid().Rows() && !grid().TextMatrix(k, 4).isEmpty(); ++k) rows << grid().TextMatrix(k, 4);
        EXPECT_EQ(rows, c.codes);
        QStringList nodes;
        for (const GridNode* n : fieldNode->children) nodes << n->text;
        EXPECT_EQ(nodes, c.codes);
        // A new subfield has no data yet, so the bare code stands in the content:
        // "|a鲁迅|c|f1881-1936".
        EXPECT_EQ(RecordField("200")->content, c.content);
        EXPECT_EQ(grid().TextMatrix(r, 5), c.content);
        ExpectInStep();
        if (!*c.message) {
            EXPECT_EQ(grid().node_current->text, QString::fromUtf8(c.code));
            EXPECT_EQ(grid().node_current->image, "add");
            EXPECT_EQ(fieldNode->image, "update");
            EXPECT_EQ(grid().TextMatrix(r, 6), "update");
            EXPECT_EQ(grid().TextMatrix(RowOf(grid().node_current), 6), "add");
            EXPECT_EQ(e.grid().holder.maskedbox2, QString::fromUtf8(c.code));
        } else {
            // A refused code must not mark the field as edited.
            EXPECT_EQ(fieldNode->image, "closed");
        }
    }
}

TEST_F(AuthorityFixture, ChangedCodeKeepsItsPlaceAndData) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    e.flag_gridedit = -1;
    GridNode* sub = SubNode("200", "|a");
    e.editing().tvwdb_NodeClick(sub);
    // Retyping the code it has: nothing, silently.
    e.grid().EditText = "a";
    e.CommitChosenCode();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(sub->image, "closed");
    // "|f" is not repeatable and stands in the field.
    e.grid().EditText = "f";
    e.CommitChosenCode();
    EXPECT_EQ(prompts.messages(), QStringList({"不能添加重复子字段"}));
    EXPECT_EQ(RecordField("200")->content, "|a鲁迅|f1881-1936");
    // Dropped so that the check after the next commit sees that commit's prompts alone, not the
    // earlier refusal.
    prompts.clear();
    e.grid().EditText = "c";
    e.CommitChosenCode();
    EXPECT_TRUE(prompts.messages().isEmpty());
    // Only the code is replaced: the data and the place before "|f" stay, and the same node object
    // carries the new code.
    EXPECT_EQ(RecordField("200")->content, "|c鲁迅|f1881-1936");
    EXPECT_EQ(sub->text, "|c");
    EXPECT_EQ(sub->image, "update");
    EXPECT_EQ(grid().TextMatrix(RowOf(sub), 1), "名称附加");
    EXPECT_EQ(grid().TextMatrix(RowOf(sub), 4), "|c");
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("200")), 5), "|c鲁迅|f1881-1936");
    ExpectInStep();
}

TEST_F(AuthorityFixture, SubfieldLevelEdits) {
    AuthorityEditor& e = Load(LuXun());
    GridNode* f = SubNode("200", "|f");
    e.editing().tvwdb_NodeClick(f);
    e.grid().holder.rtx1 = "1881-1936年  ";
    // Edits at level 3 name a subfield code, so they are also given the row of the field that owns
    // it. Subfield rows lie below that row, so the index stays good through the edits that follow.
    const int row = RowOf(FieldNode("200"));
    ASSERT_TRUE(e.Edits().ApplyFieldEdit("update", "|f", 3, row, nullptr, 0));
    EXPECT_EQ(RecordField("200")->content, "|a鲁迅|f1881-1936年");
    EXPECT_EQ(grid().TextMatrix(row, 5), "|a鲁迅|f1881-1936年");

    // Pasted while "|f" is current, so "|c" goes in before it. The trailing blank is dropped, as
    // it is for the update above.
    EditorClipboard().str_clipcontent = "作家 ";
    ASSERT_TRUE(e.Edits().ApplyFieldEdit("paste", "|c", 3, row, nullptr, 0));
    EXPECT_EQ(RecordField("200")->content, "|a鲁迅|c作家|f1881-1936年");

    e.editing().tvwdb_NodeClick(SubNode("200", "|a"));
    ASSERT_TRUE(e.Edits().ApplyFieldEdit("delete", "|a", 3, row, nullptr, 0));
    EXPECT_EQ(RecordField("200")->content, "|c作家|f1881-1936年");
    // "find" works at field level: there it returns true even for a missing tag, but at level 3
    // this call returns false.
    EXPECT_FALSE(e.Edits().ApplyFieldEdit("find", "|a", 3, row, nullptr, 0));
}
