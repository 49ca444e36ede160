// What an input method's event does to an editor's text, change by change,
// as the line editor and the text boxes carry it out: the selection goes
// first when the input method brings text, then the replacement counted
// from the caret gives way to the commit.  Each change says where it was
// made, so that the characters around it keep what they stood for.
#include "editor/typed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Change {
    int position;
    int removed;
    const char* inserted;
};

struct InputMethodCase {
    const char* name;
    const char* before;
    int caret;
    int selectionStart;
    int selectionLength;
    const char* commit;
    int replacementStart;
    int replacementLength;
    std::vector<Change> changes;
    const char* after;
};

const InputMethodCase kCases[] = {
    {"a commit at the caret", "abcd", 2, -1, 0, "X", 0, 0, {{2, 0, "X"}}, "abXcd"},
    {"a commit replacing the character before the caret", "abcd", 2, -1, 0, "X", -1, 1, {{1, 1, "X"}}, "aXcd"},
    {"the character before the caret deleted", "abcd", 3, -1, 0, "", -1, 1, {{2, 1, ""}}, "abd"},
    {"a commit replacing what follows the caret", "abcd", 1, -1, 0, "XY", 0, 2, {{1, 2, "XY"}}, "aXYd"},
    {"a selection typed over", "abcd", 3, 1, 2, "X", 0, 0, {{1, 2, ""}, {1, 0, "X"}}, "aXd"},
    {"a selection gone, then the character before it replaced", "abcd", 3, 1, 2, "X", -1, 1, {{1, 2, ""}, {0, 1, "X"}},
     "Xd"},
    {"a replacement reaching before the text starts at its beginning", "abcd", 1, -1, 0, "X", -3, 3, {{0, 3, "X"}}, "Xd"},
    {"a replacement running past the end stops there", "abcd", 3, -1, 0, "X", 0, 5, {{3, 1, "X"}}, "abcX"},
    {"a composition alone changes nothing", "abcd", 2, -1, 0, "", 0, 0, {}, "abcd"},
};

}  // namespace

TEST(InputMethodChanges, EachChangeIsWhereTheEventPutsIt) {
    for (const InputMethodCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QString after;
        const std::vector<LineChange> changes =
            InputMethodChanges(QString::fromUtf8(c.before), c.caret, c.selectionStart, c.selectionLength, true,
                               QString::fromUtf8(c.commit), c.replacementStart, c.replacementLength, &after);
        EXPECT_EQ(after.toStdString(), c.after);
        ASSERT_EQ(changes.size(), c.changes.size());
        for (size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].position, c.changes[i].position) << i;
            EXPECT_EQ(changes[i].removed, c.changes[i].removed) << i;
            EXPECT_EQ(changes[i].inserted.toStdString(), c.changes[i].inserted) << i;
        }
    }
}

// Followed change by change, a text whose characters stand for others (a
// tab shown as "⇥") keeps them around the input method's replacement.
TEST(InputMethodChanges, TheCharactersAroundTheReplacementKeepWhatTheyStoodFor) {
    const QString shown = QStringLiteral("x\u21E5\u21E5y");
    const QString stands = QStringLiteral("x\t\u21E5y");
    TypedText typed(ShownText{shown, stands});
    QString after;
    for (const LineChange& c : InputMethodChanges(shown, 4, -1, 0, true, QStringLiteral("Y"), -1, 1, &after))
        ASSERT_TRUE(typed.Replace(c.position, c.removed, c.inserted));
    EXPECT_EQ(typed.Shown(), after);
    EXPECT_EQ(typed.Stands(), QStringLiteral("x\t\u21E5Y"));
}
