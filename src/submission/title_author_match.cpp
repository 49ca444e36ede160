/*
 * Decides whether a record's title or author already appears among the search terms in a
 * DuplicateHistory for one database. Each listed field is first expanded into candidate texts, by
 * TitleLookups for titles and by the two AuthorForms builders for names, and the candidates are
 * then put to the history matchers one by one. The builders only make text and touch no history,
 * so the order of their lists is the order of the tests. The first hit ends the whole search with
 * true. Author forms stay raw until MatchAuthorText normalises them, while title lookups are
 * normalised as they are built.
 */
#include "submission/title_author_match.h"

#include "platform/word_normalisers.h"
#include "records/record_model.h"
#include "submission/duplicate_search.h"
#include "records/marc_view.h"
#include "submission/title_texts.h"

#include <QStringList>

namespace {

const QStringList& UsmarcTitleTags() {
    // The list ends in a comma; skipping empty parts keeps an empty tag out of it, so a field with
    // an empty id is not taken for a title field.
    static const QStringList tags = QStringLiteral("130,210,222,240,245,246,440,490,830,730,740,")
                                        .split(QLatin1Char(','), Qt::SkipEmptyParts);
    return tags;
}
const QStringList& CnmarcTitleTags() {
    static const QStringList tags =
        QStringLiteral("200,225,410,411,423,454,461,462,500,510,512,513,514,515,516,517,518,530,532,")
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    return tags;
}
const QStringList& UsmarcNameTags() {
    static const QStringList tags =
        QStringLiteral("100,110,111,700,710,711,720,800,810,811,").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return tags;
}
const QStringList& CnmarcNameTags() {
    static const QStringList tags =
        QStringLiteral("701,702,711,712,721,722,730,").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return tags;
}

// The nonfiling count of a USMARC title field: the value of its nonfiling
// indicator when that is a digit, else 0.
int NonfilingCount(const field& f) {
    // -1 stands for a tag without a nonfiling count here, such as 210, 246 or 490, which are title
    // fields all the same.
    int position = -1;
    if (f.id == QLatin1String("130") || f.id == QLatin1String("730") || f.id == QLatin1String("740")) position = 0;
    else if (f.id == QLatin1String("222") || f.id == QLatin1String("240") || f.id == QLatin1String("245") ||
             f.id == QLatin1String("440") || f.id == QLatin1String("830"))
        position = 1;
    // An indicator string too short to hold the position counts as 0, which also keeps at() within
    // range.
    if (position < 0 || f.indicator.size() <= position) return 0;
    const QChar c = f.indicator.at(position);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.digitValue() : 0;
}

QString FoldedTitle(const QString& text) { return NormalizeSpaces(StripPunctuation(text, true), 0); }

// The code carries its delimiter, as in "|A", so the letter is the second character; a shorter
// code is not upper-case.
bool IsUpperCode(const QString& code) {
    return code.size() >= 2 && code.at(1) >= QLatin1Char('A') && code.at(1) <= QLatin1Char('Z');
}

QList<TitleLookup> UsmarcTitleLookups(const field& f) {
    QString all;
    if (f.subfields)
        for (int s = 1; s <= f.subfields->count(); ++s) all += f.subfields->Item(s).subcontent;
    if (all.isEmpty()) return {};
    QList<TitleLookup> out{{TitleLookup::Text, FoldedTitle(all), 0}};
    // The count applies to the raw joined data, before punctuation and blanks are changed, because
    // folding first would shift the positions. With second indicator 4 in a 245, "The cat" gives
    // "The cat" and then "cat".
    if (const int n = NonfilingCount(f); n > 0) out.append({TitleLookup::Text, FoldedTitle(all.mid(n)), 0});
    return out;
}

QList<TitleLookup> CnmarcTitleLookups(const field& f) {
    QList<TitleLookup> out;
    QString text;
    const bool is200 = f.id == QLatin1String("200");
    const bool is225 = f.id == QLatin1String("225");
    if (f.subfields) {
        for (int s = 1; s <= f.subfields->count(); ++s) {
            const subfield& sf = f.subfields->Item(s);
            const QString& code = sf.subid;
            const QString& data = sf.subcontent;
            // Tested before the tag cases, so pinyin gets its own two lookups and does not enter
            // the field's text, whatever the tag.
            if (code == QLatin1String("|A")) {
                const QString pinyin = NormalizeSpaces(BlankBreaksAndHyphens(data), 0);
                out.append({TitleLookup::Prefix, pinyin, 0});
                out.append({TitleLookup::Initials, GetWordInitials(pinyin), 0});
            } else if (is200) {
                if (code != QLatin1String("|f") && code != QLatin1String("|g")) text += data;
            } else if (is225) {
                if (code != QLatin1String("|f")) text += data;
            } else if (f.id.startsWith(u'5')) {
                if (!IsUpperCode(code) && code != QLatin1String("|z")) text += data;
            } else if (f.id.startsWith(u'4')) {
                // The data of a 4XX subfield is itself a field: three characters of tag, two of
                // indicators, then its subfields. mid(5) drops the first five and left(1) passes
                // "2" or "5" as the kind that selects the codes to leave out. "2001 |a红楼梦|f曹雪芹"
                // adds "红楼梦". Data starting with other tags adds nothing.
                if (data.startsWith(QLatin1String("200")) || data.startsWith(QLatin1Char('5')))
                    text += GetEmbeddedTitleText(data.mid(5), data.left(1));
            }
        }
    }
    // The text is looked up once, after the pinyin lookups, with the data of all its subfields run
    // together; a field that gave no text adds no lookup.
    if (!text.isEmpty())
        out.append({TitleLookup::Text, NormalizeSpaces(StripPunctuation(text, true), 1).trimmed(), 1});
    return out;
}

// The later of the first "," and the first "，" in text; -1 when neither.
qsizetype LaterOf(const QString& text, QChar ascii, QChar wide) {
    // A missing comma gives -1, which is below every position, so the maximum picks the one that
    // exists. With "," at 1 and "，" at 3 the answer is 3.
    return std::max(text.indexOf(ascii), text.indexOf(wide));
}

bool StartsWithChinese(const QString& text) {
    if (text.isEmpty()) return false;
    // Only the first UTF-16 unit is examined; a character stored as a surrogate pair starts at
    // 0xD800 or above and so falls outside the range.
    const char16_t c = text.at(0).unicode();
    return c >= 0x3800 && c <= 0x9FB5;
}

// The data of every subfield coded `code`, joined, each with `prefix`.
QString JoinedSubfields(const field& f, const QString& code, const QString& prefix) {
    QString out;
    if (!f.subfields) return out;
    // The prefix goes before the first piece too: "1900-" and "1950" with a blank prefix give "
    // 1900- 1950", ready to be appended to a name.
    for (int s = 1; s <= f.subfields->count(); ++s)
        if (f.subfields->Item(s).subid == code) out += prefix + f.subfields->Item(s).subcontent;
    return out;
}

bool MatchForms(const DuplicateHistory& history, const QString& database, const QList<AuthorForm>& forms) {
    for (const AuthorForm& form : forms)
        if (MatchAuthorText(history, database, form.text, {}, {}, form.squeeze)) return true;
    return false;
}

}  // namespace

