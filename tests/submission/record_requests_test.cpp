// The web requests on union records (addresses, encoding, refusals), the
// union-record rule, the tag occurrence and the problem report text.
#include "submission/problem_report.h"
#include "submission/record_requests.h"

#include "editor/record_grid.h"
#include "platform/message_tables.h"
#include "platform/user_prompts.h"
#include "submission_records.h"
#include "editor/cell_events_keys.h"

#include <QUrlQuery>

#include <memory>

namespace {

class RecordRequestsTest : public testing::Test {
protected:
    void SetUp() override {
        SeedTestSettings();
        SaveSetting(kAppMain, "institution", "Email", "a+b@lib.cn");
        SaveSetting(kAppMain, "defaulthost1", "hostname", "union");
        SaveSetting(kAppMain, "hosts\\union", "url", "z.union.cn");
        SaveSetting(kAppMain, "hosts\\union", "username", "cat 01");
        SaveSetting(kAppMain, "defaulthost1\\cndatabase", "databasename", "UCS01");
        SaveSetting(kAppMain, "defaulthost1\\usdatabase", "databasename", "UCS02");
        SaveSetting(kAppMain, "defaulthost1\\rudatabase", "databasename", "");
        SaveSetting(kAppMain, "defaulthost1\\jpdatabase", "databasename", "UCS03");
        SetWebServiceBase(QStringLiteral("http://127.0.0.1:8012"));
    }
    // The base address is held outside the fixture, so it is cleared here for the tests that
    // follow.
    void TearDown() override { SetWebServiceBase({}); }

    static colfield UnionRecord(const char* number) {
        colfield r = MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"200", "1 ", "|a书名"}});
        r.insert("099", "  ", QStringLiteral("|a") + QString::fromUtf8(number) + QStringLiteral("|bu"), 1);
        return r;
    }
};

TEST_F(RecordRequestsTest, UnionRecords) {
    // The first $a of the 099 has to begin with "VSK " or "VSKB", in capitals. The fourth
    // character decides: "VSK 123" counts, "VSK123" and "VSKS123" do not.
    struct Case {
        const char* f099;  // nullptr: no 099
        bool isUnion;
    } cases[] = {
        {"|aVSK 123", true},
        {"|aVSKB123", true},
        {"|aVSKS123", false},
        {"|avsk 123", false},
        {"|aVSK123", false},
        {"|bu|aVSK 123", true},   // the first $a, wherever it stands
        {"|AVSK 123", false},     // "|A" is not "|a"
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f099 ? c.f099 : "no 099");
        colfield r = MakeRecord("cnmarc", {{"000", "", "nam0 1 "}});
        if (c.f099) r.insert("099", "  ", QString::fromUtf8(c.f099), 0);
        EXPECT_EQ(IsUnionRecord(r), c.isUnion);
    }
    // Only the first 099 counts.
    colfield two = MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"099", "  ", "|aCAL 1"}, {"099", "  ", "|aVSK 1"}});
    // The second 099 alone would pass, but the first one begins with "CAL" and settles the answer.
    EXPECT_FALSE(IsUnionRecord(two));
}

TEST_F(RecordRequestsTest, UrlEncodeUtf8) {
    // Letters, digits and "-._~" stay; other characters become their UTF-8 bytes in capital hex
    // digits. A blank gives %20 and not a plus sign. The last row takes two UTF-16 units: they
    // must be joined before encoding to give the four bytes F0 A0 80 80, as each half alone is no
    // valid character.
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"é", "%C3%A9"},
        {"中", "%E4%B8%AD"},
        {"a b&c=d%e+f#g", "a%20b%26c%3Dd%25e%2Bf%23g"},
        {"\r\n", "%0D%0A"},
        {"𠀀", "%F0%A0%80%80"},  // a surrogate pair is one character
    };
    for (const Case& c : cases) EXPECT_EQ(UrlEncodeUtf8(QString::fromUtf8(c.text)), QString::fromLatin1(c.encoded));
}

