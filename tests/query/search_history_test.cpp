/*
 * Tests how the words of a search are recorded in the local history table, and the steps this
 * needs: cutting a postfix query into tokens, linking them into a tree, choosing the history type
 * from the use number and cleaning the word. SaveSearchHistory gets no database or time as an
 * argument; it takes them from the program's state and from a replaceable clock, both shared by
 * the whole process. The fixture therefore installs a database and a fixed clock before a test and
 * puts the clock back afterwards. Words are stored as UTF-8 hex, so the tests encode or decode
 * them to compare.
 */
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "query/search_history.h"
#include "query/term_encoding.h"
#include "test_env.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// The local temporary database as the program creates it.
std::shared_ptr<Database> OpenHistoryDb() {
    auto db = Database::Create(TestTempDir() + "/ravodad.mdb");
    CreateLocalDatabaseSchema(*db);
    // Shared ownership: the saving code finds the database through this state, while the test
    // keeps its own pointer to look at the rows.
    AppState().db_local = db;
    return db;
}

// One history row without its id, which the tests use for sorting but do not compare.
struct Row {
    QString stype, word, dbname, cdate, ctime;
    bool operator==(const Row&) const = default;
};

// googletest finds this by the type of its argument, so it must stay in the same namespace as Row;
// without it a failed comparison would not print readable fields.
void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.stype.toStdString() << "," << r.word.toStdString() << "," << r.dbname.toStdString() << ","
        << r.cdate.toStdString() << "," << r.ctime.toStdString() << "}";
}

// Rows newest first, as the readers take them; the word decoded.
QList<Row> Rows(Database& db) {
    QList<Row> out;
    // Times are stored to the second, so rows of one save tie and the id decides: the row inserted
    // last comes first.
    auto rs = db.OpenRecordset("select * from table_sHis order by cdate desc, ctime desc, id desc");
    for (; !rs->IsEOF(); rs->MoveNext())
        out.append({rs->Text("stype"), HexToText(rs->Text("sword")), rs->Text("dbname"), rs->Text("cdate"),
                    rs->Text("ctime")});
    return out;
}

class HistoryTest : public testing::Test {
protected:
    void SetUp() override {
        db = OpenHistoryDb();
        // Month, day, hour, minute and second are all single digits, so the expected rows also
        // check the zero padding.
        SetClock(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)));
    }
    // The clock outlives the test, so it is cleared to keep the fixed time out of later ones.
    void TearDown() override { SetHistoryClock({}); }
    void SetClock(const QDateTime& t) {
        // Captures the time by value, because the function is kept after this call has returned.
        SetHistoryClock([t] { return t; });
    }
    std::shared_ptr<Database> db;
};

}  // namespace

TEST_F(HistoryTest, TitleWithTruncationThreeOnTwoDatabases) {
    // Any earlier TITLE or TITLE3 row of the word for a and b is replaced.
    const QString hex = TermToHex("中国 历史", "unicode");
    // Makes six old rows, two types for three databases. The four for a and b must go, the two for
    // c must stay, and two new ones arrive, which gives the four rows expected.
    for (QString t : {"TITLE", "TITLE3"})
        for (QString d : {"a", "b", "c"})
            db->Execute("insert into table_sHis(stype,sword,dbname,cdate,ctime) values(?,?,?,'20200101','00:00:00')",
                        {t, hex, d});
    ASSERT_TRUE(SaveSearchHistory("\"中国 历史。\"/4////3/", "a,b", "GBK"));
    const QList<Row> rows = Rows(*db);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (Row{"TITLE3", "中国 历史", "b", "20240305", "09:07:03"}));
    EXPECT_EQ(rows[1], (Row{"TITLE3", "中国 历史", "a", "20240305", "09:07:03"}));
    EXPECT_EQ(rows[2].dbname, "c");
    EXPECT_EQ(rows[3].dbname, "c");
}

