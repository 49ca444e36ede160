#pragma once
// A test that hangs says where: when one test case runs for longer than
// BRELMIO_TEST_HANG_SECONDS (default 270, under CTest's limit of 300; 0
// turns the report off, for a debugger's pauses), the stack of the thread
// that runs it is printed and the test program ends, so that the log shows
// the step that never returned rather than a bare time-out.  The end of the
// program after its last test (the application object, the web engine, the
// leak check) gets 90 s likewise.
#include <gtest/gtest.h>

// Installs the report for the calling thread's test run (call once, from main).
void InstallHangReport();
