#pragma once
// The start routine: one instance only, a pending update first, then the
// frame with its load step, then the event loop until the program ends.
// The caller has made the QApplication and installed the prompts.

// Returns the process exit code: 0 after a normal end, 1 when another
// instance is running.
int RunMain();
