// What the query dialog reads from the settings store and writes back.
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "query/query_dialog_settings.h"
#include "query/query_strings.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// The use number is the key and the caption the value. Use 99 is absent, which the limit field
// test relies on.
void SeedPoints() {
    // Needs a name so that it lives until the last save; an unnamed temporary would be destroyed
    // on this line.
    SettingsBatch batch;
    const std::pair<const char*, const char*> points[] = {
        {"4", "题名"}, {"1003", "责任者"}, {"2003", "责任者(含规范)"}, {"21", "主题词"},
        {"54", "语种"}, {"1031", "文献类型"}, {"5", "丛编题名"},
    };
    for (const auto& [use, caption] : points) SaveSetting(kAppMain, "Query_Points", use, caption);
}

// The keys count from 1, so captions[0] goes to cboCustomKey1. Keys beyond the list are neither
// written nor cleared, so a shorter list needs the section deleted first.
void SeedRows(const QStringList& captions) {
    for (int i = 0; i < captions.size(); ++i)
        SaveSetting(kAppMain, "searchfield", QStringLiteral("cboCustomKey%1").arg(i + 1), captions[i]);
}

}  // namespace

// The steps build on one store: the first read needs Query_Points to be absent, the second needs
// it present but searchfield still missing.
TEST(QueryDialogSettings, ReadingStopsWhereASectionIsMissing) {
    {
        ScopedScriptedPrompts prompts;
        const QueryDialogSettings s = ReadQueryDialogSettings();
        EXPECT_EQ(s.stop, QueryDialogSettings::Stop::NoAccessPoints);
        EXPECT_TRUE(s.additionPoints.isEmpty());
        EXPECT_EQ(prompts.messages(), QStringList{"注册表为空，请运行注册表生成程序"});
    }
    SeedPoints();
    {
        // A new prompts object for the second read, so the message of the first isn't counted
        // again.
        ScopedScriptedPrompts prompts;
        const QueryDialogSettings s = ReadQueryDialogSettings();
        EXPECT_EQ(s.stop, QueryDialogSettings::Stop::NoSearchFields);
        // The access points were read: sorted, without the "(含规范)" variants.
        QStringList expected{"题名", "责任者", "主题词", "语种", "文献类型", "丛编题名"};
        // Sorted with QStringList's own comparison, so the literals above can stay in seeding
        // order.
        expected.sort();
        EXPECT_EQ(s.additionPoints, expected);
        EXPECT_TRUE(s.rowCaptions.isEmpty());
        EXPECT_EQ(prompts.messages(), QStringList{"注册表错误"});
    }
}

