/*
 * Checks the Like function and the LikePattern class behind patterns with ?, #, * and bracketed
 * lists. Tables of text, pattern and expected result go through RunTable and pin down the syntax,
 * including patterns that are malformed. Random patterns without brackets are then compared with
 * ReferenceLike, a slow matcher simple enough to check by eye. The last tests cover what the
 * tables can't show: the cost on long texts and the reuse of one compiled pattern.
 */
#include "platform/like_pattern.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// The strings must end in a zero character, because QString::fromUtf16 is called without a length.
struct LikeCase {
    const char16_t* text;
    const char16_t* pattern;
    bool expected;
};

// A mismatch is reported without stopping the table, so one run shows all failing rows. The group
// name and both strings go into the message because the failures share one source line.
void RunTable(const char* group, std::initializer_list<LikeCase> cases) {
    for (const LikeCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString pattern = QString::fromUtf16(c.pattern);
        EXPECT_EQ(Like(text, pattern), c.expected)
            << group << ": \"" << text.toStdString() << "\" Like \"" << pattern.toStdString() << "\"";
    }
}

TEST(LikePattern, LiteralsAndSingleCharacterWildcards) {
    RunTable("literal", {
                            {u"", u"", true},
                            {u"F", u"F", true},
                            {u"F", u"f", false},  // binary comparison: case counts
                            {u"F", u"FFF", false},
                            {u"FFF", u"F", false},
                            {u"", u"a", false},
                            {u"245", u"245", true},
                            {u"题名", u"题名", true},
                            {u"a!b", u"a!b", true},  // '!' outside a list is itself
                            {u"a]b", u"a]b", true},  // so is ']'
                            {u"a-b", u"a-b", true},
                        });
    // A question mark takes exactly one character: "BT" has none for it and "BAAT" has one too
    // many.
    RunTable("?", {
                      {u"BAT", u"B?T", true},
                      {u"BT", u"B?T", false},
                      {u"BAAT", u"B?T", false},
                      {u"题", u"?", true},
                      {u"", u"?", false},
                  });
    // The Arabic-Indic digit is a digit to Unicode, so a matcher built on a general digit test
    // such as QChar::isDigit would wrongly accept it.
    RunTable("#", {
                      {u"a2a", u"a#a", true},
                      {u"aXa", u"a#a", false},
                      {u"a0a", u"a#a", true},
                      {u"a9a", u"a#a", true},
                      {u"a/a", u"a#a", false},  // just below '0'
                      {u"a:a", u"a#a", false},  // just above '9'
                      {u"a٣a", u"a#a", false},  // only 0-9 are digits
                      {u"010", u"###", true},
                      {u"01", u"###", false},
                  });
}

TEST(LikePattern, Stars) {
    // In "abcabd" against "*abd" the star first takes nothing, and "ab" fits until 'c' meets 'd'.
    // The star then has to take "abc" before the rest fits. "abab" fails against "*abab*ab"
    // because the two fixed parts need six characters and can't share any.
    RunTable("*", {
                      {u"", u"*", true},
                      {u"anything", u"*", true},
                      {u"aBBBa", u"a*a", true},
                      {u"aa", u"a*a", true},
                      {u"a", u"a*a", false},
                      {u"aBBBab", u"a*a", false},
                      {u"BAT123khg", u"B?T*", true},
                      {u"CAT123khg", u"B?T*", false},
                      {u"abcabd", u"*abd", true},  // the first "ab" is a false start
                      {u"abcab", u"*ab*ab", true},
                      {u"abcab", u"*ab*ab*", true},
                      {u"abab", u"*abab*ab", false},
                      {u"mississippi", u"m*iss*ppi", true},
                      {u"mississippi", u"m*iss*ppx", false},
                      {u"6XX", u"6**X", true},  // stars in a row
                      {u"x", u"***", true},
                      {u"0x2", u"*#", true},
                      {u"0x2y", u"*#", false},
                  });
}

