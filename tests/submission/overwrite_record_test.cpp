// The overwrite command: its checks of the target, its questions and the
// fields it copies into the working record.
#include "submission/overwrite_record.h"

#include "platform/user_prompts.h"
#include "submission_records.h"

namespace {

// Item() counts from 1, so the 010 is field 4 and the 200 is field 5; the tests use these numbers,
// and a field added or moved here breaks them. The ISBN equals the target's apart from its hyphens
// and the title lacks the target's closing colon, so the unchanged pair raises no question.
colfield Working() {
    return MakeRecord("cnmarc", {{"000", "", "nam0 1 "},     {"001", "", "CAL0001"},          {"005", "", "20250101000000.0"},
            {"010", "  ", "|a978-7-111-12345-6"}, {"200", "1 ", "|a书名|f著者"}});
}

// The tests change fields by position: 2 is the 001, 6 the 099, 10 and 11 the two 998s. Only the
// last 998 names the region set in SetUp, in capitals, so the default target passes the
// own-library rule just when the last one is read and case is ignored.
colfield Target(const QString& marc = QStringLiteral("cnmarc")) {
    return MakeRecord(marc, {{"000", "", "nam0 1 "},
            {"001", "", "VSK 0000001"},
            {"003", "", "VESKA"},
            {"005", "", "20260101120000.0"},
            {"010", "  ", "|a9787111123456"},
            {"099", "  ", "|aVSK 0000001 |bn|cx"},
            {"200", "1 ", "|a书名：|f著者"},
            {"920", "  ", "|aLIB01"},
            {"920", "1 ", "|aLIB02"},
            {"998", "  ", "|aSH"},
            {"998", "  ", "|aBJ"}});
}

// The working record after a completed overwrite of Target().
QStringList Overwritten() {
    // The 001, 003 and 005 come from the target, while the 010 and 200 stay as the working record
    // had them. The 099 keeps the target's $a without its trailing space, its $b n becomes u and
    // its $c is dropped. The 920s are taken over with their indicators, the 998s are not.
    return Lines({{"000", "", "nam0 1 "},
            {"001", "", "VSK 0000001"},
            {"003", "", "VESKA"},
            {"005", "", "20260101120000.0"},
            {"010", "  ", "|a978-7-111-12345-6"},
            {"099", "  ", "|aVSK 0000001|bu"},
            {"200", "1 ", "|a书名|f著者"},
            {"920", "  ", "|aLIB01"},
            {"920", "1 ", "|aLIB02"}});
}

class OverwriteTest : public testing::Test {
protected:
    // Runs once for a test, not for a table row, so a loop over cases must itself put back any
    // setting that a row changes.
    void SetUp() override {
        SeedTestSettings();
        SetRegionCode(QStringLiteral("bj"));
    }
};

// One run of the command: the target's changes, the settings, the answers.
struct Case {
    // A row that sets nothing but its name describes a completed overwrite without a question. A
    // null pointer leaves that part of the record as built, which differs from an empty string:
    // last998 = "" takes both 998 fields away.
    const char* name;
    const char* region = "bj";
    bool bmLevel = false;
    bool noTarget = false;
    const char* targetMarc = "cnmarc";
    int marcClass = 0;
    const char* target001 = nullptr;    // replaces the target's 001
    const char* target099 = nullptr;    // replaces the target's 099 content
    const char* last998 = nullptr;      // replaces the target's last 998
    const char* workingTitle = nullptr; // replaces the working 200
    const char* workingIsbn2 = nullptr; // a second 010 of the working record
    bool workingHas920 = false;
    int flag = 0;                        // flag_overwritten before
    std::initializer_list<MsgResult> answers = {};
    QStringList messages = {};
    bool done = true;
};

// Refusals list a message but no answer, questions list both. The two brief 001 numbers differ by
// one zero: "VSK 00000000001m" has 16 characters and passes in class 5 although the last 998 names
// another library, while the same number in class 6, or one of 15 characters in class 5, falls
// back to the own-library rule.
const Case kCases[] = {
    {.name = "no target", .noTarget = true, .messages = {"没有选中记录!"}, .done = false},
    {.name = "another format", .targetMarc = "usmarc", .messages = {"MARC类型不同!"}, .done = false},
    {.name = "own library by the last 998, other case"},
    {.name = "another library", .last998 = "|aSH",
     .messages = {"详盖详操作仅限于本馆提交的记录！"}, .done = false},
    {.name = "no region code", .region = "", .last998 = "|aSH"},
    {.name = "no 998", .last998 = "", .messages = {"详盖详操作仅限于本馆提交的记录！"}, .done = false},
    {.name = "brief record of another library, class 5", .marcClass = 5, .target001 = "VSK 00000000001m",
     .last998 = "|aSH"},
    {.name = "brief record of another library, class 6", .marcClass = 6, .target001 = "VSK 00000000001m",
     .last998 = "|aSH", .messages = {"详盖详操作仅限于本馆提交的记录！"}, .done = false},
    {.name = "15 characters", .marcClass = 5, .target001 = "VSK 0000000001m", .last998 = "|aSH",
     .messages = {"详盖详操作仅限于本馆提交的记录！"}, .done = false},
    {.name = "key BM\\Level", .bmLevel = true, .last998 = "|aSH"},
    {.name = "VSKB number: no own-library rule", .target099 = "|aVSKB000001", .last998 = "|aSH"},
    {.name = "title differs, Yes", .workingTitle = "|a别的书名", .answers = {vbYes},
     .messages = {"题名或ISBN不同，要覆盖吗?"}},
    {.name = "title differs, No", .workingTitle = "|a别的书名", .answers = {vbNo},
     .messages = {"题名或ISBN不同，要覆盖吗?"}, .done = false},
    {.name = "two ISBNs against one", .workingIsbn2 = "|a7-111-99999-1", .answers = {vbYes},
     .messages = {"题名或ISBN不同，要覆盖吗?"}},
    {.name = "own holdings stay, none taken", .workingHas920 = true},
    {.name = "second run, OK", .flag = -1, .answers = {vbOK}, .messages = {"当前已经做过覆盖，是否再做一次?"}},
    {.name = "second run, Cancel", .flag = -1, .answers = {vbCancel},
     .messages = {"当前已经做过覆盖，是否再做一次?"}, .done = false},
};

TEST_F(OverwriteTest, ChecksQuestionsAndCopies) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Region and BM\Level outlive a row. Without this reset, the row with an empty region or
        // the one with the key set would switch off the own-library rule for the rows after it.
        SetRegionCode(QString::fromLatin1(c.region));
        DeleteSetting("BM", "Level");
        if (c.bmLevel) SaveSetting("BM", "Level", "set", "1");

