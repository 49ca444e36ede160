/*
 * Reads the authority host from the settings, collecting failure codes as it goes, and builds the
 * heading query for a lookup. The winstate that MakeAuthorityQuery produces is the kind of value
 * ReadAuthorityHostSettings uses to choose the database setting: type 2 gives "gf_default2" and so
 * "titledb".
 */
#include "search/authority_host.h"

#include "platform/settings_store.h"
#include "query/term_quoting.h"
#include "records/charsets.h"

AuthorityHostSettings ReadAuthorityHostSettings(const QString& winstate, const QString& marctype,
                                                int displayColumns) {
    AuthorityHostSettings s;
    // Codes are appended in the order of the checks, which is the order the messages are shown in,
    // so moving a check changes what the user sees first.
    if (displayColumns == 0) s.failures << 3;
    const QString name = GetSetting(kAppMain, QStringLiteral("normhost"), QStringLiteral("hostname"));
    const QString section = QStringLiteral("hosts\\") + name;
    if (!name.isEmpty()) s.url = GetSetting(kAppMain, section, QStringLiteral("URL"));
    if (name.isEmpty() || s.url.isEmpty()) {
        s.failures << 0;
    } else {
        s.charset = GetCodecCharset(GetSetting(kAppMain, section, QStringLiteral("language")));
        bool numeric = false;
        const int version = GetSetting(kAppMain, section, QStringLiteral("version")).trimmed().toInt(&numeric);
        s.version = numeric ? version : 3;
        s.port = GetSetting(kAppMain, section, QStringLiteral("port")).trimmed();
        bool portOk = false;
        const int port = s.port.toInt(&portOk);
        // Both 0 and 65535 pass; an empty port or 70000 gives code 1.
        if (!portOk || port < 0 || port > 65535) s.failures << 1;
    }
    // Code 2 can therefore appear only as the sole failure.
    if (s.failures.isEmpty()) {
        const QString dbSection = marctype == QLatin1String("cnmarc") ? QStringLiteral("normhost\\cndatabase")
                                                                      : QStringLiteral("normhost\\usdatabase");
        const QString value = winstate == QLatin1String("gf_default2") ? QStringLiteral("titledb")
                                                                       : QStringLiteral("namedb");
        s.authdb = GetSetting(kAppMain, dbSection, value);
        if (s.authdb.isEmpty()) s.failures << 2;
    }
    return s;
}

// The two fields after the term become attribute types 1 and 2 in ParseRpnQuery, here 1016 and
// 111.
QString AuthorityHeadingQuery(const QString& term) { return QuoteTerm(term) + QStringLiteral("/1016/111"); }

AuthorityQueryChoice MakeAuthorityQuery(const QString& term, int databaseType, const QString& marctype) {
    AuthorityQueryChoice c;
    c.query = AuthorityHeadingQuery(term);
    c.winstate = QStringLiteral("gf_default") + QString::number(databaseType == 2 ? 2 : 1);
    c.marctype = marctype == QLatin1String("usmarc") ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
    return c;
}
