// The leader of one authority window pasted at the leader of another, its
// row current in the grid: a record holds one leader, so the paste is
// refused as a second copy of any field the rules give a record once is;
// the record, grid and tree keep the one leader.  Real clicks on two shown
// windows in their grid layout.
#include "formgf_test_support.h"
#include "platform/user_prompts.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class AuthorityLeaderPaste : public authtest::AuthorityInputTest {
protected:
    // Brings the window to the front, as a click on its title does.
    static void Front(Formgf& w) {
        auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget());
        ASSERT_TRUE(sub && sub->mdiArea());
        sub->mdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(AuthorityLeaderPaste, ALeaderPastedAtTheLeaderOfAnotherWindowIsRefused) {
    auto longer = TwainRecord();
    longer->Item(1).content = "cz  an x";
    Formgf* one = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(TwainRecord(), "usmarc"));
    Formgf* two = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(longer, "usmarc"));
    QApplication::processEvents();
    ASSERT_TRUE(one && two && one != two);
    ScopedScriptedPrompts prompts;
    const std::string tags = RecordTags(*one);
    const QString leader = one->editor->col_record.Item(1).content;

    // Window 2: a click on the leader's row, then its popup › 复制; window
    // 1: the same row, its popup › 粘贴.
    const auto leaderRow = [](Formgf& w) { return w.recordGrid().FindNodeRow(FieldNode(w, "000")->Key()); };
    Front(*two);
    ClickCell(*two, leaderRow(*two), 1);
    ASSERT_EQ(ChooseFromGridPopup(*two, CellCentre(*two, leaderRow(*two), 1), "复制(&C)").toStdString(), "复制(&C)");
    ASSERT_EQ(EditorClipboard().str_cliptag, "000");
    ASSERT_EQ(EditorClipboard().str_clipcontent, "cz  an x");
    Front(*one);
    ClickCell(*one, leaderRow(*one), 1);
    ASSERT_EQ(one->recordGrid().node_current, FieldNode(*one, "000"));
    ASSERT_EQ(ChooseFromGridPopup(*one, CellCentre(*one, leaderRow(*one), 1), "粘贴(&P)").toStdString(), "粘贴(&P)");
    EXPECT_EQ(prompts.messages(), QStringList{"不能添加重复字段"});
    EXPECT_EQ(RecordTags(*one), tags);
    EXPECT_EQ(one->editor->col_record.Item(1).content, leader);
    ExpectInStep(*one);
}
