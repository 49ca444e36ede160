#pragma once
// The authority host an authority lookup window searches, read from the
// settings, and the query of the lookup's own query dialog.
//
// Settings (application "D3950Urodir"): "normhost" "hostname" names the
// host; its section "hosts\<name>" gives "URL", "language" (the connection's
// codec charset), "version" and "port"; "normhost\cndatabase" (a CNMARC
// lookup) or "normhost\usdatabase" (any other type) gives the database,
// "namedb" for a name lookup ("gf_default1") or "titledb" for a title or
// subject lookup ("gf_default2").
#include <QList>
#include <QString>

// What reading the authority host found.  `failures` are the codes of the
// configuration messages (ShowConfigError) in the order they are to be
// shown; the host is usable exactly when there are none.
struct AuthorityHostSettings {
    QList<int> failures;
    QString url;
    QString port;
    QString charset;    // GetCodecCharset of the host's "language"
    int version = 3;
    QString authdb;     // str_authdb
    bool ok() const { return failures.isEmpty(); }
};

// Reads the authority host for a lookup window of `winstate` and MARC type
// `marctype`.  The checks go on after a failure, each said once: with
// `displayColumns` 0 the window has no display columns (code 3); no host
// name, or a host without "URL" (code 0); a port that is empty or not a
// number (code 1); and, only when nothing failed before, no database (code
// 2).  A negative `displayColumns` skips the first check (the query command
// of a window already laid out).  A "version" that is not a whole number
// counts as 3.
AuthorityHostSettings ReadAuthorityHostSettings(const QString& winstate, const QString& marctype,
                                                int displayColumns = -1);

// An authority query of the lookup's query dialog (formtxt).
struct AuthorityQueryChoice {
    QString query;     // the term in double quotes, then "/1016/111"
    QString winstate;  // "gf_default" + the database type (1 name, 2 subject)
    QString marctype;  // "usmarc" or "cnmarc"
};

// The choice for a term as typed, a database type (1 or 2) and a MARC type.
// The term is quoted whatever it holds, so a "/" or a double quote in it
// stays part of the term; the session encodes it for the connection once.
AuthorityQueryChoice MakeAuthorityQuery(const QString& term, int databaseType, const QString& marctype);

// The query of a heading term: the term in double quotes, then "/1016/111"
// (use 1016, relation 111).
QString AuthorityHeadingQuery(const QString& term);
