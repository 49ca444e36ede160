#pragma once
// What the authority window tests share: a seeded installation (settings,
// templates, local database) under a shown frame, the 鲁迅 record, and
// finding a field's node and the centre of a grid cell or tree node; and
// the input a cataloguer gives the window (AuthorityInputTest).
#include "authority/ui/Formgf.h"
#include "editor/field_clipboard.h"
#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_views.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "ui_frame.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QTableView>
#include <QTreeView>

#include <memory>

namespace authtest {

class AuthorityWindowTest : public testing::Test {
protected:
    // The record's tags, and the tree's field nodes' tags, in order.
    static std::string RecordTags(Formgf& w) {
        QStringList tags;
        for (int i = 1; i <= w.editor->col_record.count(); ++i) tags << w.editor->col_record.Item(i).id;
        return tags.join(',').toStdString();
    }
    static std::string TreeTags(Formgf& w) {
        QStringList tags;
        for (const GridNode* n : w.recordGrid().Root()->children) tags << n->Tag;
        return tags.join(',').toStdString();
    }
    // Seeds the settings, the templates and the local database, and shows
    // the frame (1200 x 800).
    void SeedAndShowFrame() {
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedSettings(o);
        SeedTemplates(o);
        auto db = Database::Create(ProgramFolder() + kLocalDbFile);
        CreateLocalDatabaseSchema(*db);
        frame = ShowLoadedFrame(QSize(1200, 800));
        ASSERT_TRUE(frame);
        QApplication::processEvents();
    }
    void SetUp() override { SeedAndShowFrame(); }
    // The upload host (UnionGF) is the catalogue server on loopback at
    // `port`, speaking GBK.
    static void PointUploadHostAt(int port) {
        const QString section = QStringLiteral("Hosts\\UnionGF");
        SaveSetting(kAppMain, section, QStringLiteral("port"), QString::number(port));
        SaveSetting(kAppMain, section, QStringLiteral("language"), QStringLiteral("GBK"));
        QApplication::processEvents();
    }
    void TearDown() override { frame.reset(); }

    // The CNMARC authority record of 鲁迅: 000 001 100 200 400 810, the
    // last (810) left out unless `with810`.
    static std::shared_ptr<colfield> LuXunRecord(bool with810 = true) {
        auto rec = std::make_shared<colfield>();
        rec->append("000", "", "00000nz  2200000   450 ", "cnmarc", "nothing");
        rec->append("001", "", "CAL n2001000001", "cnmarc", "nothing");
        rec->append("100", "  ", "|a20011111acHIS", "cnmarc", "nothing");
        rec->append("200", " 0", "|a鲁迅|f1881-1936", "cnmarc", "nothing");
        rec->append("400", " 0", "|a周树人|c作家", "cnmarc", "nothing");
        if (with810) rec->append("810", "  ", "|a中国人名大辞典", "cnmarc", "nothing");
        return rec;
    }
    // A MARC 21 authority record with a source-data note: 000 001 008 100
    // 400 670.
    static std::shared_ptr<colfield> TwainRecord() {
        auto rec = std::make_shared<colfield>();
        rec->append("000", "", "00000nz  a2200000n  4500", "usmarc", "nothing");
        rec->append("001", "", "n  79021164", "usmarc", "nothing");
        rec->append("008", "", "790604n| azannaabn          |a aaa     c", "usmarc", "nothing");
        rec->append("100", "1 ", "|aTwain, Mark,|d1835-1910", "usmarc", "nothing");
        rec->append("400", "1 ", "|aClemens, Samuel Langhorne,|d1835-1910", "usmarc", "nothing");
        rec->append("670", "  ", "|aHuck Finn, 1884", "usmarc", "nothing");
        return rec;
    }

    // The CNMARC authority record of 鲁迅 handed over to a new window, with
    // one more field when a tag is given.
    static Formgf* OpenLuXun(const QString& extraTag = {}, const QString& extraContent = {}) {
        auto rec = LuXunRecord();
        if (!extraTag.isEmpty()) rec->append(extraTag, "  ", extraContent, "cnmarc", "nothing");
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(rec, "cnmarc"));
        QApplication::processEvents();
        return w;
    }

