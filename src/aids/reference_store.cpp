/*
 * Offers the reference database as typed lookups and edits, each a single SQL statement on the
 * shared connection, with no rows kept between calls. Where several rows share a key, the
 * single-row lookups take the one with the lowest rowid. The `edit` column divides the rows:
 * inserts write 1, and updates and deletes are limited to edit = 1, so other rows stay as they
 * are. Column names that go into SQL text are first checked against fixed lists, because a
 * placeholder can stand for a value but not for a name.
 */
#include "aids/reference_store.h"

#include "aids/reference_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"

namespace {

// The columns the ISBN table window may write; a column name is never taken
// from outside this list.
bool IsIsbnColumn(const QString& c) {
    // isbn and edit are not in the list, so neither the key nor the user mark of a row can be
    // changed this way.
    return c == QLatin1String("cbd") || c == QLatin1String("cbs") || c == QLatin1String("PUB_N") ||
           c == QLatin1String("WEB_AD");
}
bool IsPlaceColumn(const QString& c) { return c == QLatin1String("province") || c == QLatin1String("cbdcode"); }

[[noreturn]] void BadColumn(const QString& c) {
    throw RuntimeError(ErrNo::SyntaxError, QStringLiteral("未知的列 %1").arg(c));
}

// An invalid QVariant is bound as SQL NULL, which differs from an empty string in comparisons.
QVariant NullWhenEmpty(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// The values are matched by position, so their order must follow the fields of IsbnPrefixRow.
IsbnPrefixRow PrefixOf(const Recordset& rs) {
    return {rs.Text(QStringLiteral("isbn")), rs.Text(QStringLiteral("cbd")), rs.Text(QStringLiteral("cbs")),
            rs.Text(QStringLiteral("PUB_N")), rs.Text(QStringLiteral("WEB_AD"))};
}

}  // namespace

QString ReferenceStore::DefaultPath() { return AppState().str_apppath + kReferenceDbFile; }

std::unique_ptr<ReferenceStore> ReferenceStore::Open(const QString& path) {
    return std::make_unique<ReferenceStore>(Database::Open(path.isEmpty() ? DefaultPath() : path));
}

ReferenceStore::ReferenceStore(std::shared_ptr<Database> db) : m_db(std::move(db)) {}
ReferenceStore::~ReferenceStore() = default;

std::optional<IsbnPrefixRow> ReferenceStore::FindIsbnPrefix(const QString& prefix) {
    auto rs = m_db->OpenRecordset(
        QStringLiteral("SELECT isbn, cbd, cbs, PUB_N, WEB_AD FROM Table_ISBN WHERE isbn = ? ORDER BY rowid LIMIT 1"),
        RecordsetType::Snapshot, {prefix});
    // nullopt means that no row exists; a row with empty columns still gives a value.
    if (rs->IsEOF()) return std::nullopt;
    return PrefixOf(*rs);
}

std::optional<PlaceRow> ReferenceStore::FindPlace(const QString& place) {
    auto rs = m_db->OpenRecordset(
        QStringLiteral("SELECT province, cbdcode FROM Table_cbd WHERE cbd = ? ORDER BY rowid LIMIT 1"),
        RecordsetType::Snapshot, {place});
    if (rs->IsEOF()) return std::nullopt;
    return PlaceRow{rs->Text(QStringLiteral("province")), rs->Text(QStringLiteral("cbdcode"))};
}

// Grouping by name and sorting by the lowest rowid lists each place once, where it first appeared:
// rows A, B, A give A, B.
QStringList ReferenceStore::DistinctPlaces() {
    auto rs = m_db->OpenRecordset(
        QStringLiteral("SELECT cbd FROM Table_cbd WHERE cbd IS NOT NULL GROUP BY cbd ORDER BY MIN(rowid)"));
    QStringList out;
    for (; !rs->IsEOF(); rs->MoveNext()) out << rs->Text(QStringLiteral("cbd"));
    return out;
}

// The backslash after ESCAPE has to be the one LikePattern puts before wildcards in the typed
// text. SQLite's LIKE ignores the case of ASCII letters by default.
std::optional<QString> ReferenceStore::FirstPlaceStartingWith(const QString& typed) {
    auto rs = m_db->OpenRecordset(
        QStringLiteral("SELECT cbd FROM Table_cbd WHERE cbd LIKE ? ESCAPE '\\' ORDER BY rowid LIMIT 1"),
        RecordsetType::Snapshot, {LikePattern(typed, true)});
    if (rs->IsEOF()) return std::nullopt;
    return rs->Text(QStringLiteral("cbd"));
}

// Table_ISBN has no unique key, so a prefix that already exists gets a second row, and
// FindIsbnPrefix goes on returning the earlier one.
void ReferenceStore::AddIsbnPrefix(const IsbnPrefixRow& row) {
    m_db->Execute(QStringLiteral("INSERT INTO Table_ISBN (isbn, cbd, cbs, PUB_N, WEB_AD, edit) VALUES (?, ?, ?, ?, ?, 1)"),
                  {row.isbn, row.cbd, row.cbs, NullWhenEmpty(row.PUB_N), NullWhenEmpty(row.WEB_AD)});
}

// Selecting the constant 1 makes a hit non-null whatever the columns hold, so a null result means
// no row. A row whose province is NULL does not match, not even for an empty province.
bool ReferenceStore::PlaceExists(const QString& place, const QString& province) {
    return !m_db->Scalar(QStringLiteral("SELECT 1 FROM Table_cbd WHERE cbd = ? AND province = ? LIMIT 1"),
                         {place, province})
                .isNull();
}

void ReferenceStore::AddPlace(const QString& province, const QString& place, const QString& cbdcode) {
    m_db->Execute(QStringLiteral("INSERT INTO Table_cbd (province, cbd, cbdcode, edit) VALUES (?, ?, ?, 1)"),
                  {province, place, cbdcode});
}

QList<IsbnPrefixRow> ReferenceStore::UserIsbnPrefixes() {
    auto rs = m_db->OpenRecordset(
        QStringLiteral("SELECT isbn, cbd, cbs, PUB_N, WEB_AD FROM Table_ISBN WHERE edit = 1 ORDER BY rowid"));
    QList<IsbnPrefixRow> out;
    for (; !rs->IsEOF(); rs->MoveNext()) out << PrefixOf(*rs);
    return out;
}

QHash<QString, PlaceRow> ReferenceStore::FirstPlaceRows() {
    auto rs = m_db->OpenRecordset(QStringLiteral("SELECT cbd, province, cbdcode FROM Table_cbd ORDER BY rowid"));
    QHash<QString, PlaceRow> out;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const QString place = rs->Text(QStringLiteral("cbd"));
        // Without this test a later row would replace the earlier one. Keeping the first gives the
        // row FindPlace would return, but for all places in one query.
        if (!out.contains(place))
            out.insert(place, PlaceRow{rs->Text(QStringLiteral("province")), rs->Text(QStringLiteral("cbdcode"))});
    }
    return out;
}