TEST(LikePattern, ListsAndRanges) {
    // "aM5b" fits "a[L-P]#[!c-e]" step by step: 'a' is itself, 'M' lies in L-P, '5' is a digit and
    // 'b' lies outside c-e. With 'd' at the end the last list refuses. A list may hold several
    // ranges side by side, as in "[A-CX-Z]".
    RunTable("list", {
                         {u"F", u"[A-Z]", true},
                         {u"f", u"[A-Z]", false},
                         {u"F", u"[!A-Z]", false},
                         {u"f", u"[!A-Z]", true},
                         {u"aM5b", u"a[L-P]#[!c-e]", true},
                         {u"aM5d", u"a[L-P]#[!c-e]", false},
                         {u"C", u"[ACE]", true},
                         {u"D", u"[ACE]", false},
                         {u"Y", u"[A-CX-Z]", true},
                         {u"M", u"[A-CX-Z]", false},
                         {u"A", u"[A-A]", true},  // a range of one
                         {u"", u"[A-Z]", false},
                         {u"AB", u"[A-Z]", false},  // a list is one character
                         {u"\u4E2D", u"[\u4E00-\u9FFF]", true},
                         {u"z", u"[\u4E00-\u9FFF]", false},
                     });
    // A hyphen is a plain member when it comes first, last or right after the leading '!'. So
    // "[a-]" holds 'a' and '-', and isn't an unfinished range.
    RunTable("hyphen", {
                           {u"-", u"[-a]", true},
                           {u"-", u"[a-]", true},
                           {u"a", u"[a-]", true},
                           {u"b", u"[a-]", false},
                           {u"-", u"[!-a]", false},
                           {u"b", u"[!-a]", true},
                           {u"-", u"[-]", true},
                       });
    // Inside a list the wildcards and '[' lose their meaning, which is how a pattern asks for a
    // literal star or question mark. A lone '!' is a member, so "[!]" matches "!"; with something
    // after it, it negates, so "[!!]" matches one character other than '!'.
    RunTable("special characters", {
                                       {u"[", u"[[]", true},
                                       {u"?", u"[?]", true},
                                       {u"x", u"[?]", false},
                                       {u"#", u"[#]", true},
                                       {u"5", u"[#]", false},
                                       {u"*", u"[*]", true},
                                       {u"ab", u"[*]", false},
                                       {u"a*b", u"a[*]b", true},
                                       {u"a]", u"a]", true},
                                       {u"]", u"[]]", true},  // "[]" then a literal ']'
                                       {u"!", u"[!]", true},
                                       {u"x", u"[!]", false},
                                       {u"x", u"[!!]", true},
                                       {u"!", u"[!!]", false},
                                   });
    // An empty list stands for no character at all and is valid: "a[]b" matches "ab" but not "a
    // b".
    RunTable("empty list", {
                               {u"", u"[]", true},
                               {u"a", u"[]", false},
                               {u"ab", u"a[]b", true},
                               {u"a b", u"a[]b", false},
                           });
}

TEST(LikePattern, MalformedPatternsMatchNothing) {
    // Three kinds of fault are covered: a list that isn't closed, a range that runs downwards such
    // as "[z-a]", and a range whose end is used to start another, as in "[a-c-e]".
    for (const char16_t* p : {u"[", u"[a", u"a[b", u"[!", u"*[", u"[z-a]", u"[!9-0]", u"[a-c-e]", u"x[b-a]*"}) {
        const QString pattern = QString::fromUtf16(p);
        EXPECT_FALSE(LikePattern(pattern).isValid()) << pattern.toStdString();
        // Like answers false for a malformed pattern, even when the text is the pattern itself, so
        // it doesn't fall back to comparing literally. Callers who need to know why must ask
        // isValid.
        for (const QString& text : {QString(), QStringLiteral("a"), QStringLiteral("["), QStringLiteral("z-a"),
                                    QStringLiteral("xa"), pattern})
            EXPECT_FALSE(Like(text, pattern)) << '"' << text.toStdString() << "\" Like \"" << pattern.toStdString() << '"';
    }
    // These look close to the broken ones but are valid, so the check can't be passed by refusing
    // unusual brackets.
    for (const char16_t* p : {u"", u"]", u"[]", u"[!]", u"[a-a]", u"[-]", u"a*b?#"})
        EXPECT_TRUE(LikePattern(QString::fromUtf16(p)).isValid()) << QString::fromUtf16(p).toStdString();
}