QList<TitleLookup> TitleLookups(const field& f, const QString& Ms_marcstring) {
    if (Ms_marcstring == QLatin1String("usmarc"))
        return UsmarcTitleTags().contains(f.id) ? UsmarcTitleLookups(f) : QList<TitleLookup>{};
    if (Ms_marcstring == QLatin1String("cnmarc"))
        return CnmarcTitleTags().contains(f.id) ? CnmarcTitleLookups(f) : QList<TitleLookup>{};
    return {};
}

QList<AuthorForm> UsmarcAuthorForms(const QString& a, const QString& q, const QString& d, const QString& dBlank,
                                    const QString& b, const QString& bBlank) {
    if (a.isEmpty()) return {};
    // The two forms differ only in the blank before the dates; without dates they are the same
    // text.
    QList<AuthorForm> forms{{a + d, 0}, {a + dBlank, 0}};
    if (!b.isEmpty()) forms << AuthorForm{a + b, 0} << AuthorForm{a + bBlank, 0};
    const qsizetype comma = LaterOf(a, QLatin1Char(','), QChar(0xFF0C));
    // The forms below turn an inverted name round, so they need a comma to split at.
    if (comma < 0) return forms;
    // The blank is put before the surname because it follows the forename: "Smith, John" with d
    // "1950" gives " John Smith1950". The blank left in front is trimmed in MatchAuthorText.
    const QString surname = QLatin1Char(' ') + a.left(comma);
    const QString forename = a.mid(comma + 1);
    forms << AuthorForm{forename + surname + d, 0} << AuthorForm{forename + surname + dBlank, 0};
    // q replaces the forename in one pair of forms and follows the whole name in the other.
    if (!q.isEmpty() && !StartsWithChinese(q)) {
        forms << AuthorForm{q + surname + d, 0} << AuthorForm{q + surname + dBlank, 0};
        forms << AuthorForm{a + QLatin1Char(' ') + q + d, 0} << AuthorForm{a + QLatin1Char(' ') + q + dBlank, 0};
    }
    const qsizetype paren = LaterOf(forename, QLatin1Char('('), QChar(0xFF08));
    if (paren >= 0) {
        // The surname is not added here, and a closing parenthesis is still in the text, since
        // punctuation is dealt with later in MatchAuthorText.
        const QString rest = forename.mid(paren + 1);
        forms << AuthorForm{rest + d, 0} << AuthorForm{rest + dBlank, 0};
    }
    return forms;
}

