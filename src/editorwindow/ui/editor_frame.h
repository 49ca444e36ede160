#pragma once
// The frame both editor windows stand on (the bibliographic editor Formbm
// and the authority editor Formgf): their menus, the grid's popup menu and
// the toolbar, built from the window kind's command table
// (editor/editor_command_table.h) with each item connected once to the
// window's dispatch table; the window's Ctrl keys, wherever the focus is in
// the window (the grid keeps its own); the frame's window list in the
// 窗口 menu; closing the window's MDI child from its File menu; and the
// splitter between the field tree and the grid, which stops at 1300 twips
// and at the window's width - 1500.
#include "editor/editor_command_table.h"
#include "shell/ui/mdi_child_form.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QSplitter;
class QToolBar;

class EditorFrame : public MdiChildForm {
    Q_OBJECT
public:
    explicit EditorFrame(const EditorCommandTable& table, QWidget* parent = nullptr);
    ~EditorFrame() override;

    const EditorCommandTable& CommandTable() const { return m_table; }

    // The dispatch table: one function per command id.  Menu items, popup
    // items, toolbar keys and Ctrl keys run through RunCommand; an id
    // without a function does nothing, and an exception a command throws is
    // shown.
    QHash<QString, std::function<void()>> commands;
    virtual void RunCommand(const QString& id);
    void Toolbar1_ButtonClick(const QString& key);
    // The window's Ctrl keys: true when the key ran a command.
    bool Form_KeyDown(int key, Qt::KeyboardModifiers modifiers);

    // A menu item, or an item of the popup menu, by name (nullptr: none).
    QAction* MenuItem(const QString& name) const;
    // A toolbar button by key (nullptr: none).
    QAction* ToolButton(const QString& key) const;
    // A menu or submenu by name (nullptr: none).
    QMenu* Menu(const QString& name) const;
    QList<QMenu*> OwnMenus() const override { return m_topMenus; }

    QToolBar* Toolbar1 = nullptr;
    QMenu* pop_modify = nullptr;  // the grid's popup menu

protected:
    // Builds the menus, the toolbar's keys and the popup menu from the
    // table; each item runs its command through RunCommand, once.
    void BuildMenus();
    void BuildToolbar();
    void BuildPopupMenu();
    // Captions from the resource strings, where the table names one and the
    // string table has it.
    void ApplyResourceCaptions();
    // The separator the table put before a menu item (nullptr: none).
    QAction* SeparatorBefore(const QString& itemName) const { return m_separators.value(itemName); }

    // The dispatch function of a command another subsystem registers under
    // `registeredId`: says "<caption>尚不可用。" while none is registered;
    // otherwise runs `before` (false: stop) and then the command.
    std::function<void()> Registered(const QString& registeredId, std::function<bool()> before = {});
    // The window kind's registry.
    virtual bool HasRegisteredCommand(const QString& id) const = 0;
    virtual void RunRegisteredCommand(const QString& id) = 0;

    // The MDI child frame of the window, or the window before it has one.
    QWidget* FrameWidget() const;
    // 关闭(&C): the window's MDI child closes (its closing question and
    // unload follow), so no empty frame stays.
    void CloseWindow();
    // The frame's list of open windows follows the items of `windowMenu`
    // each time it opens.
    void AttachWindowList(QMenu* windowMenu);
    // The window's Ctrl keys reach the window from `w` (the field tree, a
    // strip box) instead of the widget's own use of them.
    void RouteCtrlKeys(QWidget* w);
    // A drag of the splitter lays the window out for the tree's new width
    // (SplitterMovedTo with its place in twips), which the window holds
    // between 1300 and its width - 1500 (SplitTreeWidth).
    void HoldSplitter(QSplitter* splitter);
    virtual void SplitterMovedTo(int twips) = 0;
    // Runs after every event that may have changed the window's record
    // (GuardedApplication::eventHandled): the grid settles on its record.
    virtual void SettleAfterEvent() {}
    // The window stops settling after events (its destructor, before its
    // parts go).
    void StopSettling() { disconnect(m_settle); }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const EditorCommandTable& m_table;
    QHash<QString, QMenu*> m_menus;
    QList<QMenu*> m_topMenus;
    QHash<QString, QAction*> m_menuItems;
    QHash<QString, QAction*> m_separators;
    QHash<QString, QAction*> m_toolButtons;
    QList<QWidget*> m_routed;
    QSplitter* m_splitter = nullptr;
    bool m_inSplitter = false;
    QMetaObject::Connection m_settle;  // the settle after every event
};
