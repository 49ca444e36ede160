// Requests of ZClient as APDUs (see z_codec.h).
#include "search/z_codec.h"

#include "search/z_charset.h"
#include "search/z_odr.h"

#include <yaz/charneg.h>
#include <yaz/oid_db.h>
#include <yaz/oid_util.h>
#include <yaz/proto.h>
#include <yaz/z-accform1.h>
#include <yaz/zes-update.h>

#include <cstring>

namespace zcodec {

using zodr::AppendOtherInfo;
using zodr::OctBytes;

namespace {

// Builds the parts of one request in the encode stream's memory.
struct Builder {
    // Memory pool for whatever a request points at. Pieces taken with odr_malloc, odr_strdup and
    // the like are not freed one by one; they live until the stream is reset or destroyed, so the
    // stream must not be reset before finish() has run.
    ODR enc;
    // Held by reference, so the context has to outlive the Builder. The functions below that make
    // their own context declare it before the Builder for this reason.
    const WireContext& ctx;

    // An empty code page means GBK, so text() and the access control answer use the same fallback.
    QString codePage() const { return ctx.codePage.isEmpty() ? QStringLiteral("GBK") : ctx.codePage; }

    // Encodes into the wire code page and copies the bytes into stream memory, because the
    // temporary QByteArray dies on return. The extra byte holds the terminator: three encoded
    // bytes take a block of four. An empty string gives "" and not null, so the field is still
    // sent.
    char* text(const QString& s) const {
        const QByteArray b = zwire::EncodeTextLossy(s, codePage());
        char* p = static_cast<char*>(odr_malloc(enc, static_cast<size_t>(b.size()) + 1));
        memcpy(p, b.constData(), static_cast<size_t>(b.size()));
        p[b.size()] = '\0';
        return p;
    }

    // Null leaves the optional field out of the APDU. Otherwise the ID goes out as UTF-8, whatever
    // code page the context names.
    Z_ReferenceId* refId(const QString& id) const {
        if (id.isEmpty()) return nullptr;
        const QByteArray b = id.toUtf8();
        return odr_create_Odr_oct(enc, b.constData(), static_cast<int>(b.size()));
    }

    // Without named result sets, every name collapses to "default". Search, present, delete and
    // set references inside a query all come through here, so they keep pointing at the same set.
    char* setName(const QString& name) const {
        if (!ctx.namedResultSets) return odr_strdup(enc, "default");
        return text(name);
    }

    // Adds one free-text unit to the list at oi. Units already there, such as the charset proposal
    // in an init request, are kept.
    void addCharacterInfo(Z_OtherInformation** oi, const QString& s) const {
        Z_OtherInformationUnit* unit = AppendOtherInfo(enc, oi);
        unit->which = Z_OtherInfo_characterInfo;
        unit->information.characterInfo = text(s);
    }

    // Fills the count and the array together. The spare slot keeps the allocation above zero bytes
    // for an empty list; it is never filled, so readers must go by num and not look for a null
    // end.
    void databases(const QStringList& names, int* num, Z_DatabaseName*** list) const {
        *num = static_cast<int>(names.size());
        *list = static_cast<Z_DatabaseName**>(odr_malloc(enc, sizeof(Z_DatabaseName*) * (names.size() + 1)));
        for (qsizetype i = 0; i < names.size(); ++i) (*list)[i] = text(names[i]);
    }

    // Turns a dotted OID into stream memory. Blank or unparsable input gives null, which each
    // caller treats in its own way: present sends no preferred syntax, update falls back to
    // USMARC.
    Odr_oid* syntaxOid(const QString& dotted) const {
        if (dotted.trimmed().isEmpty()) return nullptr;
        Odr_oid buf[OID_SIZE];
        if (oid_dotstring_to_oid(dotted.trimmed().toLatin1().constData(), buf) != 0) return nullptr;
        return odr_oiddup(enc, buf);
    }

    bool finish(Z_APDU* apdu, QByteArray* out) const { return zodr::EncodeApdu(enc, apdu, out); }