TEST_F(RecordRequestsTest, ProblemReportAddress) {
    ScopedScriptedPrompts prompts;
    // The text holds the characters that have a meaning in a query: unencoded, "&" would start a
    // new parameter, "#" would end the query, and a plus sign might be read as a blank.
    const QString text = QStringLiteral("245:题名有误 a+b&c=d #1\r\n650(2):𠀀");
    const std::optional<WebRequest> request = ReportRecordProblem(UnionRecord("VSK 0000001"), text);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->str_webtitle, QStringLiteral("记录问题报告"));
    EXPECT_EQ(request->str_weburl,
              QStringLiteral("http://127.0.0.1:8012/human/jsp/ReportRecord.jsp?ids=VSK%200000001&userid=cat%2001"
                             "&email=a%2Bb%40lib.cn&msg=245%3A%E9%A2%98%E5%90%8D%E6%9C%89%E8%AF%AF%20a%2Bb%26c%3Dd%20"
                             "%231%0D%0A650%282%29%3A%F0%A0%80%80"));
    // Read back as a query, every parameter is what was given.
    const QUrlQuery query(QUrl(request->str_weburl).query(QUrl::FullyEncoded));
    const QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], (QPair<QString, QString>("ids", "VSK 0000001")));
    EXPECT_EQ(items[1], (QPair<QString, QString>("userid", "cat 01")));
    EXPECT_EQ(items[2], (QPair<QString, QString>("email", "a+b@lib.cn")));
    EXPECT_EQ(items[3], (QPair<QString, QString>("msg", text)));
    EXPECT_TRUE(prompts.asked().isEmpty());
    // An empty text is sent as an empty msg.
    EXPECT_TRUE(ReportRecordProblem(UnionRecord("VSKB0000001"), QString())->str_weburl.endsWith("&msg="));
}

TEST_F(RecordRequestsTest, DeletionAddressAndRefusals) {
    ScopedScriptedPrompts prompts;
    const std::optional<WebRequest> request = RequestDeleteRecord(UnionRecord("VSK 0000001"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->str_webtitle, QStringLiteral("删除记录请求"));
    // The parameter order belongs to the compared text: here email stands before userid, while the
    // problem report and the deletion from the search window have userid first.
    EXPECT_EQ(request->str_weburl, QStringLiteral("http://127.0.0.1:8012/human/jsp/DelRecord.jsp?ids=VSK%200000001"
                                                  "&email=a%2Bb%40lib.cn&userid=cat%2001"));
    // VSKS is no union number, so both requests return nothing and show their own message; a
    // caller has to test the result before using the address.
    EXPECT_FALSE(RequestDeleteRecord(UnionRecord("VSKS123")));
    EXPECT_FALSE(ReportRecordProblem(UnionRecord("VSKS123"), "245:"));
    EXPECT_EQ(prompts.messages(), (QStringList{"本条记录不是VESKA正式库记录，不能提交删除请求！",
                                               "本条记录不是VESKA正式库记录，不能提交问题报告！"}));
    EXPECT_EQ(prompts.asked().at(0).title, QStringLiteral("Brelmio"));
}

TEST_F(RecordRequestsTest, MarkedRowsAndSearchWindowRequests) {
    const QString host = "z.union.cn";
    // A row holds host, database and control number. It is collected if the host is the union
    // host, the database is one of the configured ones and the number is not empty. The Russian
    // database is set to an empty name, which must not match the row with an empty database.
    const QList<MarkedResultRow> rows = {
        {host, "UCS01", "a"},
        {host, "UCS02", "b"},
        {"other.host", "UCS01", "x"},   // another host
        {host, "UCS03", "c"},
        {host, "GF01", "y"},            // the authority database is none of the four
        {host, "", "z"},                // the unset Russian database matches nothing
        {host, "UCS01", ""},            // a record without 001
    };
    // The collected list ends in a comma, also after the last number.
    EXPECT_EQ(CollectMarkedControlNumbers(rows, true), QStringLiteral("a,b,c,"));
    EXPECT_EQ(CollectMarkedControlNumbers(rows, false), QString());

    ScopedScriptedPrompts prompts;
    const std::optional<WebRequest> merge = RequestMergeRecords(CollectMarkedControlNumbers(rows, true));
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->str_webtitle, QStringLiteral("合并记录请求"));
    // The request drops that last comma before encoding, so "a,b,c," is sent as a%2Cb%2Cc and no
    // empty fourth number goes along.
    EXPECT_EQ(merge->str_weburl, QStringLiteral("http://127.0.0.1:8012/human/jsp/MergeRecord.jsp?ids=a%2Cb%2Cc"
                                                "&email=a%2Bb%40lib.cn&userid=cat%2001"));
    EXPECT_EQ(QUrlQuery(QUrl(merge->str_weburl)).queryItemValue("ids", QUrl::FullyDecoded), QStringLiteral("a,b,c"));
    const std::optional<WebRequest> deletion = RequestDeleteRecords(QStringLiteral("VSK 1,"));
    ASSERT_TRUE(deletion);
    EXPECT_EQ(deletion->str_webtitle, QStringLiteral("删除记录请求"));
    EXPECT_EQ(deletion->str_weburl, QStringLiteral("http://127.0.0.1:8012/human/jsp/DelRecord.jsp?ids=VSK%201"
                                                   "&userid=cat%2001&email=a%2Bb%40lib.cn"));
    EXPECT_TRUE(prompts.asked().isEmpty());

    // The only row is on another host, so the collected list is empty and the request is refused
    // with a message, just as for a deletion without numbers.
    EXPECT_FALSE(RequestMergeRecords(CollectMarkedControlNumbers({{"other.host", "UCS01", "x"}}, true)));
    EXPECT_FALSE(RequestDeleteRecords(QString()));
    EXPECT_EQ(prompts.messages(), (QStringList{"请选择要合并的记录!", "请选择要删除的记录!"}));
}

