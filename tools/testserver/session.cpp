// Association of brelmio-testserver: the request loop, output, init and search.
#include "session.h"

#include <yaz/charneg.h>
#include <yaz/diagbib1.h>
#include <yaz/oid_db.h>
#include <yaz/oid_util.h>
#include <yaz/otherinfo.h>
#include <yaz/pquery.h>
#include <yaz/proto.h>
#include <yaz/querytowrbuf.h>
#include <yaz/wrbuf.h>
#include <yaz/xmalloc.h>
#include <yaz/z-exp.h>
#include <yaz/z-uifr1.h>
#include <yaz/zes-update.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <thread>

// Serves one client connection: run reads and decodes requests one at a time, handle passes each
// to its method, and a false result ends the session. Init has to succeed first, because it
// settles the protocol version, the character set of search terms and the use of named sets. A
// search turns its query tree into hits, answers with counts and stores the set by name for later
// requests. Requests live in m_dec and m_buf until the next one is read; responses are built in
// m_enc, which encode empties. Misbehaviour modes replace or alter answers at fixed points.
Session::Session(COMSTACK link) : m_link(link) {
    m_enc = odr_createmem(ODR_ENCODE);
    m_dec = odr_createmem(ODR_DECODE);
    const QString peer = QString::fromLatin1(cs_addrstr(link));
    m_clientHost = peer.left(peer.lastIndexOf(QLatin1Char(':')));
}

// The session owns the link, both streams and the read buffer. cs_get allocated that buffer with
// YAZ's own allocator, so it is released with xfree and not with free or delete.
Session::~Session() {
    if (m_link) cs_close(m_link);
    odr_destroy(m_enc);
    odr_destroy(m_dec);
    if (m_buf) xfree(m_buf);
}