    // The n-th field node with this tag.
    static GridNode* FieldNode(Formgf& w, const QString& tag, int n = 1) {
        for (GridNode* node : w.recordGrid().Root()->children)
            if (node->Tag == tag && --n == 0) return node;
        return nullptr;
    }
    // The centre of a grid cell, brought into view.
    static QPoint CellCentre(Formgf& w, int gridRow, int col) {
        const QModelIndex i = qobject_cast<RecordGridView*>(w.fg3)->GridIndex(gridRow, col);
        w.fg3->scrollTo(i);
        return w.fg3->visualRect(i).center();
    }
    // The centre of a node's line in the tree, brought into view.
    static QPoint NodeCentre(Formgf& w, GridNode* node) {
        auto* model = qobject_cast<RecordTreeModel*>(w.tvwdb->model());
        const QModelIndex i = model->indexOf(node);
        w.tvwdb->scrollTo(i);
        return w.tvwdb->visualRect(i).center();
    }

    // A right click at `at` in the grid, then a click on the popup's item
    // `caption` when the popup shows it enabled (else the popup is closed);
    // the caption clicked, empty when none.
    static QString ChooseFromGridPopup(Formgf& w, const QPoint& at, const QString& caption) {
        return ChooseFromPopup(caption, [&] { QTest::mouseClick(w.fg3->viewport(), Qt::RightButton, {}, at); });
    }
    // The same on the tree: a right click on the node's line, which chooses
    // it, then the popup asked for, as the window system does.
    static QString ChooseFromTreePopup(Formgf& w, GridNode* node, const QString& caption) {
        return ChooseFromPopup(caption, [&] {
            QWidget* port = w.tvwdb->viewport();
            const QPoint at = NodeCentre(w, node);
            QTest::mouseClick(port, Qt::RightButton, {}, at);
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
            QApplication::sendEvent(port, &menu);
        });
    }
    // `open` opens a popup; its item `caption` is clicked when the popup
    // shows it enabled (else the popup is closed); the caption clicked,
    // empty when none.
    static QString ChooseFromPopup(const QString& caption, const std::function<void()>& open) {
        return ChoosePopupItem([&](const QAction& a) { return a.text() == caption && a.isVisible(); }, open, false);
    }
    // A right click on `cell` of the grid's viewport through the window, as
    // the platform delivers it, answered in the text editor's own menu with
    // the first enabled item whose caption, without its '&', starts with
    // `prefix`; returns once the menu has gone, with the caption clicked
    // (empty when none).
    static QString ChooseFromEditorsMenu(Formgf& w, const QPoint& cell, const QString& prefix) {
        return ChoosePopupItem(
            [&](const QAction& a) { return a.text().remove(QLatin1Char('&')).startsWith(prefix); },
            [&] {
                QWidget* top = w.window();
                QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, w.fg3->viewport()->mapTo(top, cell));
            },
            true);
    }
    // `open` opens a popup; the first enabled item `wanted` takes is
    // clicked (else the popup is closed).  With `untilGone`, waits for the
    // popup to open and go.
    static QString ChoosePopupItem(const std::function<bool(const QAction&)>& wanted,
                                   const std::function<void()>& open, bool untilGone) {
        QString chosen;
        QTimer pick;
        pick.setInterval(10);
        QObject::connect(&pick, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            pick.stop();
            for (QAction* a : menu->actions())
                if (a->isEnabled() && wanted(*a)) {
                    chosen = a->text();
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            menu->close();
        });
        pick.start();
        open();
        if (untilGone)
            QTest::qWaitFor([&] { return !pick.isActive() && !QApplication::activePopupWidget(); }, kWaitLimitMs);
        QApplication::processEvents();
        pick.stop();
        return chosen;
    }
    // The window's menu item `name` chosen by mouse: its top menu's title in
    // the frame's menu bar, then each submenu, then the item.
    static void ClickMenuItem(Formgf& w, const QString& name) {
        QAction* item = w.MenuItem(name);
        ASSERT_TRUE(item) << name.toStdString();
        QList<QMenu*> path;
        for (QAction* a = item; a;) {
            QMenu* holder = nullptr;
            for (QObject* o : a->associatedObjects())
                if ((holder = qobject_cast<QMenu*>(o))) break;
            if (!holder) break;
            path.prepend(holder);
            a = holder->menuAction();
        }
        auto* main = qobject_cast<QMainWindow*>(w.window());
        ASSERT_TRUE(main && !path.isEmpty());
        QMenuBar* bar = main->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(path.first()->menuAction()).center());
        for (int i = 0; i < path.size(); ++i) {
            QMenu* m = path[i];
            ASSERT_TRUE(QTest::qWaitFor([m] { return m->isVisible(); }, kWaitLimitMs)) << m->title().toStdString();
            QAction* next = i + 1 < path.size() ? path[i + 1]->menuAction() : item;
            const QPoint at = m->actionGeometry(next).center();
            QTest::mouseMove(m, at);
            QTest::mouseClick(m, Qt::LeftButton, {}, at);
        }
        QApplication::processEvents();
    }

    std::unique_ptr<MDIMainForm> frame;
};

