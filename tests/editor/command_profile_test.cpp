// The field commands are one code for both editor windows; where the
// authority editor's commands behave otherwise, that is an option of the
// editor profile.  Each option is tried here on one record, off (the
// bibliographic editor) and on, through the same command.
#include "cell_edit_fixture.h"

#include "editor/editor_profile.h"

namespace {

void OpenUs(Window& w) {
    w.Open(QStringLiteral("usmarc"), {{"100", "1 ", "|aKnuth"},
                                      {"245", "10", "|aArt|cKnuth"},
                                      {"650", " 0", "|aComputers|xHistory"},
                                      {"700", "1 ", "|aLee"}});
}

// The tag, or tag and code, of the current node; "root" for the root.
QString Current(Window& w) {
    const GridNode* n = w.g().node_current;
    if (!n) return QStringLiteral("none");
    if (n->Kind() == 1) return QStringLiteral("root");
    if (n->Kind() == 3) return n->parent->Tag + n->text;
    return n->Tag;
}

}  // namespace

TEST_F(CellEditTest, DeletionSelectsHolderOption) {
    struct Case {
        const char* target;  // "650" a field, "650|x" its last subfield
        bool option;
        const char* afterDelete;  // the node selected afterwards
        const char* afterCut;
        const char* record;
    } cases[] = {
        {"650", false, "700", "700", "100,245,700"},
        {"650", true, "root", "root", "100,245,700"},
        {"650|x", false, "700", "650", "100,245,650,700"},
        {"650|x", true, "650", "650", "100,245,650,700"},
    };
    for (const Case& c : cases) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::string(c.target) + (c.option ? " on " : " off ") + (cut ? "cut" : "delete"));
            OpenUs(w);
            w.g().context().profile.deletionSelectsHolder = c.option;
            const QString t = QString::fromUtf8(c.target);
            GridNode* f = w.Field(t.left(3));
            w.Click(t.size() > 3 ? w.Sub(f, t.mid(3)) : f);
            if (cut) w.editing->pop_cut_Click();
            else w.editing->pop_delete_Click();
            EXPECT_EQ(Current(w), QString::fromUtf8(cut ? c.afterCut : c.afterDelete));
            EXPECT_EQ(w.RecordTags(), QString::fromUtf8(c.record));
            EXPECT_EQ(w.GridTags(), w.RecordTags());
            EXPECT_EQ(w.TreeTags(), w.RecordTags());
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
        }
    }
}

TEST_F(CellEditTest, CommandsCheckEditRightsOption) {
    // A remote cataloguer of a lower level may not change 100.
    AppState().n_remotelevel = 1;
    for (bool option : {true, false}) {
        SCOPED_TRACE(option ? "on" : "off");
        prompts.clear();
        OpenUs(w);
        w.g().context().profile.commandsCheckEditRights = option;
        w.Click(w.Field(QStringLiteral("100")));
        w.editing->pop_delete_Click();
        EXPECT_EQ(w.RecordTags(), option ? QStringLiteral("100,245,650,700") : QStringLiteral("245,650,700"));
        EXPECT_EQ(prompts.messages().size(), option ? 1 : 0);
        EXPECT_EQ(w.GridTags(), w.RecordTags());
    }
    AppState().n_remotelevel = 0;
}

TEST_F(CellEditTest, PastesAsRecordedOption) {
    for (bool option : {false, true}) {
        SCOPED_TRACE(option ? "on" : "off");
        ResetEditorClipboard();
        prompts.clear();
        OpenUs(w);
        w.g().context().profile.pastesAsRecorded = option;
        // Before anything was copied.
        w.Click(w.Field(QStringLiteral("700")));
        w.editing->pop_paste_Click();
        EXPECT_EQ(prompts.messages().size(), option ? 0 : 1);
        prompts.clear();

        // 650's rows pasted on 700.
        w.Click(w.Field(QStringLiteral("650")));
        w.editing->pop_copy_Click();
        w.Click(w.Field(QStringLiteral("700")));
        w.editing->pop_paste_Click();
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
        EXPECT_EQ(w.RecordTags(), QStringLiteral("100,245,650,650,700"));
        EXPECT_EQ(w.GridTags(), w.RecordTags());
        EXPECT_EQ(w.TreeTags(), w.RecordTags());
        GridNode* pasted = w.Field(QStringLiteral("650"), 2);
        ASSERT_TRUE(pasted);
        EXPECT_EQ(w.g().node_current, pasted);
        EXPECT_EQ(w.SubRows(pasted), QStringLiteral("|a,|x"));
        EXPECT_EQ(w.g().TextMatrix(w.RowOf(pasted), 6), option ? QString() : QStringLiteral("add"));
        EXPECT_EQ(pasted->image, option ? QStringLiteral("closed") : QStringLiteral("add"));

        // $c of 245 pasted twice into 245, which may not repeat it.
        w.Click(w.Sub(w.Field(QStringLiteral("245")), QStringLiteral("|c")));
        w.editing->pop_copy_Click();
        w.Click(w.Field(QStringLiteral("245")));
        w.editing->pop_paste_Click();
        EXPECT_EQ(prompts.messages().size(), option ? 2u : 1u) << prompts.messages().join("; ").toStdString();
        EXPECT_EQ(w.RecordField(QStringLiteral("245"))->content, QStringLiteral("|aArt|cKnuth"));
        EXPECT_EQ(w.SubRows(w.Field(QStringLiteral("245"))), QStringLiteral("|a,|c"));
    }
}
