/*
 * Decides whether a new record may be submitted, by looking for its ISBNs, ISSNs, titles and
 * authors among the words searched recently in one database. CheckDuplicateSearch picks that
 * database from the language, loads the history once and runs the four tests in turn until one
 * matches. The ISBN and ISSN tests walk the record's fields and pass each usable number to a
 * history lookup, which goes through the rows newest first. An error met while loading a row stays
 * in the row and is thrown only when a lookup reaches it; the check then reports it and answers
 * false.
 */
#include "submission/duplicate_search.h"

#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/word_normalisers.h"
#include "records/record_model.h"
#include "submission/title_author_match.h"
#include "validation/record_classification.h"

#include <exception>

namespace {

// Only the newest rows of the history count.
constexpr int kRecentRows = 30;
// "Invalid use of Null": a history column without a value.
constexpr int kInvalidUseOfNull = 94;

// The text of a column of the current row, or the row's error.
QString ColumnText(const Recordset& rs, const char* name, SearchedWordRow& row) {
    const QVariant value = rs.Fields(QLatin1String(name));
    // Only the first error of a row is kept, so the order of the calls in Read decides which one
    // is reported: sword, then stype, then dbname. A null value comes back as empty text and
    // loading goes on.
    if (value.isNull() && row.error == 0) {
        row.error = kInvalidUseOfNull;
        row.errorText = QStringLiteral("%1 没有值").arg(QLatin1String(name));
    }
    return value.toString();
}

// Raises the error met reading a row when a lookup comes to it.
const SearchedWordRow& Visit(const SearchedWordRow& row) {
    // A match in a newer row ends the lookup before a bad older row is reached. The lookups call
    // this before they compare the database, so a bad row raises its error even when it belongs to
    // another database.
    if (row.error != 0) throw RuntimeError(row.error, row.errorText);
    return row;
}

// The platform's numeric-text test, as the search history applies it to
// the words it stores.
bool ReadsAsNumber(QStringView s) {
    bool ok = false;
    (void)s.trimmed().toDouble(&ok);
    return ok;
}

bool IsIsbnField(const QString& marc, const QString& tag) {
    return (marc == QLatin1String("usmarc") && tag == QLatin1String("020")) ||
           (marc == QLatin1String("cnmarc") && tag == QLatin1String("010"));
}

bool IsIssnField(const QString& marc, const QString& tag) {
    return (marc == QLatin1String("usmarc") && tag == QLatin1String("022")) ||
           (marc == QLatin1String("cnmarc") && tag == QLatin1String("011"));
}

}  // namespace

DuplicateHistory::DuplicateHistory(QList<SearchedWordRow> rows, SpecialRepTables tables)
    : m_rows(std::move(rows)), m_tables(std::move(tables)) {
    // Each cache gets one empty slot per row here, because Word and FoldedWord index the slots
    // without growing the lists. The size comes from m_rows, since the parameter has been moved
    // from.
    for (int k = 0; k < 2; ++k) {
        m_words[k].resize(m_rows.size());
        m_folded[k].resize(m_rows.size());
    }
}

DuplicateHistory DuplicateHistory::Read(Database& db) {
    QList<SearchedWordRow> rows;
    auto rs = db.OpenRecordset(QStringLiteral("select stype, sword, dbname from table_sHis "
                                              "order by cdate desc, ctime desc, id desc limit %1")
                                   .arg(kRecentRows));
    for (; !rs->IsEOF() && rows.size() < kRecentRows; rs->MoveNext()) {
        SearchedWordRow row;
        const QString hex = ColumnText(*rs, "sword", row);
        row.kind = ColumnText(*rs, "stype", row).trimmed();
        row.database = ColumnText(*rs, "dbname", row).trimmed();
        // A word that cannot be decoded does not stop the loading, because a newer row may still
        // match. Only a RuntimeError is held back this way, and a null column noted earlier keeps
        // precedence over it.
        try {
            row.word = HexToText(hex).trimmed();
        } catch (const RuntimeError& e) {
            if (row.error == 0) {
                row.error = e.number();
                row.errorText = e.description();
            }
        }
        rows.append(row);
    }
    rs->Close();
    return DuplicateHistory(std::move(rows), SpecialRepTables::Read());
}

