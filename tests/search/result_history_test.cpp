// The result-set history list: loading, deleting rows (the last row is
// emptied, never removed), and which connections delete result sets.
#include "search/result_history.h"

#include <gtest/gtest.h>

namespace {

// Loads a history from set names and stored query texts, deletes grid rows from it, and compares
// the rows left and the names gathered in deleteset. Rows are numbered from 1 on loading, and a
// history with nothing to list holds one blank HistoryRow. Whether a connection deletes sets at
// all is a separate decision, made from two strings.
const QList<QPair<QString, QString>> kTexts = {{QStringLiteral("Set1"), QStringLiteral("题名=中国")},
                                               {QStringLiteral("Set2"), QStringLiteral("题名=历史")},
                                               {QStringLiteral("Set3"), QStringLiteral("作者=鲁迅")}};
const QStringList kSets = {QStringLiteral("Set1"), QStringLiteral("Set2"), QStringLiteral("Set3")};

// The query holds Chinese text and must be decoded as UTF-8; read as Latin-1, each of its bytes
// would become a character of its own.
HistoryRow Row(const char* n, const char* name, const char* q) {
    return {QLatin1String(n), QLatin1String(name), QString::fromUtf8(q)};
}

TEST(ResultHistory, ListsEachSetWithItsQuery) {
    ResultSetHistory h;
    h.Load(kSets, kTexts);
    EXPECT_EQ(h.rows, (QList<HistoryRow>{Row("1", "Set1", "题名=中国"), Row("2", "Set2", "题名=历史"),
                                         Row("3", "Set3", "作者=鲁迅")}));
    // A name reused for a newer query shows the text stored under it,
    // whatever order the texts were stored in.
    h.Load({QStringLiteral("Set2"), QStringLiteral("Set1")},
           {{QStringLiteral("Set1"), QStringLiteral("新")}, {QStringLiteral("Set2"), QStringLiteral("旧")}});
    // Rows follow the order of the set names, not of the texts, so Set2 gets number 1 although its
    // text is stored second.
    EXPECT_EQ(h.rows, (QList<HistoryRow>{Row("1", "Set2", "旧"), Row("2", "Set1", "新")}));
    // Nothing to list: one empty row.
    h.Load({}, {});
    EXPECT_EQ(h.rows, (QList<HistoryRow>{HistoryRow{}}));
    EXPECT_TRUE(h.deleteset.isEmpty());
}

// The rows left keep the numbers they were loaded with: deleting row 2 of three leaves 1 and 3.
TEST(ResultHistory, Deletions) {
    struct Case {
        const char* name;
        QStringList sets;
        QList<int> deletes;  // grid rows, in order
        QStringList deleteset;
        QList<HistoryRow> rows;
    };
    const QList<Case> cases = {
        {"the middle set", kSets, {2}, {QStringLiteral("Set2")}, {Row("1", "Set1", "题名=中国"), Row("3", "Set3", "作者=鲁迅")}},
        {"two in one showing, in order", kSets, {3, 1}, {QStringLiteral("Set3"), QStringLiteral("Set1")},
         {Row("2", "Set2", "题名=历史")}},
        {"the only set empties its row; again adds nothing", {QStringLiteral("Set1")}, {1, 1}, {QStringLiteral("Set1")},
         {HistoryRow{}}},
        {"header row and rows past the end", kSets, {0, 4, -1}, {}, {Row("1", "Set1", "题名=中国"),
                                                                      Row("2", "Set2", "题名=历史"), Row("3", "Set3", "作者=鲁迅")}},
        {"an empty list", {}, {1}, {}, {HistoryRow{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultSetHistory h;
        // The same three texts go in for every case; a text whose set is not listed makes no row.
        h.Load(c.sets, kTexts);
        // Each deletion acts on what the one before left. With a single set and {1, 1}, the first
        // queues Set1 and blanks the row, and the second finds nothing to queue.
        for (int r : c.deletes) h.Delete(r);
        // The names stand in the order of deletion, so {3, 1} gives Set3 before Set1.
        EXPECT_EQ(h.deleteset, c.deleteset);
        EXPECT_EQ(h.rows, c.rows);
    }
}

// In these cases the third option character must be y, so "yy" is too short, and the state must
// not be "0"; an empty or negative state still allows deletion.
TEST(ResultHistory, WhichConnectionsDeleteSets) {
    struct Case {
        const char* options;
        const char* state;
        bool deletes;
    } cases[] = {
        {"yyy", "1", true},   {"yyyyy", "2", true}, {"yyy", "", true},  {"yyy", "-1", true},
        {"yyy", "0", false},  {"yyn", "2", false},  {"yy", "2", false}, {"", "2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeletesResultSets(QLatin1String(c.options), QLatin1String(c.state)), c.deletes)
            << c.options << " " << c.state;
}

}  // namespace