QList<AuthorForm> CnmarcAuthorForms(const QString& a, const QString& pinyinA, const QString& f, const QString& g,
                                    const QString& b, const QString& pinyinB) {
    QList<AuthorForm> forms;
    // Stays empty without f, so that no lone blank is appended; the checks on f below then avoid
    // trying the same form twice.
    const QString blankF = f.isEmpty() ? QString() : QLatin1Char(' ') + f;
    if (!a.isEmpty()) {
        forms << AuthorForm{a + f, 1};
        if (!b.isEmpty()) forms << AuthorForm{a + b, 1};
    }
    if (!pinyinA.isEmpty()) {
        forms << AuthorForm{pinyinA + f, 0};
        if (!f.isEmpty()) forms << AuthorForm{pinyinA + blankF, 0};
        if (!pinyinB.isEmpty())
            forms << AuthorForm{pinyinA + pinyinB, 0} << AuthorForm{pinyinA + QLatin1Char(' ') + pinyinB, 0};
        // The initials are compared without the dates: "cao xueqin" gives "CX".
        forms << AuthorForm{GetWordInitials(pinyinA), 1};
        if (!pinyinB.isEmpty()) forms << AuthorForm{GetWordInitials(pinyinA) + GetWordInitials(pinyinB), 1};
    }
    // The forms of g do not depend on a or on the pinyin, so a name with g alone is still tried.
    if (!g.isEmpty()) {
        forms << AuthorForm{g + f, 0};
        if (!f.isEmpty()) forms << AuthorForm{g + blankF, 0};
        const qsizetype comma = LaterOf(g, QLatin1Char(','), QChar(0xFF0C));
        if (comma >= 0) {
            const QString surname = QLatin1Char(' ') + g.left(comma);
            const QString forename = g.mid(comma + 1);
            forms << AuthorForm{forename + surname + f, 0};
            if (!f.isEmpty()) forms << AuthorForm{forename + surname + blankF, 0};
        }
    }
    return forms;
}

