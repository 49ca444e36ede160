#pragma once
// What the parts of brelmio-testserver share: its configuration, the
// catalogue, the request log and small ODR helpers.
#include "catalogue.h"
#include "search/z_odr.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <yaz/odr.h>
#include <yaz/z-core.h>

#include <map>
#include <set>

using zodr::AppendOtherInfo;
using zodr::OctBytes;

struct Account {
    QString password;
    QString rights;
};

struct Config {
    QString listen = QStringLiteral("127.0.0.1");
    int port = 9999;
    std::map<QString, Account> users;
    bool anonymous = false;
    QString anonymousRights;
    QStringList notices;
    QString updateMode = QStringLiteral("auto");
    QString numberPrefix = QStringLiteral("CAL ");  // control numbers: the prefix, digits up to 16 characters
    bool databaseDigits = false;   // new control numbers carry their database's digit after the prefix
    bool mergeRecords = false;     // 099 $b "m" merges into the record of its $a
    bool manualHandling = false;   // a record carrying 997 goes to manual handling, never a duplicate
    std::set<QString> misbehave;
    int floodIntervalMs = 0;  // pause between the APDUs of a flood
    bool charneg = true;
    bool namedSets = true;
    bool version2 = false;
    QString logFile;
};

extern Config g_config;
extern Catalogue g_catalogue;
extern FILE* g_log;

// One line in the request log (when --log names one).
void Log(const QString& line);
QString Str(const char* s);
bool Misbehaves(const char* mode);
// Version-2 mode keeps a client's result sets beyond its association, as a
// version-2 target that expects clients to come back for records does: a
// later association from the same host finds them by name.
void KeepResultSet(const QString& clientHost, const QString& name, const ResultSet& set);
bool KeptResultSet(const QString& clientHost, const QString& name, ResultSet* set);
char* OdrText(ODR o, const QByteArray& b);

// Applies one option ("db", "user", ...; see test_server.cpp).
bool ApplyOption(const QString& name, const QString& value, QString* error);
// Whether an option takes a value.
bool TakesValue(const QString& name);
