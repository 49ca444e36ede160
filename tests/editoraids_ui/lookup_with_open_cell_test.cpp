// 规范查询 (Ctrl+L) pressed while a cell's editor is open with typing in it:
// the typing is committed to its own subfield before the lookup starts, and
// the grid and the record still agree when the cataloguer comes back to the
// editor window.
#include "aids_window_fixture.h"

#include "editor_monkey.h"
#include "platform/user_prompts.h"
#include "ui_input.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->state.node_authority == nullptr; }, 20000));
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