// The authority window driven by real input, as a cataloguer gives it: the
// frame active (as the window manager leaves it), the shared clipboard empty
// before and after, clicks on grid cells, keys on the widget with the
// focus, menu items chosen by mouse from the frame's menu bar, and what
// grid, tree and record hold compared.
class AuthorityInputTest : public AuthorityWindowTest {
protected:
    // Clicks at a point of `widget` as a mouse gives them, through its
    // window (ClickThroughWindow): 2 a double click, what the first did
    // shown before the second comes (it may lay an editor over the point);
    // -1 a right click.
    static void ClicksAsAPerson(QWidget* widget, QPoint point, int clicks) { ClickThroughWindow(widget, point, clicks); }
    void SetUp() override {
        ResetEditorClipboard();
        SeedAndShowFrame();
        if (HasFatalFailure()) return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
    }
    void TearDown() override {
        frame.reset();
        ResetEditorClipboard();
    }

    static Formgf* OpenTwain() {
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(TwainRecord(), "usmarc"));
        QApplication::processEvents();
        return w;
    }
    // The record of one format in a window of the frame made active again,
    // as the window manager leaves it after a box (null when it did not open).
    Formgf* OpenInActiveFrame(bool marc21) {
        Formgf* w = marc21 ? OpenTwain() : OpenLuXun();
        if (!w) return nullptr;
        frame->activateWindow();
        return QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs) ? w : nullptr;
    }
    // The same window, then 全屏编辑 clicked in its menu: the strip layout.
    Formgf* OpenInStripLayout(bool marc21) {
        Formgf* w = OpenInActiveFrame(marc21);
        if (!w) return nullptr;
        ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
        return w->editor->flag_gridedit == 0 ? w : nullptr;
    }

    static void ClickCell(Formgf& w, int row, int col, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(w.fg3->viewport(), button, {}, CellCentre(w, row, col));
        QApplication::processEvents();
    }
    // A key on the widget that has the keyboard focus, which must be in the window.
    static void Key(Formgf& w, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && w.isAncestorOf(focus)) << FocusedName();
        PressKey(focus, key, mods);
        QApplication::processEvents();
    }
    // A character the input method commits: a key event that carries only
    // its text.
    static void Committed(Formgf& w, const QString& text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && w.isAncestorOf(focus)) << FocusedName();
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, text, Qt::NoModifier);
        QApplication::processEvents();
    }
    // Every grid row below the root row shows a node, and the tree, the
    // grid's field rows and the record hold one list of tags.
    static void ExpectInStep(Formgf& w) {
        const RecordGrid& g = w.recordGrid();
        QStringList gridTags;
        for (int r = 2; r < g.Rows(); ++r) {
            EXPECT_TRUE(g.NodeOfRow(r)) << "grid row " << r << " of " << g.Rows() << " shows no node";
            if (!g.TextMatrix(r, 2).isEmpty()) gridTags << g.TextMatrix(r, 2);
        }
        EXPECT_EQ(gridTags.join(',').toStdString(), RecordTags(w));
        EXPECT_EQ(TreeTags(w), RecordTags(w));
    }
    static bool AnErrorBox(const QStringList& messages) {
        for (const QString& m : messages)
            if (m.contains(QStringLiteral("错误"))) return true;
        return false;
    }
};

}  // namespace authtest
