// The heading an authority lookup hands back, and the lookup's query.
#include "editoraids/heading_transfer.h"
#include "editoraids_fixture.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"

namespace {

// Exercises both ends of an authority lookup: building the query from a field's content, and
// writing the accepted heading back into the record, the grid rows and the tree nodes. Three
// values carry a pending lookup between them: state.node_authority, the tag and the temporary
// field. PrepareAuthorityLookup sets them when it opens a lookup, and ModifyNode is expected to
// leave them empty whether or not it could write the heading.
class HeadingTransfer : public AidsGridFixture {
protected:
    // Stands in for PrepareAuthorityLookup plus an accepted result, so the transfer can be tested
    // alone. Open must come first, because the node is looked up in the open record.
    void StartLookup(const QString& tag) {
        state.node_authority = FieldNode(tag);
        authorityTag = tag;
        aatempfield = colfield();
        aatempfield.marctype = "usmarc";
        aatempfield.append(tag, "1 ", "|aSmith, John|0VSK  0000001|=VSK  0000001", "usmarc", "nothing");
    }
    // Carries data both ways: the field's present content when a lookup starts, then the accepted
    // heading for ModifyNode.
    colfield aatempfield;
    QString authorityTag;
};

TEST_F(HeadingTransfer, AcceptedHeadingLandsInFieldRowsAndNodes) {
    Open("usmarc", {{"001", "", "1"}, {"100", "1 ", "|aSmith"}, {"245", "10", "|aBook"}});
    StartLookup("100");
    // Moves the current row off the 100, so the heading can only land correctly through the
    // remembered node, not through the cursor.
    Click(FieldNode("245"));
    ModifyNode(*window, aatempfield, authorityTag);
    EXPECT_EQ(Fields()[1], "100 1_ |aSmith, John|0VSK  0000001|=VSK  0000001");
    EXPECT_EQ(grid->TextMatrix(RowOf(FieldNode("100")), 5), "|aSmith, John|0VSK  0000001|=VSK  0000001");
    // The field had one subfield, so two rows and two nodes must be added as well as the first one
    // changed.
    EXPECT_EQ(SubRows(FieldNode("100")), (QStringList{"|aSmith, John", "|0VSK  0000001", "|=VSK  0000001"}));
    EXPECT_EQ(NodeTexts(FieldNode("100")), (QStringList{"|a", "|0", "|="}));
    EXPECT_EQ(aatempfield.count(), 0);
    EXPECT_EQ(state.node_authority, nullptr);
    EXPECT_TRUE(authorityTag.isEmpty());
    EXPECT_TRUE(state.str_authoritycontent.isEmpty());
    EXPECT_EQ(Fields()[2], "245 10 |aBook");
}

TEST_F(HeadingTransfer, NothingPendingOrFieldGoneChangesNothing) {
    Open("usmarc", {{"100", "1 ", "|aSmith"}, {"245", "10", "|aBook"}});
    StartLookup("100");
    // Without a node the tag and heading alone must not cause a write, yet both are still cleared.
    state.node_authority = nullptr;
    ModifyNode(*window, aatempfield, authorityTag);
    EXPECT_EQ(Fields(), (QStringList{"100 1_ |aSmith", "245 10 |aBook"}));
    EXPECT_EQ(aatempfield.count(), 0);
    EXPECT_TRUE(authorityTag.isEmpty());

    // The field is deleted while the lookup runs.
    StartLookup("100");
    GridNode* f100 = FieldNode("100");
    Click(f100);
    // The record goes first, then the field row and its single subfield row. The node goes last
    // because RowOf still needs it.
    window->edits().ApplyFieldEdit("delete", "100", 2, 0, nullptr, 0);
    grid->RemoveItems(RowOf(f100), 2);
    grid->RemoveNode(f100);
    ModifyNode(*window, aatempfield, authorityTag);
    EXPECT_EQ(Fields(), (QStringList{"245 10 |aBook"}));
    EXPECT_EQ(FieldRows(), (QStringList{"245 |aBook"}));
    EXPECT_EQ(state.node_authority, nullptr);
    EXPECT_EQ(aatempfield.count(), 0);
}

TEST_F(HeadingTransfer, ScriptedLookupFromStartToTransfer) {
    Open("usmarc", {{"100", "1 ", "|aSmith"}, {"245", "10", "|aBook"}});
    ScopedScriptedPrompts prompts;
    int kind = 0, occurrence = 0;
    // Passed in with another host, so the later check proves that the lookup replaces it.
    QString sourceHost = "z3950.example";
    // A title field starts no lookup, and nothing may be left pending.
    Click(SubNode(FieldNode("245"), "|a"));
    EXPECT_FALSE(PrepareAuthorityLookup(*window, aatempfield, authorityTag, kind, occurrence, sourceHost).open);
    EXPECT_EQ(state.node_authority, nullptr);

    Click(SubNode(FieldNode("100"), "|a"));
    const AuthorityLookupStart start = PrepareAuthorityLookup(*window, aatempfield, authorityTag, kind, occurrence, sourceHost);
    ASSERT_TRUE(start.open);
    EXPECT_EQ(start.winstate, "gf_default1");
    EXPECT_EQ(start.query, "\"Smith\"/1016/111");  // quoted on the UTF-8 authority host too
    EXPECT_EQ(sourceHost, "127.0.0.1");
    EXPECT_EQ(state.node_authority, FieldNode("100"));
    EXPECT_EQ(authorityTag, "100");
    EXPECT_EQ(occurrence, 1);
    ASSERT_EQ(aatempfield.count(), 1);
    EXPECT_EQ(aatempfield.Item(1).content, "|aSmith");
    // The lookup window hands back the accepted heading.
    aatempfield = colfield();
    aatempfield.append("100", "1 ", "|aSmith, John|0VSK  0000001|=VSK  0000001", "usmarc", "nothing");
    ModifyNode(*window, aatempfield, authorityTag);
    EXPECT_EQ(Fields()[0], "100 1_ |aSmith, John|0VSK  0000001|=VSK  0000001");
    EXPECT_TRUE(prompts.messages().isEmpty());

    // Without an authority host: said once, nothing pending.
    DeleteSetting(kAppMain, "normhost");
    Click(FieldNode("100"));
    EXPECT_FALSE(PrepareAuthorityLookup(*window, aatempfield, authorityTag, kind, occurrence, sourceHost).open);
    EXPECT_EQ(prompts.messages(), (QStringList{"配置表中无缺省主机信息。"}));
    EXPECT_EQ(state.node_authority, nullptr);
    EXPECT_TRUE(authorityTag.isEmpty());
    EXPECT_EQ(aatempfield.count(), 0);
}

// Only the text of $a becomes the term: "|3VSK  1|a张三|f1950-" skips $3 and stops before $f. Inner
// double quotes gain a backslash, and content without $a gives an empty quoted term.
TEST(AuthorityQuery, TheHeadingTermIsQuotedForEveryHost) {
    struct Case {
        const char* content;
        const char* query;
    } cases[] = {
        {"|aSmith, John|d1900-", "\"Smith, John\"/1016/111"},
        {"|3VSK  1|a张三|f1950-", "\"张三\"/1016/111"},
        // Hex-looking text stays a term, not hex.
        {"|aCAFE", "\"CAFE\"/1016/111"},
        // A "/" or a double quote stays inside the term.
        {"|aAC/DC", "\"AC/DC\"/1016/111"},
        {"|aSay \"hi\"", "\"Say \\\"hi\\\"\"/1016/111"},
        {"|bno a", "\"\"/1016/111"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildAuthorityQuery(QString::fromUtf8(c.content)), QString::fromUtf8(c.query)) << c.content;
}

}  // namespace
