// brelmio-testserver: a small Z39.50 union catalogue server for tests and
// for the local demo host.
//
// It speaks Z39.50 through YAZ's comstack and ODR codecs directly rather than
// through YAZ's generic front-end server: that front end builds the init
// response itself (no user-information or other-information texts on an
// accepted init) and cannot be made to misbehave on purpose, and both are
// what this server is for.
//
// Usage: brelmio-testserver [options]
//   --port N              listen on 127.0.0.1:N (0: a free port); the first line
//                         on standard output is "port N" once it listens
//   --listen HOST         address to listen on (default 127.0.0.1)
//   --demo                the demo catalogue that the default hosts name:
//                         databases demo_cn (CNMARC, GBK, record class 5),
//                         demo_us (USMARC, UTF-8), demo_marc8 (USMARC, MARC-8),
//                         demo_gf (CNMARC authorities, GBK) and
//                         cnmarc-authority (authority uploads, empty);
//                         anonymous logins (rights "guest 3") and the user
//                         demo/demo (rights "cataloger 3"); one notification
//   --config FILE         more options, one a line ("db=..." or "--db ...");
//                         blank lines and lines starting with # are skipped
//   --db NAME=FILE[,syntax=usmarc|unimarc][,charset=utf-8|gbk|marc-8][,authority][,class=N]
//   --empty-db NAME[,syntax=...][,charset=...][,authority]
//   --user NAME:PASSWORD[:RIGHTS]   an account; RIGHTS is the rights text
//                         ("word digit") sent in the init response
//   --anonymous[=RIGHTS]  accept inits without a user name
//   --notice NAME|ADDRESS a notification sent with every accepted init
//   --update MODE         answers to record updates: auto (default: a new
//                         record whose ISBN is already held is a duplicate),
//                         success, duplicate, failure
//   --misbehave MODE      several separated by commas:
//                         garbage (a BER element that is no APDU instead of a
//                         search answer), junk (bytes that are not BER),
//                         close-mid-present (half a present answer, then hang
//                         up), big-record (a 90 KB record), wrong-count (a
//                         present answer that claims 3 records more than it
//                         holds), unexpected-apdu (an init request before each
//                         present answer), server-close (Close after the
//                         first search answer), access-control (an access
//                         control request before the first search answer),
//                         piggyback (records with search answers),
//                         ignore-close (no answer to Close)
//   --no-charneg          ignore character-set proposals
//   --no-named-sets       refuse named result sets
//   --version2            answer as a version-2 target
//   --log FILE            one line per request received
#include "catalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <yaz/charneg.h>
#include <yaz/comstack.h>
#include <yaz/diagbib1.h>
#include <yaz/odr.h>
#include <yaz/oid_db.h>
#include <yaz/oid_util.h>
#include <yaz/otherinfo.h>
#include <yaz/pquery.h>
#include <yaz/proto.h>
#include <yaz/querytowrbuf.h>
#include <yaz/tcpip.h>
#include <yaz/wrbuf.h>
#include <yaz/xmalloc.h>
#include <yaz/z-exp.h>
#include <yaz/z-uifr1.h>
#include <yaz/zes-update.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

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
    std::set<QString> misbehave;
    bool charneg = true;
    bool namedSets = true;
    bool version2 = false;
    QString logFile;
};

Config g_config;
Catalogue g_catalogue;
std::mutex g_logMutex;
FILE* g_log = nullptr;

void Log(const QString& line) {
    if (!g_log) return;
    std::lock_guard<std::mutex> lock(g_logMutex);
    const QByteArray b = line.toUtf8();
    fwrite(b.constData(), 1, static_cast<size_t>(b.size()), g_log);
    fputc('\n', g_log);
    fflush(g_log);
}