void Session::run() {
    for (;;) {
        // cs_get enlarges m_buf when needed and keeps it for the next turn. Zero means the client
        // hung up and a negative value a failure; both end the session without a Close.
        const int r = cs_get(m_link, &m_buf, &m_bufLen);
        if (r <= 0) return;
        // Frees everything decoded from the previous request, so no handler may keep pointers into
        // a request beyond its own return.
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

namespace {

// The same BER with every constructed element in indefinite-length form
// (its content, then the two end-of-contents bytes).  `pos` walks `in` up to
// `end`, or with `toEndOfContents` up to and over the end-of-contents that
// closes an element already of indefinite length (as YAZ writes the APDU).
void AppendIndefinite(const QByteArray& in, qsizetype* pos, qsizetype end, bool toEndOfContents, QByteArray* out) {
    const auto* d = reinterpret_cast<const unsigned char*>(in.constData());
    while (*pos < end) {
        const qsizetype start = *pos;
        // The two zero bytes are looked for just where an element would begin, so zeros inside
        // primitive content are not taken for the end.
        if (toEndOfContents && start + 1 < end && d[start] == 0 && d[start + 1] == 0) {
            *pos = start + 2;
            return;
        }
        qsizetype at = start + 1;
        // Five set tag bits announce a tag number in the following bytes, the last of which has
        // its top bit clear. In BF 30 the 30 is that last byte, so the identifier is two bytes
        // long.
        if ((d[start] & 0x1F) == 0x1F)
            while (d[at++] & 0x80) {
            }
        const qsizetype idEnd = at;
        const unsigned char l = d[at++];
        const bool indefinite = l == 0x80;
        qsizetype length = l;
        // Long form: the low seven bits count the length bytes that follow, so 82 01 00 means 256.
        // For 0x80 the count is zero and the length stays 0, which is why the indefinite case is
        // remembered separately.
        if (l & 0x80) {
            length = 0;
            for (int k = 0; k < (l & 0x7F); ++k) length = (length << 8) | d[at++];
        }
        const bool constructed = (d[start] & 0x20) != 0;
        // BER allows the indefinite form for constructed elements alone, so a primitive one is
        // copied whole, header included.
        if (!constructed) {
            out->append(in.constData() + start, at + length - start);
            *pos = at + length;
            continue;
        }
        out->append(in.constData() + start, idEnd - start);
        out->append('\x80');
        qsizetype inner = at;
        // An element of indefinite length does not tell where it ends, so the call gets the
        // enclosing end as its bound and stops at the end-of-contents. Its final position in inner
        // is then where the next element starts.
        AppendIndefinite(in, &inner, indefinite ? end : at + length, indefinite, out);
        out->append(2, '\0');
        *pos = indefinite ? inner : at + length;
    }
}

}  // namespace

// Resets m_enc whether or not encoding worked. After this call the APDU and everything else
// allocated in m_enc are gone, so a response must be built and sent before the next one is begun.
bool Session::encode(Z_APDU* apdu, QByteArray* out) {
    if (!z_APDU(m_enc, &apdu, 0, 0)) {
        Log(QStringLiteral("cannot encode a response: %1").arg(Str(odr_errmsg(odr_geterror(m_enc)))));
        odr_reset(m_enc);
        return false;
    }
    int len = 0;
    // The buffer belongs to m_enc, so its bytes are copied out before the reset.
    char* buf = odr_getbuf(m_enc, &len, nullptr);
    *out = QByteArray(buf, len);
    odr_reset(m_enc);
    if (Misbehaves("indefinite-length")) {
        QByteArray indefinite;
        indefinite.reserve(out->size() * 2);
        qsizetype pos = 0;
        AppendIndefinite(*out, &pos, out->size(), false, &indefinite);
        *out = std::move(indefinite);
    }
    return true;
}

// cs_put wants a writable pointer, and calling data() on the second QByteArray detaches it, so the
// caller's bytes stay untouched. Anything but 0, which means all was sent, counts as failure.
bool Session::putBytes(const QByteArray& b) {
    QByteArray copy = b;
    return cs_put(m_link, copy.data(), static_cast<int>(copy.size())) == 0;
}

bool Session::send(Z_APDU* apdu) {
    QByteArray b;
    return encode(apdu, &b) && putBytes(b);
}

// The Close APDU came with version 3 of the protocol, so a version-2 client gets none and just
// sees the connection end. The result of the send is not needed, as callers go on to end the
// session.
void Session::sendClose(int reason, const char* text) {
    if (m_version < 3) return;
    Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_close);
    *apdu->u.close->closeReason = reason;
    apdu->u.close->diagnosticInformation = odr_strdup(m_enc, text);
    send(apdu);
}

// Instead of answering: one APDU over and over (an init request, which only
// origins send, or an access-control request), never reading again, until
// the client hangs up or a minute is over.  Without a pause between them the
// APDUs go in batches as fast as the socket takes them.
bool Session::flood() {
    Z_APDU* apdu = nullptr;
    if (Misbehaves("flood-access-control")) {
        apdu = zget_APDU(m_enc, Z_APDU_accessControlRequest);
        apdu->u.accessControlRequest->which = Z_AccessControlRequest_simpleForm;
        const QByteArray challenge = QStringLiteral("请输入口令").toUtf8();
        apdu->u.accessControlRequest->u.simpleForm =
            odr_create_Odr_oct(m_enc, challenge.constData(), static_cast<int>(challenge.size()));
    } else {
        apdu = zget_APDU(m_enc, Z_APDU_initRequest);
    }
    QByteArray one;
    // Encoded once and then repeated as plain bytes, because encoding resets m_enc and the APDU
    // could not be encoded a second time.
    if (!encode(apdu, &one)) return false;
    const int pauseMs = g_config.floodIntervalMs;
    // Without a pause the batch grows to at least 16384 bytes: an APDU of 100 bytes is repeated
    // 164 times, making 16400. With a pause the batch stays a single APDU, so the pause falls
    // between APDUs.
    QByteArray batch = one;
    while (pauseMs <= 0 && batch.size() < 16384) batch += one;
    Log(QStringLiteral("flood of %1-byte APDUs").arg(one.size()));
    qint64 sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (!putBytes(batch)) break;
        // The batch holds whole copies, so the division is exact and the log counts APDUs rather
        // than writes.
        sent += batch.size() / one.size();
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    Log(QStringLiteral("flood ended after %1 APDUs").arg(sent));
    return false;
}

// Segment APDUs of ten records each (the set's records over and over),
// as fast as the socket takes them, until the client hangs up or a minute
// is over.
bool Session::segmentFlood(const ResultSet& set) {
    if (set.hits.empty()) return true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    qint64 sent = 0;
    while (std::chrono::steady_clock::now() < end) {
        // The APDU is built anew each turn because send empties m_enc, which also keeps memory
        // from growing during the flood.
        Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_segmentRequest);
        Z_Segment* seg = apdu->u.segmentRequest;
        const int n = 10;
        seg->num_segmentRecords = n;
        seg->segmentRecords = static_cast<Z_NamePlusRecord**>(odr_malloc(m_enc, sizeof(Z_NamePlusRecord*) * n));
        // The index runs on across APDUs and wraps at the end of the set. With three hits the
        // first APDU takes 0, 1, 2, 0 and so on, ending with 0, and the second starts at 10 % 3 =
        // 1.
        for (int i = 0; i < n; ++i)
            seg->segmentRecords[i] = namePlusRecord(set.hits[static_cast<size_t>((sent + i) % qint64(set.hits.size()))], false);
        if (!send(apdu)) break;
        sent += n;
    }
    Log(QStringLiteral("segment flood ended after %1 records").arg(sent));
    return false;
}

