// The record view's lines: header, captions and contents, long fields, widths.
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "searchwindow/record_view.h"

#include <gtest/gtest.h>

namespace {

void SetCaption(const QString& format, const QString& tag, const QString& caption) {
    SaveSetting(kAppMy, RuleSection(format, tag), "caption", caption);
}

colfield CnRecord() {
    colfield r;
    r.marctype = "cnmarc";
    r.append("000", "", "nam0 ", "cnmarc", "nothing");
    r.append("001", "", "CAL 1", "cnmarc", "nothing");
    r.append("010", "  ", "|a978-7", "cnmarc", "nothing");
    r.append("200", "1 ", "|a呐喊|f鲁迅著", "cnmarc", "nothing");
    r.append("701", " 0", "|a鲁迅", "cnmarc", "nothing");
    r.append("801", "02", "|aCN", "cnmarc", "nothing");
    return r;
}

const RecordViewSource kRemote{RecordViewKind::Remote, "127.0.0.1", "demo_cn", "demo_cn,demo_us", "5", {}};

TEST(RecordView, SwitchOffShowsTagsAndIndicatorSeparators) {
    const RecordView v = BuildRecordView(CnRecord(), "cnmarc", kRemote, 0);
    ASSERT_EQ(v.lines.size(), 8);
    EXPECT_EQ(v.lines[0].caption, "");
    EXPECT_EQ(v.lines[0].content, "主机:\t127.0.0.1\t数据库:\tdemo_cn\t数据级别：\t5");
    struct Row {
        const char* caption;
        const char* content;
    };
    const Row rows[] = {
        {"000  ", "  nam0 "},          // no indicators: two blanks
        {"001  ", "  CAL 1"},
        {"010  ", "      |a978-7"},    // two blank indicators: six blanks in all
        {"200  ", "1    |a呐喊|f鲁迅著"},  // "1 ": the 1 and four blanks
        {"701  ", " 0   |a鲁迅"},       // one blank: three blanks after
        {"801  ", "02  |aCN"},         // no blank: two blanks after
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v.lines[i + 1].caption, QString::fromUtf8(rows[i].caption)) << i;
        EXPECT_EQ(v.lines[i + 1].content, QString::fromUtf8(rows[i].content)) << i;
    }
    EXPECT_EQ(v.lines.last().caption, "");
    EXPECT_EQ(v.lines.last().content, "");
    EXPECT_EQ(v.captionWidth, 30);
    EXPECT_EQ(v.contentWidth, 6 * QString("1    |a呐喊|f鲁迅著").size());  // the longest content
}

TEST(RecordView, SwitchOnShowsRuleCaptionsPaddedByTheirBytes) {
    SetCaption("cnmarc", "200", "题名与责任说明");   // 14 bytes: one TAB
    SetCaption("cnmarc", "010", "国际标准书号");       // 12 bytes: one TAB
    SetCaption("cnmarc", "001", "记录号");             // 6 bytes: two TABs
    SetCaption("cnmarc", "801", "记录来源字段长名称");  // 18 bytes: none
    SetCaption("cnmarc", "000", "Leaderx");            // 7 ASCII letters: two TABs
    const RecordView v = BuildRecordView(CnRecord(), "cnmarc", kRemote, -1);
    ASSERT_EQ(v.lines.size(), 8);
    EXPECT_EQ(v.lines[1].caption, "Leaderx\t\t");
    EXPECT_EQ(v.lines[1].content, "    nam0 ");  // no indicators: two blanks stand for them
    EXPECT_EQ(v.lines[2].caption, "记录号\t\t");
    EXPECT_EQ(v.lines[3].caption, "国际标准书号\t");
    EXPECT_EQ(v.lines[4].caption, "题名与责任说明\t");
    EXPECT_EQ(v.lines[4].content, "1   |a呐喊|f鲁迅著");
    EXPECT_EQ(v.lines[5].caption, "701\t\t");  // no caption: the tag and two TABs
    EXPECT_EQ(v.lines[5].content, " 0  |a鲁迅");
    EXPECT_EQ(v.lines[6].caption, "记录来源字段长名称");
    // CNMARC captions count 12 a character; the longest is the 9-character one.
    EXPECT_EQ(v.captionWidth, 12 * 9);

    // A USMARC record counts 6 a character and reads the usmarc section.
    SetCaption("usmarc", "245", "Title");
    colfield us;
    us.append("245", "10", "|aT", "usmarc", "nothing");
    const RecordView u = BuildRecordView(us, "usmarc-rus", kRemote, -1);
    EXPECT_EQ(u.lines[1].caption, "Title\t\t");
    EXPECT_EQ(u.captionWidth, 6 * 7);
}