QString Str(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

QByteArray OctBytes(const Odr_oct* o) {
    if (!o || !o->buf || o->len <= 0) return {};
    return QByteArray(o->buf, o->len);
}

// Appends a new unit to an other-information list (yaz_oi_update would
// reuse a unit of the same category, and units without one all match).
Z_OtherInformationUnit* AppendOtherInfo(ODR o, Z_OtherInformation** oi) {
    if (!*oi) {
        *oi = static_cast<Z_OtherInformation*>(odr_malloc(o, sizeof(Z_OtherInformation)));
        (*oi)->num_elements = 0;
        (*oi)->list = nullptr;
    }
    const int n = (*oi)->num_elements;
    auto** list = static_cast<Z_OtherInformationUnit**>(odr_malloc(o, sizeof(Z_OtherInformationUnit*) * (n + 1)));
    for (int i = 0; i < n; ++i) list[i] = (*oi)->list[i];
    auto* unit = static_cast<Z_OtherInformationUnit*>(odr_malloc(o, sizeof(Z_OtherInformationUnit)));
    memset(unit, 0, sizeof *unit);
    list[n] = unit;
    (*oi)->list = list;
    (*oi)->num_elements = n + 1;
    return unit;
}

bool Misbehaves(const char* mode) { return g_config.misbehave.count(QString::fromLatin1(mode)) > 0; }

char* OdrText(ODR o, const QByteArray& b) {
    char* p = static_cast<char*>(odr_malloc(o, static_cast<size_t>(b.size()) + 1));
    memcpy(p, b.constData(), static_cast<size_t>(b.size()));
    p[b.size()] = '\0';
    return p;
}

// ---------------------------------------------------------------------------

class Session {
public:
    explicit Session(COMSTACK link) : m_link(link) {
        m_enc = odr_createmem(ODR_ENCODE);
        m_dec = odr_createmem(ODR_DECODE);
    }
    ~Session() {
        if (m_link) cs_close(m_link);
        odr_destroy(m_enc);
        odr_destroy(m_dec);
        if (m_buf) xfree(m_buf);
    }

    void run() {
        for (;;) {
            const int r = cs_get(m_link, &m_buf, &m_bufLen);
            if (r <= 0) return;
            odr_reset(m_dec);
            odr_setbuf(m_dec, m_buf, r, 0);
            Z_APDU* apdu = nullptr;
            if (!z_APDU(m_dec, &apdu, 0, 0)) {
                Log(QStringLiteral("undecodable request"));
                sendClose(Z_Close_protocolError, "undecodable request");
                return;
            }
            if (!handle(apdu)) return;
        }
    }

private:
    // ---- output ------------------------------------------------------------

    bool encode(Z_APDU* apdu, QByteArray* out) {
        if (!z_APDU(m_enc, &apdu, 0, 0)) {
            Log(QStringLiteral("cannot encode a response: %1").arg(Str(odr_errmsg(odr_geterror(m_enc)))));
            odr_reset(m_enc);
            return false;
        }
        int len = 0;
        char* buf = odr_getbuf(m_enc, &len, nullptr);
        *out = QByteArray(buf, len);
        odr_reset(m_enc);
        return true;
    }

    bool putBytes(const QByteArray& b) {
        QByteArray copy = b;
        return cs_put(m_link, copy.data(), static_cast<int>(copy.size())) == 0;
    }

    bool send(Z_APDU* apdu) {
        QByteArray b;
        return encode(apdu, &b) && putBytes(b);
    }

    void sendClose(int reason, const char* text) {
        if (m_version < 3) return;
        Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_close);
        *apdu->u.close->closeReason = reason;
        apdu->u.close->diagnosticInformation = odr_strdup(m_enc, text);
        send(apdu);
    }

    // ---- dispatch ----------------------------------------------------------

    bool handle(Z_APDU* apdu) {
        if (apdu->which != Z_APDU_initRequest && !m_initDone) {
            Log(QStringLiteral("request before init"));
            sendClose(Z_Close_protocolError, "init first");
            return false;
        }
        switch (apdu->which) {
        case Z_APDU_initRequest: return onInit(apdu->u.initRequest);
        case Z_APDU_searchRequest: return onSearch(apdu->u.searchRequest);
        case Z_APDU_presentRequest: return onPresent(apdu->u.presentRequest);
        case Z_APDU_scanRequest: return onScan(apdu->u.scanRequest);
        case Z_APDU_deleteResultSetRequest: return onDelete(apdu->u.deleteResultSetRequest);
        case Z_APDU_extendedServicesRequest: return onUpdate(apdu->u.extendedServicesRequest);
        case Z_APDU_close: return onClose(apdu->u.close);
        case Z_APDU_accessControlResponse:
            Log(QStringLiteral("access-control answer %1").arg(QString::fromUtf8(OctBytes(apdu->u.accessControlResponse->u.simpleForm))));
            return true;
        default:
            Log(QStringLiteral("unexpected request %1").arg(apdu->which));
            sendClose(Z_Close_protocolError, "unexpected request");
            return false;
        }
    }

    // ---- init --------------------------------------------------------------

    QString charInfo(Z_OtherInformation* oi) {
        if (!oi) return {};
        for (int i = 0; i < oi->num_elements; ++i) {
            Z_OtherInformationUnit* u = oi->list[i];
            if (u && u->which == Z_OtherInfo_characterInfo) return QString::fromUtf8(u->information.characterInfo);
        }
        return {};
    }

    bool onInit(Z_InitRequest* req) {
        QString user, password;
        if (req->idAuthentication) {
            if (req->idAuthentication->which == Z_IdAuthentication_idPass) {
                user = Str(req->idAuthentication->u.idPass->userId);
                password = Str(req->idAuthentication->u.idPass->password);
            } else if (req->idAuthentication->which == Z_IdAuthentication_open) {
                const QString open = Str(req->idAuthentication->u.open);
                user = open.section(QLatin1Char('/'), 0, 0);
                password = open.section(QLatin1Char('/'), 1);
            }
        }
        m_version = 2;
        if (!g_config.version2 && ODR_MASK_GET(req->protocolVersion, Z_ProtocolVersion_3)) m_version = 3;
        QString proposal;
        if (Z_CharSetandLanguageNegotiation* neg = yaz_get_charneg_record(req->otherInfo)) {
            if (neg->which == Z_CharSetandLanguageNegotiation_proposal) {
                NMEM mem = nmem_create();
                char** charsets = nullptr;
                char** langs = nullptr;
                int numCharsets = 0, numLangs = 0, selected = 0;
                yaz_get_proposal_charneg(mem, neg, &charsets, &numCharsets, &langs, &numLangs, &selected);
                for (int i = 0; i < numCharsets && proposal.isEmpty(); ++i) {
                    const QString c = Str(charsets[i]).toUpper();
                    if (c == QLatin1String("UTF-8") || c == QLatin1String("UCS-2")) proposal = c;
                }
                nmem_destroy(mem);
            }
        }
        Log(QStringLiteral("init user=%1 version=%2 charset=%3 %4")
                .arg(user).arg(m_version).arg(proposal.isEmpty() ? QStringLiteral("-") : proposal, charInfo(req->otherInfo)));

        Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_initResponse);
        Z_InitResponse* resp = apdu->u.initResponse;
        resp->referenceId = req->referenceId;
        ODR_MASK_ZERO(resp->protocolVersion);
        ODR_MASK_SET(resp->protocolVersion, Z_ProtocolVersion_1);
        ODR_MASK_SET(resp->protocolVersion, Z_ProtocolVersion_2);
        if (m_version == 3) ODR_MASK_SET(resp->protocolVersion, Z_ProtocolVersion_3);
        ODR_MASK_ZERO(resp->options);
        for (int bit : {Z_Options_search, Z_Options_present, Z_Options_delSet, Z_Options_scan, Z_Options_extendedServices})
            if (ODR_MASK_GET(req->options, bit)) ODR_MASK_SET(resp->options, bit);
        if (g_config.namedSets && ODR_MASK_GET(req->options, Z_Options_namedResultSets)) {
            ODR_MASK_SET(resp->options, Z_Options_namedResultSets);
            m_namedSets = true;
        }
        resp->implementationId = odr_strdup(m_enc, "brelmio-testserver");
        resp->implementationName = odr_strdup(m_enc, "Brelmio test union catalogue");
        resp->implementationVersion = odr_strdup(m_enc, "1");

        // Who is it?
        QString rights;
        bool ok = false;
        if (user.isEmpty()) {
            ok = g_config.anonymous;
            rights = g_config.anonymousRights;
        } else {
            const auto it = g_config.users.find(user);
            ok = it != g_config.users.end() && it->second.password == password;
            if (ok) rights = it->second.rights;
        }
        if (!ok) {
            *resp->result = 0;
            resp->userInformationField = zget_init_diagnostics(
                m_enc, YAZ_BIB1_INIT_AC_BAD_USERID_AND_OR_PASSWORD,
                user.isEmpty() ? "需要用户名和口令" : "用户名或口令错误");
            send(apdu);
            Log(QStringLiteral("init refused %1").arg(user));
            return false;
        }
        m_initDone = true;
        if (!rights.isEmpty()) {
            // The rights text: a UserInfo-1 external with one characterInfo unit.
            auto* oi = static_cast<Z_OtherInformation*>(odr_malloc(m_enc, sizeof(Z_OtherInformation)));
            oi->num_elements = 0;
            oi->list = nullptr;
            Z_OtherInformation* p = oi;
            Z_OtherInformationUnit* u = AppendOtherInfo(m_enc, &p);
            u->which = Z_OtherInfo_characterInfo;
            u->information.characterInfo = OdrText(m_enc, rights.toUtf8());
            auto* ext = static_cast<Z_External*>(odr_malloc(m_enc, sizeof(Z_External)));
            ext->direct_reference = odr_oiddup(m_enc, yaz_oid_userinfo_userinfo_1);
            ext->indirect_reference = nullptr;
            ext->descriptor = nullptr;
            ext->which = Z_External_userInfo1;
            ext->u.userInfo1 = p;
            resp->userInformationField = ext;
        }
        // The notification text: one characterInfo unit in otherInfo.
        if (!g_config.notices.isEmpty()) {
            QString text;
            for (const QString& n : g_config.notices) {
                if (!text.isEmpty()) text += QChar(0x1E);
                text += QString(n).replace(QLatin1Char('|'), QChar(0x1F));
            }
            Z_OtherInformationUnit* u = AppendOtherInfo(m_enc, &resp->otherInfo);
            u->which = Z_OtherInfo_characterInfo;
            u->information.characterInfo = OdrText(m_enc, text.toUtf8());
        }
        if (!proposal.isEmpty() && g_config.charneg) {
            m_wireCharset = proposal == QLatin1String("UCS-2") ? QStringLiteral("ucs-2") : QStringLiteral("utf-8");
            Z_OtherInformationUnit* u = AppendOtherInfo(m_enc, &resp->otherInfo);
            u->which = Z_OtherInfo_externallyDefinedInfo;
            u->information.externallyDefinedInfo = yaz_set_response_charneg(m_enc, proposal.toLatin1().constData(), nullptr, 1);
            ODR_MASK_SET(resp->options, Z_Options_negotiationModel);
        }
        return send(apdu);
    }

    // ---- search ------------------------------------------------------------

    // Terms arrive in UTF-8 when the init negotiated a Unicode character
    // set; otherwise in the character set of the database searched (GBK for
    // a GBK database, UTF-8 for UTF-8 and MARC-8 databases), as they would
    // at separate hosts.
    QString termText(const QByteArray& b, int db) const {
        if (!m_wireCharset.isEmpty() || db < 0) return QString::fromUtf8(b);
        const QString charset = g_catalogue.database(db).charset;
        return DecodeBytes(b, charset == QLatin1String("gbk") ? charset : QStringLiteral("utf-8"));
    }

    bool termOf(Z_AttributesPlusTerm* apt, SearchTerm* t, int* diag, QString* addinfo) {
        if (!apt->term || apt->term->which != Z_Term_general) {
            *diag = YAZ_BIB1_TERM_TYPE_UNSUPP;
            return false;
        }
        t->raw = OctBytes(apt->term->u.general);
        t->text = termText(t->raw, -1);
        for (int i = 0; apt->attributes && i < apt->attributes->num_attributes; ++i) {
            Z_AttributeElement* e = apt->attributes->attributes[i];
            const int type = static_cast<int>(*e->attributeType);
            if (e->which != Z_AttributeValue_numeric) {
                *diag = type == 1 ? YAZ_BIB1_UNSUPP_USE_ATTRIBUTE : YAZ_BIB1_UNSUPP_ATTRIBUTE_TYPE;
                if (e->value.complex && e->value.complex->num_list > 0 &&
                    e->value.complex->list[0]->which == Z_StringOrNumeric_string)
                    *addinfo = termText(QByteArray(e->value.complex->list[0]->u.string), -1);
                return false;
            }
            const int value = static_cast<int>(*e->value.numeric);
            if (type == 1) t->use = value;
            if (type == 5) t->truncation = value;
        }
        static const std::set<int> kUses = {0, UseTitle, UseIsbn, UseIssn, UseControlNumber, UseAuthor, UseAny, 1};
        if (!kUses.count(t->use) && !m_explain) {
            *diag = YAZ_BIB1_UNSUPP_USE_ATTRIBUTE;
            *addinfo = QString::number(t->use);
            return false;
        }
        return true;
    }

    std::vector<Hit> evaluate(Z_RPNStructure* s, const std::vector<int>& dbs, int* diag, QString* addinfo) {
        if (*diag) return {};
        if (s->which == Z_RPNStructure_complex) {
            const std::vector<Hit> a = evaluate(s->u.complex->s1, dbs, diag, addinfo);
            const std::vector<Hit> b = evaluate(s->u.complex->s2, dbs, diag, addinfo);
            auto key = [](const Hit& h) { return std::make_pair(h.db, h.record); };
            std::set<std::pair<int, int>> sb;
            for (const Hit& h : b) sb.insert(key(h));
            std::vector<Hit> out;
            switch (s->u.complex->roperator->which) {
            case Z_Operator_and:
                for (const Hit& h : a)
                    if (sb.count(key(h))) out.push_back(h);
                break;
            case Z_Operator_or: {
                std::set<std::pair<int, int>> all;
                for (const Hit& h : a) all.insert(key(h));
                for (const Hit& h : b) all.insert(key(h));
                for (const auto& [d, r] : all) out.push_back({d, r});
                break;
            }
            case Z_Operator_and_not:
                for (const Hit& h : a)
                    if (!sb.count(key(h))) out.push_back(h);
                break;
            default: *diag = YAZ_BIB1_UNSUPP_SEARCH; break;
            }
            std::sort(out.begin(), out.end(), [](const Hit& x, const Hit& y) { return std::tie(x.db, x.record) < std::tie(y.db, y.record); });
            return out;
        }
        Z_Operand* op = s->u.simple;
        if (op->which == Z_Operand_resultSetId) {
            const QString name = Str(op->u.resultSetId);
            const auto it = m_sets.find(name);
            if (it == m_sets.end()) {
                *diag = YAZ_BIB1_SPECIFIED_RESULT_SET_DOES_NOT_EXIST;
                *addinfo = name;
                return {};
            }
            return it->second.hits;
        }
        if (op->which != Z_Operand_APT) {
            *diag = YAZ_BIB1_UNSUPP_SEARCH;
            return {};
        }
        SearchTerm t;
        if (!termOf(op->u.attributesPlusTerm, &t, diag, addinfo)) return {};
        std::vector<Hit> out;
        if (m_explain) {
            if (t.text.compare(QLatin1String("DatabaseInfo"), Qt::CaseInsensitive) == 0)
                for (int i = 0; i < g_catalogue.databaseCount(); ++i) out.push_back({-1, i});
            return out;
        }
        std::lock_guard<std::mutex> lock(g_catalogue.mutex());
        for (int d : dbs) {
            t.text = termText(t.raw, d);
            for (int r : g_catalogue.match(d, t)) out.push_back({d, r});
        }
        return out;
    }

    bool onSearch(Z_SearchRequest* req) {
        const QString setName = Str(req->resultSetName);
        QStringList names;
        for (int i = 0; i < req->num_databaseNames; ++i) names << Str(req->databaseNames[i]);
        WRBUF w = wrbuf_alloc();
        yaz_query_to_wrbuf(w, req->query);
        Log(QStringLiteral("search set=%1 db=%2 query=%3").arg(setName, names.join(QLatin1Char('+')), QString::fromUtf8(wrbuf_cstr(w))));
        wrbuf_destroy(w);

        // Ask for credentials first (before anything is built in m_enc).
        if (Misbehaves("access-control") && !m_challenged) {
            m_challenged = true;
            Z_APDU* ac = zget_APDU(m_enc, Z_APDU_accessControlRequest);
            ac->u.accessControlRequest->which = Z_AccessControlRequest_simpleForm;
            const QByteArray challenge = QStringLiteral("请输入口令").toUtf8();
            ac->u.accessControlRequest->u.simpleForm = odr_create_Odr_oct(m_enc, challenge.constData(), static_cast<int>(challenge.size()));
            if (!send(ac)) return false;
            // The answer comes before anything else (read and decoded apart:
            // the search request still lives in m_buf and m_dec).
            char* buf = nullptr;
            int size = 0;
            const int r = cs_get(m_link, &buf, &size);
            bool decoded = false;
            if (r > 0) {
                ODR dec = odr_createmem(ODR_DECODE);
                odr_setbuf(dec, buf, r, 0);
                Z_APDU* answer = nullptr;
                decoded = z_APDU(dec, &answer, 0, 0);
                if (decoded) handle(answer);
                odr_destroy(dec);
            }
            if (buf) xfree(buf);
            if (!decoded) return false;
        }
        Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_searchResponse);
        Z_SearchResponse* resp = apdu->u.searchResponse;
        resp->referenceId = req->referenceId;
        int diag = 0;
        QString addinfo;
        std::vector<int> dbs;
        m_explain = names.size() == 1 && names[0].compare(QLatin1String("IR-Explain-1"), Qt::CaseInsensitive) == 0;
        if (!m_explain) {
            for (const QString& n : names) {
                const int d = g_catalogue.find(n);
                if (d < 0) {
                    diag = YAZ_BIB1_DATABASE_DOES_NOT_EXIST;
                    addinfo = n;
                    break;
                }
                dbs.push_back(d);
            }
        }
        if (!diag && !m_namedSets && setName != QLatin1String("default")) diag = YAZ_BIB1_RESULT_SET_NAMING_UNSUPP;
        if (!diag && (!req->query || req->query->which != Z_Query_type_1)) diag = YAZ_BIB1_QUERY_TYPE_UNSUPP;
        ResultSet set;
        if (!diag) set.hits = evaluate(req->query->u.type_1->RPNStructure, dbs, &diag, &addinfo);
        if (diag) {
            resp->records = static_cast<Z_Records*>(odr_malloc(m_enc, sizeof(Z_Records)));
            resp->records->which = Z_Records_NSD;
            resp->records->u.nonSurrogateDiagnostic =
                zget_DefaultDiagFormat(m_enc, diag, addinfo.isEmpty() ? nullptr : addinfo.toUtf8().constData());
            *resp->resultCount = 0;
            *resp->searchStatus = 0;
            resp->resultSetStatus = odr_intdup(m_enc, Z_SearchResponse_none);
            Log(QStringLiteral("search error %1 %2").arg(diag).arg(addinfo));
        } else {
            *resp->resultCount = static_cast<Odr_int>(set.hits.size());
            *resp->searchStatus = 1;
            if (!m_explain) {
                // Hits per database: SearchResult-1 with resultsByDB.
                auto* report = static_cast<Z_SearchInfoReport*>(odr_malloc(m_enc, sizeof(Z_SearchInfoReport)));
                report->num = 1;
                report->elements = static_cast<Z_SearchInfoReport_s**>(odr_malloc(m_enc, sizeof(Z_SearchInfoReport_s*)));
                auto* el = static_cast<Z_SearchInfoReport_s*>(odr_malloc(m_enc, sizeof(Z_SearchInfoReport_s)));
                memset(el, 0, sizeof *el);
                el->fullQuery = odr_booldup(m_enc, 1);
                el->subqueryCount = odr_intdup(m_enc, static_cast<Odr_int>(set.hits.size()));
                auto* byDb = static_cast<Z_ResultsByDB*>(odr_malloc(m_enc, sizeof(Z_ResultsByDB)));
                byDb->num = static_cast<int>(dbs.size());
                byDb->elements = static_cast<Z_ResultsByDB_s**>(odr_malloc(m_enc, sizeof(Z_ResultsByDB_s*) * (dbs.size() + 1)));
                for (size_t i = 0; i < dbs.size(); ++i) {
                    int count = 0;
                    for (const Hit& h : set.hits)
                        if (h.db == dbs[i]) ++count;
                    set.perDatabase.emplace_back(names[static_cast<qsizetype>(i)], count);
                    auto* e = static_cast<Z_ResultsByDB_s*>(odr_malloc(m_enc, sizeof(Z_ResultsByDB_s)));
                    e->which = Z_ResultsByDB_s_list;
                    e->u.list = static_cast<Z_ResultsByDB_sList*>(odr_malloc(m_enc, sizeof(Z_ResultsByDB_sList)));
                    e->u.list->num = 1;
                    e->u.list->elements = static_cast<Z_DatabaseName**>(odr_malloc(m_enc, sizeof(Z_DatabaseName*)));
                    e->u.list->elements[0] = odr_strdup(m_enc, req->databaseNames[i]);
                    e->count = odr_intdup(m_enc, count);
                    e->resultSetName = nullptr;
                    byDb->elements[i] = e;
                }
                el->resultsByDB = byDb;
                report->elements[0] = el;
                auto* ext = static_cast<Z_External*>(odr_malloc(m_enc, sizeof(Z_External)));
                ext->direct_reference = odr_oiddup(m_enc, yaz_oid_userinfo_searchresult_1);
                ext->indirect_reference = nullptr;
                ext->descriptor = nullptr;
                ext->which = Z_External_searchResult1;
                ext->u.searchResult1 = report;
                Z_OtherInformationUnit* u = AppendOtherInfo(m_enc, &resp->additionalSearchInfo);
                u->which = Z_OtherInfo_externallyDefinedInfo;
                u->information.externallyDefinedInfo = ext;
            }
            m_sets[setName] = set;
            m_setIsExplain[setName] = m_explain;
            Log(QStringLiteral("search hits %1").arg(set.hits.size()));
            if (Misbehaves("piggyback") && !set.hits.empty()) {
                // Records with the answer although the request asked for none.
                const int n = std::min<int>(3, static_cast<int>(set.hits.size()));
                auto* list = static_cast<Z_NamePlusRecordList*>(odr_malloc(m_enc, sizeof(Z_NamePlusRecordList)));
                list->num_records = n;
                list->records = static_cast<Z_NamePlusRecord**>(odr_malloc(m_enc, sizeof(Z_NamePlusRecord*) * n));
                for (int i = 0; i < n; ++i) list->records[i] = namePlusRecord(set.hits[static_cast<size_t>(i)], m_explain);
                resp->records = static_cast<Z_Records*>(odr_malloc(m_enc, sizeof(Z_Records)));
                resp->records->which = Z_Records_DBOSD;
                resp->records->u.databaseOrSurDiagnostics = list;
                *resp->numberOfRecordsReturned = n;
                resp->presentStatus = odr_intdup(m_enc, Z_PresentStatus_success);
            }
        }
        if (Misbehaves("garbage")) {
            // A complete BER element that is no Z39.50 APDU.
            putBytes(QByteArray("\xBF\x63\x03\x01\x01\xFF", 6));
            return true;
        }
        if (Misbehaves("junk")) {
            // Bytes that are not BER at all, then silence.
            putBytes(QByteArray(64, '\xFF'));
            return true;
        }
        if (!send(apdu)) return false;
        if (Misbehaves("server-close") && !diag) {
            sendClose(Z_Close_lackOfActivity, "the server closes idle associations");
            // Give the client a moment to answer before the socket goes.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return false;
        }
        return true;
    }

    // ---- present -----------------------------------------------------------

    Z_External* explainRecord(int dbIndex) {
        const Database& db = g_catalogue.database(dbIndex);
        auto* info = static_cast<Z_DatabaseInfo*>(odr_malloc(m_enc, sizeof(Z_DatabaseInfo)));
        memset(info, 0, sizeof *info);
        info->name = OdrText(m_enc, db.name.toUtf8());
        info->userFee = odr_booldup(m_enc, 0);
        info->available = odr_booldup(m_enc, 1);
        info->which = Z_DatabaseInfo_actualNumber;
        info->u.actualNumber = odr_intdup(m_enc, static_cast<Odr_int>(db.records.size()));
        auto* title = static_cast<Z_HumanString*>(odr_malloc(m_enc, sizeof(Z_HumanString)));
        title->num_strings = 1;
        title->strings = static_cast<Z_HumanStringUnit**>(odr_malloc(m_enc, sizeof(Z_HumanStringUnit*)));
        title->strings[0] = static_cast<Z_HumanStringUnit*>(odr_malloc(m_enc, sizeof(Z_HumanStringUnit)));
        title->strings[0]->language = nullptr;
        const QString text = QStringLiteral("%1 (%2, %3)").arg(db.name, db.syntax.toUpper(), db.charset.toUpper());
        title->strings[0]->text = OdrText(m_enc, text.toUtf8());
        info->titleString = title;
        auto* rec = static_cast<Z_ExplainRecord*>(odr_malloc(m_enc, sizeof(Z_ExplainRecord)));
        rec->which = Z_Explain_databaseInfo;
        rec->u.databaseInfo = info;
        auto* ext = static_cast<Z_External*>(odr_malloc(m_enc, sizeof(Z_External)));
        ext->direct_reference = odr_oiddup(m_enc, yaz_oid_recsyn_explain);
        ext->indirect_reference = nullptr;
        ext->descriptor = nullptr;
        ext->which = Z_External_explainRecord;
        ext->u.explainRecord = rec;
        return ext;
    }

    QByteArray bigRecord() {
        std::vector<MarcField> fields;
        fields.push_back({"001", "big000000001"});
        fields.push_back({"245", QByteArray("10\x1F" "aA very large record", 22)});
        for (int i = 0; i < 10; ++i)
            fields.push_back({"500", QByteArray("  \x1F" "a", 4) + QByteArray(8990, static_cast<char>('a' + i))});
        return BuildIso2709("00000nam a2200000 a 4500", fields);
    }

    QByteArray wireRecord(const Database& db, const QByteArray& stored) const {
        if (m_wireCharset.isEmpty()) return stored;
        return ConvertRecord(stored, db.charset, m_wireCharset);
    }

    Z_NamePlusRecord* namePlusRecord(const Hit& h, bool explain) {
        auto* npr = static_cast<Z_NamePlusRecord*>(odr_malloc(m_enc, sizeof(Z_NamePlusRecord)));
        npr->which = Z_NamePlusRecord_databaseRecord;
        if (explain) {
            npr->databaseName = odr_strdup(m_enc, "IR-Explain-1");
            npr->u.databaseRecord = explainRecord(h.record);
            return npr;
        }
        std::lock_guard<std::mutex> lock(g_catalogue.mutex());
        const Database& db = g_catalogue.database(h.db);
        const ServerRecord& r = db.records[static_cast<size_t>(h.record)];
        npr->databaseName = OdrText(m_enc, db.name.toUtf8());
        const QByteArray bytes = Misbehaves("big-record") ? bigRecord() : wireRecord(db, r.bytes);
        const Odr_oid* syntax = db.syntax == QLatin1String("unimarc") ? yaz_oid_recsyn_unimarc : yaz_oid_recsyn_usmarc;
        npr->u.databaseRecord = z_ext_record_oid(m_enc, syntax, bytes.constData(), static_cast<int>(bytes.size()));
        if (r.recordClass) npr->u.databaseRecord->indirect_reference = odr_intdup(m_enc, r.recordClass);
        return npr;
    }

    bool onPresent(Z_PresentRequest* req) {
        const QString setName = Str(req->resultSetId);
        const int start = static_cast<int>(*req->resultSetStartPoint);
        const int number = static_cast<int>(*req->numberOfRecordsRequested);
        Log(QStringLiteral("present set=%1 start=%2 count=%3 ranges=%4").arg(setName).arg(start).arg(number).arg(req->num_ranges));
        if (Misbehaves("unexpected-apdu")) {  // an init request, which only origins send
            Z_APDU* stray = zget_APDU(m_enc, Z_APDU_initRequest);
            if (!send(stray)) return false;
        }
        Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_presentResponse);
        Z_PresentResponse* resp = apdu->u.presentResponse;
        resp->referenceId = req->referenceId;
        const auto it = m_sets.find(setName);
        int diag = 0;
        QString addinfo;
        if (it == m_sets.end()) {
            diag = YAZ_BIB1_SPECIFIED_RESULT_SET_DOES_NOT_EXIST;
            addinfo = setName;
        } else if (start < 1 || start > static_cast<int>(it->second.hits.size())) {
            diag = YAZ_BIB1_PRESENT_REQUEST_OUT_OF_RANGE;
            addinfo = QString::number(start);
        }
        if (diag) {
            resp->records = static_cast<Z_Records*>(odr_malloc(m_enc, sizeof(Z_Records)));
            resp->records->which = Z_Records_NSD;
            resp->records->u.nonSurrogateDiagnostic = zget_DefaultDiagFormat(m_enc, diag, addinfo.toUtf8().constData());
            *resp->numberOfRecordsReturned = 0;
            *resp->presentStatus = Z_PresentStatus_failure;
            return send(apdu);
        }
        const bool explain = m_setIsExplain[setName];
        const std::vector<Hit>& hits = it->second.hits;
        const int end = std::min(static_cast<int>(hits.size()), start + std::max(0, number) - 1);
        auto* list = static_cast<Z_NamePlusRecordList*>(odr_malloc(m_enc, sizeof(Z_NamePlusRecordList)));
        list->num_records = std::max(0, end - start + 1);
        list->records = static_cast<Z_NamePlusRecord**>(odr_malloc(m_enc, sizeof(Z_NamePlusRecord*) * (list->num_records + 1)));
        for (int i = 0; i < list->num_records; ++i) list->records[i] = namePlusRecord(hits[static_cast<size_t>(start - 1 + i)], explain);
        resp->records = static_cast<Z_Records*>(odr_malloc(m_enc, sizeof(Z_Records)));
        resp->records->which = Z_Records_DBOSD;
        resp->records->u.databaseOrSurDiagnostics = list;
        *resp->numberOfRecordsReturned = list->num_records + (Misbehaves("wrong-count") ? 3 : 0);
        *resp->nextResultSetPosition = end < static_cast<int>(hits.size()) ? end + 1 : 0;
        *resp->presentStatus = Z_PresentStatus_success;
        QByteArray b;
        if (!encode(apdu, &b)) return false;
        if (Misbehaves("close-mid-present")) {
            putBytes(b.left(b.size() / 2));
            Log(QStringLiteral("closing in the middle of a present"));
            return false;
        }
        return putBytes(b);
    }

    // ---- scan --------------------------------------------------------------

    bool onScan(Z_ScanRequest* req) {
        std::vector<int> dbs;
        QStringList names;
        Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_scanResponse);
        Z_ScanResponse* resp = apdu->u.scanResponse;
        resp->referenceId = req->referenceId;
        int diag = 0;
        QString addinfo;
        for (int i = 0; i < req->num_databaseNames; ++i) {
            names << Str(req->databaseNames[i]);
            const int d = g_catalogue.find(names.back());
            if (d < 0) {
                diag = YAZ_BIB1_DATABASE_DOES_NOT_EXIST;
                addinfo = names.back();
            }
            dbs.push_back(d);
        }
        SearchTerm t;
        m_explain = false;
        if (!diag) termOf(req->termListAndStartPoint, &t, &diag, &addinfo);
        if (!diag && !dbs.empty()) t.text = termText(t.raw, dbs[0]);
        const int position = req->preferredPositionInResponse ? static_cast<int>(*req->preferredPositionInResponse) : 1;
        const int count = static_cast<int>(*req->numberOfTermsRequested);
        Log(QStringLiteral("scan db=%1 term=%2 use=%3 position=%4 count=%5")
                .arg(names.join(QLatin1Char('+')), t.text).arg(t.use).arg(position).arg(count));
        auto* entries = static_cast<Z_ListEntries*>(odr_malloc(m_enc, sizeof(Z_ListEntries)));
        memset(entries, 0, sizeof *entries);
        resp->entries = entries;
        if (diag) {
            *resp->scanStatus = Z_Scan_failure;
            entries->num_nonsurrogateDiagnostics = 1;
            entries->nonsurrogateDiagnostics = static_cast<Z_DiagRec**>(odr_malloc(m_enc, sizeof(Z_DiagRec*)));
            entries->nonsurrogateDiagnostics[0] = zget_DiagRec(m_enc, diag, addinfo.toUtf8().constData());
            *resp->numberOfEntriesReturned = 0;
            return send(apdu);
        }
        std::vector<Catalogue::ScanEntry> list;
        {
            std::lock_guard<std::mutex> lock(g_catalogue.mutex());
            list = g_catalogue.scan(dbs, t.use == 0 ? UseAny : t.use, t.text, position, count);
        }
        const QString charset = m_wireCharset.isEmpty() ? g_catalogue.database(dbs[0]).charset : QStringLiteral("utf-8");
        entries->num_entries = static_cast<int>(list.size());
        entries->entries = static_cast<Z_Entry**>(odr_malloc(m_enc, sizeof(Z_Entry*) * (list.size() + 1)));
        for (size_t i = 0; i < list.size(); ++i) {
            auto* e = static_cast<Z_Entry*>(odr_malloc(m_enc, sizeof(Z_Entry)));
            e->which = Z_Entry_termInfo;
            auto* ti = static_cast<Z_TermInfo*>(odr_malloc(m_enc, sizeof(Z_TermInfo)));
            memset(ti, 0, sizeof *ti);
            const QByteArray bytes = EncodeText(list[i].term, charset == QLatin1String("ucs-2") ? QStringLiteral("utf-8") : charset);
            ti->term = static_cast<Z_Term*>(odr_malloc(m_enc, sizeof(Z_Term)));
            ti->term->which = Z_Term_general;
            ti->term->u.general = odr_create_Odr_oct(m_enc, bytes.constData(), static_cast<int>(bytes.size()));
            ti->globalOccurrences = odr_intdup(m_enc, list[i].count);
            e->u.termInfo = ti;
            entries->entries[i] = e;
        }
        *resp->numberOfEntriesReturned = static_cast<Odr_int>(list.size());
        resp->positionOfTerm = odr_intdup(m_enc, position);
        *resp->scanStatus = static_cast<int>(list.size()) < count ? Z_Scan_partial_5 : Z_Scan_success;
        return send(apdu);
    }

    // ---- delete, close -----------------------------------------------------

    bool onDelete(Z_DeleteResultSetRequest* req) {
        QStringList names;
        for (int i = 0; i < req->num_resultSetList; ++i) {
            names << Str(req->resultSetList[i]);
            m_sets.erase(names.back());
        }
        if (*req->deleteFunction == Z_DeleteResultSetRequest_all) m_sets.clear();
        Log(QStringLiteral("delete %1").arg(names.join(QLatin1Char(' '))));
        Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_deleteResultSetResponse);
        apdu->u.deleteResultSetResponse->referenceId = req->referenceId;
        *apdu->u.deleteResultSetResponse->deleteOperationStatus = Z_DeleteStatus_success;
        return send(apdu);
    }

    bool onClose(Z_Close* c) {
        Log(QStringLiteral("close reason=%1 ref=%2").arg(static_cast<int>(*c->closeReason)).arg(QString::fromUtf8(OctBytes(c->referenceId))));
        if (Misbehaves("ignore-close")) return true;  // neither answer nor hang up
        Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_close);
        *apdu->u.close->closeReason = Z_Close_finished;
        apdu->u.close->referenceId = c->referenceId;
        send(apdu);
        return false;
    }

    // ---- record update -----------------------------------------------------

    Z_DiagRec* textDiag(int code, const QString& text) {
        return zget_DiagRec(m_enc, code, text.toUtf8().constData());
    }

    bool onUpdate(Z_ExtendedServicesRequest* req) {
        Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_extendedServicesResponse);
        Z_ExtendedServicesResponse* resp = apdu->u.extendedServicesResponse;
        resp->referenceId = req->referenceId;
        const Z_External* tsp = req->taskSpecificParameters;
        if (!tsp || tsp->which != Z_External_update || tsp->u.update->which != Z_IUUpdate_esRequest) {
            *resp->operationStatus = Z_ExtendedServicesResponse_failure;
            resp->num_diagnostics = 1;
            resp->diagnostics = static_cast<Z_DiagRec**>(odr_malloc(m_enc, sizeof(Z_DiagRec*)));
            resp->diagnostics[0] = textDiag(YAZ_BIB1_ES_IMMEDIATE_EXECUTION_UNSUPP_FOR_THIS_SERVICE, QStringLiteral("只支持记录更新"));
            Log(QStringLiteral("update refused: not a database update"));
            return send(apdu);
        }
        Z_IUUpdateEsRequest* esr = tsp->u.update->u.esRequest;
        const int action = esr->toKeep && esr->toKeep->action ? static_cast<int>(*esr->toKeep->action) : 0;
        const QString dbName = esr->toKeep ? Str(esr->toKeep->databaseName) : QString();
        QByteArray record;
        QString syntax;
        if (esr->notToKeep && esr->notToKeep->num > 0 && esr->notToKeep->elements[0]->record) {
            const Z_External* e = esr->notToKeep->elements[0]->record;
            if (e->which == Z_External_octet) record = OctBytes(e->u.octet_aligned);
            if (e->direct_reference) {
                char buf[OID_STR_MAX];
                syntax = Str(oid_oid_to_dotstring(e->direct_reference, buf));
            }
        }
        const QString info = charInfo(req->otherInfo);
        Log(QStringLiteral("update db=%1 action=%2 syntax=%3 info=%4 length=%5").arg(dbName).arg(action).arg(syntax, info).arg(record.size()));

        const int db = g_catalogue.find(dbName);
        Catalogue::UpdateResult result;
        if (db < 0) result.message = QStringLiteral("数据库 %1 不存在").arg(dbName);
        else {
            const QString dbCharset = g_catalogue.database(db).charset;
            if (record.startsWith("\xFE\xFF")) record = ConvertRecord(record.mid(2), QStringLiteral("ucs-2"), dbCharset);
            else if (!m_wireCharset.isEmpty()) record = ConvertRecord(record, m_wireCharset, dbCharset);
            result = g_catalogue.update(db, action, record, g_config.updateMode);
        }
        const bool ok = result.kind != Catalogue::UpdateResult::Failed;
        QString resultText;
        switch (result.kind) {
        case Catalogue::UpdateResult::Stored:
        case Catalogue::UpdateResult::Replaced: resultText = QStringLiteral("1") + result.controlNumber + result.message; break;
        case Catalogue::UpdateResult::Duplicate: resultText = QStringLiteral("0") + result.message; break;
        case Catalogue::UpdateResult::Failed: resultText = result.message; break;
        }
        Log(QStringLiteral("update answer %1").arg(resultText));

        *resp->operationStatus = ok ? Z_ExtendedServicesResponse_done : Z_ExtendedServicesResponse_failure;
        auto* target = static_cast<Z_IUTargetPart*>(odr_malloc(m_enc, sizeof(Z_IUTargetPart)));
        memset(target, 0, sizeof *target);
        target->updateStatus = odr_intdup(m_enc, ok ? Z_IUTargetPart_success : Z_IUTargetPart_failure);
        target->num_taskPackageRecords = 1;
        target->taskPackageRecords = static_cast<Z_IUTaskPackageRecordStructure**>(odr_malloc(m_enc, sizeof(void*)));
        auto* tpr = static_cast<Z_IUTaskPackageRecordStructure*>(odr_malloc(m_enc, sizeof(Z_IUTaskPackageRecordStructure)));
        memset(tpr, 0, sizeof *tpr);
        if (!result.record.isEmpty()) {
            const Database& d = g_catalogue.database(db);
            const QByteArray wire = wireRecord(d, result.record);
            tpr->which = Z_IUTaskPackageRecordStructure_record;
            tpr->u.record = z_ext_record_oid(m_enc, d.syntax == QLatin1String("unimarc") ? yaz_oid_recsyn_unimarc : yaz_oid_recsyn_usmarc,
                                             wire.constData(), static_cast<int>(wire.size()));
        }
        tpr->recordStatus = odr_intdup(m_enc, ok ? Z_IUTaskPackageRecordStructure_success : Z_IUTaskPackageRecordStructure_failure);
        tpr->num_supplementalDiagnostics = 1;
        tpr->supplementalDiagnostics = static_cast<Z_DiagRec**>(odr_malloc(m_enc, sizeof(Z_DiagRec*)));
        tpr->supplementalDiagnostics[0] = textDiag(ok ? 0 : YAZ_BIB1_ES_IMMEDIATE_EXECUTION_FAILED, resultText);
        target->taskPackageRecords[0] = tpr;

        auto* pkg = static_cast<Z_IUUpdateTaskPackage*>(odr_malloc(m_enc, sizeof(Z_IUUpdateTaskPackage)));
        pkg->originPart = esr->toKeep;
        pkg->targetPart = target;
        auto* update = static_cast<Z_IUUpdate*>(odr_malloc(m_enc, sizeof(Z_IUUpdate)));
        update->which = Z_IUUpdate_taskPackage;
        update->u.taskPackage = pkg;
        auto* tspExt = static_cast<Z_External*>(odr_malloc(m_enc, sizeof(Z_External)));
        tspExt->direct_reference = odr_oiddup(m_enc, yaz_oid_extserv_database_update);
        tspExt->indirect_reference = nullptr;
        tspExt->descriptor = nullptr;
        tspExt->which = Z_External_update;
        tspExt->u.update = update;
        auto* tp = static_cast<Z_TaskPackage*>(odr_malloc(m_enc, sizeof(Z_TaskPackage)));
        memset(tp, 0, sizeof *tp);
        tp->packageType = odr_oiddup(m_enc, yaz_oid_extserv_database_update);
        tp->taskStatus = odr_intdup(m_enc, Z_TaskPackage_complete);
        tp->taskSpecificParameters = tspExt;
        auto* tpExt = static_cast<Z_External*>(odr_malloc(m_enc, sizeof(Z_External)));
        tpExt->direct_reference = odr_oiddup(m_enc, yaz_oid_recsyn_extended);
        tpExt->indirect_reference = nullptr;
        tpExt->descriptor = nullptr;
        tpExt->which = Z_External_extendedService;
        tpExt->u.extendedService = tp;
        resp->taskPackage = tpExt;
        return send(apdu);
    }

    COMSTACK m_link;
    ODR m_enc = nullptr;
    ODR m_dec = nullptr;
    char* m_buf = nullptr;
    int m_bufLen = 0;
    bool m_initDone = false;
    int m_version = 3;
    bool m_namedSets = false;
    bool m_explain = false;
    bool m_challenged = false;
    QString m_wireCharset;  // "utf-8" or "ucs-2" once negotiated
    std::map<QString, ResultSet> m_sets;
    std::map<QString, bool> m_setIsExplain;
};