TEST_F(RecordRequestsTest, BaseAddressFromTheUnionHost) {
    // An empty base lifts the fixed address from SetUp, so the address is worked out from the
    // union host's url.
    SetWebServiceBase({});
    struct Case {
        const char* url;
        const char* base;
    } cases[] = {
        {"z.union.cn", "http://z.union.cn:8012"},
        {"z.union.cn:210", "http://z.union.cn:8012"},
        {"tcp:192.168.1.5:210", "http://192.168.1.5:8012"},
        {"http://z.union.cn/path?x=1", "http://z.union.cn:8012"},
        {"evil.cn/x?y=#", "http://evil.cn:8012"},
    };
    for (const Case& c : cases) {
        // The new url counts from the next call on, without another reset, so the base must not be
        // kept from an earlier call.
        SaveSetting(kAppMain, "hosts\\union", "url", QString::fromLatin1(c.url));
        EXPECT_EQ(WebServiceBase(), QString::fromLatin1(c.base)) << c.url;
    }
    // The loop leaves its last url in the settings, so the usual host is put back before a whole
    // request is checked.
    SaveSetting(kAppMain, "hosts\\union", "url", "z.union.cn");
    ASSERT_TRUE(RequestDeleteRecord(UnionRecord("VSK 1")));
    EXPECT_TRUE(RequestDeleteRecord(UnionRecord("VSK 1"))->str_weburl.startsWith(
        "http://z.union.cn:8012/human/jsp/DelRecord.jsp?ids="));
}

TEST_F(RecordRequestsTest, DefaultHostUserName) {
    // The name is found in two steps, from defaulthost1 to the host's own section. An empty host
    // name or one without a section gives an empty user name.
    EXPECT_EQ(GetDefaultHostUserName(), QStringLiteral("cat 01"));
    SaveSetting(kAppMain, "defaulthost1", "hostname", "");
    EXPECT_EQ(GetDefaultHostUserName(), QString());
    SaveSetting(kAppMain, "defaulthost1", "hostname", "nohost");
    EXPECT_EQ(GetDefaultHostUserName(), QString());
}

// ---------------------------------------------------------------------------
// Tag occurrence and the problem report text, on a shown record

class ProblemReportTest : public RecordRequestsTest {
protected:
    void SetUp() override {
        // The base class goes first because it seeds the settings; captions and colours are loaded
        // after that and before the grid is built, whose context takes its colours from the
        // application state.
        RecordRequestsTest::SetUp();
        LoadEditorCaptions();
        LoadColourSettings();
        record = MakeRecord("usmarc", {{"000", "", "nam a  "},
                                       {"099", "  ", "|aVSK 0000001"},
                                       {"245", "10", "|aTitle"},
                                       {"650", " 0", "|aOne"},
                                       {"650", " 0", "|aTwo|xSub"},
                                       {"650", " 0", "|aThree"}});
        RecordGridContext ctx;
        ctx.record = &record;
        ctx.marcType = "usmarc";
        ctx.colours = RecordGridColours::FromAppState();
        grid = std::make_unique<RecordGrid>(ctx);
        grid->ShowRecord(-1);
    }
    // The grid row of the n-th field of the tag.
    int FieldRow(const char* tag, int n = 1) const {
        int row = 1;
        // The search starts one row below the last hit, otherwise it would find the same field
        // again. For the second 650 it runs twice: from row 2 to the first one, then from the row
        // after that.
        for (int i = 0; i < n; ++i) row = grid->FindTagRow(tag, row + 1);
        return row;
    }
    // The grid gets a pointer to this record. Members are destroyed in reverse order, so the
    // record has to stand before the grid to outlive it.
    colfield record;
    std::unique_ptr<RecordGrid> grid;
};