    // Builds the init request. zget_APDU has already allocated the mandatory fields with defaults,
    // so these are written through their pointers, while optional ones start as null and must be
    // allocated.
    bool operator()(const InitOp& op, QByteArray* pdu) const {
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_initRequest);
        Z_InitRequest* req = apdu->u.initRequest;
        req->referenceId = refId(op.refId);
        // The mask is cleared first so that just the versions set here are offered, not the
        // library's defaults.
        ODR_MASK_ZERO(req->protocolVersion);
        ODR_MASK_SET(req->protocolVersion, Z_ProtocolVersion_1);
        ODR_MASK_SET(req->protocolVersion, Z_ProtocolVersion_2);
        if (op.version3) ODR_MASK_SET(req->protocolVersion, Z_ProtocolVersion_3);
        ODR_MASK_ZERO(req->options);
        for (int bit : {Z_Options_search, Z_Options_present, Z_Options_delSet, Z_Options_accessCtrl, Z_Options_scan,
                        Z_Options_extendedServices, Z_Options_namedResultSets})
            ODR_MASK_SET(req->options, bit);
        *req->preferredMessageSize = kMessageSize;
        *req->maximumRecordSize = kMessageSize;
        // Either value alone is enough to send credentials; the other then travels as an empty
        // string. With both empty the field stays null and no authentication is sent.
        if (!op.user.isEmpty() || !op.password.isEmpty()) {
            auto* auth = static_cast<Z_IdAuthentication*>(odr_malloc(enc, sizeof(Z_IdAuthentication)));
            auth->which = Z_IdAuthentication_idPass;
            auth->u.idPass = static_cast<Z_IdPass*>(odr_malloc(enc, sizeof(Z_IdPass)));
            auth->u.idPass->groupId = nullptr;
            auth->u.idPass->userId = text(op.user);
            auth->u.idPass->password = text(op.password);
            req->idAuthentication = auth;
        }
        req->implementationId = odr_strdup(enc, "Brelmio");
        req->implementationName = odr_strdup(enc, "Brelmio ZClient");
        req->implementationVersion = odr_strdup(enc, "1.0");
        const QString cs = op.charset.trimmed().toLower();
        // Proposes a single character set and no languages. " Unicode " is trimmed and lowered to
        // "unicode" and so proposes UCS-2; a non-empty value other than "ucs-2" or "unicode"
        // proposes UTF-8.
        if (!cs.isEmpty()) {
            const char* name = (cs == QLatin1String("ucs-2") || cs == QLatin1String("unicode")) ? "UCS-2" : "UTF-8";
            const char* charsets[] = {name};
            Z_OtherInformationUnit* unit = AppendOtherInfo(enc, &req->otherInfo);
            unit->which = Z_OtherInfo_externallyDefinedInfo;
            unit->information.externallyDefinedInfo = yaz_set_proposal_charneg(enc, charsets, 1, nullptr, 0, 1);
            // Has to come after the options mask was cleared above, or the bit would be lost.
            ODR_MASK_SET(req->options, Z_Options_negotiationModel);
        }
        addCharacterInfo(&req->otherInfo, QStringLiteral("purpose=%1").arg(op.purpose));
        return finish(apdu, pdu);
    }

    // The set bounds 0, 1 and 0 keep records out of the search response: a result of 5 hits is at
    // or above the large-set bound of 1, so just the count comes back and records are fetched by
    // PresentOp. The replace flag lets a search reuse the name of an existing set.
    bool operator()(const SearchOp& op, QByteArray* pdu) const {
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_searchRequest);
        Z_SearchRequest* req = apdu->u.searchRequest;
        req->referenceId = refId(op.refId);
        *req->smallSetUpperBound = 0;
        *req->largeSetLowerBound = 1;
        *req->mediumSetPresentNumber = 0;
        *req->replaceIndicator = 1;
        req->resultSetName = setName(op.setName);
        databases(op.databases, &req->num_databaseNames, &req->databaseNames);
        auto* query = static_cast<Z_Query*>(odr_malloc(enc, sizeof(Z_Query)));
        query->which = Z_Query_type_1;
        // The attribute set follows the kind of search, Explain or Bib-1. The callback sends set
        // names inside the query through setName(), so they match the name under which the earlier
        // search stored its result.
        query->u.type_1 = BuildZRpnQuery(enc, op.query, op.explain ? yaz_oid_attset_exp_1 : yaz_oid_attset_bib_1,
                                         [this](const QString& name) { return QByteArray(setName(name)); });
        // A query that could not be built ends the request here, before anything is encoded into
        // pdu.
        if (!query->u.type_1) return false;
        req->query = query;
        return finish(apdu, pdu);
    }