// True as soon as one user row has the name, even if a row with edit = 0 has it too.
bool ReferenceStore::IsUserPlace(const QString& place) {
    return !m_db->Scalar(QStringLiteral("SELECT 1 FROM Table_cbd WHERE cbd = ? AND edit = 1 LIMIT 1"), {place}).isNull();
}

bool ReferenceStore::PlaceNameExists(const QString& place) {
    return !m_db->Scalar(QStringLiteral("SELECT 1 FROM Table_cbd WHERE cbd = ? LIMIT 1"), {place}).isNull();
}

void ReferenceStore::UpdateUserIsbnColumn(const QString& isbn, const QString& column, const QString& value) {
    // Must come before the statement is built, since arg() puts the name into the SQL text
    // unquoted.
    if (!IsIsbnColumn(column)) BadColumn(column);
    // Changes every user row of this isbn, and none if there is none. An empty value is bound as
    // passed, not turned into NULL as in AddIsbnPrefix.
    m_db->Execute(QStringLiteral("UPDATE Table_ISBN SET %1 = ? WHERE isbn = ? AND edit = 1").arg(column), {value, isbn});
}

// A place that has only rows with edit = 0 is not changed; it needs a user row from
// InsertUserPlace or AddPlace first.
void ReferenceStore::UpdateUserPlaceColumn(const QString& place, const QString& column, const QString& value) {
    if (!IsPlaceColumn(column)) BadColumn(column);
    m_db->Execute(QStringLiteral("UPDATE Table_cbd SET %1 = ? WHERE cbd = ? AND edit = 1").arg(column), {value, place});
}

