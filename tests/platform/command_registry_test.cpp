/*
 * Takes a command registry through a hit, a miss, a replacement and an emptied entry, with a
 * message-recording prompt object installed to check what the user is told.
 */
#include "platform/command_registry.h"
#include "platform/user_prompts.h"

#include <gtest/gtest.h>

namespace {
struct Window {
    int runs = 0;
};
}  // namespace

TEST(CommandRegistry, RegisteredCommandsRunOnceAndOthersSayTheyAreNotAvailable) {
    ScriptedPrompts prompts;
    SetPrompts(&prompts);
    CommandRegistry<Window> registry;
    registry.Register(QStringLiteral("mnuCheckData"), [](Window& w) { ++w.runs; });
    Window w;

    registry.RunOrSayNotAvailable(QStringLiteral("mnuCheckData"), w, QStringLiteral("数据检测"));
    EXPECT_EQ(w.runs, 1);
    EXPECT_TRUE(prompts.messages().isEmpty());

    registry.RunOrSayNotAvailable(QStringLiteral("mnuSubmit"), w, QStringLiteral("提交"));
    EXPECT_EQ(w.runs, 1);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("提交尚不可用。")});
    EXPECT_FALSE(registry.Run(QStringLiteral("mnuSubmit"), w));

    // A later registration replaces the first; an empty function counts as none.
    registry.Register(QStringLiteral("mnuCheckData"), [](Window& w) { w.runs += 10; });
    EXPECT_TRUE(registry.Run(QStringLiteral("mnuCheckData"), w));
    // 1 from the first handler plus 10 from its replacement; 12 would mean both ran.
    EXPECT_EQ(w.runs, 11);
    registry.Register(QStringLiteral("mnuCheckData"), {});
    EXPECT_FALSE(registry.Has(QStringLiteral("mnuCheckData")));
    // The installed pointer refers to a local, so it is cleared before that object dies. EXPECT
    // checks, unlike ASSERT, still reach this line after a failure.
    SetPrompts(nullptr);
}
