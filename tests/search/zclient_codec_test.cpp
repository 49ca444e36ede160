// ZClient's APDU codec without a socket: requests encoded from the
// component's values are read back with YAZ's own decoder, and answers built
// with YAZ's encoder (as a server builds them) are read into event values.
#include "query/term_quoting.h"
#include "search/z_charset.h"
#include "search/z_codec.h"
#include "search/z_transport.h"

#include <gtest/gtest.h>

#include <yaz/charneg.h>
#include <yaz/diagbib1.h>
#include <yaz/oid_db.h>
#include <yaz/oid_util.h>
#include <yaz/pquery.h>
#include <yaz/proto.h>
#include <yaz/querytowrbuf.h>
#include <yaz/wrbuf.h>
#include <yaz/z-uifr1.h>
#include <yaz/zes-update.h>

#include <cstring>

using namespace zcodec;

namespace {

// Encode and decode streams for one test, and helpers over them.
class ZClientCodec : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with empty streams and
    // no APDU of an earlier test can be read by mistake. An ODR stream also owns the memory handed
    // out through it, which ties the life of every structure used here to one of these three
    // streams.
    void SetUp() override {
        enc = odr_createmem(ODR_ENCODE);
        dec = odr_createmem(ODR_DECODE);
        build = odr_createmem(ODR_ENCODE);
    }
    // Destroying a stream frees all that was allocated or decoded in it, so no pointer taken from
    // a helper may outlive the test body. Values that the codec returned as Qt strings and byte
    // arrays do not depend on this.
    void TearDown() override {
        odr_destroy(enc);
        odr_destroy(dec);
        odr_destroy(build);
    }

    // A request as the codec encodes it, decoded by YAZ.
    Z_APDU* request(const ZOp& op, const WireContext& ctx = WireContext()) {
        // Emptied first, so that a refused request leaves no bytes of an earlier one behind. A
        // refusal by EncodeRequest comes back as a null pointer, the same result as bytes YAZ
        // cannot decode; tests that expect a request assert on the pointer before they read the
        // union.
        bytes.clear();
        if (!EncodeRequest(enc, op, ctx, &bytes)) return nullptr;
        return yazDecode();
    }
    // Reads what `bytes` holds at the moment, whoever encoded it. The reset releases the previous
    // decode, so an APDU returned earlier from `dec` is gone after this call; a test that still
    // needs fields of the old one must take them first.
    Z_APDU* yazDecode() {
        odr_reset(dec);
        odr_setbuf(dec, bytes.data(), static_cast<int>(bytes.size()), 0);
        Z_APDU* apdu = nullptr;
        if (!z_APDU(dec, &apdu, 0, 0)) return nullptr;
        return apdu;
    }
    // An answer built in `build`, encoded by YAZ, then decoded by the codec.
    Z_APDU* answer(Z_APDU* built) {
        // Uses up the answer it is given: encoding and the reset below end the life of all that
        // was allocated in `build`, including parts not linked to this APDU. Each answer must
        // therefore be built afresh after the previous call, and a pointer to a built structure
        // must not be read again.
        if (!z_APDU(build, &built, 0, 0)) return nullptr;
        int len = 0;
        char* buf = odr_getbuf(build, &len, nullptr);
        // The constructor copies the bytes. It has to happen before the reset, because the buffer
        // from odr_getbuf belongs to the stream.
        bytes = QByteArray(buf, len);
        odr_reset(build);
        QString error;
        Z_APDU* apdu = DecodeApdu(dec, bytes.data(), static_cast<int>(bytes.size()), &error);
        // EXPECT and not ASSERT, because the fatal GoogleTest macros return without a value and do
        // not compile in a function that returns one. Callers assert on the returned pointer
        // themselves; the line here adds the decoder's reason to the output.
        EXPECT_TRUE(apdu) << error.toStdString();
        return apdu;
    }

    // The zeroing matters: odr_malloc returns uninitialised memory, and the YAZ encoders take a
    // null pointer as an absent optional field and a zero count as an empty list. A test then sets
    // just the fields it wants sent. No constructor or destructor runs, so T must be a plain C
    // structure.
    template <class T>
    T* alloc() {
        auto* p = static_cast<T*>(odr_malloc(build, sizeof(T)));
        memset(p, 0, sizeof(T));
        return p;
    }
    // Copies by length and adds a terminating zero, so the temporary QByteArray passed in may go
    // away at once. The copy lives until `build` is reset.
    char* str(const QByteArray& b) { return odr_strdupn(build, b.constData(), static_cast<size_t>(b.size())); }
    // Appends one zeroed unit, creating the list on the first call when `*oi` is null. ODR memory
    // cannot be resized, so each call allocates an array one longer and copies the old pointers:
    // three calls allocate arrays of 1, 2 and 3. The caller must set `which` and the matching
    // member of `information` before encoding.
    Z_OtherInformationUnit* addUnit(Z_OtherInformation** oi) {
        if (!*oi) *oi = alloc<Z_OtherInformation>();
        auto** list = static_cast<Z_OtherInformationUnit**>(odr_malloc(build, sizeof(void*) * ((*oi)->num_elements + 1)));
        for (int i = 0; i < (*oi)->num_elements; ++i) list[i] = (*oi)->list[i];
        list[(*oi)->num_elements] = alloc<Z_OtherInformationUnit>();
        (*oi)->list = list;
        return list[(*oi)->num_elements++];
    }
    // Fills in just the syntax and the choice; the member of `u` that belongs to `which` is still
    // null and must be set by the caller. The OID is duplicated into `build`, so a local array can
    // be passed.
    Z_External* external(const Odr_oid* oid, int which) {
        auto* e = alloc<Z_External>();
        e->direct_reference = odr_oiddup(build, oid);
        e->which = which;
        return e;
    }
    // Each pair is the record's bytes and a number sent as the external's indirect reference. All
    // records carry the same database name and the USMARC syntax, whatever their bytes are, so
    // plain text such as "one" can stand in for a record.
    Z_NamePlusRecordList* records(const std::vector<std::pair<QByteArray, int>>& recs, const char* db) {
        auto* list = alloc<Z_NamePlusRecordList>();
        list->num_records = static_cast<int>(recs.size());
        list->records = static_cast<Z_NamePlusRecord**>(odr_malloc(build, sizeof(void*) * recs.size()));
        for (size_t i = 0; i < recs.size(); ++i) {
            auto* npr = alloc<Z_NamePlusRecord>();
            npr->databaseName = str(db);
            npr->which = Z_NamePlusRecord_databaseRecord;
            npr->u.databaseRecord = z_ext_record_oid(build, yaz_oid_recsyn_usmarc, recs[i].first.constData(),
                                                     static_cast<int>(recs[i].first.size()));
            // Zero means the field is left out and not sent as 0. The tests read such a record
            // back with class 0, so the two meanings of zero meet again on the reading side.
            if (recs[i].second) npr->u.databaseRecord->indirect_reference = odr_intdup(build, recs[i].second);
            list->records[i] = npr;
        }
        return list;
    }
    // A non-surrogate diagnostic takes the place of the whole record list, so an answer built with
    // this has no records. `addinfo` may be null, which leaves the message to the standard text of
    // the code.
    Z_Records* recordsWithDiag(int code, const char* addinfo) {
        auto* r = alloc<Z_Records>();
        r->which = Z_Records_NSD;
        r->u.nonSurrogateDiagnostic = zget_DefaultDiagFormat(build, code, addinfo);
        return r;
    }

    // `enc` is handed to the codec's encoders, `dec` serves both decoders, and `build` is where
    // the tests play the server. `enc` and `build` are both encode streams but kept apart, so that
    // encoding a reply does not touch an answer under construction.
    ODR enc = nullptr, dec = nullptr, build = nullptr;
    // The message last encoded or about to be decoded. yazDecode() reads this member and nothing
    // else, so a reply encoded into another array has to be assigned here first.
    QByteArray bytes;
};

