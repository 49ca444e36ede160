// The authority window's editors laid over the grid, left open by a key
// that commits and finds nowhere to go (Enter on the last row's content):
// what is typed there next is stored, or refused with a reason, as any
// typing is.  Their changed marker starts again at each commit, so the
// second correction is an edit of its own.
#include "formgf_test_support.h"

#include "platform/user_prompts.h"

namespace {

class AuthorityEditorLeftOpen : public authtest::AuthorityInputTest {};

// 670, the last field of the MARC 21 record: its content row, "x" typed at
// its end and Enter (stored, the editor stays: there is no row below),
// then Backspace and Enter, or Backspace and a click on another row's
// caption (the window asks whether to keep the typing; yes).
TEST_F(AuthorityEditorLeftOpen, TypingAfterEnterOnTheLastRowIsStored) {
    for (const bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "ended by a click" : "ended by Enter");
        ScopedScriptedPrompts prompts;
        Formgf* w = OpenInActiveFrame(true);
        ASSERT_TRUE(w);
        ASSERT_EQ(w->editor->flag_gridedit, -1) << "the grid layout";
        RecordGrid& g = w->recordGrid();
        GridNode* f670 = FieldNode(*w, "670");
        ASSERT_TRUE(f670);
        ASSERT_EQ(f670, w->recordGrid().Root()->children.back()) << "670 is the last field";
        const int row = g.Rows() - 1;
        ASSERT_EQ(g.NodeOfRow(row), f670->children.empty() ? f670 : f670->children.back());
        ClickCell(*w, row, 5);
        Key(*w, Qt::Key_End);
        Key(*w, Qt::Key_X);
        Key(*w, Qt::Key_Return);
        ASSERT_EQ(f670->boundField->contentrefresh(), "|aHuck Finn, 1884x");
        Key(*w, Qt::Key_Backspace);
        if (byClick) ClickCell(*w, g.FindNodeRow(FieldNode(*w, "100")->Key()), 1);
        else Key(*w, Qt::Key_Return);
        // A click leaves the typed editor with the window's question, whose
        // first answer keeps the typing.
        EXPECT_EQ(prompts.messages(), byClick ? QStringList{QStringLiteral("是否保存已修改内容")} : QStringList())
            << prompts.messages().join(" / ").toStdString();
        EXPECT_EQ(f670->boundField->contentrefresh(), "|aHuck Finn, 1884");
        ExpectInStep(*w);
        w->close();
        QApplication::processEvents();
    }
}

}  // namespace
