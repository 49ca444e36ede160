#pragma once
// The one way into the reference database "dorezuzov.uzi" of the program
// folder (tables: reference_schema.h).  Every statement the cataloguing aids
// run on it is a function here; values are bound, LIKE patterns escaped, and
// a lookup takes the first row the engine returns (rows of one key in the
// order they were added).  Only Table_ISBN and Table_cbd are written, and
// every row a cataloguer adds carries edit = 1.
//
// A user opens the store for one operation (the ISBN table window keeps one
// open while it is shown).  A missing or unreadable file throws RuntimeError
// (3024 and the like) from Open.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class Database;

// A publisher prefix row of Table_ISBN.
struct IsbnPrefixRow {
    QString isbn;       // the prefix, group digit included
    QString cbd;        // place of publication
    QString cbs;        // publisher
    QString PUB_N;      // short name
    QString WEB_AD;     // web address
};

// Province and place code of a place of publication (Table_cbd).
struct PlaceRow {
    QString province;
    QString cbdcode;
};

// One entry of a controlled vocabulary: a term, or a group caption with its
// comma-separated terms (subvalue Null for a plain term).
struct VocabularyRow {
    QString value;
    QVariant subvalue;
};

// The value list of one position group of a coded field.
struct PositionValues {
    QString sel_value;
    QString scope;
};

class ReferenceStore {
public:
    // Opens `path`, by default the reference database of the program folder.
    static std::unique_ptr<ReferenceStore> Open(const QString& path = {});
    static QString DefaultPath();

    explicit ReferenceStore(std::shared_ptr<Database> db);
    ~ReferenceStore();

    Database& database() { return *m_db; }

    // ---- The prefix lookup --------------------------------------------------
    // The first Table_ISBN row of the prefix (any edit value).
    std::optional<IsbnPrefixRow> FindIsbnPrefix(const QString& prefix);
    // Province and place code of the first Table_cbd row of the place (any edit value).
    std::optional<PlaceRow> FindPlace(const QString& place);

    // ---- The prefix and place dialogs --------------------------------------
    // Every place name, once, in the order of their first rows.
    QStringList DistinctPlaces();
    // The first place that begins with `typed` (compared as typed, wildcards
    // taken literally), or nullopt.
    std::optional<QString> FirstPlaceStartingWith(const QString& typed);
    // Appends a prefix row with edit 1 (short name and web address Null when empty).
    void AddIsbnPrefix(const IsbnPrefixRow& row);
    // Whether a place of that name and province exists (any edit value).
    bool PlaceExists(const QString& place, const QString& province);
    // Appends a place row with edit 1.
    void AddPlace(const QString& province, const QString& place, const QString& cbdcode);

    // ---- The ISBN table window (rows with edit 1 only are changed) --------
    // The cataloguers' prefix rows, in the order added.
    QList<IsbnPrefixRow> UserIsbnPrefixes();
    // Province and code of the first row of every place (any edit value).
    QHash<QString, PlaceRow> FirstPlaceRows();
    // Whether the place has a row a cataloguer added.
    bool IsUserPlace(const QString& place);
    // Whether the place has any row.
    bool PlaceNameExists(const QString& place);
    // Sets `column` (cbd, cbs, PUB_N or WEB_AD) of the cataloguers' rows of the prefix.
    void UpdateUserIsbnColumn(const QString& isbn, const QString& column, const QString& value);
    // Sets `column` (province or cbdcode) of the cataloguers' rows of the place.
    void UpdateUserPlaceColumn(const QString& place, const QString& column, const QString& value);
    // Adds a place row with edit 1 holding only its name and `column`.
    void InsertUserPlace(const QString& place, const QString& column, const QString& value);
    void DeleteUserIsbnPrefix(const QString& isbn);
    // Whether a cataloguer's prefix row names the place.
    bool UserPrefixUsesPlace(const QString& place);
    void DeleteUserPlace(const QString& place);

    // ---- Other readers -----------------------------------------------------
    // The first value list of a coded-field position group.
    std::optional<PositionValues> FindPositionValues(const QString& field, const QString& position);
    // The entries of a controlled vocabulary key, in stored order.
    QList<VocabularyRow> ControlledVocabulary(const QString& key);
    // The name of the library of a library code, or nullopt.
    std::optional<QString> LibraryName(const QString& numcode);

private:
    std::shared_ptr<Database> m_db;
};