// An ISBN loses its hyphens and its X becomes lower case, while an ISSN is kept only with its
// hyphen. The right side of "not" is left out, since those words were excluded from the search.
// Truncation 3 adds a 3 to the type unless a relation is set. Saving TITLE3 removes TITLE and
// TITLE3 rows of the word, saving TITLE just the TITLE ones; that is why X then X with 3 leaves
// one row, and the opposite order leaves two.
TEST_F(HistoryTest, WhichWordsAreStoredAndHow) {
    struct Case {
        QString query, charset;
        QList<std::pair<QString, QString>> stored;  // type, word
    } cases[] = {
        {"\"978-7-111-12345-6\"/7////1/", "GBK", {{"ISBN", "9787111123456"}}},
        {"\"7-111-12345-X\"/7/////", "GBK", {{"ISBN", "711112345x"}}},
        {"\"9781234\"/7/////", "GBK", {}},
        {"\"abc1234\"/7/////", "GBK", {}},
        {"\"978123\"/7/////", "GBK", {}},                              // 978 and too short
        {"\"1234-5678\"/8/////", "GBK", {{"ISSN", "1234-5678"}}},
        {"\"12345678\"/8/////", "GBK", {}},
        {"\"中国\"/21////3/", "GBK", {}},                               // use 21: no history type
        {"\"A\"/4////1/ \"B\"/4////1/ not", "GBK", {{"TITLE", "a"}}},    // the right side of not
        {"\"A\"/4////1/ \"B\"/1003////1/ or", "GBK", {{"TITLE", "a"}, {"AUTHOR", "b"}}},
        {"\"王\"/1003/3///3/", "GBK", {{"AUTHOR", "王"}}},              // a relation: no "3"
        {"\"王\"/1003////3/", "GBK", {{"AUTHOR3", "王"}}},
        {"E4B8ADE59BBD/4////1/", "utf-8", {{"TITLE", "中国"}}},         // hex terms are decoded first
        {"E4B8ADE59BBD/4////1/", "UCS-2", {{"TITLE", "中国"}}},
        {"\"《中国》：历史\"/4////1/", "GBK", {{"TITLE", "中国 历史"}}},
        {"\"a/b\"/4////1/", "GBK", {{"TITLE", "a b"}}},                  // a "/" inside quotes
        {"\"。\"/4////1/", "GBK", {}},                                  // nothing left to record
        {"中国/1016/111", "GBK", {}},                                   // not an ISBN
        {"Set1 Set2 and", "GBK", {}},
        // Words of one query replace each other in the order they are visited.
        {"\"X\"/4///// \"X\"/4////3/ and", "GBK", {{"TITLE3", "x"}}},
        {"\"X\"/4////3/ \"X\"/4///// and", "GBK", {{"TITLE3", "x"}, {"TITLE", "x"}}},
        {"\"X\"/4///// \"x\"/4///// or", "GBK", {{"TITLE", "x"}}},
        {"   ", "GBK", {}},
    };
    for (const Case& c : cases) {
        // Rows of the previous case would otherwise be counted in this one.
        db->Execute("delete from table_sHis");
        // True is expected even where no word qualifies; false is kept for a failed write.
        ASSERT_TRUE(SaveSearchHistory(c.query, "db", c.charset)) << c.query.toStdString();
        QList<std::pair<QString, QString>> got;
        // The clock stands still, so the id is what shows the order of insertion.
        auto rs = db->OpenRecordset("select * from table_sHis order by id");
        for (; !rs->IsEOF(); rs->MoveNext()) got.append({rs->Text("stype"), HexToText(rs->Text("sword"))});
        EXPECT_EQ(got, c.stored) << c.query.toStdString();
    }
}

// The limit counts characters of the word and not stored hex digits: 80 of these characters take
// 240 bytes in UTF-8, or 480 digits.
TEST_F(HistoryTest, LongTitlesAreCutTo80Characters) {
    const QString title = QString(100, QChar(u'书'));
    ASSERT_TRUE(SaveSearchHistory(QStringLiteral("\"%1\"/4/////").arg(title), "db", "GBK"));
    const QList<Row> rows = Rows(*db);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].word, QString(80, QChar(u'书')));
}

TEST_F(HistoryTest, ValuesAreBoundAndARepeatedWordBecomesTheNewestRow) {
    // The apostrophe in the first name would end a text literal if it were pasted into the
    // statement. The list is split at the comma and gives two rows.
    ASSERT_TRUE(SaveSearchHistory("\"A\"/4/////", "O'Brien,x", "GBK"));
    SetClock(QDateTime(QDate(2024, 3, 5), QTime(9, 8, 0)));
    ASSERT_TRUE(SaveSearchHistory("\"B\"/4/////", "x", "GBK"));
    // A later day with an earlier hour, so the date has to be sorted before the time.
    SetClock(QDateTime(QDate(2024, 3, 6), QTime(8, 0, 0)));
    // Replaces the older row of this word for x alone; the row for the other database stays, which
    // leaves three.
    ASSERT_TRUE(SaveSearchHistory("\"A\"/4/////", "x", "GBK"));
    const QList<Row> rows = Rows(*db);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (Row{"TITLE", "a", "x", "20240306", "08:00:00"}));
    EXPECT_EQ(rows[1], (Row{"TITLE", "b", "x", "20240305", "09:08:00"}));
    EXPECT_EQ(rows[2], (Row{"TITLE", "a", "O'Brien", "20240305", "09:07:03"}));
}

