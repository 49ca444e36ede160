/*
 * Closes the local database, records the end request with its code, and then calls the handler.
 * Without a handler the request is only recorded.
 */
#include "shell/program_end.h"

#include "platform/database.h"
#include "platform/process_state.h"

namespace {
std::function<void(int)>& Handler() {
    static std::function<void(int)> handler;
    return handler;
}
}  // namespace

void EndProgram(int code) {
    ProcessState& s = AppState();
    if (s.db_local) {
        s.db_local->Close();
        s.db_local.reset();
    }
    s.flag_programend = true;
    s.n_programendcode = code;
    // Called last, so the handler already finds the flag and code set.
    if (Handler()) Handler()(code);
}

bool ProgramEndRequested() { return AppState().flag_programend; }
int ProgramEndCode() { return AppState().n_programendcode; }

void SetProgramEndHandler(std::function<void(int)> handler) { Handler() = std::move(handler); }