// A missing string becomes a null QString, which Qt compares equal to an empty one. This helper
// reads UTF-8 and suits names in ASCII; text sent in the connection's code page goes through Gbk()
// below.
QString Text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }
// Copies by length, so octets with embedded zeros survive. An absent octet string and an empty one
// look alike here.
QByteArray Oct(const Odr_oct* o) { return o ? QByteArray(o->buf, o->len) : QByteArray(); }
QString Gbk(const char* s) { return zwire::DecodeText(QByteArray(s), QStringLiteral("GBK")); }

// Renders the decoded tree in YAZ's prefix notation, so that a test can compare operators,
// attributes and terms as one string instead of walking the union. The text is copied into a
// QString before the buffer is destroyed.
QString QueryText(Z_RPNQuery* q) {
    WRBUF w = wrbuf_alloc();
    yaz_rpnquery_to_wrbuf(w, q);
    const QString s = QString::fromUtf8(wrbuf_cstr(w));
    wrbuf_destroy(w);
    return s;
}

// The tests' search text is parsed with GBK as the charset of its terms, matching the code page
// the other helpers expect. A parse failure is reported in the result's `ok` and `error`, which
// the caller checks.
RpnQuery Query(const QString& text) {
    RpnTermRules rules;
    rules.charset = QStringLiteral("GBK");
    return ParseRpnQuery(text, rules);
}

}  // namespace

// ---- requests ----------------------------------------------------------------

