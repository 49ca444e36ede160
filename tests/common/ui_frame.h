#pragma once
// The main window as window tests need it: shown and loaded (search
// window 1 open), over whatever configuration the test seeded first.
#include "shell/ui/MDIMainForm.h"

#include <QSize>

#include <memory>

// Shows a new frame, at `size` when one is given, and runs its load step;
// null when the load step failed.
inline std::unique_ptr<MDIMainForm> ShowLoadedFrame(QSize size = {}) {
    auto frame = std::make_unique<MDIMainForm>();
    if (size.isValid()) frame->resize(size);
    frame->show();
    if (!frame->Load()) return nullptr;
    return frame;
}