// ---------------------------------------------------------------------------

bool ApplyOption(const QString& name, const QString& value, QString* error);

bool ReadConfigFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QTextStream in(&f);
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1String("--"))) line = line.mid(2);
        QString name = line, value;
        const qsizetype sep = line.indexOf(QRegularExpression(QStringLiteral("[= ]")));
        if (sep > 0) {
            name = line.left(sep);
            value = line.mid(sep + 1).trimmed();
        }
        if (!ApplyOption(name, value, error)) return false;
    }
    return true;
}

QString DataDir() { return QStringLiteral(BRELMIO_TESTSERVER_DATA); }

bool ApplyDemo(QString* error) {
    const QString d = DataDir();
    const QStringList dbs = {
        QStringLiteral("demo_cn=%1/cnbib.mrc,syntax=unimarc,charset=gbk,class=5").arg(d),
        QStringLiteral("demo_us=%1/usbib.mrc,syntax=usmarc,charset=utf-8").arg(d),
        QStringLiteral("demo_marc8=%1/marc8.mrc,syntax=usmarc,charset=marc-8").arg(d),
        QStringLiteral("demo_gf=%1/cnauth.mrc,syntax=unimarc,charset=gbk,authority").arg(d),
    };
    for (const QString& spec : dbs)
        if (!g_catalogue.addDatabase(spec, error)) return false;
    g_catalogue.addEmptyDatabase(QStringLiteral("cnmarc-authority"), QStringLiteral("unimarc"), QStringLiteral("gbk"), true);
    g_config.anonymous = true;
    g_config.anonymousRights = QStringLiteral("guest 3");
    g_config.users[QStringLiteral("demo")] = {QStringLiteral("demo"), QStringLiteral("cataloger 3")};
    g_config.notices << QStringLiteral("欢迎使用 Brelmio 演示联合目录服务器|about:blank");
    return true;
}