TEST_F(ZClientCodec, InitCarriesAccountVersionCharsetAndPurpose) {
    struct Case {
        QString user, password, charset;
        bool v3;
        int purpose;
        const char* proposal;  // nullptr: no negotiation
    };
    // The rows vary independent things together: an account in Chinese without negotiation, no
    // account with a UTF-8 proposal on version 2, and an ASCII account whose "unicode" setting
    // must be proposed as "UCS-2". The purpose differs in the second row, so a constant in its
    // place would be noticed.
    const Case cases[] = {
        {QStringLiteral("编目员"), QStringLiteral("口令"), QString(), true, 1, nullptr},
        {QString(), QString(), QStringLiteral("utf-8"), false, 2, "UTF-8"},
        {QStringLiteral("demo"), QStringLiteral("x"), QStringLiteral("unicode"), true, 1, "UCS-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset.toStdString());
        InitOp op;
        op.refId = QStringLiteral("r1");
        op.user = c.user;
        op.password = c.password;
        op.charset = c.charset;
        op.version3 = c.v3;
        op.purpose = c.purpose;
        Z_APDU* apdu = request(op);
        ASSERT_TRUE(apdu);
        ASSERT_EQ(apdu->which, Z_APDU_initRequest);
        Z_InitRequest* r = apdu->u.initRequest;
        EXPECT_EQ(Oct(r->referenceId), QByteArray("r1"));
        // Version 3 is offered just when the operation asks for it, while version 2 is offered in
        // every row. A server that knows no version 3 can then still agree on a version.
        EXPECT_EQ(bool(ODR_MASK_GET(r->protocolVersion, Z_ProtocolVersion_3)), c.v3);
        EXPECT_TRUE(ODR_MASK_GET(r->protocolVersion, Z_ProtocolVersion_2));
        for (int bit : {Z_Options_search, Z_Options_present, Z_Options_delSet, Z_Options_scan, Z_Options_extendedServices,
                        Z_Options_namedResultSets, Z_Options_accessCtrl})
            EXPECT_TRUE(ODR_MASK_GET(r->options, bit)) << bit;
        EXPECT_EQ(*r->preferredMessageSize, kMessageSize);
        // Without a user the whole authentication field has to be absent. An id/password group
        // with empty strings would be a different request.
        if (c.user.isEmpty()) {
            EXPECT_FALSE(r->idAuthentication);
        } else {
            ASSERT_TRUE(r->idAuthentication);
            ASSERT_EQ(r->idAuthentication->which, Z_IdAuthentication_idPass);
            EXPECT_EQ(Gbk(r->idAuthentication->u.idPass->userId), c.user);  // in the connection's code page
            EXPECT_EQ(Gbk(r->idAuthentication->u.idPass->password), c.password);
        }
        // Looks for the negotiation among the other-information units and gives null when there is
        // none. The first row relies on that, as its otherInfo still holds the purpose text.
        Z_CharSetandLanguageNegotiation* neg = yaz_get_charneg_record(r->otherInfo);
        EXPECT_EQ(bool(neg), c.proposal != nullptr);
        if (neg && c.proposal) {
            // YAZ allocates the proposed names in this memory, so it is destroyed after the
            // comparison and not before.
            NMEM mem = nmem_create();
            char** charsets = nullptr;
            char** langs = nullptr;
            int n = 0, nl = 0, selected = 0;
            yaz_get_proposal_charneg(mem, neg, &charsets, &n, &langs, &nl, &selected);
            ASSERT_EQ(n, 1);
            EXPECT_STREQ(charsets[0], c.proposal);
            nmem_destroy(mem);
            EXPECT_TRUE(ODR_MASK_GET(r->options, Z_Options_negotiationModel));
        }
        // The negotiation and the purpose share one list, so units are picked by their kind.
        // Comparing whole lists also catches a second text unit: the first row must give exactly
        // one entry, "purpose=1".
        QStringList texts;
        for (int i = 0; r->otherInfo && i < r->otherInfo->num_elements; ++i)
            if (r->otherInfo->list[i]->which == Z_OtherInfo_characterInfo) texts << Text(r->otherInfo->list[i]->information.characterInfo);
        EXPECT_EQ(texts, QStringList{QStringLiteral("purpose=%1").arg(c.purpose)});
    }
}

TEST_F(ZClientCodec, SearchNamesItsSetDatabasesAndQuery) {
    // The second round is a server without named result sets. The operation still says "Set2", yet
    // the wire must say "default", because the encoder decides by the context and not by the name
    // it is given.
    for (bool named : {true, false}) {
        SCOPED_TRACE(named);
        SearchOp op;
        op.refId = QStringLiteral("s7");
        op.setName = QStringLiteral("Set2");
        op.databases = {QStringLiteral("中文库"), QStringLiteral("demo_us")};
        // The operator follows its operands here and precedes them in YAZ's notation. So Hugo/1003
        // and Les/4 followed by `and` must come out as `@and`, then use attribute 1003 with Hugo,
        // then 4 with Les, in the original order.
        op.query = Query(QuoteTerm(QStringLiteral("Hugo")) + QStringLiteral("/1003 ") + QuoteTerm(QStringLiteral("Les")) +
                         QStringLiteral("/4 and"));
        ASSERT_TRUE(op.query.ok) << op.query.error.toStdString();
        WireContext ctx;
        ctx.namedResultSets = named;
        Z_APDU* apdu = request(op, ctx);
        ASSERT_TRUE(apdu);
        ASSERT_EQ(apdu->which, Z_APDU_searchRequest);
        Z_SearchRequest* r = apdu->u.searchRequest;
        EXPECT_EQ(Oct(r->referenceId), QByteArray("s7"));
        EXPECT_EQ(Text(r->resultSetName), named ? QStringLiteral("Set2") : QStringLiteral("default"));
        ASSERT_EQ(r->num_databaseNames, 2);
        // The first name is read back in GBK and the second as UTF-8; the latter is ASCII and has
        // the same bytes in both. Two names in this order also show that the order of the
        // databases is kept.
        EXPECT_EQ(Gbk(r->databaseNames[0]), QStringLiteral("中文库"));
        EXPECT_EQ(Text(r->databaseNames[1]), QStringLiteral("demo_us"));
        EXPECT_EQ(*r->smallSetUpperBound, 0);  // no records with the answer
        ASSERT_EQ(r->query->which, Z_Query_type_1);
        EXPECT_EQ(QueryText(r->query->u.type_1), QStringLiteral("@attrset Bib-1 @and @attr 1=1003 Hugo @attr 1=4 Les"));
    }
    // An explain search takes its term unquoted. Its "/1" becomes attribute 1=1 as for any search,
    // but the query has to name the Exp-1 attribute set instead of Bib-1, since the same number
    // means something else there.
    SearchOp explain;
    explain.explain = true;
    explain.setName = QStringLiteral("e");
    explain.databases = {QStringLiteral("IR-Explain-1")};
    RpnTermRules rules;
    rules.plainTerms = true;
    explain.query = ParseRpnQuery(QStringLiteral("DatabaseInfo/1"), rules);
    Z_APDU* apdu = request(explain);
    ASSERT_TRUE(apdu);
    EXPECT_EQ(QueryText(apdu->u.searchRequest->query->u.type_1), QStringLiteral("@attrset Exp-1 @attr 1=1 DatabaseInfo"));
}

TEST_F(ZClientCodec, PresentAsksForTheCurrentRangeInThePreferredSyntax) {
    PresentOp op;
    op.refId = QStringLiteral("p1");
    op.setName = QStringLiteral("Set1");
    // Each range is a first record and a count, not a first and a last. `rangeIndex` counts from
    // zero, so index 1 picks {41, 5}, and the request must start at 41 and ask for 5 records.
    op.ranges = {{1, 10}, {41, 5}};
    op.rangeIndex = 1;
    WireContext ctx;
    ctx.namedResultSets = true;
    ctx.recordSyntax = QStringLiteral("1.2.840.10003.5.1");
    Z_APDU* apdu = request(op, ctx);
    ASSERT_TRUE(apdu);
    ASSERT_EQ(apdu->which, Z_APDU_presentRequest);
    Z_PresentRequest* r = apdu->u.presentRequest;
    EXPECT_EQ(Text(r->resultSetId), QStringLiteral("Set1"));
    EXPECT_EQ(*r->resultSetStartPoint, 41);
    EXPECT_EQ(*r->numberOfRecordsRequested, 5);
    ASSERT_TRUE(r->preferredRecordSyntax);
    EXPECT_EQ(oid_oidcmp(r->preferredRecordSyntax, yaz_oid_recsyn_unimarc), 0);
    ASSERT_TRUE(r->recordComposition);
    EXPECT_STREQ(r->recordComposition->u.simple->u.generic, "F");

    // An explain request overrides the connection's choice: the context still names the UNIMARC
    // syntax, but the Explain syntax must be asked for, and the element set name is dropped with
    // it.
    op.explain = true;
    op.rangeIndex = 0;
    apdu = request(op, ctx);
    ASSERT_TRUE(apdu);
    EXPECT_EQ(oid_oidcmp(apdu->u.presentRequest->preferredRecordSyntax, yaz_oid_recsyn_explain), 0);
    EXPECT_FALSE(apdu->u.presentRequest->recordComposition);

    op.rangeIndex = 2;  // past the last range: nothing to ask for
    // EncodeRequest must report the refusal itself; request() then returns null without decoding.
    // Valid indexes for two ranges are 0 and 1.
    EXPECT_FALSE(request(op, ctx));
}

TEST_F(ZClientCodec, ScanDeleteAndCloseCarryTheirArguments) {
    ScanOp scan;
    scan.databases = {QStringLiteral("demo_cn")};
    RpnTermRules rules;
    rules.charset = QStringLiteral("GBK");
    scan.term = ParseScanTerm(QuoteTerm(QStringLiteral("鲁迅")) + QStringLiteral("/1003"), rules);
    ASSERT_TRUE(scan.term.ok);
    // Zero is a meaningful step size and must be sent as a value. The check below dereferences the
    // pointer, so a field left out for being zero would not go unnoticed.
    scan.stepSize = 0;
    scan.count = 20;
    scan.position = 3;
    Z_APDU* apdu = request(scan);
    ASSERT_TRUE(apdu);
    ASSERT_EQ(apdu->which, Z_APDU_scanRequest);
    Z_ScanRequest* s = apdu->u.scanRequest;
    ASSERT_EQ(s->num_databaseNames, 1);
    EXPECT_EQ(*s->numberOfTermsRequested, 20);
    EXPECT_EQ(*s->preferredPositionInResponse, 3);
    EXPECT_EQ(*s->stepSize, 0);
    Z_AttributesPlusTerm* apt = s->termListAndStartPoint;
    // The kind of the term is settled before its union is read: `general` holds octets, other
    // kinds hold other types.
    ASSERT_TRUE(apt && apt->term->which == Z_Term_general);
    // The expected bytes come from the same GBK encoder the wire format uses, so this fails if the
    // term were sent as UTF-8 or with its quotes still around it.
    EXPECT_EQ(Oct(apt->term->u.general), zwire::EncodeTextLossy(QStringLiteral("鲁迅"), QStringLiteral("GBK")));
    ASSERT_EQ(apt->attributes->num_attributes, 1);
    EXPECT_EQ(*apt->attributes->attributes[0]->value.numeric, 1003);

    // The rule for set names applies to deletion as well: with no named sets on the server,
    // deleting "Set9" has to address "default", as a search under that name would have filled it.
    for (bool named : {true, false}) {
        WireContext ctx;
        ctx.namedResultSets = named;
        apdu = request(DeleteOp{QStringLiteral("Set9")}, ctx);
        ASSERT_TRUE(apdu);
        ASSERT_EQ(apdu->which, Z_APDU_deleteResultSetRequest);
        Z_DeleteResultSetRequest* d = apdu->u.deleteResultSetRequest;
        EXPECT_EQ(*d->deleteFunction, Z_DeleteResultSetRequest_list);
        ASSERT_EQ(d->num_resultSetList, 1);
        EXPECT_EQ(Text(d->resultSetList[0]), named ? QStringLiteral("Set9") : QStringLiteral("default"));
    }

    // Close has an encoder of its own and is not passed through request(), so its bytes are
    // decoded here by hand.
    ASSERT_TRUE(EncodeClose(enc, QStringLiteral("c1"), Z_Close_lackOfActivity, &bytes));
    apdu = yazDecode();
    ASSERT_TRUE(apdu);
    ASSERT_EQ(apdu->which, Z_APDU_close);
    EXPECT_EQ(*apdu->u.close->closeReason, Z_Close_lackOfActivity);
    EXPECT_EQ(Oct(apdu->u.close->referenceId), QByteArray("c1"));
}

TEST_F(ZClientCodec, UpdateSendsTheRecordAsAnExternalOfItsSyntax) {
    // The record is consistent with its own leader: 24 leader characters and the field terminator
    // make the base address 25, and the record terminator makes the length 26. The codec must pass
    // these bytes on unchanged.
    const QByteArray record("00026nam  2200025   4500\x1e\x1d", 26);
    struct Case {
        QString syntax;
        const Odr_oid* oid;
        QString info;
    };
    // The first row leaves the syntax empty and expects USMARC as the default, with no information
    // text. The second names a syntax by its OID in dotted form and adds a text in Chinese.
    const Case cases[] = {{QString(), yaz_oid_recsyn_usmarc, QString()},
                          {QStringLiteral("1.2.840.10003.5.1"), yaz_oid_recsyn_unimarc, QStringLiteral("编目员 3")}};
    for (const Case& c : cases) {
        UpdateOp op;
        op.database = QStringLiteral("cnmarc-authority");
        op.action = 2;
        op.record = record;
        op.syntax = c.syntax;
        op.info = c.info;
        Z_APDU* apdu = request(op);
        ASSERT_TRUE(apdu);
        ASSERT_EQ(apdu->which, Z_APDU_extendedServicesRequest);
        Z_ExtendedServicesRequest* r = apdu->u.extendedServicesRequest;
        EXPECT_EQ(oid_oidcmp(r->packageType, yaz_oid_extserv_database_update), 0);
        ASSERT_TRUE(r->taskSpecificParameters && r->taskSpecificParameters->which == Z_External_update);
        // The update request is split in two parts: `toKeep` has the action and the database,
        // `notToKeep` has the records. Both are checked, since the server needs the pair to know
        // what to do with the record and where.
        Z_IUUpdateEsRequest* esr = r->taskSpecificParameters->u.update->u.esRequest;
        EXPECT_EQ(*esr->toKeep->action, 2);
        EXPECT_EQ(Text(esr->toKeep->databaseName), QStringLiteral("cnmarc-authority"));
        ASSERT_EQ(esr->notToKeep->num, 1);
        Z_External* rec = esr->notToKeep->elements[0]->record;
        EXPECT_EQ(oid_oidcmp(rec->direct_reference, c.oid), 0);
        ASSERT_EQ(rec->which, Z_External_octet);
        EXPECT_EQ(Oct(rec->u.octet_aligned), record);
        // Stays empty when no text unit was sent, which is what the first row expects. The text is
        // read as GBK, the code page of the request.
        QString sentInfo;
        for (int i = 0; r->otherInfo && i < r->otherInfo->num_elements; ++i)
            if (r->otherInfo->list[i]->which == Z_OtherInfo_characterInfo) sentInfo = Gbk(r->otherInfo->list[i]->information.characterInfo);
        EXPECT_EQ(sentInfo, c.info);
    }
}

TEST_F(ZClientCodec, TheServersOwnRequestsAreAnswered) {
    Z_APDU* ac = zget_APDU(build, Z_APDU_accessControlRequest);
    // The reference id is set so that the reply can be checked for it: a reply must carry the id
    // of the challenge it belongs to.
    ac->u.accessControlRequest->referenceId = odr_create_Odr_oct(build, "a9", 2);
    ac->u.accessControlRequest->which = Z_AccessControlRequest_simpleForm;
    // The challenge is UTF-8 although the connection uses GBK, and must still be read correctly.
    // The reply goes the other way, in GBK, as user and password joined by a slash.
    const QByteArray challenge = QStringLiteral("请输入口令").toUtf8();
    ac->u.accessControlRequest->u.simpleForm = odr_create_Odr_oct(build, challenge.constData(), static_cast<int>(challenge.size()));
    Z_APDU* got = answer(ac);
    ASSERT_TRUE(got);
    EXPECT_EQ(ReadAccessChallenge(got->u.accessControlRequest, QStringLiteral("GBK")), QStringLiteral("请输入口令"));
    QByteArray reply;
    ASSERT_TRUE(EncodeAccessControlAnswer(enc, got->u.accessControlRequest, QStringLiteral("编目"), QStringLiteral("pw"),
                                          QStringLiteral("GBK"), &reply));
    // The reply had to be encoded before this point: yazDecode() resets `dec`, and with it goes
    // the challenge that `got` points to.
    bytes = reply;
    Z_APDU* r = yazDecode();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->which, Z_APDU_accessControlResponse);
    EXPECT_EQ(Oct(r->u.accessControlResponse->referenceId), QByteArray("a9"));
    EXPECT_EQ(Oct(r->u.accessControlResponse->u.simpleForm), zwire::EncodeTextLossy(QStringLiteral("编目/pw"), QStringLiteral("GBK")));

    Z_APDU* rc = zget_APDU(build, Z_APDU_resourceControlRequest);
    *rc->u.resourceControlRequest->responseRequired = 0;
    got = answer(rc);
    ASSERT_TRUE(got);
    // False here is not an error but means that nothing is to be sent: the server said it wants no
    // response. `reply` is not looked at in this case.
    EXPECT_FALSE(EncodeResourceControlAnswer(enc, got->u.resourceControlRequest, &reply));
    rc = zget_APDU(build, Z_APDU_resourceControlRequest);
    *rc->u.resourceControlRequest->responseRequired = 1;
    got = answer(rc);
    ASSERT_TRUE(EncodeResourceControlAnswer(enc, got->u.resourceControlRequest, &reply));
    bytes = reply;
    r = yazDecode();
    ASSERT_TRUE(r && r->which == Z_APDU_resourceControlResponse);
    // When an answer is required, the client tells the server to go on.
    EXPECT_EQ(*r->u.resourceControlResponse->continueFlag, 1);
}