TEST_F(ProblemReportTest, TagOccurrence) {
    // A tag that comes once gives 0, a repeated one counts from 1, and a tag the record lacks
    // gives 0 too. The label relies on this: 0 means no number in brackets.
    EXPECT_EQ(GetTagOccurrence(*grid, "245", FieldRow("245")), 0);
    EXPECT_EQ(GetTagOccurrence(*grid, "650", FieldRow("650", 1)), 1);
    EXPECT_EQ(GetTagOccurrence(*grid, "650", FieldRow("650", 2)), 2);
    EXPECT_EQ(GetTagOccurrence(*grid, "650", FieldRow("650", 3)), 3);
    EXPECT_EQ(GetTagOccurrence(*grid, "100", 5), 0);
}

TEST_F(ProblemReportTest, ReportTextGrowsLineByLine) {
    QStringList opened;  // what the dialog was opened with
    auto typing = [&](const QString& typed) {
        // The inner function is called after typing() has returned, so it keeps its own copy of
        // the typed text; the list of opened texts is shared by reference.
        return [&opened, typed](const QString& text) -> std::optional<QString> {
            opened << text;
            return text + typed;
        };
    };
    auto cancel = [&](const QString& text) -> std::optional<QString> {
        opened << text;
        return std::nullopt;
    };
    QString report;
    report = AddReportLine(report, *grid, FieldRow("245"), typing(QStringLiteral("题名有误  \r\n")));
    // The dialog was opened with "245:" and gave back the text with two blanks and a line break
    // behind it; these are trimmed before the report is kept.
    EXPECT_EQ(report, QStringLiteral("245:题名有误"));
    report = AddReportLine(report, *grid, FieldRow("650", 2), typing(QStringLiteral("主题")));
    EXPECT_EQ(report, QStringLiteral("245:题名有误\r\n650(2):主题"));
    // Cancel keeps the label just added.
    report = AddReportLine(report, *grid, FieldRow("099"), cancel);
    EXPECT_EQ(report, QStringLiteral("245:题名有误\r\n650(2):主题\r\n099:"));
    // The cataloguer empties the text: the next use starts with its label alone.
    report = AddReportLine(report, *grid, FieldRow("650", 3), [](const QString&) { return QStringLiteral("  \r\n"); });
    // A text of nothing but blanks and line breaks becomes empty, so the next label is not
    // preceded by an empty line.
    EXPECT_EQ(report, QString());
    report = AddReportLine(report, *grid, FieldRow("650", 1), cancel);
    EXPECT_EQ(report, QStringLiteral("650(1):"));
    // Four texts for five calls, as the function that empties the text does not record what it was
    // opened with. The last entry shows the fresh start.
    EXPECT_EQ(opened, (QStringList{"245:", "245:题名有误\r\n650(2):", "245:题名有误\r\n650(2):主题\r\n099:",
                                   "650(1):"}));
}

TEST(ProblemReportText, Labels) {
    EXPECT_EQ(ReportFieldLabel("245", 0), QStringLiteral("245:"));
    EXPECT_EQ(ReportFieldLabel("650", 2), QStringLiteral("650(2):"));
    // The old text is trimmed at both ends, then a line break and the new label follow. If nothing
    // is left after trimming, the label stands alone.
    EXPECT_EQ(PrepareReportText(" \r\n245:x \r\n", "650", 2), QStringLiteral("245:x\r\n650(2):"));
    EXPECT_EQ(PrepareReportText(" \r\n", "245", 0), QStringLiteral("245:"));
}

}  // namespace
