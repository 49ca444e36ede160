/*
 * Drives the credits' scroll through moving, resting and starting over; the caller holds the
 * counter, which each tick advances.
 */
#include "shell/about_box.h"

#include <gtest/gtest.h>

namespace {

TEST(AboutBox, CreditsScrollPauseAndStartOver) {
    int c = 0;
    int top = 0, moves = 0, still = 0;
    for (int i = 0; i < 700; ++i) {
        auto t = AboutScrollTick(c);
        ASSERT_TRUE(t);
        top = *t;
        ++moves;
    }
    EXPECT_EQ(top, -1400);  // 2 twips a tick
    EXPECT_TRUE(AboutScrollTick(c));  // tick 701 still moves
    for (int i = 0; i < 60; ++i) still += !AboutScrollTick(c);
    EXPECT_EQ(still, 60);
    // Tick 762 (700 + 1 + 60 before it): the counter restarts at 16, and 16 × -2 is -32.
    auto restart = AboutScrollTick(c);
    ASSERT_TRUE(restart);
    EXPECT_EQ(*restart, -32);
    EXPECT_EQ(c, 16);
    EXPECT_EQ(*AboutScrollTick(c), -34);
    EXPECT_EQ(AboutVersionText(), "版本： 3.3.9");
}

}  // namespace
