// Copy, cut, delete and paste through the clipboard that every editor
// window of the process shares.
#include "cell_edit_fixture.h"

namespace {

// The fields differ on purpose. 100 carries a $0 and is the one whose cut is refused as linked,
// while 245 and 650 have two subfields each, so copying either as rows takes three rows. The blank
// first indicator of 650 shows how blanks pass through the clipboard.
void OpenUs(Window& w) {
    w.Open(QStringLiteral("usmarc"), {{"100", "1 ", "|aKnuth|0VSK  0001"},
                                      {"245", "10", "|aArt|cKnuth"},
                                      {"650", " 0", "|aComputers|xHistory"}});
}

TEST_F(CellEditTest, RowsCopiedInOneWindowArePastedInAnother) {
    OpenUs(w);
    // A second window with its own record; the two have only the clipboard in common.
    Window other;
    other.Open(QStringLiteral("usmarc"), {{"245", "10", "|aOther"}, {"500", "  ", "|aNote"}});

    w.Click(w.Field(QStringLiteral("650")));
    w.editing->pop_copy_Click();
    const SharedFieldClipboard& clip = EditorClipboard();
    // One entry for the field's row and one for each of its subfields, |a and |x.
    ASSERT_EQ(clip.col_clipboard.size(), 3);
    EXPECT_EQ(clip.col_clipboard[0].value(1), QStringLiteral("650"));
    // The grid shows a blank indicator as an underscore and the copy takes it so. The paste has to
    // turn "_0" back into " 0" for the record, which is checked below.
    EXPECT_EQ(clip.col_clipboard[0].value(2), QStringLiteral("_0"));
    EXPECT_EQ(clip.col_clipboard[2].value(3), QStringLiteral("|x"));
    // Three blanks in place of a tag mark a copy of whole rows. A single field or subfield copy
    // stores its real tag here.
    EXPECT_EQ(clip.str_cliptag, QStringLiteral("   "));

    for (int i = 0; i < 2; ++i) {
        // Clicked again in each round, because a paste makes the pasted field current.
        other.Click(other.Field(QStringLiteral("245")));
        other.editing->pop_paste_Click();
    }
    // Rows and tree show the pasted fields where the record put them.
    EXPECT_EQ(other.RecordTags(), QStringLiteral("245,500,650,650"));
    EXPECT_EQ(other.GridTags(), QStringLiteral("245,500,650,650"));
    EXPECT_EQ(other.TreeTags(), QStringLiteral("245,500,650,650"));
    EXPECT_EQ(other.RecordTags().count(QStringLiteral("650")), 2);
    for (int n : {1, 2}) {
        GridNode* f = other.Field(QStringLiteral("650"), n);
        EXPECT_EQ(f->image, QStringLiteral("add"));
        EXPECT_EQ(other.g().TextMatrix(other.RowOf(f), 6), QStringLiteral("add"));
        EXPECT_EQ(other.SubRows(f), QStringLiteral("|a,|x"));
        EXPECT_EQ(other.g().RowHeight(other.RowOf(f) + 1), -1);
        EXPECT_EQ(other.RecordField(QStringLiteral("650"), n)->content, QStringLiteral("|aComputers|xHistory"));
        EXPECT_EQ(other.RecordField(QStringLiteral("650"), n)->indicator, QStringLiteral(" 0"));
    }
    EXPECT_TRUE(prompts.messages().isEmpty());
    // The clipboard stays as it was.
    EXPECT_EQ(clip.col_clipboard.size(), 3);
}

TEST_F(CellEditTest, PasteRefusalsTable) {
    OpenUs(w);
    Window other;
    other.Open(QStringLiteral("usmarc"), {{"245", "10", "|aOther"}, {"500", "  ", "|aNote"}});
    // 245 rows where a 245 stands.
    w.Click(w.Field(QStringLiteral("245")));
    // The messages are not cleared in this test, so each index below counts from its start. A step
    // added in between that prompts will shift the later ones.
    w.editing->pop_copy_Click();
    other.Click(other.Field(QStringLiteral("500")));
    other.editing->pop_paste_Click();
    EXPECT_EQ(prompts.messages().value(0), QStringLiteral("不能添加重复字段"));
    // Rows on a subfield.
    other.Click(other.Sub(other.Field(QStringLiteral("500")), QStringLiteral("|a")));
    // The clipboard still holds the rows of 245 from the step before.
    other.editing->pop_paste_Click();
    EXPECT_EQ(prompts.messages().value(1), QStringLiteral("字段不可粘贴为子字段"));
    // $x of 650 into 245: the rule of the field it goes into has no $x.
    w.Click(w.Sub(w.Field(QStringLiteral("650")), QStringLiteral("|x")));
    w.editing->pop_copy_Click();
    EXPECT_EQ(EditorClipboard().str_cliptag, QStringLiteral("650"));
    EXPECT_EQ(EditorClipboard().str_clipcode, QStringLiteral("|x"));
    other.Click(other.Field(QStringLiteral("245")));
    other.editing->pop_paste_Click();
    // The lookup goes by the field pasted into: 650 has a rule for $x, but 245 has none, so the
    // source tag does not help.
    EXPECT_EQ(prompts.messages().value(2), QStringLiteral("找不到该字段设置"));
    EXPECT_EQ(other.RecordTags(), QStringLiteral("245,500"));
    EXPECT_EQ(other.RecordField(QStringLiteral("245"))->content, QStringLiteral("|aOther"));
    // Pasted into a 650 the same $x goes after its last subfield.
    w.Click(w.Field(QStringLiteral("650")));
    w.editing->pop_paste_Click();
    EXPECT_EQ(w.RecordField(QStringLiteral("650"))->content, QStringLiteral("|aComputers|xHistory|xHistory"));
    // With the root current nothing is pasted: the rights check refuses the
    // root, and while an inserted row waits (which the check lets through)
    // the paste itself does nothing.
    other.Click(other.g().Root());
    other.editing->pop_paste_Click();
    EXPECT_EQ(prompts.messages().value(3), QStringLiteral("无权修改"));
    // Moving the cursor without a click leaves the root as the current node, while the add command
    // still gets a row to insert at.
    other.g().SetCursor(1, 1);
    other.editing->pop_addzd_Click();
    ASSERT_EQ(other.state.flag_newrow, -1);
    const int rows = other.g().Rows();
    other.g().SetCursor(other.g().Row(), 5);
    other.editing->pop_paste_Click();
    EXPECT_EQ(other.g().Rows(), rows);
    EXPECT_EQ(other.TreeTags(), QStringLiteral("245,500"));
    EXPECT_EQ(other.RecordTags(), QStringLiteral("245,500"));
    // Still the four messages from above, so the last paste was refused without a word.
    EXPECT_EQ(prompts.messages().size(), 4);
}

TEST_F(CellEditTest, AClipboardWithoutATagPastesNothingSilently) {
    OpenUs(w);
    // Nothing copied yet: a field paste finds no field setting.
    w.Click(w.Field(QStringLiteral("245")));
    // The tag of an unused clipboard is three null characters, not three blanks, and the two
    // states answer differently: this one prompts, the blank one below stays silent.
    w.editing->pop_paste_Click();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("找不到该字段设置")});
    // A copy that left three blanks: no word, on a field or a subfield.
    prompts.clear();
    // An empty tag is padded to three blanks, which reads as a copy of rows, but there are no rows
    // to paste.
    EditorClipboard().SetClipTag(QString());
    w.editing->pop_paste_Click();
    w.Click(w.Sub(w.Field(QStringLiteral("650")), QStringLiteral("|x")));
    w.editing->pop_paste_Click();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
    EXPECT_EQ(w.RecordTags(), QStringLiteral("100,245,650"));
    EXPECT_EQ(w.GridTags(), QStringLiteral("100,245,650"));
}

