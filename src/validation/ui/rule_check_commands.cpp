#include "validation/ui/rule_check_commands.h"

#include "editorwindow/ui/Formbm.h"
#include "editorwindow/ui/editor_hooks.h"
#include "platform/ui/dialog_guard.h"
#include "validation/rule_checker.h"
#include "validation/ui/frmcheck.h"

#include <QAction>
#include <QMenu>

namespace {

// The edit menu item that opens the dialog, placed directly after 数据检测.
void AddRuleCheckItem(Formbm& window) {
    QMenu* edit = window.findChild<QMenu*>(QStringLiteral("mnuedit"));
    if (!edit) return;
    QAction* checkData = nullptr;
    QAction* next = nullptr;
    const QList<QAction*> actions = edit->actions();
    for (int i = 0; i < actions.size(); ++i) {
        if (actions[i]->objectName() == QStringLiteral("mnuCheckData")) {
            checkData = actions[i];
            next = i + 1 < actions.size() ? actions[i + 1] : nullptr;
            break;
        }
    }
    auto* item = new QAction(QStringLiteral("约束检查"), edit);
    item->setObjectName(QStringLiteral("mnucheckmarc"));
    if (checkData) edit->insertAction(next, item);  // insertAction(nullptr, ...) appends
    else edit->addAction(item);
    const QString id = QStringLiteral("mnucheckmarc");
    window.commands[id] = [w = &window] { ShowRuleCheckDialog(*w); };
    QObject::connect(item, &QAction::triggered, &window, [w = &window, id] { w->RunCommand(id); });
}

}  // namespace

void ShowRuleCheckDialog(Formbm& window) {
    Guard([&window] {
        window.FinishCellEdit();
        frmcheck dialog(&window, &window);
        dialog.exec();
    });
}

void InstallRuleCheckCommands() {
    // The window's CheckMarc: its working record under its own format name.
    EditorHooks().CheckMarc.fn = [](Formbm& w, int readflag, const QString& checkstr) {
        return CheckMarc(w.Mcolfield_allRecord, w.Ms_marcstring, readflag, checkstr);
    };
    static bool added = false;
    if (added) return;
    added = true;
    AddEditorWindowSetup(AddRuleCheckItem);
}
