#include "platform/user_prompts.h"

#include <gtest/gtest.h>

namespace {

TEST(UserPrompts, ScriptedAnswersInOrderAndRecordsWhatWasAsked) {
    ScopedScriptedPrompts p;
    // Queued in the order of the calls below: the cancel, third here, reaches the third call,
    // OpenFileName, as nullopt.
    p.answer(vbNo).answerText("输入").answerCancel().answerText("/tmp/a.usu").answerColour(0x123456);
    EXPECT_EQ(MsgBox("继续?", vbYesNo + vbQuestion, "系统提示"), vbNo);
    EXPECT_EQ(Prompts().InputBox("名称", ""), std::optional<QString>("输入"));
    EXPECT_EQ(Prompts().OpenFileName("载入文件", "*.usu"), std::nullopt);
    EXPECT_EQ(Prompts().SaveFileName("保存", "*.usu"), std::optional<QString>("/tmp/a.usu"));
    EXPECT_EQ(Prompts().ChooseColour(0), std::optional<quint32>(0x123456));
    // Asserted, since the indexing below needs these entries.
    ASSERT_EQ(p.asked().size(), 5);
    EXPECT_EQ(p.asked()[0].title, "系统提示");
    EXPECT_EQ(p.asked()[0].style, vbYesNo + vbQuestion);
    EXPECT_EQ(p.asked()[1].title, "Brelmio");  // no title of its own: the product title
    EXPECT_EQ(p.asked()[2].kind, AskedPrompt::OpenFile);
    EXPECT_EQ(p.pendingAnswers(), 0);
}

TEST(UserPrompts, UnscriptedBoxesTakeTheirDefaultButton) {
    ScopedScriptedPrompts p;
    EXPECT_EQ(MsgBox("a", vbYesNo), vbYes);
    EXPECT_EQ(MsgBox("b", vbYesNo + vbDefaultButton2), vbNo);
    // The third button of Yes/No/Cancel is Cancel.
    EXPECT_EQ(MsgBox("c", vbYesNoCancel + vbDefaultButton3), vbCancel);
    EXPECT_EQ(MsgBox("d", vbOKCancel), vbOK);
    EXPECT_EQ(MsgBox("e"), vbOK);
    EXPECT_EQ(Prompts().InputBox("x"), std::nullopt);
}

TEST(UserPrompts, ScopedPromptsRestoreThePreviousOnes) {
    ScopedScriptedPrompts outer;
    {
        ScopedScriptedPrompts inner;
        MsgBox("inner");
        EXPECT_EQ(inner.messages(), QStringList{"inner"});
    }
    // The inner scope has ended, so this box must land in outer, which never saw "inner".
    MsgBox("outer");
    EXPECT_EQ(outer.messages(), QStringList{"outer"});
}

}  // namespace
