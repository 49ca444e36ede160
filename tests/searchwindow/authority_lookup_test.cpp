// The authority lookup without widgets: the authority tag groups, the row
// texts of an authority record, the heading an accepted record gives, the
// "not found" mark, and the lookup's ends as its editor sees them.
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"
#include "searchwindow/authority_lookup.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

namespace {

// A record of display-form fields: {tag, indicators, content}.
struct F {
    const char* tag;
    const char* ind;
    const char* content;
};
colfield Record(const QString& marc, std::initializer_list<F> fields) {
    colfield r;
    r.marctype = marc;
    for (const F& f : fields)
        r.append(QString::fromUtf8(f.tag), QString::fromUtf8(f.ind), QString::fromUtf8(f.content), marc,
                 QStringLiteral("nothing"));
    return r;
}

// The editor of a lookup as the lookup sees it: its aatempfield, what
// ModifyNode wrote and whether it is enabled.
struct EditorSeen {
    colfield aatempfield;
    QStringList written;  // the contents ModifyNode took, in order
    bool enabled = true;
    bool gone = false;
};
class RecordingEditor : public LookupEditor {
public:
    explicit RecordingEditor(EditorSeen& seen) : m(seen) {}
    colfield* aatempfield() override { return m.gone ? nullptr : &m.aatempfield; }
    void ModifyNode() override {
        if (m.aatempfield.count() > 0) m.written << m.aatempfield.Item(1).contentrefresh();
        m.aatempfield = colfield();
    }
    void SetEnabled(bool on) override { m.enabled = on; }

private:
    EditorSeen& m;
};

class AuthorityLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        SeedOptions o;
        o.passwordIterations = 1;
        SeedSettings(o);
    }
    // A lookup of `winstate` on a heading field of `marc`.
    std::unique_ptr<AuthorityLookup> Lookup(const QString& winstate, const QString& marc, F heading) {
        seen = EditorSeen();
        seen.aatempfield = Record(marc, {heading});
        auto l = std::make_unique<AuthorityLookup>(std::make_unique<RecordingEditor>(seen), winstate, marc);
        l->groups = ReadAuthorityTagGroups(marc);
        return l;
    }
    EditorSeen seen;
    ScopedScriptedPrompts prompts;
};

const colfield kCao = Record("cnmarc", {{"001", "", "CALA01200000002"},
                                        {"200", " 0", "|a曹雪芹|f约1715-约1763"},
                                        {"400", " 0", "|a曹霑"}});

TEST_F(AuthorityLookupTest, TagGroupsFollowTheFormat) {
    const AuthorityTagGroups cn = ReadAuthorityTagGroups("cnmarc");
    ASSERT_TRUE(cn.found);
    EXPECT_TRUE(cn.col_tags1xx.isEmpty());
    EXPECT_EQ(cn.col_tags2xx.value(0), "200");
    EXPECT_TRUE(cn.col_tags4xx.contains("400"));
    EXPECT_TRUE(cn.col_tags5xx.contains("500"));
    for (const QString& t : cn.col_tags2xx) EXPECT_TRUE(t.startsWith('2')) << t.toStdString();

    const AuthorityTagGroups us = ReadAuthorityTagGroups("usmarc");
    ASSERT_TRUE(us.found);
    EXPECT_EQ(us.col_tags1xx.value(0), "100");
    EXPECT_TRUE(us.col_tags2xx.isEmpty());
    EXPECT_EQ(us.headings("usmarc"), us.col_tags1xx);
    EXPECT_TRUE(us.col_tags4xx.contains("400"));

    DeleteSetting(AppState().str_appname, "configuration\\gfcnmarc\\member");
    EXPECT_FALSE(ReadAuthorityTagGroups("cnmarc").found);
}