        colfield target = Target(QString::fromLatin1(c.targetMarc));
        if (c.target001) target.Item(2).content = QString::fromLatin1(c.target001);
        // The 099 is rebuilt from its text because its subfields change, whereas the 001 above is
        // a control field and only gets new content.
        if (c.target099) target.RebuildSubfields(target.Item(6), QString::fromLatin1(c.target099));
        if (c.last998) {
            if (*c.last998) target.RebuildSubfields(target.Item(11), QString::fromLatin1(c.last998));
            else {
                // Field 11 goes first: deleting 10 first would move the last 998 to position 10,
                // and the second call would then miss it.
                target.Delete(11);
                target.Delete(10);
            }
        }
        colfield working = Working();
        if (c.workingTitle) working.RebuildSubfields(working.Item(5), QString::fromUtf8(c.workingTitle));
        // Position 4 puts the second ISBN right behind the first 010, which is why the expected
        // list below gets it at index 5.
        if (c.workingIsbn2) working.insert("010", "  ", QString::fromLatin1(c.workingIsbn2), 4);
        if (c.workingHas920) working.append("920", "  ", "|aOWN01", "cnmarc", "nothing");
        // Taken after the row's changes and before the run, so a refused overwrite is compared
        // with exactly what the command was given.
        const QStringList before = Lines(working);

