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

// A replacement counted in UTF-16 units held to whole characters: "a😀b"
// (😀 at units 1 and 2).  A range that begins or ends between the two
// halves takes the whole character; text put in between them goes in
// after it; a range on whole characters, or outside the text, is left as
// it came.
TEST(InputMethodChanges, AReplacementNeverSplitsACharacterOutsideTheBasicPlane) {
    struct Case {
        const char* name;
        int caret;
        int start, length;              // as the event gives them
        int wholeStart, wholeLength;    // as the editor carries them out
    } const cases[] = {
        {"the second half deleted", 3, -1, 1, -2, 2},
        {"the first half and what precedes it replaced", 2, -2, 2, -2, 3},
        {"the first half replaced", 1, 0, 1, 0, 2},
        {"from the second half to the end", 4, -2, 2, -3, 3},
        {"a commit between the halves", 2, 0, 0, 1, 0},
        {"a commit between the halves, counted back", 3, -1, 0, 0, 0},
        {"the whole character", 3, -2, 2, -2, 2},
        {"a commit after it", 3, 0, 0, 0, 0},
        {"a range before the text", 1, -3, 2, -3, 2},
    };
    const QString text = QString::fromUtf8("a😀b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int start = c.start;
        int length = c.length;
        WholeCharacterReplacement(text, c.caret, &start, &length);
        EXPECT_EQ(start, c.wholeStart);
        EXPECT_EQ(length, c.wholeLength);
    }
}
