#include "platform/like_pattern.h"

LikePattern::LikePattern(const QString& pattern) {
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n && m_valid;) {
        const char16_t c = pattern[i].unicode();
        switch (c) {
        case u'*':
            // Runs of stars mean the same as one.
            if (m_tokens.empty() || m_tokens.back().kind != Token::Star) m_tokens.push_back({Token::Star});
            ++i;
            break;
        case u'?':
            m_tokens.push_back({Token::AnyChar});
            ++i;
            break;
        case u'#':
            m_tokens.push_back({Token::Digit});
            ++i;
            break;
        case u'[':
            ++i;
            m_valid = parseList(pattern, i);
            break;
        default:
            m_tokens.push_back({Token::Literal, c});
            ++i;
            break;
        }
    }
    if (!m_valid) {
        m_tokens.clear();
        m_ranges.clear();
    }
}

// Reads a list after its '['; `i` ends after the closing ']'.  An empty list
// adds no token: it stands for zero characters.
bool LikePattern::parseList(const QString& p, qsizetype& i) {
    const qsizetype n = p.size();
    qsizetype close = i;
    while (close < n && p[close] != u']') ++close;
    if (close == n) return false;  // unclosed

    qsizetype j = i;
    i = close + 1;
    if (j == close) return true;  // "[]"
    Token t{Token::List};
    if (p[j] == u'!' && j + 1 < close) {
        t.negated = true;
        ++j;
    }
    t.first = int(m_ranges.size());
    const qsizetype start = j;
    while (j < close) {
        const char16_t low = p[j].unicode();
        if (low == u'-' && j != start && j != close - 1) return false;  // "-" after a range
        if (j + 2 < close && p[j + 1] == u'-') {
            // "x-y": a range; a '-' just before ']' is a literal instead.
            const char16_t high = p[j + 2].unicode();
            if (high < low) return false;
            m_ranges.push_back({low, high});
            j += 3;
        } else {
            m_ranges.push_back({low, low});
            ++j;
        }
    }
    t.end = int(m_ranges.size());
    m_tokens.push_back(t);
    return true;
}

bool LikePattern::tokenMatches(const Token& t, char16_t c) const {
    switch (t.kind) {
    case Token::Literal:
        return c == t.ch;
    case Token::AnyChar:
        return true;
    case Token::Digit:
        return c >= u'0' && c <= u'9';
    case Token::List: {
        bool in = false;
        for (int r = t.first; r < t.end && !in; ++r) in = c >= m_ranges[r].low && c <= m_ranges[r].high;
        return in != t.negated;
    }
    case Token::Star:
        break;
    }
    return false;
}

bool LikePattern::matches(const QString& text) const {
    if (!m_valid) return false;
    const qsizetype n = text.size();
    const qsizetype m = qsizetype(m_tokens.size());
    qsizetype ti = 0, pi = 0;
    qsizetype star = -1, resume = 0;  // last star seen, and where its match ends so far
    while (ti < n) {
        if (pi < m && m_tokens[pi].kind == Token::Star) {
            star = pi++;
            resume = ti;
        } else if (pi < m && tokenMatches(m_tokens[pi], text[ti].unicode())) {
            ++ti;
            ++pi;
        } else if (star >= 0) {
            // Let the last star take one more character and try again from there.
            pi = star + 1;
            ti = ++resume;
        } else {
            return false;
        }
    }
    while (pi < m && m_tokens[pi].kind == Token::Star) ++pi;
    return pi == m;
}

bool Like(const QString& text, const QString& pattern) { return LikePattern(pattern).matches(text); }
