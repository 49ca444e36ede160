#pragma once
// The record store of the test union catalogue server: databases of ISO 2709
// records read from files, indexed on a handful of Bib-1 use attributes, with
// searches, scans and record updates.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <set>
#include <vector>

// Text <-> bytes in a record character set: "utf-8", "gbk", "marc-8" or
// "ucs-2" (UTF-16 big-endian).
QString DecodeBytes(const QByteArray& bytes, const QString& charset);
QByteArray EncodeText(const QString& text, const QString& charset);
// Re-encodes a whole record; marc-8 input is read as MARC-8, output never is.
QByteArray ConvertRecord(const QByteArray& record, const QString& from, const QString& to);

// Use attributes the server indexes.
enum Use { UseTitle = 4, UseIsbn = 7, UseIssn = 8, UseControlNumber = 12, UseAuthor = 1003, UseAny = 1016 };

// A field of an ISO 2709 record: tag and the raw data (indicators and
// subfields with their 0x1F delimiters, without the 0x1E terminator).
struct MarcField {
    QByteArray tag;
    QByteArray data;
};

// Reads the fields of an ISO 2709 record; false for a record whose leader or
// directory does not hold together.
bool ParseIso2709(const QByteArray& record, QByteArray* leader, std::vector<MarcField>* fields);
// Builds an ISO 2709 record from a leader (24 bytes; lengths are filled in)
// and fields.
QByteArray BuildIso2709(const QByteArray& leader, const std::vector<MarcField>& fields);

struct ServerRecord {
    QByteArray bytes;            // as stored, in the database's character set
    int recordClass = 0;
    QString controlNumber;
    std::map<int, QStringList> index;  // use -> normalised values
    std::map<int, QStringList> shown;  // use -> values as written (for scan)
};

struct Database {
    QString name;
    QString syntax = QStringLiteral("usmarc");  // "usmarc" or "unimarc"
    QString charset = QStringLiteral("utf-8");
    bool authority = false;
    int digit = 0;  // database digit of new union control numbers ("VSK 0" and it); 0 for none
    std::vector<ServerRecord> records;
};

// One hit of a result set.
struct Hit {
    int db = 0;
    int record = 0;
};

struct ResultSet {
    std::vector<Hit> hits;
    std::vector<std::pair<QString, int>> perDatabase;
};

// Search terms: the term text (already decoded) with its attributes.
struct SearchTerm {
    QByteArray raw;         // as it came
    QString text;
    int use = 0;            // 0: any
    int truncation = 0;     // 0 none given, 1 right, 2 left, 3 both, 100 none, 101 wildcards
    bool useKnown = true;   // false: a use attribute the server does not index
};

class Catalogue {
public:
    // `spec`: NAME=FILE with options ",syntax=unimarc", ",charset=gbk",
    // ",authority", ",class=N" (record class of every record), ",digit=N"
    // (the database digit of new control numbers).
    bool addDatabase(const QString& spec, QString* error);
    bool addEmptyDatabase(const QString& name, const QString& syntax, const QString& charset, bool authority);

    // Updates that name database `name` with records of syntax `syntax`
    // ("usmarc" or "unimarc") are stored in database `target` instead.
    void routeUpdates(const QString& name, const QString& syntax, const QString& target);

    std::mutex& mutex() { return m_mutex; }
    int find(const QString& name) const;  // -1 when unknown
    // The database an update names: the target of a route for that name and
    // the record's syntax; else, of several databases of that name, the
    // one whose record syntax is the record's ("1.2.840.10003.5.10" USMARC,
    // "1.2.840.10003.5.1" UNIMARC), else the first of the name; -1 when none.
    int findForUpdate(const QString& name, const QString& syntaxOid) const;
    const Database& database(int i) const { return m_databases[static_cast<size_t>(i)]; }
    int databaseCount() const { return static_cast<int>(m_databases.size()); }

    // Records of database `db` that match the term.
    std::set<int> match(int db, const SearchTerm& term) const;

    struct ScanEntry {
        QString term;
        int count = 0;
    };
    std::vector<ScanEntry> scan(const std::vector<int>& dbs, int use, const QString& start, int position,
                                int count) const;

    // Update outcome.
    struct UpdateResult {
        enum Kind { Stored, Replaced, Duplicate, Failed } kind = Failed;
        QString controlNumber;
        QByteArray record;   // the stored record (database character set)
        QString message;
    };
    // mode: "auto", "success", "duplicate", "failure".
    UpdateResult update(int db, int action, const QByteArray& record, const QString& mode);

    // The main heading of a stored record (the $a of its first 2XX in UNIMARC,
    // 1XX in USMARC),
    // decoded from the database's character set.
    static QString Heading(const Database& db, const QByteArray& record);

    static void IndexRecord(const Database& db, ServerRecord* rec);
    static QString Normalise(const QString& s, int use);

private:
    std::vector<Database> m_databases;
    struct UpdateRoute {
        QString name, syntax, target;
    };
    std::vector<UpdateRoute> m_updateRoutes;
    mutable std::mutex m_mutex;
    long long m_nextNumber = 1;
};
