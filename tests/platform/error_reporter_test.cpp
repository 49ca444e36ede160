/*
 * Checks which message box, if any, an error number or a configuration code leads to.
 * ScopedScriptedPrompts stands in for the user and records the boxes, so a test creates it first,
 * calls ShowErrorMessage or ShowConfigError, and then reads asked() or messages(). The MinOf
 * checks are settled by the compiler.
 */
#include "platform/error_reporter.h"
#include "platform/resource_strings.h"
#include "platform/user_prompts.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorReporter, KnownNumbersShowTheirFixedTexts) {
    struct Case {
        int number;
        const char* text;
    } cases[] = {
        {7, "内存溢出"},       {53, "文件没找到"},          {55, "文件已打开"},
        {75, "读取文件出错"},   {76, "路径没找到"},          {91, "数据库路径有误，请重新选择"},
        {3022, "关键字重复"},   {3024, "数据库路径有误，请重新设置"}, {3028, "数据库路径有误，请重新设置"},
        {3044, "数据库路径有误，请重新设置"},
    };
    ScopedScriptedPrompts prompts;
    for (const auto& c : cases) {
        // The record is emptied for each number, so a size of 1 means this call showed exactly one
        // box.
        prompts.clear();
        ShowErrorMessage(c.number, "ignored", "some description");
        ASSERT_EQ(prompts.asked().size(), 1) << c.number;
        EXPECT_EQ(prompts.asked()[0].text, QString::fromUtf8(c.text)) << c.number;
        EXPECT_EQ(prompts.asked()[0].title, "Brelmio");
        EXPECT_EQ(prompts.asked()[0].style, vbOKOnly);
    }
}

TEST(ErrorReporter, SyntaxErrorShowsDescriptionThenThePlace) {
    ScopedScriptedPrompts prompts;
    ShowErrorMessage(RuntimeError(3075, "查询表达式中有语法错误。"), "error_load");
    // The place is joined straight onto the description, with no separator.
    EXPECT_EQ(prompts.messages(), QStringList{"查询表达式中有语法错误。error_load"});
}

TEST(ErrorReporter, UnlistedNumbersAreShownWithNumberAndDescription) {
    ScopedScriptedPrompts prompts;
    for (int n : {5, 9, 13, 3021}) ShowErrorMessage(RuntimeError(n, "描述"));
    ASSERT_EQ(prompts.messages().size(), 4);
    EXPECT_EQ(prompts.messages()[0], "错误 5：描述");
    EXPECT_EQ(prompts.messages()[3], "错误 3021：描述");
}

TEST(ErrorReporter, CancelledFileDialogAndZeroStaySilent) {
    ScopedScriptedPrompts prompts;
    ShowErrorMessage(ErrNo::FileDialogCancelled);
    ShowErrorMessage(0);
    EXPECT_TRUE(prompts.asked().isEmpty());
}

TEST(ErrorReporter, ConfigErrorsOnlyForCodesZeroToFive) {
    ScopedScriptedPrompts prompts;
    // Codes 0 to 5 give the six texts in order; -1 and 6 lie just outside and must add nothing.
    for (int code = -1; code <= 6; ++code) ShowConfigError(code);
    EXPECT_EQ(prompts.messages(),
              (QStringList{"配置表中无缺省主机信息。", "未配置数据库的端口号信息。", "配置表中无缺省数据库信息。",
                           "配置表中无检索结果显示信息。", "所选记录无规范字段。", "配置表中未配置规范字段。"}));
    EXPECT_EQ(prompts.asked()[0].title, "Brelmio");
}

TEST(ErrorReporter, MinOf) {
    static_assert(MinOf(5, 3) == 3);
    static_assert(MinOf(3, 5) == 3);
    static_assert(MinOf(4, 4) == 4);
    // The smallest int is written as a subtraction because 2147483648 doesn't fit in an int.
    static_assert(MinOf(-2147483647 - 1, 7) == -2147483647 - 1);
}

}  // namespace
