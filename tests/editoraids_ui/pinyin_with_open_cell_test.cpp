// 生成所有拼音 (Ctrl+P) pressed while a cell's editor is open with typing in
// it: the typing is committed to its own subfield, the editor closes before
// the pinyin rows go in, and what is typed next changes no subfield the
// cataloguer did not choose.
#include "aids_window_fixture.h"

#include "platform/user_prompts.h"
#include "ui_input.h"

#include <QLineEdit>

using celltest::kHongloumengWithHeadings;

namespace {

class PinyinWithOpenCell : public EditorAidsFixture {
protected:
    // Every subfield row against its subfield: "tag code data" when they
    // disagree.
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
    QString Content(const QString& tag) {
        const colfield& rec = w->state.Mcolfield_allRecord;
        for (int i = 1; i <= rec.count(); ++i)
            if (rec.Item(i).id == tag) return rec.Item(i).content;
        return {};
    }
};

}  // namespace

TEST_F(PinyinWithOpenCell, TypingIsCommittedAndLaterKeysChangeNoOtherSubfield) {
    ASSERT_TRUE(Open("cnmarc", kHongloumengWithHeadings));
    ScopedScriptedPrompts prompts;
    ClickCell(Row("200", "|a"), 5);
    auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(line);
    line->end(false);
    PressKey(line, Qt::Key_E);
    PressKey(line, Qt::Key_P, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(Content("200").startsWith("|a红楼梦e|A")) << Content("200").toStdString();
    EXPECT_TRUE(Content("701").startsWith("|a曹雪芹|Acao xue qin")) << Content("701").toStdString();
    // The next keys, and a click elsewhere.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    PressKey(focus, Qt::Key_Space);
    PressKey(QApplication::focusWidget(), Qt::Key_T);
    ClickCell(Row("210"), 1);
    EXPECT_TRUE(Content("701").startsWith("|a曹雪芹|Acao xue qin")) << Content("701").toStdString();
    EXPECT_TRUE(Disagreements().isEmpty()) << Disagreements().join("; ").toStdString();
}