TEST_F(AuthorityLookupTest, RowTextsAndTheirCaptions) {
    const AuthorityTagGroups cn = ReadAuthorityTagGroups("cnmarc");
    const AuthorityRowTexts t = BuildAuthorityRowText(kCao, "cnmarc", cn);
    EXPECT_EQ(t.heading, "|a曹雪芹|f约1715-约1763");
    EXPECT_EQ(t.headingCaption, "规范标目—个人名称");
    EXPECT_EQ(t.seeFrom, "曹霑");
    EXPECT_EQ(t.seeFromCaption, "款目要素");
    EXPECT_TRUE(t.seeAlso.isEmpty());
    EXPECT_TRUE(t.seeAlsoCaption.isEmpty());

    // See-from: three $a joined by commas, a fourth not shown.
    const colfield four = Record("cnmarc", {{"200", " 0", "|aA"}, {"400", " 0", "|aB1"}, {"400", " 0", "|aB2"},
                                            {"400", " 0", "|aB3"}, {"400", " 0", "|aB4"}, {"500", " 0", "|aC"}});
    const AuthorityRowTexts f = BuildAuthorityRowText(four, "cnmarc", cn);
    EXPECT_EQ(f.seeFrom, "B1,B2,B3");
    EXPECT_EQ(f.seeAlso, "C");
    // A record read as USMARC takes its 1XX heading, not a 2XX.
    const colfield us = Record("usmarc", {{"100", "1 ", "|aTwain, Mark,|d1835-1910"}, {"200", " 0", "|aX"},
                                          {"400", "1 ", "|aClemens, Samuel Langhorne,|d1835-1910"}});
    const AuthorityRowTexts u = BuildAuthorityRowText(us, "usmarc", ReadAuthorityTagGroups("usmarc"));
    EXPECT_EQ(u.heading, "|aTwain, Mark,|d1835-1910");
    EXPECT_EQ(u.seeFrom, "Clemens, Samuel Langhorne,");
    // Nothing the groups name: empty texts and no captions.
    const AuthorityRowTexts none = BuildAuthorityRowText(Record("cnmarc", {{"001", "", "1"}}), "cnmarc", cn);
    EXPECT_TRUE(none.heading.isEmpty());
    EXPECT_TRUE(none.headingCaption.isEmpty());
}