// The result tells run whether to read another request. Until an init has been accepted, any other
// request is a protocol error that ends the session.
bool Session::handle(Z_APDU* apdu) {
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

// Returns the first characterInfo unit, or an empty string when the list is null or has none.
QString Session::charInfo(Z_OtherInformation* oi) {
    if (!oi) return {};
    for (int i = 0; i < oi->num_elements; ++i) {
        Z_OtherInformationUnit* u = oi->list[i];
        if (u && u->which == Z_OtherInfo_characterInfo) return QString::fromUtf8(u->information.characterInfo);
    }
    return {};
}

// Works in a fixed order: credentials, version and character set are read from the request, the
// response is filled in, and then the user is checked. A refused user still gets a full response,
// with a false result and a diagnostic, before the session ends.
bool Session::onInit(Z_InitRequest* req) {
    QString user, password;
    if (req->idAuthentication) {
        if (req->idAuthentication->which == Z_IdAuthentication_idPass) {
            user = Str(req->idAuthentication->u.idPass->userId);
            password = Str(req->idAuthentication->u.idPass->password);
        } else if (req->idAuthentication->which == Z_IdAuthentication_open) {
            // The open form is "user/password", split at the first slash, so "ann/a/b" gives the
            // user "ann" and the password "a/b".
            const QString open = Str(req->idAuthentication->u.open);
            user = open.section(QLatin1Char('/'), 0, 0);
            password = open.section(QLatin1Char('/'), 1);
        }
    }
    // Version 3 needs both the client's offer and a server not held to version 2. The choice also
    // decides whether sendClose sends anything.
    m_version = 2;
    if (!g_config.version2 && ODR_MASK_GET(req->protocolVersion, Z_ProtocolVersion_3)) m_version = 3;
    QString proposal;
    if (Z_CharSetandLanguageNegotiation* neg = yaz_get_charneg_record(req->otherInfo)) {
        if (neg->which == Z_CharSetandLanguageNegotiation_proposal) {
            // The proposed names are allocated in this memory, and Str copies them into QStrings
            // before it is destroyed.
            NMEM mem = nmem_create();
            char** charsets = nullptr;
            char** langs = nullptr;
            int numCharsets = 0, numLangs = 0, selected = 0;
            yaz_get_proposal_charneg(mem, neg, &charsets, &numCharsets, &langs, &numLangs, &selected);
            // Takes the client's first choice that the server knows: after "ISO-8859-1, UTF-8" the
            // proposal is "UTF-8". If none is known it stays empty, and the response says nothing
            // about character sets.
            for (int i = 0; i < numCharsets && proposal.isEmpty(); ++i) {
                const QString c = Str(charsets[i]).toUpper();
                if (c == QLatin1String("UTF-8") || c == QLatin1String("UCS-2")) proposal = c;
            }
            nmem_destroy(mem);
        }
    }
    Log(QStringLiteral("init user=%1 version=%2 charset=%3 %4")
            .arg(user).arg(m_version).arg(proposal.isEmpty() ? QStringLiteral("-") : proposal, charInfo(req->otherInfo)));
    if (Misbehaves("init-empty-string")) {
        // An init response whose implementation name is an empty string in
        // constructed encoding ([111] with no component string).
        putBytes(QByteArray::fromHex("b512830100840100850101860101" "8c0101bf6f00"));
        Log(QStringLiteral("sent an init response with an empty constructed string"));
        // Returning false closes the link, so the client gets half a second to read the bytes
        // first.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return false;
    }

    Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_initResponse);
    Z_InitResponse* resp = apdu->u.initResponse;
    // Points into the decoded request instead of copying. That holds because m_dec is not reset
    // until run reads the next request, after this response has been sent.
    resp->referenceId = req->referenceId;
    ODR_MASK_ZERO(resp->protocolVersion);
    ODR_MASK_SET(resp->protocolVersion, Z_ProtocolVersion_1);
    ODR_MASK_SET(resp->protocolVersion, Z_ProtocolVersion_2);
    if (m_version == 3) ODR_MASK_SET(resp->protocolVersion, Z_ProtocolVersion_3);
    ODR_MASK_ZERO(resp->options);
    // Grants an option just when the client asked for it, so the response does not offer more than
    // the request did.
    for (int bit : {Z_Options_search, Z_Options_present, Z_Options_delSet, Z_Options_scan, Z_Options_extendedServices})
        if (ODR_MASK_GET(req->options, bit)) ODR_MASK_SET(resp->options, bit);
    // Remembered in m_namedSets, because searches later refuse set names other than "default" and
    // references to earlier sets unless this was agreed.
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
    // An empty user name means an anonymous login, whatever the password. A named user must exist
    // with exactly the given password; a failed login leaves the rights empty.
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
    // Set after the login check, so a refused client cannot go on to other requests.
    m_initDone = true;
    if (!rights.isEmpty()) {
        // The rights text: a UserInfo-1 external with one characterInfo unit.
        auto* oi = static_cast<Z_OtherInformation*>(odr_malloc(m_enc, sizeof(Z_OtherInformation)));
        // odr_malloc does not clear memory, so the list must be made empty by hand before
        // AppendOtherInfo adds to it. That function gets the address of p and could change it,
        // which is why p and not oi goes into the external below.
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
        // Notices are joined with 0x1E, and each vertical bar within one becomes 0x1F: the notices
        // "a|b" and "c" are sent as a, 0x1F, b, 0x1E, c.
        for (const QString& n : g_config.notices) {
            if (!text.isEmpty()) text += QChar(0x1E);
            text += QString(n).replace(QLatin1Char('|'), QChar(0x1F));
        }
        Z_OtherInformationUnit* u = AppendOtherInfo(m_enc, &resp->otherInfo);
        u->which = Z_OtherInfo_characterInfo;
        u->information.characterInfo = OdrText(m_enc, text.toUtf8());
    }
    // m_wireCharset is set just when the server also answers the proposal. If it does not answer,
    // termText goes by the character set of each database instead.
    if (!proposal.isEmpty() && g_config.charneg) {
        m_wireCharset = proposal == QLatin1String("UCS-2") ? QStringLiteral("ucs-2") : QStringLiteral("utf-8");
        Z_OtherInformationUnit* u = AppendOtherInfo(m_enc, &resp->otherInfo);
        u->which = Z_OtherInfo_externallyDefinedInfo;
        u->information.externallyDefinedInfo = yaz_set_response_charneg(m_enc, proposal.toLatin1().constData(), nullptr, 1);
        ODR_MASK_SET(resp->options, Z_Options_negotiationModel);
    }
    if (!send(apdu)) return false;
    if (Misbehaves("close-empty-string")) {
        // A Close (which a server may send at any time) whose diagnostic
        // text is an empty string in constructed encoding ([3], nothing in it).
        putBytes(QByteArray::fromHex("bf30079f81530100a300"));
        Log(QStringLiteral("sent a close with an empty constructed string"));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return false;
    }
    return true;
}

