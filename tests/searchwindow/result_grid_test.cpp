// Result grid layout, the column mapping and the display cells of a record.
#include "platform/settings_store.h"
#include "records/record_model.h"
#include "searchwindow/result_grid.h"

#include <gtest/gtest.h>

namespace {

QList<int> Widths(const GridLayout& g) {
    QList<int> w;
    for (const GridColumnLayout& c : g.columns) w << c.width;
    return w;
}

TEST(SetupRecordGrid, SharedWidthLeavesFixedCaptionsTheirWidths) {
    struct Case {
        const char* name;
        QStringList captions;
        int gridWidth;
        bool local;
        QList<int> widths;  // columns 0 .. last
    };
    const QList<Case> cases = {
        // 9000 - 1100 - 800 (封面) - 800 (class) - 1200 (date) over one column.
        {"cover, other, date", {"封面", "题名", "出版日期"}, 9000, false,
         {400, 800, 5100, 1200, 0, 0, 0, 0, 0, 800, 300}},
        // Local: no class column; 9000 - 1100 over two columns.
        {"local two plain", {"题名", "责任者"}, 9000, true, {400, 3950, 3950, 0, 0, 0, 0, 0, 300}},
        // Only fixed-width captions: nothing to share, nothing divides by zero.
        {"only fixed", {"封面", "出版日期"}, 9000, false, {400, 800, 1200, 0, 0, 0, 0, 0, 800, 300}},
        {"only images", {"封面", "目次", "题名页"}, 9000, true, {400, 800, 800, 800, 0, 0, 0, 0, 0, 300}},
        // A grid narrower than the fixed columns shares nothing rather than a negative width.
        {"narrow", {"题名", "出版日期"}, 2000, false, {400, 0, 1200, 0, 0, 0, 0, 0, 800, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GridLayout g = SetupRecordGrid(c.captions, c.gridWidth, c.local);
        EXPECT_EQ(Widths(g), c.widths);
        EXPECT_EQ(g.rows, 2);
        EXPECT_EQ(g.markerColumn, g.cols() - 1);
    }
}

TEST(SetupRecordGrid, HeadersByWindowKind) {
    const QStringList captions = {"题名", "出版日期"};
    const GridLayout remote = SetupRecordGrid(captions, 9000, false);
    ASSERT_EQ(remote.cols(), 10);
    EXPECT_EQ(remote.columns[0].header, "序号");
    EXPECT_EQ(remote.columns[1].header, "题名");
    EXPECT_EQ(remote.columns[2].header, "出版日期");
    EXPECT_EQ(remote.columns[1].alignment, 0);
    EXPECT_EQ(remote.classColumn, 8);
    EXPECT_EQ(remote.columns[8].header, "记录级别");
    EXPECT_EQ(remote.markerColumn, 9);

    const GridLayout local = SetupRecordGrid(captions, 9000, true);
    ASSERT_EQ(local.cols(), 9);
    EXPECT_EQ(local.columns[0].header, "记录号");
    EXPECT_EQ(local.classColumn, -1);
    EXPECT_EQ(local.markerColumn, 8);
}

TEST(SetupScanGrid, TermAndCountColumns) {
    const GridLayout g = SetupScanGrid("题名");
    EXPECT_EQ(Widths(g), (QList<int>{6000, 600, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g.columns[0].header, "题名");
    EXPECT_EQ(g.columns[1].header, "记录数");
}

TEST(ColumnSpec, SplitAtFirstBlank) {
    struct Case {
        QString value, tag, sub;
    };
    const QList<Case> cases = {
        {"", "nothing", "nothing"},
        {"245", "245", "nothing"},
        {"245 |a|b", "245", "|a|b"},
        {"260 |b 264ind", "260", "|b 264ind"},
        {"700 |a 100 |a", "700", "|a 100 |a"},
    };
    for (const Case& c : cases) {
        const ColumnSpec s = SplitColumnSpec(c.value);
        EXPECT_EQ(s.tag, c.tag) << c.value.toStdString();
        EXPECT_EQ(s.subfields, c.sub) << c.value.toStdString();
    }
}

colfield UsRecord() {
    colfield r;
    r.marctype = "usmarc";
    r.append("001", "", "ocm1", "usmarc", "nothing");
    r.append("100", "1 ", "|aSmith, John,|d1950-", "usmarc", "nothing");
    r.append("245", "10", "|eedited|aFirst|aSecond", "usmarc", "nothing");
    r.append("246", "  ", "|aTabbed\tTitle ", "usmarc", "nothing");
    r.append("264", "31", "|bLater Press", "usmarc", "nothing");
    r.append("264", " 1", "|bPreferred Press", "usmarc", "nothing");
    r.append("700", "1 ", "|aDoe, Jane", "usmarc", "nothing");
    return r;
}

// Display captions and their tree_us specs, then the cells of one record.
TEST(ColumnMapping, CellsByRule) {
    struct Col {
        const char* caption;
        const char* spec;
        const char* cell;
    };
    const QList<Col> cols = {
        {"c_plain_one", "245 |a", "First"},               // several $a: the first only
        {"c_plain_two", "245 |a|e", "First edited"},      // codes in the order the column lists them, one blank between
        {"c_missing_a", "100 |q|d", "1950-"},             // no leading blank for a missing $q
        {"c_no_blank", "245", ""},                        // a tag without a blank shows nothing
        {"c_unset", nullptr, ""},                         // an unset column rule: empty column
        {"c_tab", "246 |a", "Tabbed Title"},              // a TAB becomes a blank, cell trimmed
        {"c_pref", "260 |b 264ind", "Preferred Press"},   // no 260: the preferred 264
        {"c_pref_plain_ind", "26 |bind", ""},             // "ind" on a 2-char tag: plain form, no $b of "26"
        {"c_names", "700 |a 100 |a", "Smith, John,1950-"},  // name heading: the first tag with one (100)
        {"c_short", "245 |", ""},                         // a code part shorter than 2 characters
    };
    QStringList captions;
    for (const Col& c : cols) {
        captions << QString::fromUtf8(c.caption);
        if (c.spec) SaveSetting(kAppMain, "tree_us", c.caption, QString::fromUtf8(c.spec));
    }
    ColumnMapping m;
    m.SetDisplayColumns(captions, false);
    m.LoadColumnMapping("usmarc");
    const QStringList cells = m.BuildCells(UsRecord());
    ASSERT_EQ(cells.size(), cols.size());
    for (int i = 0; i < cols.size(); ++i) EXPECT_EQ(cells[i], QString::fromUtf8(cols[i].cell)) << cols[i].caption;
}

TEST(ColumnMapping, IndicatorPreferenceReads260Directly) {
    SaveSetting(kAppMain, "tree_us", "pub", "260 |b 264ind");
    ColumnMapping m;
    m.SetDisplayColumns({"pub"}, false);
    m.LoadColumnMapping("usmarc");
    colfield r = UsRecord();
    r.append("260", "  ", "|aPlace|bDirect Press", "usmarc", "nothing");
    EXPECT_EQ(m.BuildCells(r), QStringList{"Direct Press"});
}

TEST(ColumnMapping, CnmarcNameHeadings) {
    SaveSetting(kAppMain, "tree_cn", "names", "701 |a 702 |a");
    ColumnMapping m;
    m.SetDisplayColumns({"names"}, false);
    m.LoadColumnMapping("cnmarc");
    EXPECT_EQ(m.str_marctype, "cnmarc");

    colfield r;
    r.marctype = "cnmarc";
    r.append("200", "1 ", "|a题名", "cnmarc", "nothing");
    r.append("702", " 0", "|a译者|4译", "cnmarc", "nothing");
    r.append("711", "02", "|a会议", "cnmarc", "nothing");
    EXPECT_EQ(m.BuildCells(r), QStringList{"译者"});  // no 701: the 702 heading

    colfield two;
    two.marctype = "cnmarc";
    two.append("701", " 0", "|a张三|f1950-", "cnmarc", "nothing");
    two.append("701", " 0", "|4著", "cnmarc", "nothing");  // no listed subfield with data
    two.append("701", " 0", "|a李四", "cnmarc", "nothing");
    EXPECT_EQ(m.BuildCells(two), QStringList{"张三1950-;李四"});
}

TEST(ColumnMapping, LoadsOncePerTypeAndNormalisesOthers) {
    SaveSetting(kAppMain, "tree_us", "t", "245 |a");
    ColumnMapping m;
    m.SetDisplayColumns({"t"}, false);
    m.LoadColumnMapping("usmarc");
    m.LoadColumnMapping("usmarc");
    EXPECT_EQ(m.loadCount, 1);
    m.LoadColumnMapping("usmarc-rus");
    m.LoadColumnMapping("usmarc-rus");
    EXPECT_EQ(m.loadCount, 3);
    EXPECT_EQ(m.str_marctype, "usmarc");
    EXPECT_EQ(m.str_colmap.first().tag, "245");
    // New display columns empty the mapping: the next load reads again.
    m.SetDisplayColumns({"t"}, false);
    m.LoadColumnMapping("usmarc");
    EXPECT_EQ(m.loadCount, 4);
}

TEST(ColumnMapping, AuthorityWindowReadsItsOwnTree) {
    SaveSetting(kAppMain + "\\gf_tree", "tree_us", "h", "100 |a");
    SaveSetting(kAppMain, "tree_us", "h", "245 |a");
    SaveSetting(kAppMain + "\\gf_tree", "lstcustomdisplay", "h", "h");
    EXPECT_EQ(ReadDisplayCaptions(true), QStringList{"h"});
    EXPECT_TRUE(ReadDisplayCaptions(false).isEmpty());
    ColumnMapping m;
    m.SetDisplayColumns(ReadDisplayCaptions(true), true);
    m.LoadColumnMapping("usmarc");
    EXPECT_EQ(m.BuildCells(UsRecord()), QStringList{"Smith, John,"});
}

}  // namespace
