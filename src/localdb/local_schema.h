#pragma once
// The tables of the local temporary database (ravodad.mdb):
//
//   table_marc    records kept locally while they are edited and proof-read
//                 (recordid unique; looked up by recordid, by editid and
//                 recordid, and listed by editstatus and checkid)
//   table_user    local users; passwords are PBKDF2 digests (password_hash.h)
//   table_stat    upload and download statistics
//   table_sHis    search history (stype, sword, dbname, cdate, ctime)
//   table_Notify  notifications of the union catalogue service, exactly the
//                 three columns NewsName, URL, NewsState in this order
//
// Record columns (editmarc, CheckMarc) are BLOBs: an ISO 2709 record comes
// back byte for byte.
#include <QString>
#include <QStringList>

class Database;

// Creates every missing table and index; existing tables and their rows are
// left as they are.  Runs in one transaction.
void CreateLocalDatabaseSchema(Database& db);

// The table names, in creation order.
QStringList LocalDatabaseTables();

// The built-in local administrator.  Its name is the setting "username" of
// application "d3950urodir\myapp", section "localadmin"; start-up logs in as
// the table_user row of that name until somebody logs in.  No setting holds
// its password: the first seeding stores kDefaultLocalAdminPassword as a
// digest in table_user, and from then on the user list alone changes it.
inline const QString kLocalAdminSection = QStringLiteral("localadmin");
inline const QString kDefaultLocalAdminName = QStringLiteral("admin");
inline const QString kDefaultLocalAdminPassword = QStringLiteral("1");
inline constexpr int kLocalAdminUserId = 1;
inline constexpr int kLocalAdminRight = 2;
QString LocalAdminName();
// The password the first seeding gives the administrator
// (kDefaultLocalAdminPassword).  It is never read from the settings; after a
// change in the user list it is no longer the administrator's password.
QString LocalAdminPassword();

// Adds the administrator (userid 1, rights 2, the password as a digest)
// when table_user holds no row at all.  Returns true when a row was added.
// `iterations` as for HashPassword.
bool EnsureLocalAdministrator(Database& db, const QString& name, const QString& password, int iterations = 0);
