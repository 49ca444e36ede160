/*
 * Turns a search query in postfix form into history rows of type, hex word and database.
 * SaveSearchHistory cuts the query into tokens, LinkPostfixTree joins them by index into a tree,
 * and the walk from the last token hands the operands it reaches to NormalizeHistoryWord, which
 * classifies and cleans them. The resulting rows are reduced to a list of keys to delete and a
 * list of rows to insert, and both are written in one transaction. The linking must come before
 * the walk, since the walk follows the links.
 */
#include "query/search_history.h"

#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "query/term_encoding.h"
#include "query/term_quoting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcHistory, "brelmio.history")

std::function<QDateTime()>& Clock() {
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime Now() { return Clock() ? Clock()() : QDateTime::currentDateTime(); }

// Deeper queries than this are not recorded: the linking recurses once per
// level.  The query dialog never builds anything near it.
constexpr int kMaxTokens = 5000;

// The platform's numeric-text test as far as history words need it: an
// optional sign, digits with at most one decimal point, an optional exponent.
bool ReadsAsNumber(QStringView s) {
    bool ok = false;
    (void)s.trimmed().toDouble(&ok);
    return ok;
}

// Each end is tested by itself, so a word with a quote on one side only loses that one.
void StripEnclosingQuotes(QString& w) {
    if (w.startsWith(QLatin1Char('"'))) w.remove(0, 1);
    if (w.endsWith(QLatin1Char('"'))) w.chop(1);
}

struct Operand {
    bool ok = false;
    QString word;   // term field as written (quoted terms: the bare term)
    bool quoted = false;
    QStringList fields;  // the fields after the term: use, relation, position, ...
};

// Splits a token such as "a/b"/4/3///1/ into the word a/b and the fields 4, 3, empty, empty, 1,
// empty. A token with no slash, such as Set3, or with a single one comes back with ok false and is
// not recorded.
Operand SplitOperand(const QString& token) {
    Operand op;
    QString rest;
    if (token.startsWith(QLatin1Char('"'))) {
        QuotedTerm q = ReadQuotedTerm(token);
        if (q.ok && q.end < token.size() && token[q.end] == QLatin1Char('/')) {
            op.word = q.term;
            op.quoted = true;
            rest = token.mid(q.end);
        }
    }
    if (!op.quoted) {
        const qsizetype slash = token.indexOf(QLatin1Char('/'));
        if (slash < 0) return op;
        op.word = token.left(slash);
        rest = token.mid(slash);
    }
    // rest begins with "/"; it must hold a second "/".
    if (rest.indexOf(QLatin1Char('/'), 1) < 0) return op;
    op.fields = rest.mid(1).split(QLatin1Char('/'));
    op.ok = true;
    return op;
}

}  // namespace

void SetHistoryClock(std::function<QDateTime()> clock) { Clock() = std::move(clock); }

// ---- Tokens and the tree ------------------------------------------------------------

QString NextQueryToken(const QString& text, qsizetype start, qsizetype* tokenStart) {
    if (tokenStart) *tokenStart = -1;
    if (text.isEmpty() || start < 1 || start > text.size()) return {};
    qsizetype i = start - 1;
    while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
    if (i >= text.size()) return {};
    qsizetype j = i;
    if (text[i] == QLatin1Char('"')) {
        QuotedTerm q = ReadQuotedTerm(text, i);
        // Without a closing quote the token takes all the remaining text, so blanks inside the
        // broken term do not yield stray operators.
        j = q.ok ? q.end : text.size();
    }
    const qsizetype blank = text.indexOf(QLatin1Char(' '), j);
    j = blank < 0 ? text.size() : blank;
    if (tokenStart) *tokenStart = i;
    return text.mid(i, j - i);
}

QString NextQueryToken(const QString& text, qsizetype start) { return NextQueryToken(text, start, nullptr); }

// Works downwards from the operator at i: the node just below is its right operand, and the index
// returned by linking that side is its left operand. For a b and c or, indexes 0 to 4, node 4 gets
// right 3 and left 2, node 2 gets right 1 and left 0, and the call returns -1.
int LinkPostfixTree(int i, QList<t_node>& nodes) {
    if (i < 0) return 0;
    t_node& n = nodes[i];
    if (n.type_node == 3) {
        n.l_node = n.r_node = -1;
        return i - 1;
    }
    // An operator at index 0 or 1 cannot have two operands below it; it stays unlinked and the
    // walk finds nothing under it.
    if (i <= 1) return i;
    n.r_node = i - 1;
    const int b = LinkPostfixTree(i - 1, nodes);
    nodes[i].l_node = b;
    return LinkPostfixTree(b, nodes);
}