    // Encodes one range per call; the caller picks it with rangeIndex. With ranges (1, 10) and
    // (11, 5), index 1 asks for 5 records starting at record 11. An index past the end returns
    // false.
    bool operator()(const PresentOp& op, QByteArray* pdu) const {
        if (op.rangeIndex >= op.ranges.size()) return false;
        const auto& range = op.ranges[op.rangeIndex];
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_presentRequest);
        Z_PresentRequest* req = apdu->u.presentRequest;
        req->referenceId = refId(op.refId);
        req->resultSetId = setName(op.setName);
        *req->resultSetStartPoint = range.first;
        *req->numberOfRecordsRequested = range.second;
        // Explain records have their own syntax and are requested without an element set. Other
        // records use the context's syntax and element set "F", the full record.
        if (op.explain) {
            req->preferredRecordSyntax = odr_oiddup(enc, yaz_oid_recsyn_explain);
        } else {
            req->preferredRecordSyntax = syntaxOid(ctx.recordSyntax);
            auto* comp = static_cast<Z_RecordComposition*>(odr_malloc(enc, sizeof(Z_RecordComposition)));
            comp->which = Z_RecordComp_simple;
            comp->u.simple = static_cast<Z_ElementSetNames*>(odr_malloc(enc, sizeof(Z_ElementSetNames)));
            comp->u.simple->which = Z_ElementSetNames_generic;
            comp->u.simple->u.generic = odr_strdup(enc, "F");
            req->recordComposition = comp;
        }
        return finish(apdu, pdu);
    }

    bool operator()(const ScanOp& op, QByteArray* pdu) const {
        // Scan needs one term, taken from the operand of the root node; other nodes are not looked
        // at. A negative root or one outside the node list is refused before it is used as an
        // index.
        if (op.term.root < 0 || static_cast<size_t>(op.term.root) >= op.term.nodes.size()) return false;
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_scanRequest);
        Z_ScanRequest* req = apdu->u.scanRequest;
        databases(op.databases, &req->num_databaseNames, &req->databaseNames);
        req->attributeSet = odr_oiddup(enc, yaz_oid_attset_bib_1);
        req->termListAndStartPoint = BuildZAttributesPlusTerm(enc, op.term.nodes[static_cast<size_t>(op.term.root)].operand);
        // Step size and preferred position are optional, so they need an allocated integer, while
        // the term count already has one from zget_APDU.
        req->stepSize = odr_intdup(enc, op.stepSize);
        *req->numberOfTermsRequested = op.count;
        req->preferredPositionInResponse = odr_intdup(enc, op.position);
        return finish(apdu, pdu);
    }

    // Deletes by list, with exactly one set in it. If named sets are off, that set is "default".
    bool operator()(const DeleteOp& op, QByteArray* pdu) const {
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_deleteResultSetRequest);
        Z_DeleteResultSetRequest* req = apdu->u.deleteResultSetRequest;
        *req->deleteFunction = Z_DeleteResultSetRequest_list;
        req->num_resultSetList = 1;
        req->resultSetList = static_cast<Z_ResultSetId**>(odr_malloc(enc, sizeof(Z_ResultSetId*)));
        req->resultSetList[0] = setName(op.setName);
        return finish(apdu, pdu);
    }

    // Wraps one record in an extended services request: the update task holds a part to keep
    // (action and database) and a part not to keep (the record), and the whole goes into an
    // external as the task parameters. The wait action asks the server to finish the task before
    // it answers.
    bool operator()(const UpdateOp& op, QByteArray* pdu) const {
        Z_APDU* apdu = zget_APDU(enc, Z_APDU_extendedServicesRequest);
        Z_ExtendedServicesRequest* req = apdu->u.extendedServicesRequest;
        *req->function = Z_ExtendedServicesRequest_create;
        req->packageType = odr_oiddup(enc, yaz_oid_extserv_database_update);
        *req->waitAction = Z_ExtendedServicesRequest_wait;

        auto* update = static_cast<Z_IUUpdate*>(odr_malloc(enc, sizeof(Z_IUUpdate)));
        update->which = Z_IUUpdate_esRequest;
        auto* esr = static_cast<Z_IUUpdateEsRequest*>(odr_malloc(enc, sizeof(Z_IUUpdateEsRequest)));
        update->u.esRequest = esr;
        auto* toKeep = static_cast<Z_IUOriginPartToKeep*>(odr_malloc(enc, sizeof(Z_IUOriginPartToKeep)));
        // odr_malloc does not clear memory. Zeroing makes the optional fields null, so the encoder
        // leaves them out instead of following stray pointers.
        memset(toKeep, 0, sizeof *toKeep);
        toKeep->action = odr_intdup(enc, op.action);
        toKeep->databaseName = text(op.database);
        esr->toKeep = toKeep;
        auto* notToKeep = static_cast<Z_IUOriginPartNotToKeep*>(odr_malloc(enc, sizeof(Z_IUOriginPartNotToKeep)));
        notToKeep->num = 1;
        notToKeep->elements = static_cast<Z_IUSuppliedRecords_elem**>(odr_malloc(enc, sizeof(Z_IUSuppliedRecords_elem*)));
        auto* elem = static_cast<Z_IUSuppliedRecords_elem*>(odr_malloc(enc, sizeof(Z_IUSuppliedRecords_elem)));
        memset(elem, 0, sizeof *elem);
        elem->which = 0;
        Odr_oid* syntax = syntaxOid(op.syntax);
        if (!syntax) syntax = odr_oiddup(enc, yaz_oid_recsyn_usmarc);
        elem->record = z_ext_record_oid(enc, syntax, op.record.constData(), static_cast<int>(op.record.size()));
        if (!elem->record) return false;
        notToKeep->elements[0] = elem;
        esr->notToKeep = notToKeep;

        // Not zeroed, so each field the encoder reads is set by hand. The OID repeats the package
        // type, and which must agree with the union member filled below.
        auto* ext = static_cast<Z_External*>(odr_malloc(enc, sizeof(Z_External)));
        ext->direct_reference = odr_oiddup(enc, yaz_oid_extserv_database_update);
        ext->indirect_reference = nullptr;
        ext->descriptor = nullptr;
        ext->which = Z_External_update;
        ext->u.update = update;
        req->taskSpecificParameters = ext;
        if (!op.info.isEmpty()) addCharacterInfo(&req->otherInfo, op.info);
        return finish(apdu, pdu);
    }
};

}  // namespace

