/*
 * Builds and takes apart the slash-separated strings of the query dialog. Captions become use
 * numbers through QueryPoints, BuildRowTerm makes a term form from them, JoinRowTerms puts the
 * operands before their operators, and MergeLimitForms works the limits in. A form that starts
 * with a slash has an empty term, and both joining steps drop it on that sign. ParseBasicDisplay
 * goes the other way, from a display string back to names and terms, while Createtag makes the
 * form of a complex-query term with all its attributes.
 */
#include "query/query_strings.h"

#include "platform/user_prompts.h"
#include "query/query_tree.h"
#include "query/term_encoding.h"
#include "query/term_quoting.h"

QueryPoints QueryPoints::Load() {
    return QueryPoints(GetAllSettings(kAppMain, QStringLiteral("Query_Points")));
}

// The match is exact and case-sensitive; when two pairs share a caption, the first in stored order
// wins.
std::optional<QString> QueryPoints::findUse(const QString& caption) const {
    for (const SettingPair& p : m_pairs)
        if (p.second == caption) return p.first;
    return std::nullopt;
}

QString QueryPoints::useOf(const QString& caption) const {
    // An unknown caption passes through unchanged, so the result alone does not show whether a use
    // number was found; findUse does.
    return findUse(caption).value_or(caption);
}

QString QueryPoints::captionOf(const QString& use) const {
    for (const SettingPair& p : m_pairs)
        if (p.first.compare(use, Qt::CaseInsensitive) == 0) return p.second;
    return {};
}

QString BuildRowTerm(const QueryPoints& points, const QString& truncation, const QString& term,
                     const QString& caption, const QString& charset, bool quote) {
    QString t = term;
    if (!t.isEmpty()) {
        if (quote) t = QuoteTerm(t);
        // The hex is made from the raw term, not from t, so the quotes are dropped for this
        // character set even when quote is true.
        if (charset.compare(QStringLiteral("unicode"), Qt::CaseInsensitive) == 0) t = TermToHex(term, charset);
    }
    // The four slashes leave relation, position and structure empty: an unquoted term a with use 4
    // and truncation 1 gives a/4////1/. An empty term gives /4////1/, which IsFilledTermForm
    // rejects.
    return t + QLatin1Char('/') + points.useOf(caption) + QStringLiteral("////") + truncation + QLatin1Char('/');
}

bool IsFilledTermForm(const QString& form) {
    return !form.isEmpty() && !form.startsWith(QLatin1Char('/'));
}

QString JoinRowTerms(const QStringList& nineForms) {
    // Zero-based rows, with the additional row (8) between the fourth and the fifth. If rows 1, 5
    // and 9 are filled, the result is F1 F9 F5 and and: three operands take two operators.
    static constexpr int kOrder[] = {0, 1, 2, 3, 8, 4, 5, 6, 7};
    QString out;
    int taken = 0;
    for (int row : kOrder) {
        if (row >= nineForms.size() || !IsFilledTermForm(nineForms[row])) continue;
        if (taken++) out.append(QLatin1Char(' '));
        out.append(nineForms[row]);
    }
    for (int i = 1; i < taken; ++i) out.append(QStringLiteral(" and"));
    return out;
}

QList<LimitTerm> LimitsInForce() {
    QList<LimitTerm> out;
    const QList<SettingPair> values = GetAllSettings(kAppMain, kLimitInForceSection);
    out.reserve(values.size());
    for (const SettingPair& p : values) out.append({p.first, p.second});
    return out;
}