        ScopedScriptedPrompts prompts;
        for (MsgResult a : c.answers) prompts.answer(a);
        int flag = c.flag;
        // The command gets its target through this call and not as a plain argument, so that it
        // can ask again after a question. The result only points to the target, which therefore
        // has to outlive the run.
        const OverwriteTargetLookup lookup = [&]() -> std::optional<OverwriteTarget> {
            if (c.noTarget) return std::nullopt;
            return OverwriteTarget{"2", &target, QString::fromLatin1(c.targetMarc), c.marcClass};
        };
        EXPECT_EQ(RunOverwrite(working, "cnmarc", flag, lookup), c.done);
        EXPECT_EQ(prompts.messages(), c.messages);
        for (const AskedPrompt& p : prompts.asked()) EXPECT_EQ(p.title, QStringLiteral("Brelmio"));
        // A completed run leaves -1, which makes the next run ask first. A refused or cancelled
        // one leaves the flag as it was: the Cancel row starts at -1 and stays there, the others
        // stay at 0.
        EXPECT_EQ(flag, c.done ? -1 : c.flag);
        if (!c.done) {
            EXPECT_EQ(Lines(working), before);
            continue;
        }
        // The target's identity, its number as an update request, its holdings.
        QStringList expected = Overwritten();
        // The indexes are those of Overwritten(): 1 is the 001, 5 the 099, 6 the 200. The title is
        // replaced before the ISBN is inserted, since the insertion at 5 moves the later lines
        // down by one. A row with both a second ISBN and its own 099 would need another index for
        // the 099.
        if (c.workingTitle) expected[6] = QStringLiteral("200[1 ]") + QString::fromUtf8(c.workingTitle);
        if (c.workingIsbn2) expected.insert(5, QStringLiteral("010[  ]") + QString::fromLatin1(c.workingIsbn2));
        if (c.target001) expected[1] = QStringLiteral("001[]") + QString::fromLatin1(c.target001);
        if (c.target099) expected[5] = QStringLiteral("099[  ]|aVSKB000001|bu");
        if (c.workingHas920) {
            // The last two lines are the target's 920s; the record's own holding takes their
            // place.
            expected.removeLast();
            expected.removeLast();
            expected << QStringLiteral("920[  ]|aOWN01");
        }
        EXPECT_EQ(Lines(working), expected);
    }
}

TEST_F(OverwriteTest, Holdings) {
    // A working record with holdings of its own keeps them and takes none.
    colfield target = Target();
    colfield working = Working();
    working.append("920", "  ", "|aOWN01", "cnmarc", "nothing");
    const QList<OverwriteField> fields = OverwriteFields(working, target);
    // The values are tag, content, indicators and occurrence. The occurrence tells a repeated tag
    // apart, so the second 920 below carries 2 and the tags that come once carry 1.
    EXPECT_EQ(fields, (QList<OverwriteField>{{"001", "VSK 0000001", "", 1},
                                             {"003", "VESKA", "", 1},
                                             {"005", "20260101120000.0", "", 1},
                                             {"099", "|aVSK 0000001|bu", "  ", 1}}));
    colfield bare = Working();
    // mid(4) skips the 001, 003, 005 and 099 already compared above and leaves the holdings, which
    // are offered here because this working record has no 920.
    EXPECT_EQ(OverwriteFields(bare, target).mid(4),
              (QList<OverwriteField>{{"920", "|aLIB01", "  ", 1}, {"920", "|aLIB02", "1 ", 2}}));
    // No 099 in the target: none; a 099 without $b gets "|bu" all the same;
    // empty control fields are not copied.
    colfield plain = MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"001", "", "VSK 1"}, {"003", "", ""}});
    EXPECT_EQ(OverwriteFields(working, plain), (QList<OverwriteField>{{"001", "VSK 1", "", 1}}));
    colfield noB = MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"099", "  ", "|aVSK 7  "}});
    EXPECT_EQ(OverwriteFields(working, noB), (QList<OverwriteField>{{"099", "|aVSK 7|bu", "  ", 1}}));
}