TEST_F(HistoryTest, AFailureToWriteNeverEscapes) {
    // Two ways to fail: first the table is missing, then the database itself. Both must end in
    // false and not in an exception.
    db->Execute("drop table table_sHis");
    EXPECT_FALSE(SaveSearchHistory("\"A\"/4/////", "x", "GBK"));
    AppState().db_local.reset();
    EXPECT_FALSE(SaveSearchHistory("\"A\"/4/////", "x", "GBK"));
    // A bad hex term is skipped; the other terms are still recorded.
    db = OpenHistoryDb();
    // "zz" is not hex and is passed over; 41 decodes to A, stored in lower case.
    EXPECT_TRUE(SaveSearchHistory("zz/4///// 41/4///// and", "x", "utf-8"));
    const QList<Row> rows = Rows(*db);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].word, "a");
}

// Positions count from 1 and blanks at the position are skipped, so 3 and 4 both give "c" and 5 is
// past the end. A blank inside quotes does not end the token, an escaped quote does not close
// them, and an unclosed quote runs to the end of the text.
TEST(QueryTokens, NextQueryToken) {
    EXPECT_EQ(NextQueryToken("ab c", 4), "c");
    EXPECT_EQ(NextQueryToken("ab c", 5), "");
    EXPECT_EQ(NextQueryToken("ab c", 1), "ab");
    EXPECT_EQ(NextQueryToken("ab c", 3), "c");
    EXPECT_EQ(NextQueryToken("    ", 1), "");
    EXPECT_EQ(NextQueryToken("", 1), "");
    EXPECT_EQ(NextQueryToken("\"中 国\"/4////1/ x", 1), "\"中 国\"/4////1/");
    EXPECT_EQ(NextQueryToken("\"a \\\" b\"/4/// x", 1), "\"a \\\" b\"/4///");
    EXPECT_EQ(NextQueryToken("\"open to end", 1), "\"open to end");
}

TEST(QueryTokens, LinkPostfixTree) {
    QList<t_node> nodes;
    for (QString t : {"t1", "t2", "and", "t3", "or"}) {
        t_node n;
        n.term_node = t;
        n.type_node = t == "and" ? 0 : t == "or" ? 1 : 3;
        nodes.append(n);
    }
    // Works backwards from the operator: the right operand ends just before it, and the left one
    // ends where the right one begins. Node 4 takes 3 on the right and 2 on the left, and node 2
    // takes 1 and 0. The result is the index before the linked part, so -1 means that all nodes
    // were used.
    EXPECT_EQ(LinkPostfixTree(4, nodes), -1);
    EXPECT_EQ(nodes[4].l_node, 2);
    EXPECT_EQ(nodes[4].r_node, 3);
    EXPECT_EQ(nodes[2].l_node, 0);
    EXPECT_EQ(nodes[2].r_node, 1);
    // An operator at index 0 or 1 stays unlinked.
    QList<t_node> bad(2);
    // An operator needs two nodes before it and index 1 has just one, so its own index comes back
    // and the links stay at -1.
    bad[1].type_node = 0;
    EXPECT_EQ(LinkPostfixTree(1, bad), 1);
    EXPECT_EQ(bad[1].l_node, -1);
}

// The use number is compared as text: "4" is a title, "04" is nothing. An empty result means that
// the word gets no history row.
TEST(QueryTokens, GetHistoryType) {
    const std::pair<QString, QString> cases[] = {
        {"7", "ISBN"},    {"1016", "ISBN"},   {"8", "ISSN"},     {"4", "TITLE"},  {"5", "TITLE"},
        {"6", "TITLE"},   {"1050", "TITLE"},  {"1003", "AUTHOR"}, {"2006", "AUTHOR"}, {"1007", ""},
        {"21", ""},       {"", ""},           {"04", ""},
    };
    for (const auto& [use, type] : cases) EXPECT_EQ(GetHistoryType(use), type) << use.toStdString();
}

// With true, listed characters turn into a blank, and the neighbouring 》 and ： give a single one.
// NormalizeSpaces trims and collapses blanks with 0 and removes them altogether with 1.
TEST(TextNormalisers, StripPunctuationAndNormalizeSpaces) {
    EXPECT_EQ(StripPunctuation("《中国》：历史", false), "中国历史");
    EXPECT_EQ(StripPunctuation("《中国》：历史", true), " 中国 历史");
    EXPECT_EQ(StripPunctuation("a\u2019b\u3000c", false), "a\u2019b\u3000c");  // not in the list
    EXPECT_EQ(StripPunctuation("a\tb\r\nc", false), "abc");
    EXPECT_EQ(StripPunctuation("a`b", true), "a b");
    EXPECT_EQ(NormalizeSpaces("  a   b  ", 0), "a b");
    EXPECT_EQ(NormalizeSpaces("  a   b  ", 1), "ab");
    EXPECT_EQ(NormalizeSpaces("a\u3000 b", 0), "a\u3000 b");  // only U+0020 is a blank
}
