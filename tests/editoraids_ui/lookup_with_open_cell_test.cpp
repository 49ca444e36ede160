// 规范查询 (Ctrl+L) pressed while a cell's editor is open with typing in it:
// the typing is committed to its own subfield before the lookup starts, and
// the grid and the record still agree when the cataloguer comes back to the
// editor window; and the lookup ending while a cell's editor is open leaves
// what is typed next in the cell and the record alike.
#include "aids_window_fixture.h"

#include "editor_monkey.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>

#include <memory>

using celltest::kHongloumengWithHeadings;

namespace {

class LookupWithOpenCell : public EditorAidsFixture {
protected:
    QStringList Disagreements() {
        QStringList out;
        for (int r = 2; r < G().Rows(); ++r) {
            const GridNode* n = G().NodeOfRow(r);
            if (!n || n->Kind() != 3 || !n->boundSubfield) continue;
            if (G().CellEditMark(r, 5) != 0) continue;
            if (G().TextMatrix(r, 5) != n->boundSubfield->subcontent)
                out << n->parent->Tag + " " + n->text + " " + G().TextMatrix(r, 5) + " / " + n->boundSubfield->subcontent;
        }
        return out;
    }
};

}  // namespace

TEST_F(LookupWithOpenCell, TypingIsCommittedBeforeTheLookup) {
    // The authority host refuses the connection: the lookup gives up and
    // marks the heading "|?".
    monkey::PointHostsAtNothing();
    ASSERT_TRUE(Open("cnmarc", kHongloumengWithHeadings));
    ScopedScriptedPrompts prompts;
    ClickCell(Row("701", "|a"), 5);
    auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(line);
    line->end(false);
    PressKey(line, Qt::Key_9);
    PressKey(line, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->state.node_authority == nullptr; }, kWaitLimitMs));
    // Back to the editor window, as from the 窗口 menu.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub && sub->mdiArea());
    sub->mdiArea()->setActiveSubWindow(sub);
    QApplication::processEvents();
    EXPECT_TRUE(Disagreements().isEmpty()) << Disagreements().join("; ").toStdString();
    const colfield& rec = w->state.Mcolfield_allRecord;
    QString c701;
    for (int i = 1; i <= rec.count() && c701.isEmpty(); ++i)
        if (rec.Item(i).id == "701") c701 = rec.Item(i).content;
    EXPECT_TRUE(c701.startsWith("|a曹雪芹9")) << c701.toStdString();
    ClickCell(Row("210"), 1);
    EXPECT_TRUE(Disagreements().isEmpty()) << Disagreements().join("; ").toStdString();
}

// 规范查询 (Ctrl+L) in a heading's pinyin cell, the editor window brought
// back to the front while the lookup waits (the grid opens that cell's
// editor again), then 取消 on the lookup's toolbar: the heading is marked
// unmatched, its field made current, while that cell editor is open.  A
// letter and Enter typed next go into the cell the editor shows and reach
// the record: nothing is refused, and grid and record agree.  (The editor
// used to stay open over the pinyin row while the grid's edit row was the
// field's: the letter showed in the pinyin cell, Enter committed it as the
// field's content and was refused with "请输入|符", and the pinyin cell kept
// a text the record never held.)
TEST_F(LookupWithOpenCell, TypingAfterTheLookupEndsUnderAnOpenCellReachesTheRecord) {
    // A host that takes the connection and never answers: the lookup waits
    // until the cataloguer gives it up.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection()) held.emplace_back(s);
    });
    for (const SettingPair& host : GetAllSettings(kAppMain, QStringLiteral("Hosts\\HostListing"))) {
        const QString section = QStringLiteral("Hosts\\") + host.second;
        SaveSetting(kAppMain, section, QStringLiteral("URL"), QStringLiteral("127.0.0.1"));
        SaveSetting(kAppMain, section, QStringLiteral("port"), QString::number(silent.serverPort()));
    }
    std::vector<celltest::FieldSpec> record = celltest::kHongloumeng;
    record.push_back({"606", "0 ", "|a章回小说|Azhang hui xiao shuo"});
    ASSERT_TRUE(Open("cnmarc", record));
    ScopedScriptedPrompts prompts;
    ClickCell(Row("606", "|A"), 5);
    ASSERT_TRUE(C()->EditorWidget());
    Key(Qt::Key_L, Qt::ControlModifier);
    frmqueryresult* lookup = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& s : frame->frm_querywin)
                if (s && s->winstate.startsWith("gf_default")) lookup = s;
            return lookup != nullptr;
        },
        kWaitLimitMs));
    ASSERT_NE(w->state.node_authority, nullptr);
    EXPECT_FALSE(w->isEnabled());

    // Back to the editor window, as from the 窗口 menu, while the lookup waits.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub && sub->mdiArea());
    sub->mdiArea()->setActiveSubWindow(sub);
    QApplication::processEvents();

    // 取消 on the lookup window's toolbar.
    QAction* cancel = lookup->findChild<QAction*>("gfcancel");
    ASSERT_TRUE(cancel);
    QWidget* button = nullptr;
    for (QObject* o : cancel->associatedObjects())
        if (auto* b = qobject_cast<QToolButton*>(o); b && b->isVisible()) button = b;
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->state.node_authority == nullptr && w->isEnabled(); }, kWaitLimitMs));
    QApplication::processEvents();
    EXPECT_TRUE(Disagreements().isEmpty()) << Disagreements().join("; ").toStdString();

    Key(Qt::Key_R);
    Key(Qt::Key_Return);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
    EXPECT_TRUE(Disagreements().isEmpty()) << Disagreements().join("; ").toStdString();
    const colfield& rec = w->state.Mcolfield_allRecord;
    QString c606;
    for (int i = 1; i <= rec.count() && c606.isEmpty(); ++i)
        if (rec.Item(i).id == "606") c606 = rec.Item(i).content;
    // The heading is marked unmatched, the pinyin kept, and the letter typed
    // is in the record, as the field's row shows it.
    EXPECT_TRUE(c606.startsWith("|a章回小说|Azhang hui xiao shuo|?")) << c606.toStdString();
    EXPECT_EQ(c606.count(QLatin1Char('r')), 1) << c606.toStdString();
    EXPECT_EQ(G().TextMatrix(Row("606"), 5), c606);
}