// Terms arrive in UTF-8 when the init negotiated a Unicode character
// set; otherwise in the character set of the database searched (GBK for
// a GBK database, UTF-8 for UTF-8 and MARC-8 databases), as they would
// at separate hosts.
QString Session::termText(const QByteArray& b, int db) const {
    if (!m_wireCharset.isEmpty() || db < 0) return QString::fromUtf8(b);
    const QString charset = g_catalogue.database(db).charset;
    return DecodeBytes(b, charset == QLatin1String("gbk") ? charset : QStringLiteral("utf-8"));
}

// Fills in the term, or returns false with a diagnostic and, where there is one, the offending
// value in addinfo. The text set here is a first reading as UTF-8; evaluate decodes the raw bytes
// again for each database.
bool Session::termOf(Z_AttributesPlusTerm* apt, SearchTerm* t, int* diag, QString* addinfo) {
    if (!apt->term || apt->term->which != Z_Term_general) {
        *diag = YAZ_BIB1_TERM_TYPE_UNSUPP;
        return false;
    }
    t->raw = OctBytes(apt->term->u.general);
    t->text = termText(t->raw, -1);
    for (int i = 0; apt->attributes && i < apt->attributes->num_attributes; ++i) {
        Z_AttributeElement* e = apt->attributes->attributes[i];
        const int type = static_cast<int>(*e->attributeType);
        // An attribute value may also be a list of strings or numbers, which the server does not
        // support. For type 1, the use attribute, the diagnostic says so specifically, and a
        // string at the head of the list is reported back.
        if (e->which != Z_AttributeValue_numeric) {
            *diag = type == 1 ? YAZ_BIB1_UNSUPP_USE_ATTRIBUTE : YAZ_BIB1_UNSUPP_ATTRIBUTE_TYPE;
            if (e->value.complex && e->value.complex->num_list > 0 &&
                e->value.complex->list[0]->which == Z_StringOrNumeric_string)
                *addinfo = termText(QByteArray(e->value.complex->list[0]->u.string), -1);
            return false;
        }
        const int value = static_cast<int>(*e->value.numeric);
        // Types 1 and 5 are use and truncation in Bib-1. Other numeric types are accepted without
        // effect, and if a type is repeated the last value counts.
        if (type == 1) t->use = value;
        if (type == 5) t->truncation = value;
    }
    static const std::set<int> kUses = {0, UseTitle, UseIsbn, UseIssn, UseControlNumber, UseAuthor, UseAny, 1};
    // Zero, meaning no use attribute was given, is in the set. Explain searches skip the check
    // because evaluate looks at nothing but their term text.
    if (!kUses.count(t->use) && !m_explain) {
        *diag = YAZ_BIB1_UNSUPP_USE_ATTRIBUTE;
        *addinfo = QString::number(t->use);
        return false;
    }
    return true;
}