QString GetHistoryType(const QString& use) {
    static const QStringList isbn{"7", "1016"}, issn{"8"}, title{"4", "5", "6", "1050"},
        author{"1003", "1004", "1005", "1006", "2003", "2004", "2005", "2006"};
    if (isbn.contains(use)) return QStringLiteral("ISBN");
    if (issn.contains(use)) return QStringLiteral("ISSN");
    if (title.contains(use)) return QStringLiteral("TITLE");
    if (author.contains(use)) return QStringLiteral("AUTHOR");
    return {};
}

// ---- Words --------------------------------------------------------------------------

HistoryWord NormalizeHistoryWord(const QString& token, const QString& charset) {
    HistoryWord out;
    const Operand op = SplitOperand(token);
    if (!op.ok) return out;
    QString type = GetHistoryType(op.fields.value(0));
    QString word = op.word;
    // Quoted terms hold plain text even on a Unicode connection; only a bare term field is hex
    // there.
    if (!op.quoted && IsUnicodeConnectionCharset(charset)) word = HexToText(word);

    if (type == u"ISBN") {
        StripEnclosingQuotes(word);
        word.remove(QLatin1Char('-'));
        word.remove(QChar(0x2014));
        word.remove(QLatin1Char(' '));
        word = word.toLower();
        // After cleaning, 978-7-302-12345-6 becomes 9787302123456, kept to 13 characters, and
        // 7-302-12345-X becomes 730212345x, kept to 10. Only the leading 6 or 9 characters must
        // read as a number, so a final x does not rule a word out.
        if (word.size() > 6 && ReadsAsNumber(QStringView(word).left(6))) {
            if (word.startsWith(u"978") || word.startsWith(u"979")) {
                if (word.size() > 9 && ReadsAsNumber(QStringView(word).left(9))) word = word.left(13);
                else type.clear();
            } else {
                word = word.left(10);
            }
        } else {
            type.clear();
        }
    } else if (type == u"ISSN") {
        StripEnclosingQuotes(word);
        // The hyphen counts among the nine characters: 1000-1234 is recorded, 10001234 is not.
        if (word.size() == 9) word = word.toLower();
        else type.clear();
    } else {
        word = StripPunctuation(word, true).toLower();
        word = NormalizeSpaces(word, 0).trimmed().left(80);
        // Fields such as 4////3/ have nothing between the use and the 3, so the type becomes
        // TITLE3; 4/3///3/ stays TITLE.
        if (!type.isEmpty() && op.fields.value(1).isEmpty() && op.fields.value(2).isEmpty() &&
            op.fields.value(3).isEmpty() && op.fields.value(4) == u"3")
            type += QLatin1Char('3');
    }
    // An empty word would match every record in the duplicate checks.
    if (word.isEmpty()) type.clear();
    out.type = type;
    out.word = type.isEmpty() ? QString() : word;
    return out;
}

namespace {

struct PendingRow {
    QString type;
    QString hex;
};

void CollectHistoryNode(const QString& charset, int i, const QList<t_node>& nodes, QList<PendingRow>& rows) {
    // Walks the tree without recursion: the right side of a "not" is skipped.
    QList<int> stack{i};
    while (!stack.isEmpty()) {
        const int k = stack.takeLast();
        if (k < 0 || k >= nodes.size()) continue;
        const t_node& n = nodes[k];
        if (n.type_node == 3) {
            // Caught per operand, so a term whose conversion throws is left out while the others
            // are still collected.
            try {
                const HistoryWord w = NormalizeHistoryWord(n.term_node, charset);
                // Words are stored as UTF-8 hex whatever the connection's character set, so the
                // same word sought on a GBK and on a UTF-8 connection gives the same key.
                if (!w.type.isEmpty()) rows.append({w.type, TermToHex(w.word, QStringLiteral("unicode"))});
            } catch (const RuntimeError& e) {
                qCWarning(lcHistory) << "search history: term not recorded:" << n.term_node << e.description();
            }
        }
        // Left before right, as the recursive walk visits them.
        if (n.r_node >= 0 && n.type_node != 2) stack.append(n.r_node);
        if (n.l_node >= 0) stack.append(n.l_node);
    }
}

}  // namespace

