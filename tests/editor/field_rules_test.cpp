// Field rules and editing rights over the seeded MARC rule tree: repeat
// checks against a small grid, indicator checks with their message,
// captions, separate-edit fields, the rights table, and that a rule changed
// in the store applies to the next check.
#include "editor/field_rules.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString kMy = QStringLiteral("d3950urodir\\myapp");

// A record grid: row 0 the header, row 1 the leader, then one row per entry.
// Field rows show their tag and an empty code, subfield rows an empty tag
// and their code; each row is node "u" & its row number.
class TableGrid : public RuleGrid {
public:
    struct Row {
        QString tag, indicators, code, content;
    };
    explicit TableGrid(std::vector<Row> rows) {
        m_rows.push_back({QStringLiteral("字段"), {}, {}, {}});  // header
        m_rows.push_back({});                                    // root

        for (auto& r : rows) m_rows.push_back(std::move(r));
    }
    int Rows() const override { return int(m_rows.size()); }
    QString TextMatrix(int row, int col) const override {
        const Row& r = m_rows.at(size_t(row));
        switch (col) {
        case 2: return r.tag;
        case 3: return r.indicators;
        case 4: return r.code;
        case 5: return r.content;
        default: return {};
        }
    }
    int FindNodeRow(const QString& key) const override {
        bool ok = false;
        const int n = key.mid(1).toInt(&ok);
        return ok && key.startsWith(QLatin1Char('u')) && n >= 1 && n < Rows() ? n : -1;
    }

private:
    std::vector<Row> m_rows;
};

class FieldRules : public ::testing::Test {
protected:
    void SetUp() override {
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedSettings(o);
        LoadEditorMessages();
    }
    static RuleWindowState Usmarc() {
        RuleWindowState s;
        s.Ms_marcstring = QStringLiteral("usmarc");
        s.n_marcformat = 0;
        return s;
    }
    static RuleWindowState Cnmarc() {
        RuleWindowState s;
        s.Ms_marcstring = QStringLiteral("cnmarc");
        s.n_marcformat = 1;
        return s;
    }
    ScopedScriptedPrompts prompts;
};

// 100, 245 (with $a, $b), 650 (with $a), 099 (with $a): rows 2 to 9.
TableGrid UsmarcGrid() {
    return TableGrid({{"100", "1_", "", "|aSmith"},
                      {"", "", "|a", "Smith"},
                      {"245", "10", "", "|aTitle|bsub"},
                      {"", "", "|a", "Title"},
                      {"", "", "|b", "sub"},
                      {"650", "_0", "", "|aTopic"},
                      {"", "", "|A", "Topic"},
                      {"099", "__", "", "|aVSK 1"}});
}

