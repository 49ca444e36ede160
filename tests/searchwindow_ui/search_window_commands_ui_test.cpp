// Every way into a command of the search window — menu items, popup items,
// toolbar keys, the jump box and its button, shortcuts — in every mode: each
// runs its command exactly once, through the window's own dispatch table or
// the registry; a command nobody registered says so, one of a part not
// built yet does nothing.
#include "app/install_commands.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "searchwindow/search_window_commands.h"
#include "searchwindow/search_window_context.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "test_env.h"
#include "ui_input.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

void SeedColumns() {
    SaveSetting(kAppMain, "lstcustomdisplay", "1", "题名");
    SaveSetting(kAppMain + "\\gf_tree", "lstcustomdisplay", "1", "标目");
}

std::unique_ptr<frmqueryresult> Open(SearchWindowMode mode) {
    auto w = std::make_unique<frmqueryresult>();
    w->flag_localwin = mode == SearchWindowMode::LocalRecords ? -1 : 0;
    w->winstate = mode == SearchWindowMode::AuthorityLookup ? QStringLiteral("gf_default1") : QStringLiteral("select");
    EXPECT_TRUE(w->SetTag(QStringLiteral("2")));
    EXPECT_EQ(w->mode(), mode);
    return w;
}

// Per-window state of a subsystem, counting how often it was made and went.
struct Runs {
    explicit Runs(SearchWindowContext&) { ++made; }
    ~Runs() { ++gone; }
    int count = 0;
    static inline int made = 0, gone = 0;
};

class SearchWindowCommandsUi : public ::testing::Test {
protected:
    void SetUp() override {
        SeedColumns();
        // Every registered command of every mode counts its runs.
        for (const QString& id : SearchWindowCommandIds() + QStringList{QStringLiteral("ListLocalRecords")})
            SearchWindowCommandRegistry().Register(id, [this, id](SearchWindowContext&) { ++runs[id]; });
    }
    void TearDown() override { SearchWindowCommandRegistry().Clear(); }

    // The window's own commands count their runs too; every way in is
    // enabled, so that each one fires.
    void CountOwnCommands(frmqueryresult& w) {
        for (auto it = w.commands.begin(); it != w.commands.end(); ++it) {
            const QString id = it.key();
            it.value() = [this, id] { ++runs[id]; };
        }
        for (const SearchMenuItem& i : SearchWindowMenuItems())
            if (QAction* a = w.Action(i.name)) a->setEnabled(true);
        // A hidden key is disabled with it: the lookup's own keys are shown
        // here so that they fire too.
        for (const QString& key : frmqueryresult::ToolbarKeys()) {
            w.Button(key)->setVisible(true);
            w.Button(key)->setEnabled(true);
        }
        w.SetItemEnabled(QStringLiteral("mnuJump"), true);
    }

    // Fires one way in and expects exactly one run, of `id`.
    void Expect(const QString& way, const QString& id, const std::function<void()>& fire) {
        const QHash<QString, int> before = runs;
        fire();
        int total = 0;
        for (auto it = runs.cbegin(); it != runs.cend(); ++it) total += it.value() - before.value(it.key());
        EXPECT_EQ(total, 1) << way.toStdString();
        EXPECT_EQ(runs.value(id) - before.value(id), 1) << way.toStdString() << " should run " << id.toStdString();
        ++ways;
    }

    QHash<QString, int> runs;
    int ways = 0;
};

