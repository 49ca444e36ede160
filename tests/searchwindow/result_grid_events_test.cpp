// What the result grid's events decide: the order of a header sort, finding
// the highlighted row again, the marker toggle and a picked term's query.
#include "searchwindow/result_grid_events.h"

#include <gtest/gtest.h>

namespace {

TEST(ResultGridEvents, SortOrder) {
    // Cells: number, title, author.
    const QList<QStringList> rows = {
        {QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("x")},
        {QStringLiteral("2"), QStringLiteral("a"), QStringLiteral("y")},
        {QStringLiteral("10"), QStringLiteral("b"), QStringLiteral("a")},
        {QStringLiteral("3"), QStringLiteral("a"), QStringLiteral("y")},
    };
    struct Case {
        int from, last;
        QList<int> order;
    } cases[] = {
        {1, 2, {1, 3, 2, 0}},  // title, then author; equal rows keep their order
        {1, 1, {1, 3, 0, 2}},  // title alone
        {0, 2, {0, 1, 3, 2}},  // numbers compare as numbers: 10 after 3
        {2, 2, {2, 0, 1, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(SortedRowOrder(rows, c.from, c.last), c.order) << c.from << "-" << c.last;
}

TEST(ResultGridEvents, FindRowWithKey) {
    const QList<QStringList> rows = {
        {QStringLiteral("15"), QStringLiteral("A"), QStringLiteral("0")},
        {QStringLiteral("15"), QStringLiteral("B"), QStringLiteral("0")},
        {QStringLiteral("15"), QStringLiteral("B"), QStringLiteral("1")},
    };
    const QList<int> columns = {0, 1, 2};
    EXPECT_EQ(FindRowWithKey(rows, columns, {QStringLiteral("15"), QStringLiteral("B"), QStringLiteral("1")}), 2);
    EXPECT_EQ(FindRowWithKey(rows, columns, {QStringLiteral("15"), QStringLiteral("A"), QStringLiteral("0")}), 0);
    EXPECT_EQ(FindRowWithKey(rows, columns, {QStringLiteral("16"), QStringLiteral("A"), QStringLiteral("0")}), -1);
}

TEST(ResultGridEvents, MarkerToggles) {
    EXPECT_EQ(ToggledMark(QString()), QStringLiteral("*"));
    EXPECT_EQ(ToggledMark(QStringLiteral("*")), QString());
    EXPECT_EQ(ToggledMark(ToggledMark(QString())), QString());
}

TEST(ResultGridEvents, PickedTermQuery) {
    struct Case {
        const char* charset;
        QString query;
    } cases[] = {
        // GBK and locale connections take the quoted form; the search command
        // converts a locale's terms once, for the connection it searches.
        {"GBK", QStringLiteral("\"中国 历史\"/4////100/")},
        {"gbk", QStringLiteral("\"中国 历史\"/4////100/")},
        {"1041", QStringLiteral("\"中国 历史\"/4////100/")},
        // Unicode connections: the plain term in its UTF-8 hex form.
        {"utf-8", QStringLiteral("E4B8ADE59BBD20E58E86E58FB2/4////100/")},
        {"UCS-2", QStringLiteral("E4B8ADE59BBD20E58E86E58FB2/4////100/")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanPickQuery(QStringLiteral("中国 历史"), QStringLiteral("4"), QLatin1String(c.charset)), c.query)
            << c.charset;
    // A quote in a term stays inside the quoted term.
    EXPECT_EQ(ScanPickQuery(QStringLiteral("a\"b"), QStringLiteral("4"), QStringLiteral("GBK")),
              QStringLiteral("\"a\\\"b\"/4////100/"));
}

}  // namespace