// Only one of province and cbdcode is filled; the other stays NULL until UpdateUserPlaceColumn
// sets it.
void ReferenceStore::InsertUserPlace(const QString& place, const QString& column, const QString& value) {
    if (!IsPlaceColumn(column)) BadColumn(column);
    m_db->Execute(QStringLiteral("INSERT INTO Table_cbd (cbd, %1, edit) VALUES (?, ?, 1)").arg(column), {place, value});
}

void ReferenceStore::DeleteUserIsbnPrefix(const QString& isbn) {
    m_db->Execute(QStringLiteral("DELETE FROM Table_ISBN WHERE isbn = ? AND edit = 1"), {isbn});
}

// No foreign key ties Table_ISBN.cbd to Table_cbd, so this query is how a caller learns that a
// place is still in use before calling DeleteUserPlace.
bool ReferenceStore::UserPrefixUsesPlace(const QString& place) {
    return !m_db->Scalar(QStringLiteral("SELECT 1 FROM Table_ISBN WHERE cbd = ? AND edit = 1 LIMIT 1"), {place})
                .isNull();
}

// Removes all user rows of the name, whatever their province.
void ReferenceStore::DeleteUserPlace(const QString& place) {
    m_db->Execute(QStringLiteral("DELETE FROM Table_cbd WHERE cbd = ? AND edit = 1"), {place});
}

std::optional<PositionValues> ReferenceStore::FindPositionValues(const QString& field, const QString& position) {
    auto rs = m_db->OpenRecordset(QStringLiteral("SELECT sel_value, scope FROM specialfield WHERE field = ? AND "
                                                 "position = ? ORDER BY rowid LIMIT 1"),
                                  RecordsetType::Snapshot, {field, position});
    if (rs->IsEOF()) return std::nullopt;
    return PositionValues{rs->Text(QStringLiteral("sel_value")), rs->Text(QStringLiteral("scope"))};
}

// A key without rows gives an empty list, not an error.
QList<VocabularyRow> ReferenceStore::ControlledVocabulary(const QString& key) {
    auto rs = m_db->OpenRecordset(
        QStringLiteral("SELECT value, subvalue FROM controlledvol WHERE field = ? ORDER BY rowid"),
        RecordsetType::Snapshot, {key});
    QList<VocabularyRow> out;
    for (; !rs->IsEOF(); rs->MoveNext())
        out << VocabularyRow{rs->Text(QStringLiteral("value")), rs->Fields(QStringLiteral("subvalue"))};
    return out;
}

std::optional<QString> ReferenceStore::LibraryName(const QString& numcode) {
    auto rs = m_db->OpenRecordset(
        QStringLiteral("SELECT libname FROM libcode WHERE numcode = ? ORDER BY rowid LIMIT 1"),
        RecordsetType::Snapshot, {numcode});
    // Lets the caller tell an unknown code from a library whose name is empty.
    if (rs->IsEOF()) return std::nullopt;
    return rs->Text(QStringLiteral("libname"));
}