// ---- answers -----------------------------------------------------------------

TEST_F(ZClientCodec, AnAcceptedInitGivesRightsNoticesCharsetAndOptions) {
    Z_APDU* a = zget_APDU(build, Z_APDU_initResponse);
    Z_InitResponse* r = a->u.initResponse;
    // Starts from no options at all, so every 'y' and 'n' checked below comes from the two bits
    // set here.
    ODR_MASK_ZERO(r->options);
    ODR_MASK_SET(r->options, Z_Options_search);
    ODR_MASK_SET(r->options, Z_Options_namedResultSets);
    ODR_MASK_SET(r->protocolVersion, Z_ProtocolVersion_3);
    r->implementationName = str(QStringLiteral("联合目录").toUtf8());
    // The rights travel in the user information field, apart from the notices in otherInfo. Both
    // are text units of the same kind, so the reader has to tell them apart by where they are and
    // not by what they look like.
    Z_OtherInformation* rights = nullptr;
    Z_OtherInformationUnit* u = addUnit(&rights);
    u->which = Z_OtherInfo_characterInfo;
    u->information.characterInfo = str(QStringLiteral("编目员 3").toUtf8());
    r->userInformationField = external(yaz_oid_userinfo_userinfo_1, Z_External_userInfo1);
    r->userInformationField->u.userInfo1 = rights;
    // Two notices, each a text and an address divided by \x1F. They must come back in the order
    // sent and joined by \x1E, so that a caller can split first into notices and then into their
    // parts.
    for (const QString& notice : {QStringLiteral("通知一\x1Fhttp://a"), QStringLiteral("通知二\x1Fhttp://b")}) {
        u = addUnit(&r->otherInfo);
        u->which = Z_OtherInfo_characterInfo;
        u->information.characterInfo = str(notice.toUtf8());
    }
    // The server's charset answer is put into the same list as the notices. It must show up as
    // `charsetText` and must not become a third notice.
    u = addUnit(&r->otherInfo);
    u->which = Z_OtherInfo_externallyDefinedInfo;
    u->information.externallyDefinedInfo = yaz_set_response_charneg(build, "UTF-8", nullptr, 1);

    Z_APDU* got = answer(a);
    ASSERT_TRUE(got && got->which == Z_APDU_initResponse);
    const InitResult res = ReadInitResponse(got->u.initResponse, QStringLiteral("fallback"), QStringLiteral("GBK"));
    EXPECT_TRUE(res.accepted);
    EXPECT_EQ(res.refId, QStringLiteral("fallback"));  // the answer named none
    EXPECT_EQ(res.version, 3);
    EXPECT_EQ(res.implementationName, QStringLiteral("联合目录"));  // UTF-8 read as UTF-8 on a GBK connection
    EXPECT_EQ(res.rights, QStringLiteral("编目员 3"));
    EXPECT_EQ(res.infoText, QStringLiteral("通知一\x1Fhttp://a\x1E通知二\x1Fhttp://b"));
    EXPECT_EQ(res.charsetText, QStringLiteral("UTF-8"));
    // The options are a string with one character for each bit position, so the YAZ option
    // constants serve directly as indexes.
    EXPECT_EQ(res.options.size(), 22);
    EXPECT_EQ(res.options[Z_Options_search], QLatin1Char('y'));
    EXPECT_EQ(res.options[Z_Options_present], QLatin1Char('n'));
    EXPECT_EQ(res.options[Z_Options_namedResultSets], QLatin1Char('y'));
}