// Gives the APDU type that answers each operation, so a reply can be matched to its request. A new
// alternative in ZOp will not compile until it has an overload here.
int AnswerType(const ZOp& op) {
    struct Visitor {
        int operator()(const InitOp&) const { return Z_APDU_initResponse; }
        int operator()(const SearchOp&) const { return Z_APDU_searchResponse; }
        int operator()(const PresentOp&) const { return Z_APDU_presentResponse; }
        int operator()(const ScanOp&) const { return Z_APDU_scanResponse; }
        int operator()(const UpdateOp&) const { return Z_APDU_extendedServicesResponse; }
        int operator()(const DeleteOp&) const { return Z_APDU_deleteResultSetResponse; }
    };
    return std::visit(Visitor{}, op);
}

// Picks the Builder overload for the operation held in the variant. False means that the operation
// was refused or that encoding failed.
bool EncodeRequest(ODR enc, const ZOp& op, const WireContext& ctx, QByteArray* pdu) {
    const Builder b{enc, ctx};
    return std::visit([&](const auto& o) { return b(o, pdu); }, op);
}

bool EncodeClose(ODR enc, const QString& refId, int reason, QByteArray* pdu) {
    const WireContext ctx;
    const Builder b{enc, ctx};
    Z_APDU* apdu = zget_APDU(enc, Z_APDU_close);
    apdu->u.close->referenceId = b.refId(refId);
    *apdu->u.close->closeReason = reason;
    return b.finish(apdu, pdu);
}

// Answers an access control request in the simple form, as user and password joined by a slash:
// "ann" and "pw" become "ann/pw" in the given code page. A null request is accepted and just
// leaves out the reference ID.
bool EncodeAccessControlAnswer(ODR enc, const Z_AccessControlRequest* request, const QString& user,
                               const QString& password, const QString& codePage, QByteArray* pdu) {
    WireContext ctx;
    ctx.codePage = codePage;
    const Builder b{enc, ctx};
    Z_APDU* apdu = zget_APDU(enc, Z_APDU_accessControlResponse);
    Z_AccessControlResponse* resp = apdu->u.accessControlResponse;
    resp->referenceId = request && request->referenceId ? b.refId(QString::fromUtf8(OctBytes(request->referenceId))) : nullptr;
    const QByteArray answer = zwire::EncodeTextLossy(user + QLatin1Char('/') + password, b.codePage());
    resp->which = Z_AccessControlResponse_simpleForm;
    // An octet string carries its own length, so no terminator is added, unlike in text().
    resp->u.simpleForm = odr_create_Odr_oct(enc, answer.constData(), static_cast<int>(answer.size()));
    return b.finish(apdu, pdu);
}

bool EncodeResourceControlAnswer(ODR enc, const Z_ResourceControlRequest* request, QByteArray* pdu) {
    // A reply is built just when the server asked for one. False therefore also means that there
    // is nothing to send, not only that encoding failed.
    if (!request || !request->responseRequired || !*request->responseRequired) return false;
    const WireContext ctx;
    const Builder b{enc, ctx};
    Z_APDU* apdu = zget_APDU(enc, Z_APDU_resourceControlResponse);
    Z_ResourceControlResponse* resp = apdu->u.resourceControlResponse;
    // Repeats the server's reference ID so that it can pair the answer with its request. The flag
    // set next tells it to carry on with the operation.
    resp->referenceId = request->referenceId ? b.refId(QString::fromUtf8(OctBytes(request->referenceId))) : nullptr;
    *resp->continueFlag = 1;
    return b.finish(apdu, pdu);
}

}  // namespace zcodec
