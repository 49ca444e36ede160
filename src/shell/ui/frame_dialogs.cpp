/*
 * Keeps one process-wide table from dialog kind to the function that shows it; registering an
 * empty function removes the entry, after which HasFrameDialog answers false and ShowFrameDialog
 * does nothing.
 */
#include "shell/ui/frame_dialogs.h"

#include <QHash>

namespace {
QHash<int, FrameDialogOpener>& Openers() {
    static QHash<int, FrameDialogOpener> openers;
    return openers;
}
}  // namespace

void SetFrameDialog(FrameDialog which, FrameDialogOpener opener) {
    if (opener) Openers().insert(int(which), std::move(opener));
    else Openers().remove(int(which));
}

bool HasFrameDialog(FrameDialog which) { return Openers().contains(int(which)); }

void ShowFrameDialog(FrameDialog which, QWidget* parent) {
    auto it = Openers().constFind(int(which));
    if (it != Openers().constEnd()) (*it)(parent);
}