TEST_F(CellEditTest, AnUpperCaseSubfieldIsPastedByItsOwnRepeatRule) {
    const QString app = AppState().str_appname;
    const QString lower = QStringLiteral("configuration\\cnmarc\\200\\|a");
    // The rules of an upper-case code are kept under the code with "1" added, so "|A" is looked up
    // as "|A1", apart from "|a".
    const QString upper = QStringLiteral("configuration\\cnmarc\\200\\|A1");
    const QString lowerBefore = GetSetting(app, lower, QStringLiteral("repeat"));
    const QString upperBefore = GetSetting(app, upper, QStringLiteral("repeat"));
    // The pinyin subfield "|A" and its lower-case twin with opposite rules.
    const struct {
        const char* lowerRule;
        const char* upperRule;
        int pinyinAfter;
        const char* message;
    } cases[] = {{"NR", "R", 2, ""}, {"R", "NR", 1, "不能添加重复子字段"}};
    // The twins always have opposite rules, so reading the wrong one shows at once. With "R" for
    // |A the count goes from 1 to 2; with "NR" it stays 1 and the prompt appears.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upperRule);
        SaveSetting(app, lower, QStringLiteral("repeat"), QString::fromUtf8(c.lowerRule));
        SaveSetting(app, upper, QStringLiteral("repeat"), QString::fromUtf8(c.upperRule));
        prompts.clear();
        w.Open(QStringLiteral("cnmarc"), {{"200", "1 ", "|a红楼梦|Ahong lou meng"}});
        GridNode* f200 = w.Field(QStringLiteral("200"));
        w.Click(w.Sub(f200, QStringLiteral("|A")));
        w.editing->pop_copy_Click();
        ASSERT_EQ(EditorClipboard().str_clipcode, QStringLiteral("|A"));
        w.Click(w.Field(QStringLiteral("200")));
        w.editing->pop_paste_Click();
        // The count is case-sensitive, so the "|a" in the same content is not included.
        EXPECT_EQ(w.RecordField(QStringLiteral("200"))->content.count(QStringLiteral("|A")), c.pinyinAfter);
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    }
    SaveSetting(app, lower, QStringLiteral("repeat"), lowerBefore);
    SaveSetting(app, upper, QStringLiteral("repeat"), upperBefore);
}