bool MatchAuthorText(const DuplicateHistory& history, const QString& database, const QString& part1,
                     const QString& part2, const QString& part3, int squeeze) {
    QString text = StripPunctuation(part1 + part2 + part3, true);
    text = NormalizeSpaces(text, squeeze == 1 ? 1 : 0).trimmed();
    // Tested after normalisation, so a name made only of punctuation and blanks also stops here
    // and is not sent to the history as an empty prefix.
    if (text.isEmpty()) return false;
    return MatchHistoryPrefix(history, QStringLiteral("AUTHOR"), text, database, squeeze);
}

bool MatchUsmarcAuthorForms(const DuplicateHistory& history, const QString& database, const QString& a,
                            const QString& q, const QString& d, const QString& dBlank, const QString& b,
                            const QString& bBlank) {
    return MatchForms(history, database, UsmarcAuthorForms(a, q, d, dBlank, b, bBlank));
}

bool MatchCnmarcAuthorForms(const DuplicateHistory& history, const QString& database, const QString& a,
                            const QString& pinyinA, const QString& f, const QString& g, const QString& b,
                            const QString& pinyinB) {
    return MatchForms(history, database, CnmarcAuthorForms(a, pinyinA, f, g, b, pinyinB));
}

bool MatchSearchedTitle(const DuplicateHistory& history, const colfield& record, const QString& Ms_marcstring,
                        const QString& database) {
    // Fields and subfields are counted from 1. An unknown format gives no lookups for any field,
    // so the result is then false.
    for (int i = 1; i <= record.count(); ++i) {
        for (const TitleLookup& lookup : TitleLookups(record.Item(i), Ms_marcstring)) {
            bool found = false;
            switch (lookup.kind) {
            case TitleLookup::Text:
                found = MatchHistoryText(history, QStringLiteral("TITLE"), lookup.text, database, lookup.squeeze, 1, 0);
                break;
            case TitleLookup::Prefix:
                found = MatchHistoryPrefix(history, QStringLiteral("TITLE"), lookup.text, database, lookup.squeeze);
                break;
            case TitleLookup::Initials:
                found = MatchHistoryWhole(history, QStringLiteral("TITLE"), lookup.text, database);
                break;
            }
            if (found) return true;
        }
    }
    return false;
}

bool MatchSearchedAuthor(const DuplicateHistory& history, const colfield& record, const QString& Ms_marcstring,
                         const QString& database) {
    const bool us = Ms_marcstring == QLatin1String("usmarc");
    const bool cn = Ms_marcstring == QLatin1String("cnmarc");
    // After this check, not us means cn in the choices below.
    if (!us && !cn) return false;
    const QString blank(QLatin1Char(' '));
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (!(us ? UsmarcNameTags() : CnmarcNameTags()).contains(f.id)) continue;
        // The data of the field's last subfield coded so, or "".
        auto last = [view = MarcFieldView(f)](const char* code) {
            const QStringList all = view.subfields(QLatin1Char(code[1]));
            return all.isEmpty() ? QString() : all.last();
        };
        if (us) {
            // Cleaned before the forms are built, because they test q for emptiness and look at
            // its first character; an opening parenthesis would otherwise hide a Chinese one.
            const QString q = StripPunctuation(last("|q"), true).trimmed();
            const QString dCode = QStringLiteral("|d");
            const QString bCode = QStringLiteral("|b");
            if (MatchUsmarcAuthorForms(history, database, last("|a"), q, JoinedSubfields(f, dCode, {}),
                                       JoinedSubfields(f, dCode, blank), JoinedSubfields(f, bCode, {}),
                                       JoinedSubfields(f, bCode, blank)))
                return true;
        } else if (MatchCnmarcAuthorForms(history, database, last("|a"), last("|A"), last("|f"), last("|g"),
                                          last("|b"), last("|B"))) {
            return true;
        }
    }
    return false;
}
