// ResultSets: the rotation of set names, the stored queries and display texts,
// and the expansion of references to stored sets.
#include "search/result_sets.h"

#include "query/term_encoding.h"
#include "query/term_quoting.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The number of a result-set reference ("Set" followed by digits only), or -1.
int SetReferenceNumber(const QString& token) {
    static const QRegularExpression re(QStringLiteral("^Set([0-9]{1,9})$"));
    const QRegularExpressionMatch m = re.match(token);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// One entry per name: a name stored again has its entry replaced (and moved last).
void StoreUnder(QList<QPair<QString, QString>>& list, const QString& key, const QString& value) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].first == key) {
            list.removeAt(i);
            break;
        }
    list.append({key, value});
}

void RemoveUnder(QList<QPair<QString, QString>>& list, const QString& key) {
    list.removeIf([&key](const QPair<QString, QString>& e) { return e.first == key; });
}

}  // namespace

QString ResultSets::Take(const QString& query, const QString& text) {
    const int m = m_number == 8 ? 1 : m_number + 1;
    const QString name = QStringLiteral("Set") + QString::number(m);
    if (!m_names.contains(name) && m_names.size() < 8) m_names.append(name);
    StoreUnder(m_queries, name, query);
    StoreUnder(m_texts, name, text);
    m_number = m;
    return name;
}

QString ResultSets::StoredQuery(const QString& name) const {
    for (const auto& e : m_queries)
        if (e.first == name) return e.second;
    return {};
}

bool ResultSets::IsStored(const QString& name) const {
    return std::any_of(m_queries.cbegin(), m_queries.cend(), [&](const auto& e) { return e.first == name; });
}

void ResultSets::Forget(const QString& name) {
    m_names.removeAll(name);
    RemoveUnder(m_queries, name);
    RemoveUnder(m_texts, name);
}

void ResultSets::Clear() {
    m_names.clear();
    m_queries.clear();
    m_texts.clear();
}

QString ResultSets::GetResultSetRpnString(int n, const QString& charset) const {
    return EncodeQueryTerms(StoredQuery(QStringLiteral("Set") + QString::number(n)), charset);
}

QString ResultSets::RpnChangeResultSet(const QString& query, const QString& charset) const {
    QStringList expanding;
    return ExpandSetReferences(query, charset, expanding);
}

QString ResultSets::RpnChangeResultSet(const QString& query) const {
    QStringList expanding;
    return ExpandSetReferences(query, QString(), expanding);
}

// Walks the blank-separated tokens of a query (a quoted term is read whole,
// blanks and escapes included) and replaces every reference to a stored set
// by that set's query for the charset, whose own references are expanded in
// turn.  A reference to a set that is not stored, or to one already being
// expanded (a set that refers back to itself), stays as it is, so the server
// answers it with its own diagnostic.
QString ResultSets::ExpandSetReferences(const QString& query, const QString& charset, QStringList& expanding) const {
    QString out;
    qsizetype pos = 0;
    const qsizetype len = query.size();
    while (pos < len) {
        if (query.at(pos) == QLatin1Char(' ')) {
            out += query.at(pos++);
            continue;
        }
        const qsizetype start = pos;
        if (query.at(pos) == QLatin1Char('"')) {
            const QuotedTerm t = ReadQuotedTerm(query, pos);
            pos = t.ok ? t.end : len;
        }
        while (pos < len && query.at(pos) != QLatin1Char(' ')) ++pos;
        const QString token = query.mid(start, pos - start);
        const int n = SetReferenceNumber(token);
        if (n < 0 || !IsStored(token) || expanding.contains(token)) {
            out += token;
            continue;
        }
        expanding.append(token);
        // A null charset: the stored query as it was stored.
        const QString stored =
            charset.isNull() ? StoredQuery(QStringLiteral("Set") + QString::number(n)) : GetResultSetRpnString(n, charset);
        out += ExpandSetReferences(stored, charset, expanding);
        expanding.removeLast();
    }
    return out;
}