TEST_F(CellEditTest, CutOfLinkedHeadingIsRefusedAndClipboardKept) {
    OpenUs(w);
    w.Click(w.Sub(w.Field(QStringLiteral("245")), QStringLiteral("|c")));
    // Puts a known subfield on the clipboard first, so that a refused cut which still overwrote it
    // would be noticed.
    w.editing->pop_copy_Click();
    w.Click(w.Field(QStringLiteral("100")));
    w.editing->pop_cut_Click();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("该字段已做连接，不可剪切！")});
    EXPECT_EQ(EditorClipboard().str_clipcode, QStringLiteral("|c"));
    // A single subfield is held in the tag, code and content members, so the list of rows is
    // empty.
    EXPECT_TRUE(EditorClipboard().col_clipboard.isEmpty());
    EXPECT_EQ(w.RecordTags(), QStringLiteral("100,245,650"));
    // Delete removes it.
    w.editing->pop_delete_Click();
    EXPECT_EQ(w.RecordTags(), QStringLiteral("245,650"));
    EXPECT_EQ(w.GridTags(), QStringLiteral("245,650"));
}

// Cut differs from delete here: with deletionSelectsHolder off, deleting a last subfield moves on
// to the next field, while cutting it selects the field it belonged to.
TEST_F(CellEditTest, CutSubfieldSelectsItsFieldAndCanBePasted) {
    OpenUs(w);
    GridNode* f245 = w.Field(QStringLiteral("245"));
    w.Click(w.Sub(f245, QStringLiteral("|c")));
    // The content column was the one edited last.
    w.g().n_editcol = 5;
    const QString shown245 = w.g().TextMatrix(w.RowOf(f245), 5);
    w.editing->pop_cut_Click();
    // The next field's content stays its own.
    EXPECT_EQ(w.g().TextMatrix(w.RowOf(f245), 5), QStringLiteral("|aArt"));
    EXPECT_NE(shown245, QString());
    EXPECT_EQ(w.RecordField(QStringLiteral("245"))->content, QStringLiteral("|aArt"));
    EXPECT_EQ(w.SubRows(f245), QStringLiteral("|a"));
    // The content is kept without its code. The paste joins them again: "|aArt" with "|c" and
    // "Knuth" gives "|aArt|cKnuth".
    EXPECT_EQ(EditorClipboard().str_clipcontent, QStringLiteral("Knuth"));
    // The last subfield of its field: the field becomes current.
    EXPECT_EQ(w.g().node_current, f245);
    w.Click(f245);
    w.editing->pop_paste_Click();
    EXPECT_EQ(w.RecordField(QStringLiteral("245"))->content, QStringLiteral("|aArt|cKnuth"));
}