QString MergeLimitForms(const QString& query, const QStringList& limitForms, bool basicQuery) {
    QStringList forms;
    for (const QString& f : limitForms)
        if (IsFilledTermForm(f)) forms.append(f);
    if (query.isEmpty() || forms.isEmpty()) return query;
    QString out;
    if (basicQuery) {
        // Operands end with "/", so the trailing run of " and" is the operators.
        qsizetype cut = query.size();
        // For "t1/ t2/ and" cut moves back over one operator; a limit L1 goes in there and one
        // more operator at the end, giving "t1/ t2/ L1 and and".
        static const QString kAnd = QStringLiteral(" and");
        while (cut >= kAnd.size() && QStringView(query).left(cut).endsWith(kAnd)) cut -= kAnd.size();
        out = query.left(cut);
        for (const QString& f : forms) out += QLatin1Char(' ') + f;
        out += QStringView(query).mid(cut);
        for (qsizetype i = 0; i < forms.size(); ++i) out += kAnd;
    } else {
        out = query;
        for (const QString& f : forms) out += QLatin1Char(' ') + f + QStringLiteral(" and");
    }
    return out;
}

QString LimitValueOfChoice(const QString& boxText) {
    const qsizetype p = boxText.indexOf(QStringLiteral("--"));
    return p >= 0 ? boxText.left(p) : boxText;
}

int FindBrowseRow(const QStringList& cellTexts) {
    int found = 9;
    int filled = 0;
    for (int i = 0; i < cellTexts.size() && i < 9; ++i) {
        if (cellTexts[i].isEmpty()) continue;
        ++filled;
        // Holds the last filled cell, so it counts only when filled is exactly 1. A cell of blanks
        // is filled too, since the test is isEmpty.
        found = i;
    }
    if (filled == 1) return found;
    if (filled > 1) MsgBox(QStringLiteral("只能浏览一个检索点"), vbOKOnly, ProductTitle());
    return 9;
}

QList<DisplayPart> ParseBasicDisplay(const QString& display) {
    QList<DisplayPart> out;
    // For example, "A=/x/ and B=/y/" splits into "A=/x" and "B=/y/".
    const QStringList pieces = display.split(QStringLiteral("/ and "));
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const QString& piece = pieces[k];
        const qsizetype p = piece.indexOf(QLatin1Char('='));
        if (p < 0) continue;
        DisplayPart part;
        part.name = piece.left(p);
        part.name.remove(QLatin1Char('/'));
        QString term = piece.mid(p + 1);
        if (term.startsWith(QLatin1Char('/'))) term.remove(0, 1);
        // Every piece but the last lost its closing "/" to the separator.
        if (k == pieces.size() - 1 && term.endsWith(QLatin1Char('/'))) term.chop(1);
        part.term = term;
        out.append(part);
    }
    return out;
}

QString RelationSymbol(const QString& relationText) {
    if (relationText.isEmpty() || relationText == u"equal") return QStringLiteral("=");
    if (relationText == u"not equal") return QStringLiteral("<>");
    if (relationText == u"greater or equal") return QStringLiteral(">=");
    if (relationText == u"less than or equal") return QStringLiteral("<=");
    if (relationText == u"less than") return QStringLiteral("<");
    return relationText;
}

std::optional<QString> Createtag(const QString& value, QString& accessPoint, const QString& relation,
                                 const QString& position, const QString& structure,
                                 const QString& trunction, const QString& completeness) {
    const QueryPoints points = QueryPoints::Load();
    if (!points.present()) {
        MsgBox(kMsgRegistryEmpty);
        return std::nullopt;
    }
    // This changes the caller's variable too: it then holds the use number, or its old text when
    // no caption matches.
    accessPoint = points.useOf(accessPoint);
    auto attr = [](const QString& section, const QString& name) {
        return name.isEmpty() ? QString() : GetSetting(kAppMain, section, name);
    };
    const QString rest = QLatin1Char('/') + accessPoint + QLatin1Char('/') + attr(QStringLiteral("relation"), relation) +
                         QLatin1Char('/') + attr(QStringLiteral("position"), position) + QLatin1Char('/') +
                         attr(QStringLiteral("structure"), structure) + QLatin1Char('/') +
                         attr(QStringLiteral("trunction"), trunction) + QLatin1Char('/') +
                         attr(QStringLiteral("completeness"), completeness);
    // Only value is escaped; rest begins with the slash at which SplitTermForm later ends the
    // term.
    return MakeTermForm(value, rest);
}
