// The program started twice, as two real processes.
#include "probe_start.h"
#include "wait_limits.h"

namespace {

// The program started twice, each start a process of its own.
class TwoStarts : public ProbeStartTest {};

TEST_F(TwoStarts, SecondStartIsRefusedAndOnlyItEnds) {
    auto first = Start();
    const QString firstOut = WaitForLine(*first, "running");
    ASSERT_TRUE(firstOut.contains("running")) << firstOut.toStdString()
                                              << first->readAllStandardError().toStdString();
    EXPECT_FALSE(firstOut.contains("MSGBOX")) << firstOut.toStdString();

    auto second = Start();
    ASSERT_TRUE(second->waitForFinished(kWaitLimitMs));
    const QString secondOut = QString::fromUtf8(second->readAllStandardOutput());
    EXPECT_EQ(secondOut, "MSGBOX|Brelmio|程序已经运行，不能再次装载。\n");
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 1);

    // The first one runs on.
    EXPECT_FALSE(first->waitForFinished(500));
    EXPECT_EQ(first->state(), QProcess::Running);

    // A program that died without cleaning up does not block the next start.
    first->kill();
    ASSERT_TRUE(first->waitForFinished(kWaitLimitMs));
    auto third = Start();
    const QString thirdOut = WaitForLine(*third, "running");
    EXPECT_TRUE(thirdOut.contains("running")) << thirdOut.toStdString();
    EXPECT_FALSE(thirdOut.contains("MSGBOX")) << thirdOut.toStdString();
    third->kill();
    third->waitForFinished(10000);
}

}  // namespace