// A plain recursive matcher over the bracket-free patterns, to check the
// greedy matcher's step back to the last star on many random cases.
bool ReferenceLike(QStringView text, QStringView pattern) {
    // With the pattern used up, the text must be used up too; otherwise "a" would match "ab".
    if (pattern.isEmpty()) return text.isEmpty();
    const QChar p = pattern.front();
    // The star either takes nothing and is dropped, or takes one character and stays. For "ab" and
    // "*b", dropping it sets 'a' against 'b' and fails; taking 'a' leaves "b" and "*b", which then
    // fits. This has to come before the test for empty text, since a star also matches nothing.
    if (p == u'*') return ReferenceLike(text, pattern.mid(1)) || (!text.isEmpty() && ReferenceLike(text.mid(1), pattern));
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    const bool one = p == u'?' || (p == u'#' ? c.unicode() >= u'0' && c.unicode() <= u'9' : c == p);
    // One character is taken from both sides. As each recursive call shortens the text or the
    // pattern, the recursion ends.
    return one && ReferenceLike(text.mid(1), pattern.mid(1));
}

TEST(LikePattern, AgreesWithAPlainRecursiveMatcher) {
    // The fixed seed gives the same cases on each run, so a failure can be repeated.
    QRandomGenerator rng(20240611);
    const QString textChars = QStringLiteral("ab1");
    const QString patternChars = QStringLiteral("ab1?*#");
    int matched = 0;
    for (int round = 0; round < 20000; ++round) {
        QString text, pattern;
        // Texts have 0 to 8 characters and patterns 0 to 6. The small sizes keep the recursion
        // cheap, and the three-letter alphabet makes matches frequent enough to be useful.
        for (int i = int(rng.bounded(9)); i > 0; --i) text += textChars[int(rng.bounded(int(textChars.size())))];
        for (int i = int(rng.bounded(7)); i > 0; --i) pattern += patternChars[int(rng.bounded(int(patternChars.size())))];
        const bool expected = ReferenceLike(text, pattern);
        matched += expected;
        ASSERT_EQ(Like(text, pattern), expected) << '"' << text.toStdString() << "\" Like \"" << pattern.toStdString() << '"';
    }
    // Both outcomes were exercised, many times.
    EXPECT_GT(matched, 1000);
    // Of 20000 rounds, between 1001 and 18999 must match. Without these limits, a change to the
    // alphabets or lengths could leave the comparison with almost one answer only.
    EXPECT_LT(matched, 19000);
}

TEST(LikePattern, ManyStarsOnALongTextDoNotBacktrackWithoutEnd) {
    // A backtracking matcher tries every split of the text among the stars
    // here; the greedy one only steps back to the last star.
    const QString text(5000, QLatin1Char('a'));
    QString pattern;
    for (int i = 0; i < 40; ++i) pattern += QStringLiteral("*a");
    // The text holds no 'b', so this can't match, and failing is the costly case: a matcher that
    // tries each split has to go through them all before giving up.
    EXPECT_FALSE(Like(text, pattern + QStringLiteral("b")));
    EXPECT_TRUE(Like(text, pattern));
    EXPECT_TRUE(Like(text + QStringLiteral("b"), pattern + QStringLiteral("*b")));
}

TEST(LikePattern, ACompiledPatternIsReusable) {
    const LikePattern indicator(QStringLiteral("[0-9#][!a-z]"));
    EXPECT_TRUE(indicator.matches(QStringLiteral("1A")));
    EXPECT_TRUE(indicator.matches(QStringLiteral("##")));
    // The first list accepts '1' but the second refuses 'a'; in the next check the first list
    // already refuses 'x'. These failures come before the repeat of "1A", so that it also shows a
    // failed match leaves nothing behind.
    EXPECT_FALSE(indicator.matches(QStringLiteral("1a")));
    EXPECT_FALSE(indicator.matches(QStringLiteral("x1")));
    EXPECT_TRUE(indicator.matches(QStringLiteral("1A")));  // no state kept between calls
}

}  // namespace