TEST(QueryDialogSettings, RowsSavedChoicesAndAlternatives) {
    SeedPoints();
    SaveSetting(kAppMain, "titlefield", "1", "题名");
    SaveSetting(kAppMain, "titlefield", "2", "丛编题名");
    struct Case {
        const char* name;
        QStringList rows;
        QString savedTitle, savedCreator;
        bool creatorSection;
        QStringList rowCaptions;
        QString queryTitle, queryCreator;
        // nullopt means that no list was read, because the section or the row is missing; an empty
        // list means that the section exists but holds no values. The two must not be merged.
        std::optional<QStringList> title, creator;
    } cases[] = {
        {"defaults; a section missing gives no list", {"题名", "责任者", "主题词"}, "", "", false,
         {"题名", "责任者", "主题词", "", "", "", "", ""}, "题名", "责任者", QStringList{"题名", "丛编题名"},
         std::nullopt},
        {"saved choices; a caption with blanks still names the row; an empty list is a list",
         {"主题词", " 责任者 ", "题名"}, "丛编题名", "责任者(含规范)", true,
         {"主题词", " 责任者 ", "题名", "", "", "", "", ""}, "丛编题名", "责任者(含规范)",
         QStringList{"题名", "丛编题名"}, QStringList{}},
        {"no title or creator row: their lists are not read", {"主题词", "语种"}, "", "", true,
         {"主题词", "语种", "", "", "", "", "", ""}, "题名", "责任者", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case saved. Without this the third case, which writes only two
        // rows, would still find 题名 in cboCustomKey3 from the second and read a title list. The
        // titlefield section is the same for every case and stays.
        DeleteSetting(kAppMain, "searchfield");
        DeleteSetting(kAppMain, "institution");
        DeleteSetting(kAppMain, "creatorfield");
        SeedRows(c.rows);
        // An empty string here means the key is not written at all, so the read has to fall back
        // to 题名 or 责任者.
        if (!c.savedTitle.isEmpty()) SaveSetting(kAppMain, "institution", "QueryTitle", c.savedTitle);
        if (!c.savedCreator.isEmpty()) SaveSetting(kAppMain, "institution", "QueryCreator", c.savedCreator);
        // A section below it makes the section exist without values of its own.
        if (c.creatorSection) SaveSetting(kAppMain, "creatorfield\\below", "1", "x");
        ScopedScriptedPrompts prompts;
        const QueryDialogSettings s = ReadQueryDialogSettings();
        EXPECT_TRUE(prompts.messages().isEmpty());
        EXPECT_EQ(s.stop, QueryDialogSettings::Stop::None);
        // Always eight captions: rows without a saved key come back as empty strings, and blanks
        // around a caption are kept as stored.
        EXPECT_EQ(s.rowCaptions, c.rowCaptions);
        EXPECT_EQ(s.queryTitle, c.queryTitle);
        EXPECT_EQ(s.queryCreator, c.queryCreator);
        EXPECT_EQ(s.titleAlternatives, c.title);
        EXPECT_EQ(s.creatorAlternatives, c.creator);
    }
}

TEST(QueryDialogSettings, EmptySearchFieldsGetTitleWrittenButShowNone) {
    SeedPoints();
    SeedRows({"", "", ""});
    // This read also writes to the store, so its result must be kept for the next check: a second
    // read would already show "Title".
    const QueryDialogSettings s = ReadQueryDialogSettings();
    EXPECT_EQ(s.rowCaptions, QStringList(8));
    EXPECT_EQ(GetSetting(kAppMain, "searchfield", "cboCustomKey1"), "Title");
    EXPECT_EQ(ReadQueryDialogSettings().rowCaptions[0], "Title");
}

TEST(QueryDialogSettings, FontAndRowChoicesAreKept) {
    const QStringList installed{"Noto Sans", "宋体", "DejaVu Serif"};
    // Nothing is saved yet, so this is the default. The same name is returned further down even
    // when the installed list lacks it.
    EXPECT_EQ(ReadQueryFont(installed), "宋体");
    SaveQueryDialogChoices("DejaVu Serif");
    EXPECT_EQ(ReadQueryFont(installed), "DejaVu Serif");
    EXPECT_EQ(ReadQueryFont({"Noto Sans"}), "宋体");  // no longer installed
    // Saving only a font must not create the row keys; the "unset" fallback tells an absent key
    // from an empty one.
    EXPECT_EQ(GetSetting(kAppMain, "institution", "QueryTitle", "unset"), "unset");

    SaveQueryDialogChoices("Noto Sans", QString("丛编题名"), std::nullopt);
    EXPECT_EQ(GetSetting(kAppMain, "institution", "QueryFont"), "Noto Sans");
    EXPECT_EQ(GetSetting(kAppMain, "institution", "QueryTitle"), "丛编题名");
    EXPECT_EQ(GetSetting(kAppMain, "institution", "QueryCreator", "unset"), "unset");
    // nullopt leaves a stored choice alone, while an empty string is a value and is written: 丛编题名
    // survives and QueryCreator changes from absent to "".
    SaveQueryDialogChoices("Noto Sans", std::nullopt, QString(""));
    EXPECT_EQ(GetSetting(kAppMain, "institution", "QueryTitle"), "丛编题名");
    EXPECT_EQ(GetSetting(kAppMain, "institution", "QueryCreator", "unset"), "");
}

TEST(QueryDialogSettings, LimitFieldsInMemberOrder) {
    SeedPoints();
    {
        ScopedScriptedPrompts prompts;
        // A member list of blanks counts as having no fields, so the user is told and the result
        // is empty.
        SaveSetting(kAppMain, "limit_field_selection", "member", "  ");
        EXPECT_TRUE(ReadLimitFields().isEmpty());
        ASSERT_EQ(prompts.asked().size(), 1);
        EXPECT_EQ(prompts.asked()[0].text, "没有限制性检索字段");
        EXPECT_EQ(prompts.asked()[0].title, "Brelmio");
    }
    // Split at the commas with blanks trimmed, so " 54" still finds 语种. The empty piece between
    // the two commas keeps its place as a field without caption or choices, which makes four
    // fields.
    SaveSetting(kAppMain, "limit_field_selection", "member", "1031, 54,,99");
    // Choices sit in a subsection named after the use number. The list read back ends with an
    // extra empty entry, so two saved choices give three. Use 1031 has no subsection and gets
    // nullopt.
    SaveSetting(kAppMain, "limit_field_selection\\54", "1", "CHI--中文");
    SaveSetting(kAppMain, "limit_field_selection\\54", "2", "ENG--英文");
    SaveSetting(kAppMain, "limit_field_selection\\99", "1", "x");
    // Stored under the caption, not the use number, and with the bare code rather than the whole
    // choice "ENG--英文".
    SaveSetting(kAppMain, kLimitInForceSection, "语种", "ENG");
    ScopedScriptedPrompts prompts;
    const QList<LimitField> fields = ReadLimitFields();
    EXPECT_TRUE(prompts.messages().isEmpty());
    struct Expected {
        QString caption;
        std::optional<QStringList> choices;
        QString inForce;
    } expected[] = {
        {"文献类型", std::nullopt, ""},
        {"语种", QStringList{"CHI--中文", "ENG--英文", ""}, "ENG"},
        {"", std::nullopt, ""},
        {"", QStringList{"x", ""}, ""},  // a use without an access point keeps its list
    };
    ASSERT_EQ(fields.size(), std::size(expected));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fields[i].caption, expected[i].caption);
        EXPECT_EQ(fields[i].choices, expected[i].choices);
        EXPECT_EQ(fields[i].inForce, expected[i].inForce);
    }
}

TEST(QueryDialogSettings, ConfirmedLimitsReplaceTheOnesInForce) {
    SaveSetting(kAppMain, kLimitInForceSection, "出版者", "old");
    // Saving only adds or replaces single captions, so without clearing first the old 出版者 limit
    // would stay in force next to the new ones.
    ClearLimitsInForce();
    const std::pair<QString, QString> boxes[] = {
        {"语种", "CHI--中文"},   // the value before the dashes
        {"文献类型", "   "},     // blanks: nothing to limit
        {"", "x"},               // no caption: cannot be searched
        {"出版日期", "2001"},    // typed text without dashes is kept whole
    };
    for (const auto& [caption, text] : boxes) SaveLimitInForce(caption, text);
    // Two of the four boxes remain, in the order they were saved, with "CHI--中文" cut to CHI.
    EXPECT_EQ(GetAllSettings(kAppMain, kLimitInForceSection), (QList<SettingPair>{{"语种", "CHI"}, {"出版日期", "2001"}}));
    const QList<LimitTerm> inForce = LimitsInForce();
    ASSERT_EQ(inForce.size(), 2);
    EXPECT_EQ(inForce[1].caption, "出版日期");
}
