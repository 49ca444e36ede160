#pragma once
// The end of the program.  Ending stops the process at once: no window is
// asked to close and nothing is saved, but the local temporary database is
// closed cleanly first.
#include <functional>

// Closes the local database, marks the end in the process state and calls
// the handler the application installed (which stops its event loop).
// Start-up code that runs before the event loop checks ProgramEndRequested().
void EndProgram(int code = 0);
bool ProgramEndRequested();
int ProgramEndCode();

// The application's way of stopping its event loop; none in tests.
void SetProgramEndHandler(std::function<void(int)> handler);