TEST(RecordView, LongFieldsTakeRowsOf2040Characters) {
    struct Case {
        int contentLength;  // characters of the content text
        int rows;
    };
    const Case cases[] = {{2040, 1}, {2041, 2}, {4080, 2}, {4081, 3}};
    for (const Case& c : cases) {
        colfield r;
        // Switch off, no indicators: the content text is two blanks and the data.
        r.append("001", "", QString(c.contentLength - 2, QLatin1Char('x')), "cnmarc", "nothing");
        const RecordView v = BuildRecordView(r, "cnmarc", kRemote, 0);
        ASSERT_EQ(v.lines.size(), c.rows + 2) << c.contentLength;
        int total = 0;
        for (int i = 1; i <= c.rows; ++i) {
            total += v.lines[i].content.size();
            if (i > 1) EXPECT_EQ(v.lines[i].caption, "  ");
        }
        EXPECT_EQ(total, c.contentLength);
        EXPECT_EQ(v.lines[c.rows].content.size(), c.contentLength - 2040 * (c.rows - 1));
    }
}

TEST(RecordView, HeaderByWindowKind) {
    struct Case {
        RecordViewSource source;
        QString header;
    };
    const QList<Case> cases = {
        {{RecordViewKind::Remote, "127.0.0.1", "demo_cn", "x", "5", {}},
         "主机:\t127.0.0.1\t数据库:\tdemo_cn\t数据级别：\t5"},
        // No database: the connection's list; no class: no class part.
        {{RecordViewKind::Remote, "h", "", "A,B,C", "", {}}, "主机:\th\t数据库:\tA,B,C"},
        {{RecordViewKind::Authority, "h", "", "", "", "gf"}, "主机:\th\t\t\t数据库:\tgf"},
        {{RecordViewKind::Local, "h", "db", "", "5", {}}, "\t"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecordViewHeader(c.source), c.header);
    // A record without fields: the header row and the empty last row.
    EXPECT_EQ(BuildRecordView(colfield(), "usmarc", cases[0].source, 0).lines.size(), 2);
}

TEST(RecordView, AuthorityWindowReadsTheAuthorityCaptions) {
    SetCaption("gfcnmarc", "200", "个人名称");
    SetCaption("cnmarc", "200", "题名与责任说明");
    colfield r;
    r.append("200", " 0", "|a鲁迅", "cnmarc", "nothing");
    const RecordView v = BuildRecordView(r, "cnmarc", {RecordViewKind::Authority, "h", "", "", "", "gf"}, -1);
    EXPECT_EQ(v.lines[1].caption, "个人名称\t");
}

TEST(RecordViewSwitches, ExplanationAndHoldings) {
    int flag = 0;
    EXPECT_EQ(ToggleFieldExplanation(flag), "打开字段解释");
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(ToggleFieldExplanation(flag), "取消字段解释");
    EXPECT_EQ(flag, 0);

    EXPECT_TRUE(HoldingsSwitchChecked());  // unset: foreign holdings are kept
    EXPECT_FALSE(ToggleHoldingsSwitch());
    EXPECT_EQ(GetSetting(kAppMy, "treat920", "del920"), "True");
    EXPECT_FALSE(HoldingsSwitchChecked());
    EXPECT_TRUE(ToggleHoldingsSwitch());
    EXPECT_EQ(GetSetting(kAppMy, "treat920", "del920"), "false");
}

}  // namespace
