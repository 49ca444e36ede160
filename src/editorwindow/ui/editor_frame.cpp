#include "editorwindow/ui/editor_frame.h"

#include "platform/command_registry.h"
#include "platform/error_reporter.h"
#include "platform/resource_strings.h"
#include "platform/twips.h"
#include "platform/ui/guarded_application.h"
#include "shell/ui/MDIMainForm.h"

#include <QAction>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>

#include <exception>

EditorFrame::EditorFrame(const EditorCommandTable& table, QWidget* parent) : MdiChildForm(parent), m_table(table) {
    // After every event the window settles what it shows: the grid draws
    // its record anew, and no cell keeps text of an edit that ended.
    if (GuardedApplication* app = GuardedApplication::guarded())
        m_settle = connect(app, &GuardedApplication::eventHandled, this, [this] { SettleAfterEvent(); });
}

EditorFrame::~EditorFrame() {
    // The window's part is gone from here on: nothing settles it.
    disconnect(m_settle);
    for (QWidget* w : m_routed)
        if (w) w->removeEventFilter(this);
}

void EditorFrame::BuildMenus() {
    for (const EditorMenuItem& item : m_table.menuItems) {
        if (item.menu.isEmpty()) {
            auto* m = new QMenu(item.caption, this);
            m->setObjectName(item.name);
            m_menus.insert(item.name, m);
            m_topMenus << m;
            m_menuItems.insert(item.name, m->menuAction());
            continue;
        }
        QMenu* parentMenu = m_menus.value(item.menu);
        if (!parentMenu) continue;
        if (item.separatorBefore) {
            QAction* sep = parentMenu->addSeparator();
            sep->setVisible(!item.hidden);
            m_separators.insert(item.name, sep);
        }
        QAction* a = nullptr;
        if (item.submenu) {
            auto* sub = parentMenu->addMenu(item.caption);
            sub->setObjectName(item.name);
            m_menus.insert(item.name, sub);
            a = sub->menuAction();
        } else {
            a = parentMenu->addAction(item.caption);
            const QString id = item.name;
            connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        }
        a->setObjectName(item.name);
        a->setVisible(!item.hidden);
        if (!item.shortcut.isEmpty()) {
            // Shown beside the caption; the key itself runs through the
            // window's Ctrl keys, so it only acts here while the menu is open.
            a->setShortcut(QKeySequence(item.shortcut));
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        m_menuItems.insert(item.name, a);
    }
}

void EditorFrame::BuildToolbar() {
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    for (const EditorToolKey& k : m_table.toolbarKeys) {
        QAction* a = Toolbar1->addAction(k.tip.isEmpty() ? k.key : k.tip);
        a->setObjectName(k.key);
        a->setToolTip(k.tip);
        a->setData(k.image);
        if (k.disabled) a->setEnabled(false);
        const QString key = k.key;
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        m_toolButtons.insert(k.key, a);
        // A key clicked leaves the keyboard focus where it is: the cell being
        // edited stays open for the key's command (a special character goes
        // into it).
        if (QWidget* button = Toolbar1->widgetForAction(a)) button->setFocusPolicy(Qt::NoFocus);
    }
}

void EditorFrame::BuildPopupMenu() {
    pop_modify = new QMenu(this);
    pop_modify->setObjectName(QStringLiteral("pop_modify"));
    // Each item runs its command, once; the commands of later subsystems say
    // their caption until they are registered.
    for (const EditorPopupItem& p : m_table.popupItems) {
        QAction* item = p.separator ? pop_modify->addSeparator() : pop_modify->addAction(p.caption);
        item->setObjectName(p.name);
        if (p.separator) continue;
        const QString id = p.command;
        connect(item, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
}

void EditorFrame::ApplyResourceCaptions() {
    for (const EditorMenuItem& item : m_table.menuItems) {
        if (item.resId == 0 || !HasResString(item.resId)) continue;
        if (QAction* a = MenuItem(item.name)) a->setText(ResString(item.resId));
    }
    if (!pop_modify) return;
    for (const EditorPopupItem& item : m_table.popupItems) {
        if (item.resId == 0 || !HasResString(item.resId)) continue;
        if (auto* a = pop_modify->findChild<QAction*>(item.name)) a->setText(ResString(item.resId));
    }
}

QAction* EditorFrame::MenuItem(const QString& name) const {
    if (QAction* a = m_menuItems.value(name)) return a;
    return pop_modify && !name.isEmpty() ? pop_modify->findChild<QAction*>(name) : nullptr;
}

QAction* EditorFrame::ToolButton(const QString& key) const { return m_toolButtons.value(key); }

QMenu* EditorFrame::Menu(const QString& name) const { return m_menus.value(name); }

void EditorFrame::RunCommand(const QString& id) {
    if (id.isEmpty()) return;
    const auto it = commands.constFind(id);
    if (it == commands.constEnd() || !*it) return;
    try {
        (*it)();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void EditorFrame::Toolbar1_ButtonClick(const QString& key) { RunCommand(m_table.ToolbarCommand(key)); }

bool EditorFrame::Form_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (key < Qt::Key_A || key > Qt::Key_Z) return false;
    const bool ctrlOnly = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)) ==
                          Qt::ControlModifier;
    const QString id = m_table.CtrlKeyCommand(QChar(u'A' + (key - Qt::Key_A)), ctrlOnly);
    if (id.isEmpty()) return false;
    RunCommand(id);
    return true;
}

std::function<void()> EditorFrame::Registered(const QString& registeredId, std::function<bool()> before) {
    return [this, registeredId, before = std::move(before)] {
        // An unavailable command asks nothing and changes nothing.
        if (!HasRegisteredCommand(registeredId)) {
            SayNotAvailable(m_table.RegisteredCaption(registeredId));
            return;
        }
        if (before && !before()) return;
        RunRegisteredCommand(registeredId);
    };
}

QWidget* EditorFrame::FrameWidget() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
    return const_cast<EditorFrame*>(this);
}

void EditorFrame::CloseWindow() {
    if (QWidget* frame = FrameWidget(); frame != this) frame->close();
}

void EditorFrame::AttachWindowList(QMenu* windowMenu) {
    if (!windowMenu) return;
    // The list's actions belong to `list` and are shown in the window menu
    // too: they leave the window menu first, so that filling the list again
    // deletes them and the menu holds the current list only.
    auto* list = new QMenu(this);
    connect(windowMenu, &QMenu::aboutToShow, this, [windowMenu, list] {
        for (QAction* a : list->actions()) windowMenu->removeAction(a);
        if (MDIMainForm* frame = MainFrame()) {
            frame->FillWindowList(list);
            windowMenu->addActions(list->actions());
        }
    });
}

void EditorFrame::RouteCtrlKeys(QWidget* w) {
    if (!w || m_routed.contains(w)) return;
    w->installEventFilter(this);
    m_routed << w;
}

void EditorFrame::HoldSplitter(QSplitter* splitter) {
    m_splitter = splitter;
    connect(splitter, &QSplitter::splitterMoved, this, [this](int pos, int) {
        if (m_inSplitter) return;
        m_inSplitter = true;
        SplitterMovedTo(PixelsToTwips(pos));
        m_inSplitter = false;
    });
}

bool EditorFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && m_routed.contains(qobject_cast<QWidget*>(watched))) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (Form_KeyDown(ke->key(), ke->modifiers())) return true;
    }
    return MdiChildForm::eventFilter(watched, event);
}

void EditorFrame::keyPressEvent(QKeyEvent* event) {
    if (Form_KeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    MdiChildForm::keyPressEvent(event);
}