bool ApplyOption(const QString& name, const QString& value, QString* error) {
    if (name == QLatin1String("port")) g_config.port = value.toInt();
    else if (name == QLatin1String("listen")) g_config.listen = value;
    else if (name == QLatin1String("demo")) return ApplyDemo(error);
    else if (name == QLatin1String("config")) return ReadConfigFile(value, error);
    else if (name == QLatin1String("db")) return g_catalogue.addDatabase(value, error);
    else if (name == QLatin1String("empty-db")) {
        const QStringList parts = value.split(QLatin1Char(','));
        QString syntax = QStringLiteral("usmarc"), charset = QStringLiteral("utf-8");
        bool authority = false;
        for (const QString& p : parts.mid(1)) {
            if (p.startsWith(QLatin1String("syntax="))) syntax = p.mid(7);
            else if (p.startsWith(QLatin1String("charset="))) charset = p.mid(8);
            else if (p == QLatin1String("authority")) authority = true;
        }
        g_catalogue.addEmptyDatabase(parts[0], syntax, charset, authority);
    } else if (name == QLatin1String("user")) {
        const QStringList parts = value.split(QLatin1Char(':'));
        if (parts.size() < 2) {
            *error = QStringLiteral("--user NAME:PASSWORD[:RIGHTS]");
            return false;
        }
        g_config.users[parts[0]] = {parts[1], parts.mid(2).join(QLatin1Char(':'))};
    } else if (name == QLatin1String("anonymous")) {
        g_config.anonymous = true;
        g_config.anonymousRights = value;
    } else if (name == QLatin1String("notice")) g_config.notices << value;
    else if (name == QLatin1String("update")) g_config.updateMode = value;
    else if (name == QLatin1String("misbehave")) {
        for (const QString& m : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) g_config.misbehave.insert(m.trimmed());
    } else if (name == QLatin1String("no-charneg")) g_config.charneg = false;
    else if (name == QLatin1String("no-named-sets")) g_config.namedSets = false;
    else if (name == QLatin1String("version2")) g_config.version2 = true;
    else if (name == QLatin1String("log")) g_config.logFile = value;
    else {
        *error = QStringLiteral("unknown option --%1").arg(name);
        return false;
    }
    return true;
}

