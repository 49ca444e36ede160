#pragma once
// The commands of one kind of window (the bibliographic editor, the search
// window, the authority editor), by command id.
//
// A window reaches every menu item, popup item, toolbar key and shortcut
// through a command id (its table maps each way in to one id).  Commands the
// window carries out itself it keeps; a command whose work belongs to another
// subsystem is registered here once, at start-up, by the application
// (src/app/), as a function over the window's context interface:
//
//   EditorCommandRegistry().Register(QStringLiteral("mnuCheckData"),
//                                    [](EditorWindowContext& w) { RunDataCheck(w); });
//
// A command nobody registered tells the user so (RunOrSayNotAvailable):
// caption + "尚不可用。", and nothing else happens.
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// Tells the user that a command is not available yet: caption + "尚不可用。"
// in a message box titled with the product title.
void SayNotAvailable(const QString& caption);

template <class Context>
class CommandRegistry {
public:
    using Command = std::function<void(Context&)>;

    // Registers the command of `id`.  Each id is registered once; a second
    // registration replaces the first (tests install their own).
    void Register(const QString& id, Command command) { m_commands.insert(id, std::move(command)); }
    void Unregister(const QString& id) { m_commands.remove(id); }
    void Clear() { m_commands.clear(); }

    bool Has(const QString& id) const {
        const auto it = m_commands.constFind(id);
        return it != m_commands.constEnd() && static_cast<bool>(*it);
    }
    QStringList Ids() const { return m_commands.keys(); }

    // Runs the command of `id` on the window's context; false when none is
    // registered (nothing runs).
    bool Run(const QString& id, Context& context) const {
        const auto it = m_commands.constFind(id);
        if (it == m_commands.constEnd() || !*it) return false;
        (*it)(context);
        return true;
    }

    // Runs the command, or says caption + "尚不可用。" when none is registered.
    void RunOrSayNotAvailable(const QString& id, Context& context, const QString& caption) const {
        if (!Run(id, context)) SayNotAvailable(caption);
    }

private:
    QHash<QString, Command> m_commands;
};