TEST_F(ZClientCodec, ARefusedInitGivesTheDiagnosticOrTheTextSent) {
    Z_APDU* a = zget_APDU(build, Z_APDU_initResponse);
    *a->u.initResponse->result = 0;
    // The diagnostic sits in the very field that carries the rights of an accepted init. On a
    // refusal the reader must take it as code and message and leave `rights` empty.
    a->u.initResponse->userInformationField =
        zget_init_diagnostics(build, YAZ_BIB1_INIT_AC_BAD_USERID_AND_OR_PASSWORD, "用户名或口令错误");
    Z_APDU* got = answer(a);
    ASSERT_TRUE(got);
    InitResult res = ReadInitResponse(got->u.initResponse, QString(), QStringLiteral("GBK"));
    EXPECT_FALSE(res.accepted);
    EXPECT_TRUE(res.diagnostic);
    EXPECT_EQ(res.errorCode, YAZ_BIB1_INIT_AC_BAD_USERID_AND_OR_PASSWORD);
    EXPECT_EQ(res.message, QStringLiteral("用户名或口令错误"));
    EXPECT_TRUE(res.rights.isEmpty());

    a = zget_APDU(build, Z_APDU_initResponse);
    *a->u.initResponse->result = 0;
    // An octet external of a private syntax holding the text.
    const Odr_oid privateText[] = {1, 2, 840, 10003, 10, 1000, 99, -1};
    // The OID array ends with -1, which ODR needs to find its end when it duplicates the OID. As
    // the syntax is a private one, the reader can go by the octets alone and reports a message
    // without a diagnostic code.
    Z_External* octet = external(privateText, Z_External_octet);
    const QByteArray gbk = zwire::EncodeTextLossy(QStringLiteral("帐号已停用"), QStringLiteral("GBK"));
    octet->u.octet_aligned = odr_create_Odr_oct(build, gbk.constData(), static_cast<int>(gbk.size()));
    a->u.initResponse->userInformationField = octet;
    got = answer(a);
    ASSERT_TRUE(got);
    res = ReadInitResponse(got->u.initResponse, QString(), QStringLiteral("GBK"));
    EXPECT_FALSE(res.diagnostic);
    EXPECT_EQ(res.message, QStringLiteral("帐号已停用"));  // not UTF-8: read in the code page
}

TEST_F(ZClientCodec, SearchAnswersGiveHitsPerDatabaseRecordsAndDiagnostics) {
    SearchOp op;
    op.refId = QStringLiteral("mine");
    op.setName = QStringLiteral("S");
    // The mixed case is deliberate: the report below says "A" and "b", so neither name matches by
    // plain comparison.
    op.databases = {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c")};

    // With a SearchResult-1 report: hits per database, matched without case.
    Z_APDU* a = zget_APDU(build, Z_APDU_searchResponse);
    Z_SearchResponse* r = a->u.searchResponse;
    // The id differs from the operation's, to show that the one in the answer wins. The second
    // answer below has none, and there the operation's "mine" is used.
    r->referenceId = odr_create_Odr_oct(build, "theirs", 6);
    *r->resultCount = 7;
    *r->searchStatus = 1;
    *r->numberOfRecordsReturned = 2;
    auto* report = alloc<Z_SearchInfoReport>();
    report->num = 1;
    report->elements = static_cast<Z_SearchInfoReport_s**>(odr_malloc(build, sizeof(void*)));
    report->elements[0] = alloc<Z_SearchInfoReport_s>();
    // This flag is mandatory in the report's ASN.1 definition, so the answer could not be encoded
    // without it.
    report->elements[0]->fullQuery = odr_booldup(build, 1);
    auto* byDb = alloc<Z_ResultsByDB>();
    byDb->num = 2;
    byDb->elements = static_cast<Z_ResultsByDB_s**>(odr_malloc(build, sizeof(void*) * 2));
    const std::pair<const char*, int> counts[] = {{"A", 5}, {"b", 2}};
    for (int i = 0; i < 2; ++i) {
        auto* e = alloc<Z_ResultsByDB_s>();
        e->which = Z_ResultsByDB_s_list;
        // A count may apply to all databases or to a list of them. Here each entry lists a single
        // database, which is how a count per database is expressed.
        e->u.list = alloc<Z_ResultsByDB_sList>();
        e->u.list->num = 1;
        e->u.list->elements = static_cast<Z_DatabaseName**>(odr_malloc(build, sizeof(void*)));
        e->u.list->elements[0] = str(counts[i].first);
        e->count = odr_intdup(build, counts[i].second);
        byDb->elements[i] = e;
    }
    report->elements[0]->resultsByDB = byDb;
    Z_OtherInformationUnit* u = addUnit(&r->additionalSearchInfo);
    u->which = Z_OtherInfo_externallyDefinedInfo;
    u->information.externallyDefinedInfo = external(yaz_oid_userinfo_searchresult_1, Z_External_searchResult1);
    u->information.externallyDefinedInfo->u.searchResult1 = report;
    // Two records of classes 5 and 0 are sent along with the counts. They test that the class is
    // taken from the indirect reference, and that a record without one reads as 0.
    r->records = alloc<Z_Records>();
    r->records->which = Z_Records_DBOSD;
    r->records->u.databaseOrSurDiagnostics = records({{"one", 5}, {"two", 0}}, "A");
    Z_APDU* got = answer(a);
    ASSERT_TRUE(got);
    SearchResult res = ReadSearchResponse(got->u.searchResponse, op, ReadContext());
    EXPECT_EQ(res.refId, QStringLiteral("theirs"));
    EXPECT_EQ(res.hits, 7);
    EXPECT_EQ(res.returned, 2);
    // A search status of 1 on the wire is reported as -1, and the failing answer further down as
    // 0.
    EXPECT_EQ(res.status, -1);
    EXPECT_EQ(res.errorCode, 0);
    // Entries follow the request, in its order and spelling: 5 for "A" is given as `a,5,S`, 2 for
    // "b" as `B,2,S`, and "c", which the report does not mention, gets 0. The last part is the set
    // name of the operation.
    EXPECT_EQ(res.databaseHits, QStringLiteral("a,5,S;B,2,S;c,0,S;"));
    ASSERT_EQ(res.records.size(), 2u);
    EXPECT_EQ(res.records[0].bytes, QByteArray("one"));
    EXPECT_EQ(res.records[0].recordClass, 5);
    EXPECT_EQ(res.records[0].database, QStringLiteral("A"));
    EXPECT_EQ(res.records[1].recordClass, 0);

    // Without a report the first database has all hits; a diagnostic fails the search.
    a = zget_APDU(build, Z_APDU_searchResponse);
    *a->u.searchResponse->resultCount = 0;
    *a->u.searchResponse->searchStatus = 0;
    a->u.searchResponse->records = recordsWithDiag(YAZ_BIB1_UNSUPP_USE_ATTRIBUTE, "9999");
    got = answer(a);
    ASSERT_TRUE(got);
    res = ReadSearchResponse(got->u.searchResponse, op, ReadContext());
    EXPECT_EQ(res.refId, QStringLiteral("mine"));
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.errorCode, YAZ_BIB1_UNSUPP_USE_ATTRIBUTE);
    // The message is the standard text of the code followed by a colon and the additional
    // information, so that the user sees which attribute was meant.
    EXPECT_EQ(res.errorMessage, QString::fromUtf8(diagbib1_str(YAZ_BIB1_UNSUPP_USE_ATTRIBUTE)) + QStringLiteral(": 9999"));
    EXPECT_EQ(res.databaseHits, QStringLiteral("a,0,S;B,0,S;c,0,S;"));
    EXPECT_TRUE(res.records.empty());
}