bool TakesValue(const QString& name) {
    static const QStringList flags = {QStringLiteral("demo"), QStringLiteral("no-charneg"), QStringLiteral("no-named-sets"),
                                      QStringLiteral("version2"), QStringLiteral("anonymous")};
    return !flags.contains(name);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString error;
    for (qsizetype i = 1; i < args.size(); ++i) {
        QString a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            fprintf(stderr, "brelmio-testserver: unexpected argument %s\n", qPrintable(a));
            return 2;
        }
        a = a.mid(2);
        QString value;
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq > 0) {
            value = a.mid(eq + 1);
            a = a.left(eq);
        } else if (TakesValue(a)) {
            if (i + 1 >= args.size()) {
                fprintf(stderr, "brelmio-testserver: --%s needs a value\n", qPrintable(a));
                return 2;
            }
            value = args[++i];
        }
        if (!ApplyOption(a, value, &error)) {
            fprintf(stderr, "brelmio-testserver: %s\n", qPrintable(error));
            return 2;
        }
    }
    if (!g_config.logFile.isEmpty()) {
        g_log = fopen(QFile::encodeName(g_config.logFile).constData(), "a");
        if (!g_log) {
            fprintf(stderr, "brelmio-testserver: cannot write %s\n", qPrintable(g_config.logFile));
            return 2;
        }
    }

    COMSTACK listener = cs_create(tcpip_type, 1, PROTO_Z3950);
    const QByteArray address = QStringLiteral("%1:%2").arg(g_config.listen).arg(g_config.port).toUtf8();
    void* ap = listener ? cs_straddr(listener, address.constData()) : nullptr;
    if (!ap || cs_bind(listener, ap, CS_SERVER) < 0) {
        fprintf(stderr, "brelmio-testserver: cannot listen on %s\n", address.constData());
        return 1;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    getsockname(cs_fileno(listener), reinterpret_cast<sockaddr*>(&bound), &len);
    printf("port %d\n", ntohs(bound.sin_port));
    fflush(stdout);

    for (;;) {
        if (cs_listen(listener, nullptr, nullptr) < 0) continue;
        COMSTACK link = cs_accept(listener);
        if (!link) continue;
        std::thread([link] {
            Session s(link);
            s.run();
        }).detach();
    }
}