bool SaveSearchHistory(Database& db, const QString& query, const QString& databases, const QString& charset) {
    try {
        if (query.trimmed().isEmpty()) return true;
        QList<t_node> nodes;
        qsizetype position = 1;
        for (;;) {
            qsizetype at = -1;
            const QString token = NextQueryToken(query, position, &at);
            if (token.isEmpty()) break;
            t_node n;
            n.term_node = token;
            n.type_node = token == u"and" ? 0 : token == u"or" ? 1 : token == u"not" ? 2 : 3;
            nodes.append(n);
            if (nodes.size() > kMaxTokens) {
                qCWarning(lcHistory) << "search history: query too long, not recorded";
                return false;
            }
            // The variable at counts from 0 and the next start from 1, so the sum is the character
            // after the token. A token at 0 of length 3 gives 4, the blank behind it; past the
            // last token the position exceeds the text and ends the loop.
            position = at + token.size() + 1;
        }
        if (nodes.isEmpty()) return true;
        LinkPostfixTree(int(nodes.size()) - 1, nodes);
        QList<PendingRow> rows;
        CollectHistoryNode(charset, int(nodes.size()) - 1, nodes, rows);
        if (rows.isEmpty()) return true;

        const QDateTime now = Now();
        const QString cdate = now.toString(QStringLiteral("yyyyMMdd"));
        const QString ctime = now.toString(QStringLiteral("HH:mm:ss"));
        const QStringList names = databases.split(QLatin1Char(','));

        // Each word replaces the rows of its type (a "3" type: also of the
        // type without it), word and database, in the order the words were
        // visited.  Worked out here, the table sees one delete of the keys and
        // one insert of the rows that remain.
        struct Key {
            QString type, hex, db;
            bool operator==(const Key&) const = default;
        };
        QList<Key> deletes, inserts;
        // A TITLE and then a TITLE3 row of one word, searched in A,B, leave two TITLE3 rows to
        // insert and four keys to delete. In the other order both types stay, since a plain type
        // does not replace its 3 form.
        for (const PendingRow& r : rows) {
            const bool three = r.type.endsWith(QLatin1Char('3'));
            const QString base = three ? r.type.left(r.type.size() - 1) : QString();
            for (const QString& name : names) {
                auto matches = [&](const Key& k) {
                    return k.hex == r.hex && k.db == name && (k.type == r.type || (three && k.type == base));
                };
                inserts.removeIf(matches);
                for (const Key& k : {Key{r.type, r.hex, name}, Key{base, r.hex, name}}) {
                    if (k.type.isEmpty() || deletes.contains(k)) continue;
                    deletes.append(k);
                }
                inserts.append({r.type, r.hex, name});
            }
        }
        // The keys and rows travel as one JSON array each ([type, word,
        // database] apiece), so that two statements of fixed text carry any
        // number of words, all bound; the delete looks the keys up through
        // the index on sword, stype and dbname.
        QJsonArray keyList, rowList;
        for (const Key& k : deletes) keyList.append(QJsonArray{k.type, k.hex, k.db});
        for (const Key& k : inserts) rowList.append(QJsonArray{k.type, k.hex, k.db});
        db.BeginTrans();
        try {
            // The delete must run before the insert, or it would remove the new rows, whose keys
            // it also lists.
            db.Execute(QStringLiteral("delete from table_SHis where rowid in (select h.rowid from json_each(?) k "
                                      "join table_SHis h on h.sword = json_extract(k.value,'$[1]') "
                                      "and h.stype = json_extract(k.value,'$[0]') "
                                      "and h.dbname = json_extract(k.value,'$[2]'))"),
                       {QString::fromUtf8(QJsonDocument(keyList).toJson(QJsonDocument::Compact))});
            // json_each numbers the array elements in key, so ordering by it inserts the rows in
            // the order they were visited.
            db.Execute(QStringLiteral("insert into table_SHis(stype,sword,dbname,cdate,ctime) "
                                      "select json_extract(value,'$[0]'), json_extract(value,'$[1]'), "
                                      "json_extract(value,'$[2]'), ?, ? from json_each(?) order by key"),
                       {cdate, ctime, QString::fromUtf8(QJsonDocument(rowList).toJson(QJsonDocument::Compact))});
        db.CommitTrans();
        } catch (...) {
            // Undoes a delete whose insert or commit failed; the rethrow takes the error to the
            // logging handlers below.
            db.Rollback();
            throw;
        }
        return true;
    } catch (const RuntimeError& e) {
        qCWarning(lcHistory) << "search history not written:" << e.number() << e.description();
    } catch (const std::exception& e) {
        qCWarning(lcHistory) << "search history not written:" << e.what();
    }
    return false;
}

bool SaveSearchHistory(const QString& query, const QString& databases, const QString& charset) {
    // The copied shared_ptr keeps the database object alive until the save returns.
    const std::shared_ptr<Database> db = AppState().db_local;
    if (!db) {
        if (query.trimmed().isEmpty()) return true;
        qCWarning(lcHistory) << "search history not written: the local database is not open";
        return false;
    }
    return SaveSearchHistory(*db, query, databases, charset);
}