TEST_F(AuthorityLookupTest, AcceptedHeadingTakesTheFirstListedTagTheRecordHas) {
    const field heading = Record("cnmarc", {{"701", " 0", "|a曹雪芹|4著|=OLD"}}).Item(1);
    struct Case {
        const char* name;
        colfield authority;
        const char* tags;
        AcceptOutcome outcome;
        const char* content;
    } cases[] = {
        {"only the 711", Record("cnmarc", {{"001", "", "X1"}, {"711", "02", "|aM"}}), "700,710,711",
         AcceptOutcome::Accepted, "|aM|=X1"},
        {"700 before 710", Record("cnmarc", {{"001", "", "X2"}, {"700", " 0", "|aP"}, {"710", "02", "|aQ"}}),
         "700,710", AcceptOutcome::Accepted, "|aP|=X2"},
        {"none listed", Record("cnmarc", {{"001", "", "X3"}, {"200", " 0", "|aR"}}), "700,710",
         AcceptOutcome::NoAuthorityField, ""},
        {"no 001", Record("cnmarc", {{"200", " 0", "|aS"}}), "200", AcceptOutcome::No001, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcceptOutcome outcome = AcceptOutcome::NothingPending;
        const colfield out = AcceptedHeading(heading, "cnmarc", c.authority, "cnmarc", c.tags, &outcome);
        EXPECT_EQ(outcome, c.outcome);
        if (c.outcome != AcceptOutcome::Accepted) {
            EXPECT_EQ(out.count(), 0);
            continue;
        }
        ASSERT_EQ(out.count(), 1);
        // The editor field's own tag and indicators, the authority field's subfields.
        EXPECT_EQ(out.Item(1).id, "701");
        EXPECT_EQ(out.Item(1).indicator, " 0");
        EXPECT_EQ(out.Item(1).contentrefresh(), QString::fromUtf8(c.content));
    }
}

TEST_F(AuthorityLookupTest, NotFoundMarkLeavesOneEmptyMark) {
    struct Case {
        const char* content;
        const char* marked;
    } cases[] = {
        {"|a曹雪芹|=CALA1", "|a曹雪芹|?"},
        {"|a曹雪芹|?old", "|a曹雪芹|?"},
        {"|a曹雪芹", "|a曹雪芹|?"},
        {"|a曹雪芹|?", "|a曹雪芹|?"},
    };
    for (const Case& c : cases) {
        colfield r = Record("cnmarc", {{"701", " 0", c.content}});
        MarkUnmatched(r.Item(1));
        EXPECT_EQ(r.Item(1).content, QString::fromUtf8(c.marked)) << c.content;
        MarkUnmatched(r.Item(1));  // a second give-up changes nothing
        EXPECT_EQ(r.Item(1).content, QString::fromUtf8(c.marked)) << c.content;
    }
}

TEST_F(AuthorityLookupTest, AcceptingWritesTheLinkedHeadingAndEndsTheLookup) {
    auto l = Lookup("gf_default1", "cnmarc", {"701", " 0", "|a曹雪芹|4著"});
    l->Begin();
    EXPECT_FALSE(seen.enabled);
    // No record in the view, then a record without a listed field: said,
    // still pending, the editor still disabled.
    EXPECT_EQ(l->AcceptAuthorityHeading(nullptr), AcceptOutcome::NoRecord);
    const colfield onlyId = Record("cnmarc", {{"001", "", "X"}});
    EXPECT_EQ(l->AcceptAuthorityHeading(&onlyId), AcceptOutcome::NoAuthorityField);
    const colfield no001 = Record("cnmarc", {{"200", " 0", "|a曹雪芹"}});
    EXPECT_EQ(l->AcceptAuthorityHeading(&no001), AcceptOutcome::No001);
    EXPECT_EQ(prompts.messages(), (QStringList{"所选记录无规范字段。", "所选记录无规范字段。",
                                              "所选规范记录没有001字段，不能建立连接。"}));
    EXPECT_TRUE(l->pending());
    EXPECT_FALSE(seen.enabled);
    EXPECT_TRUE(seen.written.isEmpty());

    EXPECT_EQ(l->AcceptAuthorityHeading(&kCao), AcceptOutcome::Accepted);
    EXPECT_EQ(seen.written, QStringList{"|a曹雪芹|f约1715-约1763|=CALA01200000002"});
    EXPECT_FALSE(l->pending());
    l->End();
    EXPECT_TRUE(seen.enabled);
    EXPECT_EQ(seen.written.size(), 1);  // an accepted heading is not marked at the end
}

TEST_F(AuthorityLookupTest, RulesOfTheHeadingsTag) {
    // A tag without authority_name: said, pending, nothing written.
    auto l = Lookup("gf_default1", "cnmarc", {"245", "10", "|aTitle"});
    l->Begin();
    EXPECT_EQ(l->AcceptAuthorityHeading(&kCao), AcceptOutcome::NoRule);
    EXPECT_EQ(prompts.messages(), QStringList{"配置表中未配置规范字段。"});
    EXPECT_TRUE(l->pending());
    EXPECT_FALSE(seen.enabled);
    // A title lookup reads authority_title: a 701 has none.
    prompts.clear();
    auto title = Lookup("gf_default2", "cnmarc", {"701", " 0", "|a曹雪芹"});
    EXPECT_EQ(title->AcceptAuthorityHeading(&kCao), AcceptOutcome::NoRule);
    // The rule's list decides; a rule changed to "200,210" still finds the 200.
    SaveSetting(AppState().str_appname, "configuration\\cnmarc\\701", "authority_name", "210,200");
    auto name = Lookup("gf_default1", "cnmarc", {"701", " 0", "|a曹雪芹"});
    EXPECT_EQ(name->AcceptAuthorityHeading(&kCao), AcceptOutcome::Accepted);
}

TEST_F(AuthorityLookupTest, EndsWithoutAnAcceptedHeading) {
    // Given up: marked once, not again at the end; the editor enabled.
    auto l = Lookup("gf_default1", "cnmarc", {"701", " 0", "|a曹雪芹|=X"});
    l->Begin();
    l->GiveUp();
    l->End();
    EXPECT_EQ(seen.written, QStringList{"|a曹雪芹|?"});
    EXPECT_TRUE(seen.enabled);
    // Closed while pending: the end marks it.
    auto closed = Lookup("gf_default1", "cnmarc", {"701", " 0", "|a曹雪芹"});
    closed->Begin();
    closed->End();
    closed->End();  // runs once
    EXPECT_EQ(seen.written, QStringList{"|a曹雪芹|?"});
    EXPECT_TRUE(seen.enabled);
    // An editor that is gone is left alone.
    auto gone = Lookup("gf_default1", "cnmarc", {"701", " 0", "|a曹雪芹"});
    seen.gone = true;
    gone->Begin();
    EXPECT_EQ(gone->AcceptAuthorityHeading(&kCao), AcceptOutcome::NothingPending);
    gone->End();
    EXPECT_TRUE(seen.written.isEmpty());
    // An editor holding no heading is not disabled.
    auto empty = Lookup("gf_default1", "cnmarc", {"701", " 0", "|aX"});
    seen.aatempfield = colfield();
    empty->Begin();
    EXPECT_TRUE(seen.enabled);
}

}  // namespace