TEST_F(ZClientCodec, PresentAnswersAddUpAndMiscountsAreKept) {
    PresentOp op;
    // The same operation is passed to every read below, which adds to it. Records, the first error
    // and the count left over are thus kept over all ranges of one present.
    op.ranges = {{1, 2}, {10, 2}};
    ReadContext ctx;
    ctx.ucs2Records = true;
    // First range: two records, of which one in UTF-8 and one in UTF-16LE, claiming three.
    Z_APDU* a = zget_APDU(build, Z_APDU_presentResponse);
    *a->u.presentResponse->numberOfRecordsReturned = 3;
    a->u.presentResponse->records = alloc<Z_Records>();
    a->u.presentResponse->records->which = Z_Records_DBOSD;
    // The second record is given with its length, as it contains zero bytes and would otherwise
    // end after "A".
    a->u.presentResponse->records->u.databaseOrSurDiagnostics =
        records({{QStringLiteral("é").toUtf8(), 0}, {QByteArray("A\0B\0", 4), 0}}, "db");
    Z_APDU* got = answer(a);
    ASSERT_TRUE(got);
    ReadPresentResponse(got->u.presentResponse, &op, ctx);
    EXPECT_EQ(op.records.size(), 2u);
    // What remains of the server's claim: 3 claimed less 2 delivered is 1. It is kept apart from
    // the records and is not an error, as the line below checks.
    EXPECT_EQ(op.reportedCount, 1);
    EXPECT_EQ(op.errorCode, 0);
    // With `ucs2Records` set, both records are brought to one form: a byte order mark and
    // big-endian units. The UTF-8 é becomes 00 E9, and the little-endian 41 00 42 00 becomes 00 41
    // 00 42.
    EXPECT_EQ(op.records[0].bytes, QByteArray("\xFE\xFF\x00\xE9", 4));
    // The literal is split because a hex escape takes every hex digit that follows it: written in
    // one piece, \x00A and \x00B would each be read as a single character.
    EXPECT_EQ(op.records[1].bytes, QByteArray("\xFE\xFF\x00"
                                              "A\x00"
                                              "B",
                                              6));
    // Second range: a failure status and a diagnostic; the first error stays.
    for (int i = 0; i < 2; ++i) {
        // The first round fails with the out-of-range code, the second brings a partial status and
        // code 2. Afterwards both status and code must be those of the first round, and the two
        // records already read must still be there.
        a = zget_APDU(build, Z_APDU_presentResponse);
        *a->u.presentResponse->numberOfRecordsReturned = 0;
        *a->u.presentResponse->presentStatus = i == 0 ? Z_PresentStatus_failure : Z_PresentStatus_partial_1;
        a->u.presentResponse->records = recordsWithDiag(i == 0 ? YAZ_BIB1_PRESENT_REQUEST_OUT_OF_RANGE : 2, nullptr);
        got = answer(a);
        ASSERT_TRUE(got);
        ReadPresentResponse(got->u.presentResponse, &op, ctx);
    }
    EXPECT_EQ(op.records.size(), 2u);
    EXPECT_EQ(op.presentStatus, Z_PresentStatus_failure);
    EXPECT_EQ(op.errorCode, YAZ_BIB1_PRESENT_REQUEST_OUT_OF_RANGE);
    EXPECT_EQ(op.errorMessage, QString::fromUtf8(diagbib1_str(YAZ_BIB1_PRESENT_REQUEST_OUT_OF_RANGE)));
}

TEST_F(ZClientCodec, ScanAnswersGiveTermsWithCountsPlainOrHex) {
    // A lambda, because answer() uses up what it is given and the same answer is read twice, under
    // two contexts. Each call builds a new copy in the stream that was just reset.
    auto build_scan = [&] {
        Z_APDU* a = zget_APDU(build, Z_APDU_scanResponse);
        Z_ScanResponse* r = a->u.scanResponse;
        *r->scanStatus = Z_Scan_partial_1;
        r->entries = alloc<Z_ListEntries>();
        r->entries->num_entries = 2;
        r->entries->entries = static_cast<Z_Entry**>(odr_malloc(build, sizeof(void*) * 2));
        const std::pair<QByteArray, int> terms[] = {{zwire::EncodeTextLossy(QStringLiteral("鲁迅"), QStringLiteral("GBK")), 12},
                                                    {QByteArray("lu xun"), 3}};
        for (int i = 0; i < 2; ++i) {
            auto* e = alloc<Z_Entry>();
            e->which = Z_Entry_termInfo;
            e->u.termInfo = alloc<Z_TermInfo>();
            e->u.termInfo->term = z_Term_create(build, Z_Term_general, terms[i].first.constData(),
                                                static_cast<int>(terms[i].first.size()));
            e->u.termInfo->globalOccurrences = odr_intdup(build, terms[i].second);
            r->entries->entries[i] = e;
        }
        // A scan answer may carry terms and diagnostics side by side, unlike a record list. The
        // reader must return both: two entries and an error code.
        r->entries->num_nonsurrogateDiagnostics = 1;
        r->entries->nonsurrogateDiagnostics = static_cast<Z_DiagRec**>(odr_malloc(build, sizeof(void*)));
        r->entries->nonsurrogateDiagnostics[0] = zget_DiagRec(build, YAZ_BIB1_TOO_MANY_CHARS_IN_SEARCH_STATEMENT, "x");
        return a;
    };
    ReadContext ctx;
    Z_APDU* got = answer(build_scan());
    ASSERT_TRUE(got);
    ScanResult res = ReadScanResponse(got->u.scanResponse, ctx);
    EXPECT_EQ(res.status, Z_Scan_partial_1);
    // Each entry is the term, a space and its count. The first term was sent as GBK and is read
    // correctly with the context's default code page.
    EXPECT_EQ(res.entries, (QStringList{QStringLiteral("鲁迅 12"), QStringLiteral("lu xun 3")}));
    EXPECT_EQ(res.errorCode, YAZ_BIB1_TOO_MANY_CHARS_IN_SEARCH_STATEMENT);

    // In hex mode the count is part of what is encoded: the whole of "lu xun 3" is turned into
    // hex, not the term alone. Just the second entry is compared, since its ASCII bytes do not
    // depend on the code page.
    ctx.codePage = QStringLiteral("utf-8");
    ctx.hexScanEntries = true;
    got = answer(build_scan());
    ASSERT_TRUE(got);
    res = ReadScanResponse(got->u.scanResponse, ctx);
    ASSERT_EQ(res.entries.size(), 2);
    EXPECT_EQ(res.entries[1], zwire::EncodeHex(QByteArray("lu xun 3")));
}