TEST_F(SearchWindowCommandsUi, EveryWayInRunsItsCommandOnceInEveryMode) {
    for (SearchWindowMode mode : kAllSearchWindowModes) {
        SCOPED_TRACE(ModeIndex(mode));
        runs.clear();
        ways = 0;
        auto w = Open(mode);
        // A local-records window lists its rows at its load step.
        EXPECT_EQ(runs.value(QStringLiteral("ListLocalRecords")), mode == SearchWindowMode::LocalRecords ? 1 : 0);
        CountOwnCommands(*w);

        // Menu items and popup items.
        for (const SearchMenuItem& i : SearchWindowMenuItems()) {
            if (i.kind != SearchMenuItem::Kind::Item) continue;
            QAction* a = w->Action(i.name);
            ASSERT_TRUE(a) << i.name.toStdString();
            Expect(i.name, SearchWindowCommandId(i.name, mode), [a] { a->trigger(); });
        }
        // Toolbar keys: by their action and by the dispatcher the frame's
        // toolbar calls.
        for (const QString& key : frmqueryresult::ToolbarKeys()) {
            const QString id = SearchWindowCommandId(ToolKeyItem(key), mode);
            Expect("key " + key, id, [&] { w->Button(key)->trigger(); });
            Expect("click " + key, id, [&] { w->Toolbar1_ButtonClick(key); });
        }
        // The jump box and its button.
        const QString jump = SearchWindowCommandId(QStringLiteral("mnuJump"), mode);
        auto* box = w->findChild<QLineEdit*>(QStringLiteral("txtjump"));
        auto* go = w->findChild<QPushButton*>(QStringLiteral("cmdjump"));
        ASSERT_TRUE(box && go);
        Expect("txtjump", jump, [box] { PressKey(box, Qt::Key_Return); });
        Expect("cmdjump", jump, [go] { go->click(); });
        // Shortcuts: F1 and Shift+F1.
        const struct {
            const char* item;
            QKeySequence keys;
        } shortcuts[] = {{"mnuabout", QKeySequence(Qt::Key_F1)}, {"mnuhelpcon", QKeySequence(Qt::SHIFT | Qt::Key_F1)}};
        for (const auto& s : shortcuts) {
            QAction* a = w->Action(QLatin1String(s.item));
            EXPECT_EQ(a->shortcut(), s.keys) << s.item;
            Expect(QLatin1String("shortcut of ") + QLatin1String(s.item), QLatin1String(s.item), [&] {
                QShortcutEvent event(s.keys, 0);
                QApplication::sendEvent(a, &event);
            });
        }
        // Every item, key and extra way was fired.
        int items = 0;
        for (const SearchMenuItem& i : SearchWindowMenuItems()) items += i.kind == SearchMenuItem::Kind::Item;
        EXPECT_EQ(ways, items + 2 * frmqueryresult::ToolbarKeys().size() + 4);
    }
}

// Every command handler, the window's own and registered ones, runs under
// the handlers' guard: whatever it throws is shown as a message, never
// reaches Qt's event loop.
TEST_F(SearchWindowCommandsUi, WhatAnyCommandThrowsIsShownAndGoesNoFurther) {
    for (const QString& id : SearchWindowCommandIds() + QStringList{QStringLiteral("ListLocalRecords")})
        SearchWindowCommandRegistry().Register(id, [id](SearchWindowContext&) {
            throw std::runtime_error(("fault in " + id).toStdString());
        });
    for (SearchWindowMode mode : kAllSearchWindowModes) {
        SCOPED_TRACE(ModeIndex(mode));
        ScopedScriptedPrompts prompts;
        auto w = Open(mode);
        CountOwnCommands(*w);
        for (auto it = w->commands.begin(); it != w->commands.end(); ++it) {
            const QString id = it.key();
            it.value() = [id] { throw std::runtime_error(("fault in " + id).toStdString()); };
        }
        auto expectShown = [&](const QString& way, const QString& id, const std::function<void()>& fire) {
            const qsizetype before = prompts.messages().size();
            EXPECT_NO_THROW(fire()) << way.toStdString();
            ASSERT_EQ(prompts.messages().size(), before + 1) << way.toStdString();
            EXPECT_EQ(prompts.messages().last(), QStringLiteral("fault in ") + id) << way.toStdString();
        };
        int fired = 0;
        for (const SearchMenuItem& i : SearchWindowMenuItems()) {
            if (i.kind != SearchMenuItem::Kind::Item) continue;
            QAction* a = w->Action(i.name);
            ASSERT_TRUE(a) << i.name.toStdString();
            expectShown(i.name, SearchWindowCommandId(i.name, mode), [a] { a->trigger(); });
            ++fired;
        }
        for (const QString& key : frmqueryresult::ToolbarKeys())
            expectShown("key " + key, SearchWindowCommandId(ToolKeyItem(key), mode), [&] { w->Button(key)->trigger(); });
        const QString jump = SearchWindowCommandId(QStringLiteral("mnuJump"), mode);
        auto* box = w->findChild<QLineEdit*>(QStringLiteral("txtjump"));
        auto* go = w->findChild<QPushButton*>(QStringLiteral("cmdjump"));
        ASSERT_TRUE(box && go);
        expectShown("txtjump", jump, [box] { PressKey(box, Qt::Key_Return); });
        expectShown("cmdjump", jump, [go] { go->click(); });
        EXPECT_GT(fired, 20);
    }
}