TEST_F(CellEditTest, DeletingLastFieldSelectsRoot) {
    OpenUs(w);
    w.Click(w.Field(QStringLiteral("650")));
    w.editing->pop_delete_Click();
    EXPECT_EQ(w.RecordTags(), QStringLiteral("100,245"));
    // No field follows 650, so the selection falls back to the root, even with
    // deletionSelectsHolder off.
    EXPECT_EQ(w.g().node_current, w.g().Root());
    EXPECT_EQ(w.g().n_rowkind, 1);
}

TEST_F(CellEditTest, DeleteDropsOnlyAWaitingRow) {
    OpenUs(w);
    w.Click(w.Field(QStringLiteral("245")));
    const int rows = w.g().Rows();
    w.editing->pop_addzd_Click();
    // While a row waits, delete takes away that row and stops there, so 245 stays in the record.
    w.editing->pop_delete_Click();
    EXPECT_EQ(w.g().Rows(), rows);
    EXPECT_EQ(w.RecordTags(), QStringLiteral("100,245,650"));
    EXPECT_EQ(w.state.flag_newrow, 0);

    // A waiting subfield row: the rows around it keep their tags.
    GridNode* f245 = w.Field(QStringLiteral("245"));
    w.Click(f245);
    w.editing->pop_addsubzd_Click();
    ASSERT_EQ(w.state.flag_newrow, -1);
    w.editing->pop_delete_Click();
    EXPECT_EQ(w.g().Rows(), rows);
    EXPECT_EQ(w.GridTags(), QStringLiteral("100,245,650"));
    EXPECT_EQ(w.SubRows(f245), QStringLiteral("|a,|c"));
}

TEST_F(CellEditTest, SingleFieldCopyOfControlField) {
    w.Open(QStringLiteral("usmarc"), {{"008", "", "240101s2024"}, {"245", "10", "|aArt"}});
    w.Click(w.Field(QStringLiteral("008")));
    w.editing->pop_copy_Click();
    // A field without subfields is copied as one item under its own tag. The empty code tells it
    // from a subfield copy, and the content is the whole field.
    EXPECT_EQ(EditorClipboard().str_cliptag, QStringLiteral("008"));
    EXPECT_TRUE(EditorClipboard().str_clipcode.isEmpty());
    EXPECT_EQ(EditorClipboard().str_clipcontent, QStringLiteral("240101s2024"));
    EXPECT_EQ(EditorClipboard().Kind(), 3);
}

TEST_F(CellEditTest, ClipTagKeepsThreeCharacters) {
    SharedFieldClipboard clip;
    // A new clipboard holds null characters, so it can be told from one whose tag was set to
    // nothing.
    EXPECT_EQ(clip.str_cliptag, QString(3, QChar(0)));
    EXPECT_EQ(clip.Kind(), 0);
    clip.SetClipTag(QString());
    EXPECT_EQ(clip.str_cliptag, QStringLiteral("   "));
    clip.SetClipTag(QStringLiteral("24"));
    // Shorter tags are filled with blanks on the right and longer ones are cut, so "24" becomes
    // "24 " and "2456" becomes "245".
    EXPECT_EQ(clip.str_cliptag, QStringLiteral("24 "));
    clip.SetClipTag(QStringLiteral("2456"));
    EXPECT_EQ(clip.str_cliptag, QStringLiteral("245"));
}

}  // namespace