// Walks the query tree from the bottom up, combining the hits of both sides at each operator. The
// first diagnostic stops the work: once *diag is set, every further call returns at once with no
// hits, and onSearch reports the error instead of a result.
std::vector<Hit> Session::evaluate(Z_RPNStructure* s, const std::vector<int>& dbs, int* diag, QString* addinfo) {
    if (*diag) return {};
    if (s->which == Z_RPNStructure_complex) {
        const std::vector<Hit> a = evaluate(s->u.complex->s1, dbs, diag, addinfo);
        const std::vector<Hit> b = evaluate(s->u.complex->s2, dbs, diag, addinfo);
        // Database and record number together identify a hit. With a = (0,1), (0,2) and b = (0,2),
        // (1,4), "and" gives (0,2), "or" gives all three once, and "and not" gives (0,1).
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
        // Hits of a single term follow the order in which the request names its databases, so a
        // request for databases 2 and 0 starts with 2. After an operator the order is by database
        // index and then record.
        std::sort(out.begin(), out.end(), [](const Hit& x, const Hit& y) { return std::tie(x.db, x.record) < std::tie(y.db, y.record); });
        return out;
    }
    Z_Operand* op = s->u.simple;
    if (op->which == Z_Operand_resultSetId) {
        const QString name = Str(op->u.resultSetId);
        // Without named result sets the server keeps no set to refer to.
        if (!m_namedSets) {
            *diag = YAZ_BIB1_RESULT_SET_UNSUPP_AS_A_SEARCH_TERM;
            *addinfo = name;
            return {};
        }
        // The hits are copied and the new set is stored after evaluation, so a query may refer to
        // the very set name it is about to replace.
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
    // Explain hits carry -1 as database and the index of the described database as record, so they
    // mean nothing without the m_setIsExplain flag stored with the set. A term other than
    // DatabaseInfo finds nothing.
    if (m_explain) {
        // One record per database name (the stores an update chooses among
        // by record syntax are one database to a client).
        if (t.text.compare(QLatin1String("DatabaseInfo"), Qt::CaseInsensitive) == 0)
            for (int i = 0; i < g_catalogue.databaseCount(); ++i)
                if (g_catalogue.find(g_catalogue.database(i).name) == i) out.push_back({-1, i});
        return out;
    }
    // Taken for one term at a time. The mutex is not recursive, so holding it in the operator
    // branch, around the calls for both sides, would deadlock here.
    std::lock_guard<std::mutex> lock(g_catalogue.mutex());
    for (int d : dbs) {
        // The same bytes can be different text in different databases: without a negotiated
        // character set they are read as GBK for a GBK database and as UTF-8 for the others.
        t.text = termText(t.raw, d);
        for (int r : g_catalogue.match(d, t)) out.push_back({d, r});
    }
    return out;
}

// Collects the databases, checks the request, evaluates the query and builds one response that
// holds either a diagnostic or the counts. Errors in the search itself are answered and leave the
// session open; false comes from a failed exchange or from modes that end it.
bool Session::onSearch(Z_SearchRequest* req) {
    const QString setName = Str(req->resultSetName);
    QStringList names;
    for (int i = 0; i < req->num_databaseNames; ++i) names << Str(req->databaseNames[i]);
    WRBUF w = wrbuf_alloc();
    yaz_query_to_wrbuf(w, req->query);
    Log(QStringLiteral("search set=%1 db=%2 query=%3").arg(setName, names.join(QLatin1Char('+')), QString::fromUtf8(wrbuf_cstr(w))));
    wrbuf_destroy(w);
    if (Misbehaves("flood-unexpected") || Misbehaves("flood-access-control")) return flood();

    // Ask for credentials first (before anything is built in m_enc).
    if (Misbehaves("access-control") && !m_challenged) {
        // Set before sending, so the client is challenged at most once per session.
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
            // A decoder of its own keeps the search request intact; resetting m_dec here would
            // free the query that is evaluated below.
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
    // Explain mode needs this name to be the single database of the request. Next to other
    // databases it is looked up in the catalogue like any other name.
    m_explain = names.size() == 1 && names[0].compare(QLatin1String("IR-Explain-1"), Qt::CaseInsensitive) == 0;
    if (!m_explain) {
        for (const QString& n : names) {
            // The first unknown name ends the loop and becomes the additional information of the
            // diagnostic. Without an error, dbs and names therefore match position by position,
            // which the counts per database rely on.
            const int d = g_catalogue.find(n);
            if (d < 0) {
                diag = YAZ_BIB1_DATABASE_DOES_NOT_EXIST;
                addinfo = n;
                break;
            }
            dbs.push_back(d);
        }
    }
    // Each check runs only while no diagnostic is set, so the client hears about the first
    // problem: unknown database, then set name, then query type, then the query's content.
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
            // Clears the optional members, which the encoder would otherwise take for present and
            // follow as stray pointers.
            memset(el, 0, sizeof *el);
            el->fullQuery = odr_booldup(m_enc, 1);
            el->subqueryCount = odr_intdup(m_enc, static_cast<Odr_int>(set.hits.size()));
            auto* byDb = static_cast<Z_ResultsByDB*>(odr_malloc(m_enc, sizeof(Z_ResultsByDB)));
            byDb->num = static_cast<int>(dbs.size());
            // One element more than needed keeps the size above zero when the request names no
            // database.
            byDb->elements = static_cast<Z_ResultsByDB_s**>(odr_malloc(m_enc, sizeof(Z_ResultsByDB_s*) * (dbs.size() + 1)));
            for (size_t i = 0; i < dbs.size(); ++i) {
                // Counts the hits again for this database: hits (0,1), (0,2), (2,5) with databases
                // 0 and 2 give 2 and 1.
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
        // Hit counts a server may claim: at the limits of a 32-bit count, or
        // two databases whose counts add up past it.
        std::optional<Odr_int> claimed;
        if (Misbehaves("hits-int-max")) claimed = 2147483647;
        if (Misbehaves("hits-int-min")) claimed = -2147483647 - 1;
        if (Misbehaves("hits-negative")) claimed = -5;
        if (claimed) {
            // The whole count, and each database's, is the one claimed.
            *resp->resultCount = *claimed;
            if (!m_explain) {
                // The SearchResult-1 unit appended above is the first in the list and has one
                // element, so the fixed indexes reach it. Explain searches add no such unit, hence
                // the condition.
                Z_ResultsByDB* byDb = resp->additionalSearchInfo->list[0]->information.externallyDefinedInfo
                                          ->u.searchResult1->elements[0]->resultsByDB;
                for (int i = 0; i < byDb->num; ++i) *byDb->elements[i]->count = *claimed;
            }
        }
        if (Misbehaves("hits-two-db-huge")) {
            // Each count fits in a signed 32-bit integer, whose maximum is 2147483647, but their
            // sum of 4294966000 does not.
            constexpr Odr_int kEach = 2147483000;
            *resp->resultCount = 2 * kEach;
            if (!m_explain) {
                Z_ResultsByDB* byDb = resp->additionalSearchInfo->list[0]->information.externallyDefinedInfo
                                          ->u.searchResult1->elements[0]->resultsByDB;
                for (int i = 0; i < byDb->num; ++i) *byDb->elements[i]->count = kEach;
            }
        }
        // Reached after a successful search only, so a failed one leaves an earlier set of that
        // name in place. Storing comes before sending, and the set exists even when a mode below
        // withholds the response.
        m_sets[setName] = set;
        if (g_config.version2) KeepResultSet(m_clientHost, setName, set);
        m_setIsExplain[setName] = m_explain;
        Log(QStringLiteral("search hits %1").arg(set.hits.size()));
        if (Misbehaves("piggyback") && !set.hits.empty()) {
            // Records with the answer although the request asked for none.
            const int n = std::min<int>(3, static_cast<int>(set.hits.size()));
            // At most three records are attached, fewer when the set is smaller. The list has to
            // be in m_enc, like the rest of the response, to last until it is encoded.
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
    // This mode and the next send their bytes in place of the finished response and keep the
    // session open, so it is up to the client how long it waits.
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
    // The proper response has gone out by now, so the client knows the set when the flood begins.
    // A search that ended in a diagnostic starts neither this nor the close below.
    if (Misbehaves("segment-flood") && !diag) return segmentFlood(set);
    if (Misbehaves("server-close") && !diag) {
        // A version-2 client is sent no Close and sees just the dropped connection.
        sendClose(Z_Close_lackOfActivity, "the server closes idle associations");
        // Give the client a moment to answer before the socket goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return false;
    }
    return true;
}