const QString& DuplicateHistory::Word(int i, bool squeezed) const {
    // The slots are mutable, so this const method fills them on first use. The returned reference
    // points into the cache and is valid no longer than the history object.
    std::optional<QString>& slot = m_words[squeezed ? 1 : 0][i];
    if (!slot) slot = squeezed ? NormalizeSpaces(m_rows.at(i).word, 1) : m_rows.at(i).word;
    return *slot;
}

const QString& DuplicateHistory::FoldedWord(int i, bool squeezed) const {
    std::optional<QString>& slot = m_folded[squeezed ? 1 : 0][i];
    if (!slot) slot = FoldForContainment(m_tables, Word(i, squeezed));
    return *slot;
}

QString DuplicateTargetDatabase(int language) {
    const char* section = "cndatabase";
    if (language == 1) section = "usdatabase";
    else if (language == 2) section = "jpdatabase";
    else if (language == 3) section = "rudatabase";
    return GetSetting(kAppMain, QStringLiteral("defaulthost1\\") + QLatin1String(section),
                      QStringLiteral("databasename"));
}

bool HistoryKindAgrees(const QString& rowKind, const QString& sought) {
    // For "AUTHOR3" and "AUTHOR" six characters are compared and agree; "ISBN" and "ISSN" differ
    // at the third. An empty kind on either side compares no characters and so agrees with
    // everything.
    const qsizetype n = std::min(rowKind.size(), sought.size());
    return QStringView(rowKind).left(n) == QStringView(sought).left(n);
}

bool MatchHistoryWhole(const DuplicateHistory& history, const QString& kind, const QString& word,
                       const QString& database) {
    const bool exact = kind == QLatin1String("ISSN") || kind == QLatin1String("ISBN");
    const QString lower = word.toLower();
    for (int i = 0; i < history.rows().size(); ++i) {
        const SearchedWordRow& row = Visit(history.rows().at(i));
        if (row.database != database) continue;
        if (exact) {
            if (row.kind == kind && row.word == lower) return true;
        } else if (HistoryKindAgrees(row.kind, kind) &&
                   MatchWordWhole(history.tables(), history.Word(i, true), word)) {
            return true;
        }
    }
    return false;
}

bool MatchHistoryPrefix(const DuplicateHistory& history, const QString& kind, const QString& text,
                        const QString& database, int squeeze) {
    for (int i = 0; i < history.rows().size(); ++i) {
        const SearchedWordRow& row = Visit(history.rows().at(i));
        if (!HistoryKindAgrees(row.kind, kind) || row.database != database) continue;
        if (MatchWordPrefix(history.tables(), history.Word(i, squeeze == 1), text)) return true;
    }
    return false;
}

bool MatchHistoryText(const DuplicateHistory& history, const QString& kind, const QString& text,
                      const QString& database, int squeeze, int titleMode, int isbn13) {
    const bool squeezed = squeeze == 1;
    std::optional<QString> foldedText;  // folded once, when a row needs it
    auto contains = [&](const QString& foldedWord) {
        // Every text contains the empty string, so without this test a word that folds to nothing
        // would match every record.
        if (foldedWord.isEmpty()) return false;
        if (!foldedText) foldedText = FoldForContainment(history.tables(), text);
        return foldedText->contains(foldedWord);
    };
    for (int i = 0; i < history.rows().size(); ++i) {
        const SearchedWordRow& row = Visit(history.rows().at(i));
        if (!HistoryKindAgrees(row.kind, kind) || row.database != database) continue;
        if (titleMode != 0) {
            if (row.kind.endsWith(QLatin1Char('3'))) {
                if (contains(history.FoldedWord(i, squeezed))) return true;
            } else if (MatchWordPrefix(history.tables(), history.Word(i, squeezed), text)) {
                return true;
            }
            // Keeps title rows away from the ISBN shortening below, which would cut a
            // ten-character title to nine.
            continue;
        }
        QString word = history.Word(i, squeezed);
        // The check digit may differ between the two ISBN forms, and only the longer one has the
        // 978 or 979 prefix, so the nine digits between are what can be compared. Record
        // 9787302123456 against row 7302123453: the row is cut to 730212345, which occurs in the
        // record's number. Record 7302123453 against row 9787302123456: mid(3, 9) gives the same
        // 730212345. A row in the record's own form is compared whole.
        if (isbn13 == 1 && word.size() == 10) word = word.left(9);
        else if (isbn13 == 0 && word.size() == 13 &&
                 (word.startsWith(QLatin1String("978")) || word.startsWith(QLatin1String("979"))))
            word = word.mid(3, 9);
        // The word may have been shortened above, so it is folded here and not taken from the
        // FoldedWord cache.
        if (contains(FoldForContainment(history.tables(), word))) return true;
    }
    return false;
}