TEST_F(SearchWindowCommandsUi, UnregisteredCommandsSayTheyAreNotAvailable) {
    SearchWindowCommandRegistry().Clear();
    auto w = Open(SearchWindowMode::Remote);
    const struct {
        const char* way;  // "menu:<item>" or "key:<key>"
        const char* message;
    } cases[] = {
        {"menu:mnuoutputdata", "导出临时库记录尚不可用。"},
        {"menu:mnuimportfile", "数据导入尚不可用。"},
        {"menu:mnusavetodb", "存入临时库尚不可用。"},
        {"menu:mnueditrecord", "查看临时库记录尚不可用。"},
        {"key:edit", "查看临时库记录尚不可用。"},
        {"key:print", "打印尚不可用。"},
        {"menu:popdownload", "下载尚不可用。"},
        {"menu:mnu_downsum", "下载合计尚不可用。"},
        {"key:viewnotify", "查看通知尚不可用。"},
        {"menu:mnuOnlineUpdate", "在线升级尚不可用。"},
        // The authority lookup's own commands do nothing outside a lookup.
        {"key:gfok", nullptr},
        {"menu:mnuCloseAll", nullptr},
    };
    for (const auto& c : cases) {
        ScopedScriptedPrompts prompts;
        const QString way = QString::fromLatin1(c.way);
        const QString name = way.section(':', 1);
        QAction* a = way.startsWith("menu:") ? w->Action(name) : w->Button(name);
        ASSERT_TRUE(a) << c.way;
        a->setEnabled(true);
        a->trigger();
        EXPECT_EQ(prompts.messages(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.way;
    }
    // Their items are there to be used all the same.
    for (QAction* a : {w->mnuoutputdata, w->mnuimportfile, w->mnueditrecord, w->mnuCheckData, w->mnuselectdb,
                       w->mnu_downsum, w->mnucleardata, w->Button("edit"), w->Button("check"), w->Button("corisbn"),
                       w->Button("MergeRecord"), w->Button("DelRecord"), w->mnuOnlineUpdate, w->mnuConTimePut})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(SearchWindowCommandsUi, RegisteredCommandsReachTheWindowThroughItsContext) {
    QStringList seen;
    SearchWindowCommandRegistry().Register(QStringLiteral("mnuoutputdata"), [&seen](SearchWindowContext& w) {
        w.SetStatusText(QStringLiteral("导出"));
        seen << QString::number(int(w.mode())) << QString::number(w.rows().RowCount());
    });
    auto w = Open(SearchWindowMode::Remote);
    w->mnuoutputdata->trigger();
    EXPECT_EQ(seen, (QStringList{"0", "0"}));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("Textbox2"))->text(), QStringLiteral("导出"));

    // An attachment is made once per window and goes with it.
    SearchWindowCommandRegistry().Register(QStringLiteral("mnuimportfile"),
                                           [](SearchWindowContext& c) { ++c.Attached<Runs>().count; });
    w->mnuimportfile->trigger();
    w->mnuimportfile->trigger();
    EXPECT_EQ(w->FindAttached<Runs>()->count, 2);
    auto other = Open(SearchWindowMode::Remote);
    EXPECT_EQ(other->FindAttached<Runs>(), nullptr);
    EXPECT_EQ(Runs::made, 1);
    w.reset();
    EXPECT_EQ(Runs::gone, 1);
}

}  // namespace