TEST_F(ZClientCodec, UpdateAnswersGiveStatusesTextsAndTheReturnedRecord) {
    // A task package: update status, a supplemental diagnostic, the record,
    // and a package diagnostic, then a diagnostic of the answer itself.
    Z_APDU* a = zget_APDU(build, Z_APDU_extendedServicesResponse);
    // Three diagnostics are placed at different depths, and each has its own field in the result:
    // the record's goes to `resultText`, the package's to `text2` and the answer's to `text3`.
    // Their texts differ, so a mix-up shows.
    Z_ExtendedServicesResponse* resp = a->u.extendedServicesResponse;
    *resp->operationStatus = Z_ExtendedServicesResponse_done;
    resp->num_diagnostics = 1;
    resp->diagnostics = static_cast<Z_DiagRec**>(odr_malloc(build, sizeof(void*)));
    resp->diagnostics[0] = zget_DiagRec(build, YAZ_BIB1_ES_IMMEDIATE_EXECUTION_FAILED, "third");
    auto* target = alloc<Z_IUTargetPart>();
    target->updateStatus = odr_intdup(build, Z_IUTargetPart_partial);
    target->num_taskPackageRecords = 1;
    target->taskPackageRecords = static_cast<Z_IUTaskPackageRecordStructure**>(odr_malloc(build, sizeof(void*)));
    auto* tpr = alloc<Z_IUTaskPackageRecordStructure>();
    tpr->which = Z_IUTaskPackageRecordStructure_record;
    tpr->u.record = z_ext_record_oid(build, yaz_oid_recsyn_usmarc, "REC", 3);
    tpr->recordStatus = odr_intdup(build, Z_IUTaskPackageRecordStructure_success);
    tpr->num_supplementalDiagnostics = 1;
    tpr->supplementalDiagnostics = static_cast<Z_DiagRec**>(odr_malloc(build, sizeof(void*)));
    // The code is 0 and the text is all in the additional information. It must come through as it
    // is, with no standard text of a code in front of it.
    tpr->supplementalDiagnostics[0] = zget_DiagRec(build, 0, "1CN123已保存");
    target->taskPackageRecords[0] = tpr;
    auto* pkg = alloc<Z_IUUpdateTaskPackage>();
    pkg->originPart = alloc<Z_IUOriginPartToKeep>();
    pkg->originPart->action = odr_intdup(build, 1);
    pkg->originPart->databaseName = str("cnmarc-authority");
    pkg->targetPart = target;
    auto* update = alloc<Z_IUUpdate>();
    update->which = Z_IUUpdate_taskPackage;
    update->u.taskPackage = pkg;
    auto* tp = alloc<Z_TaskPackage>();
    tp->packageType = odr_oiddup(build, yaz_oid_extserv_database_update);
    tp->taskStatus = odr_intdup(build, Z_TaskPackage_complete);
    // The update sits two externals deep: the answer's task package is an external holding a
    // Z_TaskPackage, whose specific parameters are another external holding the update. Each needs
    // the OID and the choice that fit its content.
    tp->taskSpecificParameters = external(yaz_oid_extserv_database_update, Z_External_update);
    tp->taskSpecificParameters->u.update = update;
    tp->num_packageDiagnostics = 1;
    tp->packageDiagnostics = static_cast<Z_DiagRec**>(odr_malloc(build, sizeof(void*)));
    // Without additional information the result falls back to the standard text of the code. The
    // answer's own diagnostic does have some, and there "third" stands alone, without the standard
    // text a search error would put before it.
    tp->packageDiagnostics[0] = zget_DiagRec(build, YAZ_BIB1_ES_PERMISSION_DENIED_ON_ES_CANNOT_MODIFY_OR_DELETE, nullptr);
    resp->taskPackage = external(yaz_oid_recsyn_extended, Z_External_extendedService);
    resp->taskPackage->u.extendedService = tp;
    Z_APDU* got = answer(a);
    ASSERT_TRUE(got);
    ReadContext ctx;
    ctx.updateDatabase = QStringLiteral("cnmarc-authority");
    UpdateResult res = ReadUpdateResponse(got->u.extendedServicesResponse, ctx);
    EXPECT_EQ(res.operationStatus, Z_ExtendedServicesResponse_done);
    EXPECT_EQ(res.updateStatus, Z_IUTargetPart_partial);
    EXPECT_EQ(res.taskStatus, Z_TaskPackage_complete);
    EXPECT_EQ(res.resultText, QStringLiteral("1CN123已保存"));
    EXPECT_EQ(res.text2, QString::fromUtf8(diagbib1_str(YAZ_BIB1_ES_PERMISSION_DENIED_ON_ES_CANNOT_MODIFY_OR_DELETE)));
    EXPECT_EQ(res.text3, QStringLiteral("third"));
    ASSERT_EQ(res.records.size(), 1u);
    EXPECT_EQ(res.records[0].bytes, QByteArray("REC"));
    // An update record has no database name beside it as a search record has. The name expected
    // here is the one given both in the context and in the package's origin part.
    EXPECT_EQ(res.records[0].database, QStringLiteral("cnmarc-authority"));

    // Without a task package the operation status decides.
    for (int op : {int(Z_ExtendedServicesResponse_done), int(Z_ExtendedServicesResponse_failure)}) {
        a = zget_APDU(build, Z_APDU_extendedServicesResponse);
        *a->u.extendedServicesResponse->operationStatus = op;
        got = answer(a);
        ASSERT_TRUE(got);
        res = ReadUpdateResponse(got->u.extendedServicesResponse, ctx);
        EXPECT_EQ(res.updateStatus, op == Z_ExtendedServicesResponse_done ? 1 : 3);
        EXPECT_EQ(res.taskStatus, -1);
        EXPECT_TRUE(res.resultText.isEmpty() && res.text2.isEmpty() && res.text3.isEmpty());
        EXPECT_TRUE(res.records.empty());
    }
}

TEST_F(ZClientCodec, CloseDeleteAndSegmentAnswersAreRead) {
    Z_APDU* a = zget_APDU(build, Z_APDU_close);
    *a->u.close->closeReason = Z_Close_securityViolation;
    // UTF-8 again on a GBK connection: the diagnostic text has to be read as what it is and not in
    // the code page.
    a->u.close->diagnosticInformation = str(QStringLiteral("帐号过期").toUtf8());
    Z_APDU* got = answer(a);
    ASSERT_TRUE(got && got->which == Z_APDU_close);
    const CloseInfo close = ReadClose(got->u.close, QStringLiteral("GBK"));
    EXPECT_EQ(close.reason, Z_Close_securityViolation);
    EXPECT_EQ(close.reasonText, QStringLiteral("security violation"));
    EXPECT_EQ(close.diagnostic, QStringLiteral("帐号过期"));

    // Each operation is answered by its own APDU type only.
    a = zget_APDU(build, Z_APDU_deleteResultSetResponse);
    got = answer(a);
    ASSERT_TRUE(got);
    // One operation of each kind, default-constructed, as the answer type depends on the kind and
    // not on the content.
    const ZOp ops[] = {InitOp{}, SearchOp{}, PresentOp{}, ScanOp{}, UpdateOp{}, DeleteOp{}};
    int answered = 0;
    // Adds up the matches, so the sum is the number of operations that would accept this answer.
    // It must be 1; two operations that shared an answer type would make it 2.
    for (const ZOp& op : ops) answered += AnswerType(op) == got->which;
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(AnswerType(DeleteOp{}), got->which);
    EXPECT_EQ(AnswerType(UpdateOp{}), Z_APDU_extendedServicesResponse);

    a = zget_APDU(build, Z_APDU_segmentRequest);
    // A segment holds its count and its array directly and not through a Z_NamePlusRecordList, so
    // the count is set by hand and has to equal the number of records built below.
    a->u.segmentRequest->num_segmentRecords = 2;
    Z_NamePlusRecordList* list = records({{"s1", 0}, {"s2", 0}}, "seg");
    a->u.segmentRequest->segmentRecords = list->records;
    got = answer(a);
    ASSERT_TRUE(got);
    const RecordList segment = ReadSegment(got->u.segmentRequest, ReadContext());
    ASSERT_EQ(segment.size(), 2u);
    EXPECT_EQ(segment[1].bytes, QByteArray("s2"));
    EXPECT_EQ(segment[1].database, QStringLiteral("seg"));
}

