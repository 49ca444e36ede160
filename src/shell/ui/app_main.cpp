/*
 * Takes the single-instance lock first and holds it until RunMain returns. A refused update or a
 * failed load skips the event loop but still reaches EndProgram.
 */
#include "shell/ui/app_main.h"

#include "platform/process_state.h"
#include "shell/program_end.h"
#include "platform/single_instance.h"
#include "shell/startup.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/frmLogin.h"
#include "platform/user_prompts.h"

#include <QApplication>

int RunMain() {
    SingleInstanceLock lock;
    if (!lock.TryAcquire()) {
        MsgBox(SecondInstanceMessage(), vbOKOnly + vbExclamation);
        return 1;
    }
    SetProgramEndHandler([](int code) { QCoreApplication::exit(code); });

    int code = 0;
    if (RunPendingUpdate()) {
        MDIMainForm frame;
        if (frame.Load() && !ProgramEndRequested()) {
            frame.showMaximized();
            code = QApplication::exec();
        }
    }
    // The frame is destroyed by now, and with it a login dialog shown over it; this deletes one
    // that never got a parent.
    frmLogin::ResetInstance();
    // Whatever way the program ends, the local database is closed cleanly.
    EndProgram(ProgramEndRequested() ? ProgramEndCode() : code);
    SetProgramEndHandler(nullptr);
    return ProgramEndCode();
}