TEST_F(FieldRules, SecondNonRepeatableFieldIsRefused) {
    TableGrid grid = UsmarcGrid();
    RuleWindowState s = Usmarc();
    EXPECT_FALSE(CheckRepeatRule(s, grid, "245", "", "", true));
    EXPECT_EQ(prompts.messages(), QStringList{"不能添加重复字段"});
    EXPECT_EQ(prompts.asked().at(0).title, "Brelmio");

    // A repeatable field may come again.
    prompts.clear();
    EXPECT_TRUE(CheckRepeatRule(s, grid, "650", "", "", true));
    // A field not yet in the grid.
    EXPECT_TRUE(CheckRepeatRule(s, grid, "260", "", "", true));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(FieldRules, EditedRowCountsOnlyWhenAsked) {
    TableGrid grid = UsmarcGrid();
    RuleWindowState s = Usmarc();
    s.n_editrow = 4;  // the 245 field row itself
    EXPECT_TRUE(CheckRepeatRule(s, grid, "245", "", "", true));
    EXPECT_FALSE(FindRepeatConflict(s, grid, "NR", "245", "", false, true));
    EXPECT_TRUE(FindRepeatConflict(s, grid, "NR", "245", "", true, true));
    EXPECT_EQ(prompts.messages(), QStringList{"不能添加重复字段"});
}

TEST_F(FieldRules, FieldConflictIsSilentOnlyWithoutWaitingRow) {
    TableGrid grid = UsmarcGrid();
    RuleWindowState s = Usmarc();
    EXPECT_TRUE(FindRepeatConflict(s, grid, "NR", "245", "", false, false));
    EXPECT_TRUE(prompts.messages().isEmpty());
    s.flag_newrow = -1;
    EXPECT_TRUE(FindRepeatConflict(s, grid, "NR", "245", "", false, false));
    EXPECT_EQ(prompts.messages(), QStringList{"不能添加重复字段"});
    // Any rule other than NR never conflicts.
    EXPECT_FALSE(FindRepeatConflict(s, grid, "R", "245", "", false, true));
    EXPECT_FALSE(FindRepeatConflict(s, grid, "", "245", "", false, true));
}

TEST_F(FieldRules, SubfieldConflictStaysInsideItsField) {
    TableGrid grid = UsmarcGrid();
    RuleWindowState s = Usmarc();
    // 245 $a is NR and the 245 (node u4) has one.
    EXPECT_FALSE(CheckRepeatRule(s, grid, "245", "|a", "u4", true));
    EXPECT_EQ(prompts.messages(), QStringList{"不能添加重复子字段"});
    prompts.clear();
    // The $a of the 100 above and of the 650 below do not count for 245 $c.
    EXPECT_TRUE(CheckRepeatRule(s, grid, "245", "|c", "u4", true));
    // Inside the 100 (u2) only its own rows are searched: 245's $b is not there.
    EXPECT_FALSE(FindRepeatConflict(s, grid, "NR", "|b", "u2", false, true));
    // The store's key "|A1" matches the grid's "|A" in the 650 (u7).
    EXPECT_TRUE(FindRepeatConflict(s, grid, "NR", "|A1", "u7", false, false));
    EXPECT_FALSE(FindRepeatConflict(s, grid, "NR", "|A1", "u4", false, false));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(FieldRules, Field099SubfieldAIsRefusedSilently) {
    TableGrid grid = UsmarcGrid();
    EXPECT_FALSE(CheckRepeatRule(Usmarc(), grid, "099", "|a", "u9", true));
    EXPECT_FALSE(CheckRepeatRule(Cnmarc(), grid, "099", "|a", "u9", true));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(FieldRules, MissingRuleIsReportedAndRefused) {
    TableGrid grid = UsmarcGrid();
    EXPECT_FALSE(CheckRepeatRule(Usmarc(), grid, "0X9", "", "", true));
    EXPECT_FALSE(CheckRepeatRule(Usmarc(), grid, "245", "|9", "u4", true));
    EXPECT_EQ(prompts.messages(), (QStringList{"找不到该字段设置", "找不到该字段设置"}));
    prompts.clear();
    EXPECT_FALSE(CheckRepeatRule(Usmarc(), grid, "0X9", "", "", false));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(FieldRules, ReadcollectionLoadsTheRuleAndHonoursRussianMode) {
    RuleWindowState s = Usmarc();
    RuleCollection r = readcollection(s, "245", "");
    EXPECT_EQ(r.problem(), 0);
    EXPECT_EQ(r.Item("repeat"), "NR");
    EXPECT_EQ(r.Item("INDICATOR1"), "01");  // value names ignore case
    // "|A" is read under its key "|A1"; "|a" has its own section.
    SaveSetting(kMy, "configuration\\usmarc\\245\\|A1", "caption", "Pinyin");
    EXPECT_EQ(readcollection(s, "245", "|A").Item("caption"), "Pinyin");
    EXPECT_EQ(readcollection(s, "245", "|a").Item("caption"), "Title");
    // The format comes from n_marcformat.
    s.n_marcformat = 1;
    EXPECT_EQ(readcollection(s, "200", "").problem(), 0);
    EXPECT_EQ(readcollection(s, "245", "").problem(), 1);

    // Russian mode loads only the rules marked for the Russian variant.
    s = Usmarc();
    s.n_language = 3;
    SaveSetting(kMy, "configuration\\usmarc\\991", "repeat", "R");
    EXPECT_EQ(readcollection(s, "991", "").problem(), 1);
    EXPECT_EQ(readcollection(s, "245", "").problem(), 0);
    SaveSetting(kMy, "configuration\\usmarc\\991", "Rusdefine", "True");
    EXPECT_EQ(readcollection(s, "991", "").Item("repeat"), "R");
}

TEST_F(FieldRules, IndicatorValueTable) {
    struct Case {
        const char* c;
        const char* rule;
        bool allowed;
    } cases[] = {
        {" ", "UN", true},   {"0", "UN", false},  {"_", "UN", false}, {"1", "01", true},
        {"2", "01", false},  {"5", "0-9", true},  {"a", "0-9", false}, {",", "0,1", false},
        {",", ",", false},   {"1", "0,1", true},  {" ", " 7", true},  {"7", " 7", true},
        {"", "", true},      {" ", "", false},    {"", "01", false},  {"#", "#", true},
        {"1", "#", false},   {"b", "a-c", true},  {"B", "a-c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchIndicatorValue(c.c, c.rule), c.allowed) << "'" << c.c << "' against '" << c.rule << "'";
}

TEST_F(FieldRules, WrongIndicatorsGiveTheThreeLineMessage) {
    TableGrid grid = UsmarcGrid();
    RuleWindowState s = Usmarc();
    s.n_editrow = 4;
    EXPECT_FALSE(CheckIndicatorRule(s, &grid, "indicator", "245", "1a", "", true));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(prompts.messages().at(0), QStringLiteral("245指示符输入有误\n指示符1取值范围:01\n指示符2取值范围:0-9\n"));
    EXPECT_EQ(prompts.asked().at(0).title, "Brelmio");
    EXPECT_EQ(prompts.asked().at(0).style, vbOKOnly);
    EXPECT_EQ(grid.TextMatrix(4, 3), "10");  // a refused pair is not written
    prompts.clear();
    EXPECT_FALSE(CheckIndicatorRule(s, &grid, "indicator", "245", "1a", "", false));
    EXPECT_TRUE(prompts.messages().isEmpty());
    // Another kind is not checked.
    EXPECT_TRUE(CheckIndicatorRule(s, &grid, "other", "245", "1a", "", true));
}

// The check only answers: the commit that asked stores the pair in the
// record, which the row reads; no cell is written.
TEST_F(FieldRules, AcceptedIndicatorsAreAnsweredWithoutWritingTheGrid) {
    TableGrid grid = UsmarcGrid();
    RuleWindowState s = Usmarc();
    const QString before245 = grid.TextMatrix(4, 3), before099 = grid.TextMatrix(9, 3), before100 = grid.TextMatrix(2, 3);
    s.n_editrow = 4;  // the 245 row
    EXPECT_TRUE(CheckIndicatorRule(s, &grid, "indicator", "245", "04", "", true));
    // 099 has "UN" twice: blanks go in.
    s.n_editrow = 9;
    EXPECT_TRUE(CheckIndicatorRule(s, &grid, "indicator", "099", "  ", "", true));
    EXPECT_FALSE(CheckIndicatorRule(s, &grid, "indicator", "099", "0 ", "", false));
    // One character stands for it and a blank (100: "013" and "UN").
    s.n_editrow = 2;
    EXPECT_TRUE(CheckIndicatorRule(s, &grid, "indicator", "100", "3", "", true));
    EXPECT_TRUE(CheckIndicatorRule(s, &grid, "indicator", "245", "00", "", true));
    // Three characters split into nothing: refused.
    EXPECT_FALSE(CheckIndicatorRule(s, &grid, "indicator", "245", "100", "", false));
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(grid.TextMatrix(4, 3), before245);
    EXPECT_EQ(grid.TextMatrix(9, 3), before099);
    EXPECT_EQ(grid.TextMatrix(2, 3), before100);
}

TEST_F(FieldRules, CaptionsAndSeparateEditFields) {
    EXPECT_EQ(GetIndicatorCaption("usmarc", "245"), "指示符1:01 指示符2:0-9");
    EXPECT_EQ(GetIndicatorCaption("usmarc", "099"), "指示符1:UN 指示符2:UN");
    EXPECT_EQ(GetIndicatorCaption("usmarc", "001"), "");
    EXPECT_EQ(GetIndicatorCaption("usmarc", "0X9"), "");

    EXPECT_TRUE(IsSeparateEditField("usmarc", "001"));
    EXPECT_TRUE(IsSeparateEditField("cnmarc", "099"));
    EXPECT_FALSE(IsSeparateEditField("usmarc", "245"));
    EXPECT_FALSE(IsSeparateEditField("mckmarc", "001"));  // no such section
}

TEST_F(FieldRules, RightsTable) {
    struct Case {
        const char* marc;
        int level;
        int rowkind;
        const char* curfield;
        const char* tagOrCode;
        bool allowed;
    } cases[] = {
        // Level 0.
        {"usmarc", 0, 2, "005", "005", false},
        {"cnmarc", 0, 2, "999", "999", false},
        {"usmarc", 0, 3, "999", "|a", false},
        {"usmarc", 0, 2, "003", "003", false},
        {"cnmarc", 0, 2, "003", "003", true},
        {"usmarc", 0, 2, "008", "008", true},
        {"cnmarc", 0, 2, "100", "100", true},
        {"cnmarc", 0, 3, "100", "|a", false},
        {"cnmarc", 0, 3, "105", "|a", false},
        {"usmarc", 0, 3, "100", "|a", true},
        {"usmarc", 0, 2, "245", "245", true},
        {"usmarc", 0, 3, "245", "|a", true},
        {"cnmarc", 0, 3, "200", "|a", true},
        // Level 1 and 2.
        {"usmarc", 1, 2, "008", "008", false},
        {"cnmarc", 2, 2, "100", "100", false},
        {"usmarc", 1, 3, "100", "|a", false},
        {"cnmarc", 1, 2, "003", "003", false},
        {"usmarc", 1, 2, "245", "245", true},
        {"cnmarc", 2, 3, "200", "|a", true},
        {"usmarc", 1, 2, "950", "950", true},
        // The leader row has no field node.
        {"usmarc", 0, 1, "", "000", false},
    };
    for (const Case& c : cases) {
        AppState().n_remotelevel = c.level;
        RuleWindowState s;
        s.Ms_marcstring = c.marc;
        s.n_rowkind = c.rowkind;
        s.curfieldTag = c.curfield;
        EXPECT_EQ(IsEditAllowed(s, c.tagOrCode), c.allowed)
            << c.marc << " level " << c.level << " row kind " << c.rowkind << " field " << c.curfield << " "
            << c.tagOrCode;
    }
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(FieldRules, WaitingInsertedRowIsAlwaysEditable) {
    AppState().n_remotelevel = 1;
    RuleWindowState s = Usmarc();
    s.flag_newrow = -1;
    s.n_rowkind = 1;
    EXPECT_TRUE(IsEditAllowed(s, "005"));
    s.n_rowkind = 2;
    s.curfieldTag = "008";
    EXPECT_TRUE(IsEditAllowed(s, "008"));
    // Not on a subfield row: the usual rules hold.
    s.n_rowkind = 3;
    EXPECT_FALSE(IsEditAllowed(s, "|a"));
}

TEST_F(FieldRules, CheckEditRightReportsRefusal) {
    RuleWindowState s = Cnmarc();
    EXPECT_FALSE(CheckEditRight(s));  // no current node: silent
    EXPECT_TRUE(prompts.messages().isEmpty());

    s.hasCurrentNode = true;
    s.n_rowkind = 3;
    s.currentNodeTag = "|a";
    s.curfieldTag = "100";
    EXPECT_FALSE(CheckEditRight(s, false));  // asked ahead: refused, untold
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_FALSE(CheckEditRight(s));
    EXPECT_EQ(prompts.messages(), QStringList{"无权修改"});
    EXPECT_EQ(prompts.asked().at(0).title, "Brelmio");

    prompts.clear();
    s.curfieldTag = "200";
    EXPECT_TRUE(CheckEditRight(s));
    s.n_rowkind = 2;
    s.currentNodeTag = "200";
    EXPECT_TRUE(CheckEditRight(s));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(FieldRules, RuleChangedInTheStoreAppliesAtOnce) {
    TableGrid grid = UsmarcGrid();
    RuleWindowState s = Usmarc();
    EXPECT_FALSE(CheckRepeatRule(s, grid, "245", "", "", false));
    SaveSetting(kMy, "configuration\\usmarc\\245", "repeat", "R");
    EXPECT_TRUE(CheckRepeatRule(s, grid, "245", "", "", false));

    EXPECT_FALSE(CheckIndicatorRule(s, &grid, "indicator", "245", "1a", "", false));
    SaveSetting(kMy, "configuration\\usmarc\\245", "indicator2", "0-9a");
    EXPECT_TRUE(CheckIndicatorRule(s, &grid, "indicator", "245", "1a", "", false));
    EXPECT_EQ(GetIndicatorCaption("usmarc", "245"), "指示符1:01 指示符2:0-9a");

    EXPECT_FALSE(IsSeparateEditField("usmarc", "245"));
    SaveSetting(kMy, "configuration\\usmarc\\seditfield", "245", "245");
    EXPECT_TRUE(IsSeparateEditField("usmarc", "245"));

    DeleteSetting(kMy, "configuration\\usmarc\\260");
    EXPECT_FALSE(CheckRepeatRule(s, grid, "260", "", "", false));
}

}  // namespace
