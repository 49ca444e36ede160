#pragma once
// What every search window uses of other parts of the program, registered
// once at start-up from src/app/ (RegisterSearchWindowCommands):
//
//   SearchWindowServicesRegistry().endProgram = [] { EndProgram(); };
//
// An empty member is a service nobody offers yet: the window goes on
// without it, as it says below.
#include "query/ui/frmQuery.h"

#include <QString>

#include <functional>

struct SearchWindowServices {
    // Ends the program ("退出", after the session's own steps); without it
    // the window's 退出 forgets the logins and goes no further.
    std::function<void()> endProgram;
    // The special-character picker of the query dialog's "插入符号" key;
    // without it the key does nothing.
    frmQuery::SpecialCharPicker pickSpecialChar;
};

SearchWindowServices& SearchWindowServicesRegistry();
