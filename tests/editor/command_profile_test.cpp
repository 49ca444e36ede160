// The field commands are one code for both editor windows; where the
// authority editor's commands behave otherwise, that is an option of the
// editor profile.  Each option is tried here on one record, off (the
// bibliographic editor) and on, through the same command.
#include "cell_edit_fixture.h"

#include "editor/editor_profile.h"
#include "editor/key_codes.h"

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

namespace {

// The cell editor open on (row, col) of `node`'s row, nothing typed yet.
void OpenEditor(Window& w, GridNode* node, int col) {
    w.Click(node);
    const int row = w.RowOf(node);
    w.g().SetCursor(row, col);
    w.events->EnterCell();
}

// A key in the open cell editor; true when the key reaches the editor.
bool Press(Window& w, int key, int shift = 0) {
    int code = key;
    w.events->KeyDownEdit(w.g().n_editrow, w.g().n_editcol, code, shift);
    return code != 0;
}

}  // namespace

TEST_F(CellEditTest, MovesOnlyUntypedOption) {
    for (bool option : {false, true}) {
        for (const int key : {vk::Tab, vk::Down}) {
            SCOPED_TRACE(std::string(option ? "on" : "off") + " key " + std::to_string(key));
            prompts.clear();
            OpenUs(w);
            w.g().context().profile.movesOnlyUntyped = option;
            GridNode* f245 = w.Field(QStringLiteral("245"));
            const int row = w.RowOf(f245);
            // Untyped, the key moves in both.
            OpenEditor(w, f245, 5);
            EXPECT_FALSE(Press(w, key));
            EXPECT_NE(std::pair(w.g().Edit().Row(), w.g().Edit().Col()), std::pair(row, 5));
            // Typed into, it commits and moves, or is a key of the text.
            OpenEditor(w, f245, 5);
            w.Type(row, 5, QStringLiteral("|aArt|cLee"));
            EXPECT_EQ(Press(w, key), option);
            EXPECT_EQ(std::pair(w.g().Edit().Row(), w.g().Edit().Col()) == std::pair(row, 5), option);
            EXPECT_EQ(w.RecordField(QStringLiteral("245"))->content,
                      option ? QStringLiteral("|aArt|cKnuth") : QStringLiteral("|aArt|cLee"));
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
        }
    }
}

TEST_F(CellEditTest, ArrowsStepEveryRowOption) {
    struct Case {
        bool option;
        int shift;
        const char* reached;  // the node current after Down from 650's indicators
        int col;
    } cases[] = {
        {false, 0, "700", 3},
        {true, 0, "650|a", 5},
        {false, 4, "700", 3},
        {true, 4, "700", 3},  // Alt+Down goes field to field in both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option ? "on" : "off") + " shift " + std::to_string(c.shift));
        OpenUs(w);
        w.g().context().profile.arrowsStepEveryRow = c.option;
        OpenEditor(w, w.Field(QStringLiteral("650")), 3);
        EXPECT_FALSE(Press(w, vk::Down, c.shift));
        EXPECT_EQ(Current(w), QString::fromUtf8(c.reached));
        EXPECT_EQ(w.g().n_editrow, w.RowOf(w.g().node_current));
        EXPECT_EQ(w.g().n_editcol, c.col);
    }
}

TEST_F(CellEditTest, CommandsCheckEditRightsOptionRulesTheTypedKeysToo) {
    // A remote cataloguer of a lower level may not change 100; nobody
    // changes the control number 001 where the rights are not checked.
    AppState().n_remotelevel = 1;
    struct Case {
        const char* tag;
        bool option;
        bool refused;
    } cases[] = {
        {"100", true, true},
        {"100", false, false},
        {"001", true, false},
        {"001", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.option ? " on" : " off"));
        prompts.clear();
        w.Open(QStringLiteral("usmarc"), {{"001", "", "ocm123"}, {"100", "1 ", "|aKnuth"}, {"245", "10", "|aArt"}});
        w.g().context().profile.commandsCheckEditRights = c.option;
        OpenEditor(w, w.Field(QString::fromUtf8(c.tag)), 5);
        EXPECT_EQ(Press(w, 'X'), !c.refused);
        EXPECT_EQ(prompts.messages(), c.refused ? QStringList{Message(22)} : QStringList());
        EXPECT_EQ(w.g().CellEditMark(w.g().Row(), 5), c.refused ? 0 : 1);
    }
    AppState().n_remotelevel = 0;
}