TEST_F(OverwriteTest, RecordsDiffer) {
    // The ISBNs decide only if both records have one; otherwise the titles do. Titles are compared
    // without trailing blanks and slash, so "上册 " equals "上册" and "下册 /" equals "下册". CNMARC
    // compares the $a subfields of the 200 one after another, USMARC the 245 $a without the $c.
    struct Case {
        const char* name;
        const char* marc;
        std::initializer_list<F> working;
        std::initializer_list<F> target;
        bool differ;
    } cases[] = {
        {"same ISBN with and without hyphens, same title", "cnmarc",
         {{"010", "  ", "|a978-7-111-12345-6"}, {"200", "1 ", "|a书名"}},
         {{"010", "  ", "|a9787111123456"}, {"200", "1 ", "|a书名"}}, false},
        {"ISBN differs", "cnmarc",
         {{"010", "  ", "|a9787111123456"}, {"200", "1 ", "|a书名"}},
         {{"010", "  ", "|a9787111123457"}, {"200", "1 ", "|a书名"}}, true},
        {"no ISBN in the working record: the title decides", "cnmarc",
         {{"200", "1 ", "|a书名"}},
         {{"010", "  ", "|a9787111123457"}, {"200", "1 ", "|a书名"}}, false},
        {"no ISBN in the target", "cnmarc",
         {{"010", "  ", "|a9787111123456"}, {"200", "1 ", "|a书名"}},
         {{"200", "1 ", "|a书名"}}, false},
        {"every $a of the 200", "cnmarc",
         {{"200", "1 ", "|a上册 |a下册"}},
         {{"200", "1 ", "|a上册|a下册 /"}}, false},
        {"a second $a differs", "cnmarc",
         {{"200", "1 ", "|a上册|a下册"}},
         {{"200", "1 ", "|a上册|a中册"}}, true},
        {"USMARC: first $a of 245, trailing slash", "usmarc",
         {{"020", "  ", "|a0306406152 (pbk.)"}, {"245", "10", "|aHistory /|cby X."}},
         {{"020", "  ", "|a0306406152 (pbk.)"}, {"245", "10", "|aHistory|cby Y."}}, false},
        {"USMARC: case counts", "usmarc",
         {{"245", "10", "|aHistory"}},
         {{"245", "10", "|ahistory"}}, true},
        {"many ISBNs, all the target's", "usmarc",
         {{"020", "  ", "|a1"}, {"020", "  ", "|a1"}, {"020", "  ", "|a1"}},
         {{"020", "  ", "|a1"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString marc = QString::fromLatin1(c.marc);
        EXPECT_EQ(OverwriteRecordsDiffer(MakeRecord(marc, c.working), marc, MakeRecord(marc, c.target)), c.differ);
    }
    // ISBN lists of any length.
    colfield many = MakeRecord("usmarc", {{"245", "10", "|aA"}});
    // Forty ISBNs match the target and only the 41st does not. The titles are equal, so the
    // difference is found only if the list is read to its end.
    for (int i = 0; i < 40; ++i) many.append("020", "  ", "|a0306406152", "usmarc", "nothing");
    many.append("020", "  ", "|a9999999999", "usmarc", "nothing");
    EXPECT_TRUE(OverwriteRecordsDiffer(many, "usmarc",
                                       MakeRecord("usmarc", {{"020", "  ", "|a0306406152"}, {"245", "10", "|aA"}})));
}

TEST_F(OverwriteTest, TheTargetIsCheckedAgainAfterAQuestion) {
    colfield target = Target();
    // Has the same fields as the target but is another object. The row that keeps window "2" and
    // names this record shows that the record's identity is compared, not its content.
    colfield other = Target();
    struct Case {
        const char* name;
        int flag;
        const char* workingTitle;
        MsgResult answer;
        std::optional<OverwriteTarget> later;  // what the window names once a question was shown
    } cases[] = {
        {"closed while asking to overwrite again", -1, nullptr, vbOK, std::nullopt},
        {"another window activated while asking", -1, nullptr, vbOK, OverwriteTarget{"3", &other, "cnmarc", 0}},
        {"another record in the same window", -1, nullptr, vbOK, OverwriteTarget{"2", &other, "cnmarc", 0}},
        {"closed while asking about the title", 0, "|a别的书名", vbYes, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colfield working = Working();
        if (c.workingTitle) working.RebuildSubfields(working.Item(5), QString::fromUtf8(c.workingTitle));
        const QStringList before = Lines(working);
        ScopedScriptedPrompts prompts;
        prompts.answer(c.answer);
        const OverwriteTargetLookup lookup = [&]() -> std::optional<OverwriteTarget> {
            // Before the first prompt the lookup names the original target; from then on it gives
            // the row's later state, as if the user had closed or changed the window while the
            // question was open.
            if (prompts.asked().isEmpty()) return OverwriteTarget{"2", &target, "cnmarc", 0};
            return c.later;
        };
        int flag = c.flag;
        EXPECT_FALSE(RunOverwrite(working, "cnmarc", flag, lookup));
        // One message is the question, the other the refusal that follows the positive answer. The
        // assertion stops the test here, because last() needs a list that is not empty.
        ASSERT_EQ(prompts.messages().size(), 2);
        EXPECT_EQ(prompts.messages().last(), QStringLiteral("没有可替换记录"));
        EXPECT_EQ(Lines(working), before);
        EXPECT_EQ(flag, c.flag);
    }
}

TEST_F(OverwriteTest, TheWindowPlacesTheFields) {
    colfield target = Target();
    colfield working = Working();
    QList<OverwriteField> placed;
    int flag = 0;
    ASSERT_TRUE(RunOverwrite(
        working, "cnmarc", flag, [&] { return std::optional<OverwriteTarget>(OverwriteTarget{"2", &target, "cnmarc", 0}); },
        [&](const QString& tag, const QString& content, const QString& indicators, int occurrence) {
            placed.append({tag, content, indicators, occurrence});
        }));
    // The expected list is built from a fresh working record, so it does not depend on what the
    // run did to the one passed in.
    EXPECT_EQ(placed, OverwriteFields(Working(), target));
    EXPECT_EQ(Lines(working), Lines(Working())) << "the window's placement does the changing";
}

}  // namespace
