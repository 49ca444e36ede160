#pragma once
// The classic `Like` operator with binary (case-sensitive) comparison, used
// wherever the settings hold user-written patterns: indicator rules, value
// lists, scopes.  Never a regular expression on user data.
//
//   ?          any one character
//   *          zero or more characters
//   #          one digit 0-9
//   [list]     one character in the list; [!list] one character not in it
//   [a-z]      a range inside a list; the ends must ascend ([a-a] is fine)
//   -          literal at the start of a list (after any '!') or at its end
//   [[] [?] [#] [*]   the special characters, matched literally
//   ]          literal outside a list; the first ']' inside one closes it
//   []         the empty string (matches zero characters)
//   [!]        a literal '!'
//   !          literal outside a list
//
// A malformed pattern (an unclosed '[', a descending range, a '-' between a
// range and another character) matches nothing, not even the empty string.
//
// Text and pattern are compared by UTF-16 code unit.  Matching is greedy with
// a step back to the last '*', so it takes at most text length x pattern
// length steps, however many stars the pattern has.
#include <QString>
#include <vector>

class LikePattern {
public:
    explicit LikePattern(const QString& pattern);

    bool isValid() const { return m_valid; }
    bool matches(const QString& text) const;

private:
    struct Range {
        char16_t low, high;
    };
    struct Token {
        enum Kind { Literal, AnyChar, Digit, List, Star } kind;
        char16_t ch = 0;         // Literal
        bool negated = false;    // List
        int first = 0, end = 0;  // List: its ranges in m_ranges [first, end)
    };
    bool tokenMatches(const Token& t, char16_t c) const;
    bool parseList(const QString& p, qsizetype& i);

    std::vector<Token> m_tokens;
    std::vector<Range> m_ranges;
    bool m_valid = true;
};

// `text Like pattern`.
bool Like(const QString& text, const QString& pattern);
