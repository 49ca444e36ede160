#pragma once
// The command-table check both editor windows' tests run (the bibliographic
// editor's in tests/editorwindow_ui, the authority editor's in
// tests/authority_ui): every menu item, every popup item, every toolbar key
// and every Ctrl key of the window's command table runs its command exactly
// once, and nothing else.  Each command is counted where it runs: the
// window's own commands where its dispatch table holds them, the commands
// of other subsystems where they are registered.
#include "editor/editor_command_table.h"
#include "editorwindow/ui/editor_frame.h"
#include "ui_input.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMenu>
#include <QStringList>

#include <functional>

namespace every_action {

// One way into a command: what it is, the command id it must run, and how a
// person fires it.
struct Route {
    QString what;
    QString id;
    std::function<void()> fire;
};

// Triggers an action as the user would once it shows: a hidden or disabled
// one is shown and enabled for the moment.
inline void Trigger(QAction* a) {
    const bool visible = a->isVisible(), enabled = a->isEnabled();
    a->setVisible(true);
    a->setEnabled(true);
    a->trigger();
    a->setEnabled(enabled);
    a->setVisible(visible);
}

// Every way the table names: the menu items (submenus open only), the popup
// items, the toolbar keys (those without a command run nothing) and the
// window's Ctrl keys, sent to the window.
inline QList<Route> TableRoutes(EditorFrame& w) {
    const EditorCommandTable& table = w.CommandTable();
    QList<Route> routes;
    for (const EditorMenuItem& item : table.menuItems) {
        if (item.menu.isEmpty() || item.submenu) continue;
        QAction* a = w.MenuItem(item.name);
        EXPECT_TRUE(a) << item.name.toStdString();
        if (a) routes << Route{"menu " + item.name, item.name, [a] { Trigger(a); }};
    }
    for (const EditorPopupItem& item : table.popupItems) {
        if (item.separator) continue;
        QAction* a = w.pop_modify ? w.pop_modify->findChild<QAction*>(item.name) : nullptr;
        EXPECT_TRUE(a) << item.name.toStdString();
        if (a) routes << Route{"popup " + item.name, item.command, [a] { Trigger(a); }};
    }
    for (const EditorToolKey& key : table.toolbarKeys) {
        QAction* a = w.ToolButton(key.key);
        EXPECT_TRUE(a) << key.key.toStdString();
        if (a) routes << Route{"tool " + key.key, key.command, [a] { Trigger(a); }};
    }
    for (auto it = table.ctrlKeys.cbegin(); it != table.ctrlKeys.cend(); ++it) {
        const QChar letter = it.key();
        routes << Route{QStringLiteral("window Ctrl+") + letter, it.value(), [&w, letter] {
                            PressKey(&w, Qt::Key(Qt::Key_A + (letter.unicode() - 'A')), Qt::ControlModifier);
                        }};
    }
    return routes;
}

// Counts every command of a window where it runs.  `registeredIdOf` names
// the registered command a dispatch entry runs (empty: the window's own);
// `registerCounter` registers a counter under a registered id in the
// window kind's registry.
class Counter {
public:
    Counter(EditorFrame& w, const std::function<QString(const QString& id)>& registeredIdOf,
            const std::function<void(const QString& id, std::function<void()> count)>& registerCounter)
        : m_registeredIdOf(registeredIdOf) {
        for (const EditorRegisteredCommand& c : w.CommandTable().registered)
            registerCounter(c.id, [this, id = c.id] { ++m_runs[id]; });
        for (auto it = w.commands.begin(); it != w.commands.end(); ++it) {
            const QString id = it.key();
            if (!registeredIdOf(id).isEmpty()) continue;  // runs a registered command, counted there
            it.value() = [this, id] { ++m_runs[id]; };
        }
    }

    // The command a route must run, counted as "id=1", or nothing.
    QString Expected(const QString& id) const {
        if (id.isEmpty()) return {};
        const QString registered = m_registeredIdOf(id);
        return (registered.isEmpty() ? id : registered) + QStringLiteral("=1");
    }

    // Fires and answers what ran, "id=count" sorted.
    QString RunsOf(const std::function<void()>& fire) {
        m_runs.clear();
        fire();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        QStringList out;
        for (auto it = m_runs.cbegin(); it != m_runs.cend(); ++it) out << it.key() + "=" + QString::number(it.value());
        out.sort();
        return out.join(',');
    }

private:
    std::function<QString(const QString&)> m_registeredIdOf;
    QHash<QString, int> m_runs;
};

}  // namespace every_action