TEST_F(ZClientCodec, BytesThatAreNoApduAreRefusedWithAReason) {
    // A BER element that decodes to nothing, and an APDU cut short.
    QByteArray notApdu("\xBF\x7F\x01\x00", 4);
    QString error;
    EXPECT_FALSE(DecodeApdu(dec, notApdu.data(), static_cast<int>(notApdu.size()), &error));
    EXPECT_FALSE(error.isEmpty());

    ASSERT_TRUE(EncodeClose(enc, QString(), Z_Close_finished, &bytes));
    // One byte short: the outer length still promises the full message. The whole message is
    // decoded afterwards with the same stream, which shows that a failed decode leaves `dec`
    // usable.
    QByteArray cut = bytes.left(bytes.size() - 1);
    error.clear();
    EXPECT_FALSE(DecodeApdu(dec, cut.data(), static_cast<int>(cut.size()), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(DecodeApdu(dec, bytes.data(), static_cast<int>(bytes.size()), &error));
}

namespace {

// `ber` with every constructed element in indefinite-length form, as some
// servers send it.
QByteArray Indefinite(const QByteArray& ber) {
    // Walks the elements of one level and calls itself on the content of each constructed one. For
    // example 30 03 02 01 05 becomes 30 80 02 01 05 00 00: the length gives way to 80, and two
    // zero bytes close the element. The input must be complete, well-formed BER.
    QByteArray out;
    qsizetype p = 0;
    while (p < ber.size()) {
        const auto first = static_cast<unsigned char>(ber[p]);
        qsizetype at = p + 1;
        // Five low bits all set mean that the tag number follows in further bytes, each but the
        // last with its top bit set. The loop leaves `at` on the first byte after the tag, where
        // the length begins.
        if ((first & 0x1F) == 0x1F)
            while (static_cast<unsigned char>(ber[at++]) & 0x80) {}
        const QByteArray id = ber.mid(p, at - p);
        const auto l = static_cast<unsigned char>(ber[at++]);
        qint64 length = l;
        qint64 next = 0;
        if (l == 0x80) {  // indefinite already: its content ends before its end-of-contents
            // The length is not written anywhere in this form, so the frame finder measures the
            // element from its tag. The two bytes taken off below are its closing zeros, which
            // must not be handed on as content.
            BerFrameFinder finder;
            next = p + finder.find(ber.constData() + p, ber.size() - p);
            length = next - 2 - at;
        } else {
            // In the long form the low seven bits say how many length bytes follow, highest first:
            // 82 03 E8 has two and gives 3 * 256 + 232 = 1000. Without the top bit the byte is
            // itself the length.
            if (l & 0x80) {
                length = 0;
                for (int k = 0; k < (l & 0x7F); ++k) length = (length << 8) | static_cast<unsigned char>(ber[at++]);
            }
            next = at + length;
        }
        const QByteArray content = ber.mid(at, length);
        // BER allows the indefinite form for constructed elements only, so a primitive one is
        // copied with its tag, length and content as it stands.
        if (first & 0x20) out += id + char(0x80) + Indefinite(content) + QByteArray(2, '\0');
        else out += ber.mid(p, at - p + length);
        p = next;
    }
    return out;
}

}  // namespace

// A search answer and a present answer read a slice at a time, in
// definite and in indefinite-length form: the slices hold about the budget
// each, the records come out as the whole answer gives them and in order,
// and what remains decodes to the answer's counts and status.  A record
// that is no BER, and an answer without records, are told apart.
TEST_F(ZClientCodec, LargeAnswersAreReadASliceAtATime) {
    std::vector<std::pair<QByteArray, int>> recs;
    // Each record is 1000 equal letters and its index. The letters repeat after 26 records, but
    // the index makes every record unique, so a swapped or doubled record is found by comparing
    // bytes.
    for (int i = 0; i < 40; ++i) recs.emplace_back(QByteArray(1000, char('a' + i % 26)) + QByteArray::number(i), 0);
    for (const bool indefinite : {false, true}) {
        for (const int type : {Z_APDU_searchResponse, Z_APDU_presentResponse}) {
            SCOPED_TRACE(testing::Message() << (indefinite ? "indefinite " : "definite ") << type);
            Z_APDU* a = zget_APDU(build, type);
            Z_Records* held = alloc<Z_Records>();
            held->which = Z_Records_DBOSD;
            held->u.databaseOrSurDiagnostics = records(recs, "db");
            if (type == Z_APDU_searchResponse) {
                *a->u.searchResponse->resultCount = 77;
                *a->u.searchResponse->numberOfRecordsReturned = 40;
                a->u.searchResponse->records = held;
            } else {
                *a->u.presentResponse->numberOfRecordsReturned = 41;  // one claimed and not sent
                a->u.presentResponse->records = held;
            }
            // Encoded by hand and not through answer(), since the raw bytes are needed: they may
            // be rewritten first, and they go to the slicer instead of the decoder.
            ASSERT_TRUE(z_APDU(build, &a, 0, nullptr));
            int len = 0;
            char* buf = odr_getbuf(build, &len, nullptr);
            QByteArray apdu(buf, len);
            odr_reset(build);
            if (indefinite) apdu = Indefinite(apdu);
            // Taken before start(), which takes the bytes over and leaves `apdu` empty.
            const qint64 size = apdu.size();
            SlicedAnswer sliced;
            ASSERT_TRUE(sliced.start(apdu));
            EXPECT_TRUE(apdu.isEmpty());
            EXPECT_EQ(sliced.type(), type);
            RecordList got;
            QString why;
            int slices = 0;
            qint64 bytes = 0;
            SlicedAnswer::Step step;
            do {
                // Each call appends to `got` what it read, so the list grows over the slices in
                // the order of the answer. `dec` is used again for every slice, so the records
                // must not point into it.
                step = sliced.next(dec, ReadContext(), 5000, &got, &why);
                ++slices;
                bytes += sliced.lastBytes();
                // The budget, and one record more at most.
                EXPECT_LE(sliced.lastBytes(), 5000 + 1100);
                EXPECT_LE(sliced.lastRecords(), 5);
            } while (step == SlicedAnswer::Step::More);
            ASSERT_EQ(step, SlicedAnswer::Step::Done) << why.toStdString();
            // Four records of about 1000 bytes stay below the budget of 5000 and the fifth passes
            // it, so a slice has at most five. Forty records then need at least 40 / 5 = 8 slices.
            EXPECT_GE(slices, 8);
            // The slices count the records alone. The rest of the answer around them is not
            // included, so the sum stays below the full size.
            EXPECT_LT(bytes, size);
            ASSERT_EQ(got.size(), recs.size());
            for (size_t i = 0; i < recs.size(); ++i) {
                EXPECT_EQ(got[i].bytes, recs[i].first);
                EXPECT_EQ(got[i].database, QStringLiteral("db"));
            }
            QString error;
            // The shell is the answer without its records, still a valid APDU of the same type.
            // The ordinary decoder and readers can then handle it, and the records are passed in
            // separately.
            Z_APDU* shell = DecodeApdu(dec, sliced.shell().data(), int(sliced.shell().size()), &error);
            ASSERT_TRUE(shell) << error.toStdString();
            ASSERT_EQ(shell->which, type);
            if (type == Z_APDU_searchResponse) {
                SearchOp op;
                op.databases = QStringList{QStringLiteral("db")};
                // The list is moved into the reader, so `got` was compared with the input above
                // and is not used after this.
                const SearchResult res = ReadSearchResponse(shell->u.searchResponse, op, ReadContext(), std::move(got));
                EXPECT_EQ(res.hits, 77);
                EXPECT_EQ(res.returned, 40);
                EXPECT_EQ(res.records.size(), 40u);
                EXPECT_EQ(res.records.back().bytes, recs.back().first);
            } else {
                PresentOp op;
                ReadPresentResponse(shell->u.presentResponse, &op, ReadContext(), std::move(got));
                EXPECT_EQ(op.records.size(), 40u);
                // The claim is compared with the records passed in and not with those in the
                // shell: 41 claimed less 40 delivered leaves 1.
                EXPECT_EQ(op.reportedCount, 1);
            }
        }
    }
    // A record whose bytes are no BER: told, with a reason.
    Z_APDU* a = zget_APDU(build, Z_APDU_searchResponse);
    a->u.searchResponse->records = alloc<Z_Records>();
    a->u.searchResponse->records->which = Z_Records_DBOSD;
    a->u.searchResponse->records->u.databaseOrSurDiagnostics = records(recs, "db");
    ASSERT_TRUE(z_APDU(build, &a, 0, nullptr));
    int len = 0;
    char* buf = odr_getbuf(build, &len, nullptr);
    QByteArray broken(buf, len);
    odr_reset(build);
    // The second record's database name made a constructed element whose
    // content ("db") is no element.
    const QByteArray name("\x80\x02" "db", 4);
    // The search for the second match starts one byte after the first. The first record stays
    // intact, so the fault lies behind a record that can be read.
    const qsizetype second = broken.indexOf(name, broken.indexOf(name) + 1);
    ASSERT_GT(second, 0);
    // Just the bit for "constructed" is added to the tag. No length changes, so the outer elements
    // still fit, and start() accepts the answer; the damage shows when the slices are read.
    broken[second] = char(0xA0);
    SlicedAnswer bad;
    ASSERT_TRUE(bad.start(broken));
    RecordList got;
    QString why;
    SlicedAnswer::Step step;
    // The budget is smaller than a single record, yet each step must still move on. The loop ends
    // with Done or Bad, and the check below demands Bad.
    do step = bad.next(dec, ReadContext(), 100, &got, &why);
    while (step == SlicedAnswer::Step::More);
    EXPECT_EQ(step, SlicedAnswer::Step::Bad);
    EXPECT_FALSE(why.isEmpty());
    // An answer with a diagnostic instead of records, and one of another
    // kind, are not sliced and stay with the caller.
    for (const int kind : {Z_APDU_searchResponse, Z_APDU_scanResponse}) {
        Z_APDU* other = zget_APDU(build, kind);
        if (kind == Z_APDU_searchResponse) other->u.searchResponse->records = recordsWithDiag(2, "x");
        ASSERT_TRUE(z_APDU(build, &other, 0, nullptr));
        buf = odr_getbuf(build, &len, nullptr);
        QByteArray whole(buf, len);
        odr_reset(build);
        SlicedAnswer none;
        EXPECT_FALSE(none.start(whole));
        // A refused answer keeps all its bytes, in contrast to an accepted one, which start()
        // empties. The caller can therefore go on to decode it whole.
        EXPECT_EQ(whole.size(), len);
    }
}
