/*
 * Tests that QuoteTerm and ReadQuotedTerm undo each other even for terms full of query syntax, and
 * that unquoted or unclosed text is refused.
 */
#include "query/term_quoting.h"

#include <gtest/gtest.h>

TEST(TermQuoting, RoundTripsTermsThatLookLikeQuerySyntax) {
    const QString terms[] = {"中国", "a/b", "say \"hi\"", "back\\slash", "\"", "", "a b/4////1/ c", "x\\\"y"};
    for (const QString& t : terms) {
        const QString q = QuoteTerm(t);
        const QString line = q + "/4////1/ next";
        QuotedTerm r = ReadQuotedTerm(line);
        ASSERT_TRUE(r.ok) << q.toStdString();
        EXPECT_EQ(r.term, t);
        // The end index lies just behind the closing quote, where reading the attributes goes on.
        EXPECT_EQ(line.mid(r.end), "/4////1/ next");
    }
}

TEST(TermQuoting, RefusesWhatIsNotAClosedQuotedTerm) {
    EXPECT_FALSE(ReadQuotedTerm("abc").ok);
    EXPECT_FALSE(ReadQuotedTerm("\"abc").ok);
    EXPECT_FALSE(ReadQuotedTerm("\"abc\\\"").ok);  // the only closing quote is escaped
    // Index 5 is past the text.
    EXPECT_FALSE(ReadQuotedTerm("\"a\"", 5).ok);
    QuotedTerm r = ReadQuotedTerm("Set1 \"a\"/4", 5);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.term, "a");
}
