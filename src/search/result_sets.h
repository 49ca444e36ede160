#pragma once
// ResultSets: the result sets of one search window.  Each search goes into the
// next name of the rotation Set1 .. Set8 (after Set8 comes Set1 again); the
// name is listed among the names in use (at most eight, in the order first
// taken) and the search's query and display text are stored under it,
// replacing what an earlier search of that name left.  The history dialog
// lists the names with their texts and deletes sets; a query may refer to a
// stored set by its name, and a connection whose server keeps no named result
// sets gets such references replaced by the stored queries.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class ResultSets {
public:
    // Takes the next name of the rotation for a new search and stores `query`
    // and `text` under it; returns the name.
    QString Take(const QString& query, const QString& text);
    // n_setnumber: the number of the name taken last (0 before the first, then 1 .. 8).
    int Number() const { return m_number; }
    // str_setname: the set the last search went into; the present and fetch
    // requests of its results name it.
    QString LastName() const { return m_lastName; }
    void SetLastName(const QString& name) { m_lastName = name; }

    // resultset: the names in use, in the order first taken.
    const QStringList& Names() const { return m_names; }
    // col_setrpn and col_settext: set name -> stored query, and set name ->
    // stored display text, in the order stored.
    const QList<QPair<QString, QString>>& Queries() const { return m_queries; }
    const QList<QPair<QString, QString>>& Texts() const { return m_texts; }
    // The query stored under a set name ("" when none is).
    QString StoredQuery(const QString& name) const;
    bool IsStored(const QString& name) const;

    // Forgets a set: its name, query and text.
    void Forget(const QString& name);
    // Forgets every set; the rotation goes on from the number taken last.
    void Clear();
    // The next name taken is Set1 again.
    void RestartNumbering() { m_number = 0; }

    // The query stored for "Set" + n, its terms converted for the charset.
    QString GetResultSetRpnString(int n, const QString& charset) const;
    // The query with its references to stored sets ("Set" + digits) replaced
    // by the stored queries, converted for the charset.
    QString RpnChangeResultSet(const QString& query, const QString& charset) const;
    // The same with the stored queries as they were stored (the connection's
    // own form, terms not converted): a search converts the whole query once
    // after this.
    QString RpnChangeResultSet(const QString& query) const;

private:
    QString ExpandSetReferences(const QString& query, const QString& charset, QStringList& expanding) const;

    QStringList m_names;
    int m_number = 0;
    QList<QPair<QString, QString>> m_queries;
    QList<QPair<QString, QString>> m_texts;
    QString m_lastName;
};
