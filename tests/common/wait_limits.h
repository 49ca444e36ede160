#pragma once
// How long a test waits for what it expects to come: a server or program to
// start and say its port, an answer, a window, a dialog, a line in a log, a
// child process to end.  The limit ends a wait only when what is waited for
// never comes (the test then fails, saying what it waited for).  It lies far
// beyond what the slowest loaded machine needs (CI runs the sanitizer build
// at load 20, where a test server took more than 10 s to print its port)
// and well inside the five minutes CTest gives each test
// (tests/CMakeLists.txt).
//
// A wait that looks for nothing to happen ("nothing more comes", a process
// that must still be running) watches for a fixed time of its own, and a
// poll step inside a wait (one read, one connection attempt) is short: they
// are not this limit.
constexpr int kWaitLimitMs = 120000;
