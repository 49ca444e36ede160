// Pinyin subfields written into the grid model: after a commit, for a
// field, and for the whole record.
#include "editoraids/pinyin_fields.h"
#include "editoraids_fixture.h"
#include "grid_edit_support.h"
#include "platform/user_prompts.h"

#include <QFile>

namespace {

class PinyinFields : public AidsGridFixture {};

TEST_F(PinyinFields, CommittedSourceGetsItsPinyinRightAfterIt) {
    Open("cnmarc", {{"001", "", "012000000001"}, {"200", "1 ", "|a重庆银行年鉴|f张三"}, {"701", " 0", "|a张三,"}});
    GridNode* f200 = FieldNode("200");
    Click(SubNode(f200, "|a"));
    AddPinyinSubfieldAfterCommit(*window, "200", "|a", -1);
    EXPECT_EQ(Fields()[1], "200 1_ |a重庆银行年鉴|Achong qing yin hang nian jian|f张三");
    const int row = RowOf(SubNode(f200, "|a")) + 1;
    EXPECT_EQ(grid->TextMatrix(row, 4), "|A");
    EXPECT_EQ(grid->TextMatrix(row, 5), "chong qing yin hang nian jian");
    EXPECT_EQ(grid->TextMatrix(row, 6), "add");
    EXPECT_EQ(NodeTexts(f200), (QStringList{"|a", "|A", "|f"}));

    // Committed again with a new text (stored first, as the commit stores
    // it, then the follow-up from the editor): replaced, not added, and made
    // from what the record now holds.
    Click(SubNode(f200, "|a"));
    state.str_updatetext = QStringLiteral("2008年北京");
    ASSERT_TRUE(window->edits().ApplyFieldEdit("update", "|a", 3, RowOf(f200), nullptr, 0));
    AddPinyinSubfieldAfterCommit(*window, "200", "|a", 0);
    EXPECT_EQ(Fields()[1], "200 1_ |a2008年北京|A2008 nian bei jing|f张三");
    EXPECT_EQ(NodeTexts(f200), (QStringList{"|a", "|A", "|f"}));

    // 701 $a loses its final comma.
    EXPECT_EQ(CreateFieldPinyin(*window, FieldNode("701")), -1);
    EXPECT_EQ(Fields()[2], "701 _0 |a张三,|Azhang san");
    EXPECT_TRUE(chooser.asked.isEmpty());
}

TEST_F(PinyinFields, ChooserAsksWithTheFieldAndCode) {
    Open("cnmarc", {{"200", "1 ", "|a重走长征路"}});
    chooser.answers << "chong";
    Click(SubNode(FieldNode("200"), "|a"));
    AddPinyinSubfieldAfterCommit(*window, "200", "|a", -1);
    ASSERT_EQ(chooser.asked.size(), 1);
    EXPECT_EQ(chooser.asked[0].caption, "200|a");
    EXPECT_EQ(chooser.asked[0].item, "重");
    EXPECT_EQ(chooser.asked[0].readings, (QStringList{"zhong", "chong"}));
    EXPECT_EQ(Fields()[0], "200 1_ |a重走长征路|Achong zou chang zheng lu");
}

TEST_F(PinyinFields, LinkedHeadingsAndCodesWithoutCapitalGetNone) {
    Open("cnmarc", {{"200", "1 ", "|a书名"}, {"701", " 0", "|3VSK  0000001|a张三"}, {"702", " 0", "|a李四"}});
    EXPECT_EQ(CreateFieldPinyin(*window, FieldNode("701")), -1);
    EXPECT_EQ(Fields()[1], "701 _0 |3VSK  0000001|a张三");
    // A code that is not a lower-case letter has no pinyin twin.
    GridNode* f200 = FieldNode("200");
    Click(SubNode(f200, "|a"));
    TypeIntoCell(*grid, RowOf(SubNode(f200, "|a")), 4, "|1");
    PinyinLookup py;
    AddPinyinSubfield(*window, py, "702", "|1", -1);
    AddPinyinSubfield(*window, py, "702", "|!", -1);
    EXPECT_EQ(Fields()[0], "200 1_ |a书名");
}

TEST_F(PinyinFields, WholeRecordInCnmarcOnly) {
    Open("usmarc", {{"245", "10", "|a中国"}});
    ScopedScriptedPrompts prompts;
    mnupy_Click(*window);
    EXPECT_EQ(Fields(), (QStringList{"245 10 |a中国"}));
    EXPECT_TRUE(prompts.messages().isEmpty());

    Open("cnmarc", {{"200", "1 ", "|a中国|f张三"}, {"701", " 0", "|a张三"}, {"702", " 0", "|3VSK  0000002|a李四"}});
    int commits = 0;
    window->commitCellEdit = [&] { return ++commits, -1; };
    mnupy_Click(*window);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(Fields(), (QStringList{"200 1_ |a中国|Azhong guo|f张三", "701 _0 |a张三|Azhang san",
                                     "702 _0 |3VSK  0000002|a李四"}));
    EXPECT_TRUE(prompts.messages().isEmpty());
    // Again: the pinyin subfields are replaced, none added.
    GenerateAllPinyin(*window);
    EXPECT_EQ(Fields()[0], "200 1_ |a中国|Azhong guo|f张三");
}

TEST_F(PinyinFields, WithoutThePinyinDatabaseEarlierPinyinStays) {
    Open("cnmarc", {{"200", "1 ", "|a中国|Azhong guo"}, {"701", " 0", "|a张三"}});
    ASSERT_TRUE(QFile::remove(PinyinLookup::DefaultPath()));
    ScopedScriptedPrompts prompts;
    mnupy_Click(*window);
    EXPECT_EQ(prompts.messages(), (QStringList{"数据库路径有误，请重新设置", "生成拼音出错"}));
    EXPECT_EQ(focusCount, 1);
    EXPECT_EQ(Fields(), (QStringList{"200 1_ |a中国|Azhong guo", "701 _0 |a张三"}));
    // The one-field key says the same.
    prompts.clear();
    Click(FieldNode("701"));
    CreateCurrentFieldPinyin(*window);
    EXPECT_EQ(prompts.messages(), (QStringList{"数据库路径有误，请重新设置", "生成拼音出错"}));
    EXPECT_EQ(Fields()[1], "701 _0 |a张三");
}

}  // namespace
