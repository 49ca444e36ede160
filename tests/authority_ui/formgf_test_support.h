#pragma once
// What the authority window tests share: a seeded installation (settings,
// templates, local database) under a shown frame, the 鲁迅 record, and
// finding a field's node and the centre of a grid cell or tree node.
#include "authority/ui/Formgf.h"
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

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTableView>
#include <QTreeView>

#include <memory>

namespace authtest {

class AuthorityWindowTest : public testing::Test {
protected:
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

    // The CNMARC authority record of 鲁迅 handed over to a new window, with
    // one more field when a tag is given.
    static Formgf* OpenLuXun(const QString& extraTag = {}, const QString& extraContent = {}) {
        auto rec = std::make_shared<colfield>();
        rec->append("000", "", "00000nz  2200000   450 ", "cnmarc", "nothing");
        rec->append("001", "", "CAL n2001000001", "cnmarc", "nothing");
        rec->append("100", "  ", "|a20011111acHIS", "cnmarc", "nothing");
        rec->append("200", " 0", "|a鲁迅|f1881-1936", "cnmarc", "nothing");
        rec->append("400", " 0", "|a周树人|c作家", "cnmarc", "nothing");
        rec->append("810", "  ", "|a中国人名大辞典", "cnmarc", "nothing");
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
        QString chosen;
        QTimer pick;
        pick.setInterval(10);
        QObject::connect(&pick, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            pick.stop();
            for (QAction* a : menu->actions())
                if (a->text() == caption && a->isVisible() && a->isEnabled()) {
                    chosen = a->text();
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            menu->close();
        });
        pick.start();
        QTest::mouseClick(w.fg3->viewport(), Qt::RightButton, {}, at);
        QApplication::processEvents();
        pick.stop();
        return chosen;
    }

    std::unique_ptr<MDIMainForm> frame;
};

}  // namespace authtest