bool MatchSearchedIsbn(const DuplicateHistory& history, const colfield& record, const QString& Ms_marcstring,
                       const QString& database) {
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (!IsIsbnField(Ms_marcstring, f.id) || !f.subfields) continue;
        for (int s = 1; s <= f.subfields->count(); ++s) {
            const subfield& sf = f.subfields->Item(s);
            if (sf.subid != QLatin1String("|a") && sf.subid != QLatin1String("|z")) continue;
            QString number = sf.subcontent;
            // The separators go first because the tests below count characters: "978-7-302" has
            // nine, but only seven remain.
            number.remove(QLatin1Char('-')).remove(QChar(0x2014)).remove(QLatin1Char(' '));
            if (number.size() < 7 || !ReadsAsNumber(QStringView(number).left(6))) continue;
            int isbn13 = 0;
            if (number.startsWith(QLatin1String("978")) || number.startsWith(QLatin1String("979"))) {
                // The prefix takes up three of the six characters just tested, so the next three
                // are tested as well. 9787302 passes the first test with its seven characters but
                // is skipped here.
                if (number.size() <= 9 || !ReadsAsNumber(QStringView(number).mid(6, 3))) continue;
                isbn13 = 1;
            }
            if (MatchHistoryText(history, QStringLiteral("ISBN"), number, database, 1, 0, isbn13)) return true;
        }
    }
    return false;
}

bool MatchSearchedIssn(const DuplicateHistory& history, const colfield& record, const QString& Ms_marcstring,
                       const QString& database) {
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (!IsIssnField(Ms_marcstring, f.id) || !f.subfields) continue;
        for (int s = 1; s <= f.subfields->count(); ++s) {
            const subfield& sf = f.subfields->Item(s);
            if (sf.subid != QLatin1String("|y") && sf.subid != QLatin1String("|a") && sf.subid != QLatin1String("|z"))
                continue;
            // Nine characters are an ISSN with its hyphen: "1234-5678 (print)" is compared as
            // "1234-5678", while "12345678" has eight and is skipped.
            if (sf.subcontent.size() < 9) continue;
            if (MatchHistoryWhole(history, QStringLiteral("ISSN"), sf.subcontent.left(9), database)) return true;
        }
    }
    return false;
}

bool CheckDuplicateSearch(Database& db, const colfield& Mcolfield_allRecord, const QString& Ms_marcstring,
                          int language) {
    try {
        if (!IsNewRecord(Mcolfield_allRecord)) return true;
        const QString database = DuplicateTargetDatabase(language);
        const DuplicateHistory history = DuplicateHistory::Read(db);
        // The first test that matches ends the check, so the later ones do not run. A bad history
        // row ends it too, in whichever test reaches that row first.
        return MatchSearchedIsbn(history, Mcolfield_allRecord, Ms_marcstring, database) ||
               MatchSearchedIssn(history, Mcolfield_allRecord, Ms_marcstring, database) ||
               MatchSearchedTitle(history, Mcolfield_allRecord, Ms_marcstring, database) ||
               MatchSearchedAuthor(history, Mcolfield_allRecord, Ms_marcstring, database);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return false;
    }
}

bool CheckDuplicateSearch(const colfield& Mcolfield_allRecord, const QString& Ms_marcstring, int language) {
    try {
        // Tested here as well as in the called form, so that a record that is not new passes
        // without needing the local database.
        if (!IsNewRecord(Mcolfield_allRecord)) return true;
        const std::shared_ptr<Database> db = RequireLocalDatabase();
        // The called form catches and reports its own exceptions, so the handler below serves the
        // steps before this call and an error is shown once.
        return CheckDuplicateSearch(*db, Mcolfield_allRecord, Ms_marcstring, language);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return false;
    }
}

QString DuplicateSearchRefusal(int language) {
    return QStringLiteral("您没有在") + GetDatabaseTitle(language) + QStringLiteral("中查重，请查重后再提交记录！");
}
