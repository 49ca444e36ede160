// Answers of Z39.50 servers as the values of ZClient's events (see
// z_codec.h, and zclient.h for the mappings).
#include "search/z_codec.h"

#include "search/z_ber_guard.h"

#include "search/z_charset.h"
#include "search/z_odr.h"
#include "search/z_transport.h"

#include <yaz/charneg.h>
#include <yaz/diagbib1.h>
#include <yaz/oid_db.h>
#include <yaz/proto.h>
#include <yaz/z-accform1.h>
#include <yaz/z-diag1.h>
#include <yaz/z-uifr1.h>
#include <yaz/zes-update.h>

#include <climits>
#include <utility>

namespace zcodec {

using zodr::OctBytes;

namespace {

// Odr_int is wider than int. A count of 3000000000 becomes 2147483647 here, where a plain cast
// could turn it negative.
int ClampInt(Odr_int v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Diagnostic texts: the Bib-1 text of the condition, then the additional
// information.
struct Diagnostic {
    int code = 0;
    QString addinfo;
    QString message() const {
        // The Bib-1 table is asked only for positive codes. A code of 0 with the additional
        // information "x" therefore reads "diagnostic 0: x".
        const char* text = code > 0 ? diagbib1_str(code) : nullptr;
        QString m = text ? QString::fromUtf8(text) : QStringLiteral("diagnostic %1").arg(code);
        if (!addinfo.isEmpty()) m += QStringLiteral(": ") + addinfo;
        return m;
    }
    // The text of a task-package diagnostic: its additional information, or
    // the Bib-1 text when it has none.
    QString text() const { return addinfo.isEmpty() ? message() : addinfo; }
};

// Null gives an empty string, so callers can pass optional fields directly. The bytes are taken up
// to the terminating NUL.
QString DecodeString(const char* s, const QString& codePage) {
    if (!s) return {};
    return zwire::DecodeServerText(QByteArray(s), codePage);
}

// A missing diagnostic or condition comes back as code 0, so a caller cannot tell from the code
// alone whether the server sent one.
Diagnostic FromDefault(const Z_DefaultDiagFormat* d, const QString& codePage) {
    Diagnostic r;
    if (!d) return r;
    r.code = d->condition ? ClampInt(*d->condition) : 0;
    if (d->which == Z_DefaultDiagFormat_v2Addinfo) r.addinfo = DecodeString(d->u.v2Addinfo, codePage);
    else if (d->which == Z_DefaultDiagFormat_v3Addinfo) r.addinfo = DecodeString(d->u.v3Addinfo, codePage);
    return r;
}

std::vector<Diagnostic> FromExternalDiag(const Z_External* e, const QString& codePage) {
    std::vector<Diagnostic> out;
    // An external of another kind gives an empty list, which callers take as "no diagnostic".
    if (!e || e->which != Z_External_diag1 || !e->u.diag1) return out;
    const Z_DiagnosticFormat* f = e->u.diag1;
    for (int i = 0; i < f->num; ++i) {
        const Z_DiagnosticFormat_s* s = f->elements[i];
        if (!s) continue;
        Diagnostic d;
        if (s->which == Z_DiagnosticFormat_s_defaultDiagRec) d = FromDefault(s->u.defaultDiagRec, codePage);
        // The element's own message only fills a gap: additional information from the default
        // format wins. An element of another format still yields an entry, with code 0 and this
        // message as its text.
        if (s->message && d.addinfo.isEmpty()) d.addinfo = DecodeString(s->message, codePage);
        out.push_back(d);
    }
    return out;
}

// Brings both forms of a diagnostic record to one list: the default format gives exactly one
// entry, the external form as many as it holds. A null or unknown record gives none.
std::vector<Diagnostic> FromDiagRec(const Z_DiagRec* r, const QString& codePage) {
    if (!r) return {};
    if (r->which == Z_DiagRec_defaultFormat) return {FromDefault(r->u.defaultFormat, codePage)};
    if (r->which == Z_DiagRec_externallyDefined) return FromExternalDiag(r->u.externallyDefined, codePage);
    return {};
}

// Non-surrogate diagnostics of a record list.
bool RecordsDiagnostic(const Z_Records* r, const QString& codePage, Diagnostic* out) {
    if (!r) return false;
    if (r->which == Z_Records_NSD) {
        *out = FromDefault(r->u.nonSurrogateDiagnostic, codePage);
        return true;
    }
    if (r->which == Z_Records_multipleNSD && r->u.multipleNonSurDiagnostics &&
        r->u.multipleNonSurDiagnostics->num_diagRecs > 0) {
        // Only the first record is looked at. When it yields nothing the result is false, even if
        // later records hold a diagnostic.
        const auto d = FromDiagRec(r->u.multipleNonSurDiagnostics->diagRecs[0], codePage);
        if (!d.empty()) {
            *out = d.front();
            return true;
        }
    }
    return false;
}

// Guesses the byte order from the first character, which works when that character is below
// U+0100: "A" is 00 41 in big-endian and 41 00 in little-endian order.
bool LooksUtf16Be(const QByteArray& b) { return b.size() >= 2 && b[0] == 0 && b[1] != 0; }
bool LooksUtf16Le(const QByteArray& b) { return b.size() >= 2 && b[0] != 0 && b[1] == 0; }

QByteArray SwapPairs(const QByteArray& b) {
    QByteArray r = b;
    // With an odd size the last byte has no partner and stays where it is.
    for (qsizetype i = 0; i + 1 < r.size(); i += 2) std::swap(r[i], r[i + 1]);
    return r;
}

// A record of a UCS-2 connection as callers want it: FE FF and big-endian UTF-16.
QByteArray ToUcs2Delivery(const QByteArray& b) {
    static const QByteArray bomBe("\xFE\xFF", 2);
    static const QByteArray bomLe("\xFF\xFE", 2);
    // An empty record stays empty; otherwise it would go out as a lone byte order mark and look
    // like it had content.
    if (b.isEmpty()) return b;
    // The marks are tested before the guesses because they are definite. The guesses below also
    // ask for an even size, since UTF-16 has two bytes per unit.
    if (b.startsWith(bomBe)) return b;
    if (b.startsWith(bomLe)) return bomBe + SwapPairs(b.mid(2));
    if (b.size() % 2 == 0 && LooksUtf16Be(b)) return bomBe + b;
    if (b.size() % 2 == 0 && LooksUtf16Le(b)) return bomBe + SwapPairs(b);
    // What shows no sign of UTF-16 is read as UTF-8 and written out in big-endian units: the
    // single byte 41 becomes FE FF 00 41. A character outside the BMP is two QChars and so takes
    // four bytes.
    const QString text = QString::fromUtf8(b);
    QByteArray out = bomBe;
    out.reserve(2 + text.size() * 2);
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() >> 8));
        out.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return out;
}

// The text form of a structured record (Explain, GRS-1, OPAC): YAZ's printout.
QByteArray PrintedExternal(Z_External* e) {
    // The printer encodes into text instead of BER and passes it on piece by piece. The callback
    // has to be a plain function pointer, so the lambda captures nothing and reaches `out` through
    // the handle; `out` must therefore live until the printer is destroyed.
    QByteArray out;
    ODR printer = odr_createmem(ODR_PRINT);
    odr_set_stream(
        printer, &out,
        [](ODR, void* handle, int, const char* buf, int len) {
            if (buf && len > 0) static_cast<QByteArray*>(handle)->append(buf, len);
        },
        nullptr);
    z_External(printer, &e, 0, nullptr);
    odr_destroy(printer);
    return out;
}

// Records of a response as callers read them.
void CollectRecords(const Z_Records* records, const ReadContext& ctx, RecordList* into) {
    // Other kinds of Z_Records hold diagnostics about the whole answer, which RecordsDiagnostic
    // reads; for those `into` stays as it is.
    if (!records || records->which != Z_Records_DBOSD || !records->u.databaseOrSurDiagnostics) return;
    const Z_NamePlusRecordList* list = records->u.databaseOrSurDiagnostics;
    for (int i = 0; i < list->num_records; ++i) {
        Z_NamePlusRecord* npr = list->records[i];
        if (!npr) continue;
        DeliveredRecord rec;
        // Names are decoded strictly in the connection's character set, unlike server messages,
        // which are tried as UTF-8 first.
        rec.database = npr->databaseName ? zwire::DecodeText(QByteArray(npr->databaseName), ctx.codePage) : QString();
        if (npr->which == Z_NamePlusRecord_databaseRecord && npr->u.databaseRecord) {
            const Z_External* e = npr->u.databaseRecord;
            // The record class travels in the external's indirect reference and stays 0 when the
            // server sends none.
            if (e->indirect_reference) rec.recordClass = ClampInt(*e->indirect_reference);
            if (e->which == Z_External_octet) {
                rec.bytes = OctBytes(e->u.octet_aligned);
            } else if (e->which == Z_External_sutrs) {
                rec.bytes = OctBytes(e->u.sutrs);
            } else {
                rec.bytes = PrintedExternal(npr->u.databaseRecord);
            }
            // Runs after all three forms, so a printed record is converted as well.
            if (ctx.ucs2Records) rec.bytes = ToUcs2Delivery(rec.bytes);
        }
        // An entry that is not a database record is still added, with empty bytes. This keeps the
        // position in the list in step with the server's numbering; dropping it would shift the
        // records after it.
        into->push_back(std::move(rec));
    }
}

// Per-database hits of the SearchResult-1 reports in additionalSearchInfo.
std::vector<std::pair<QString, int>> HitsByDatabase(const Z_OtherInformation* info, const QString& cp) {
    // Collects (name, count) pairs in the order sent, without merging duplicates. An empty result
    // tells ReadSearchResponse that the server gave no breakdown.
    std::vector<std::pair<QString, int>> perDb;
    if (!info) return perDb;
    for (int i = 0; i < info->num_elements; ++i) {
        const Z_OtherInformationUnit* u = info->list[i];
        if (!u || u->which != Z_OtherInfo_externallyDefinedInfo) continue;
        const Z_External* e = u->information.externallyDefinedInfo;
        if (!e || e->which != Z_External_searchResult1 || !e->u.searchResult1) continue;
        const Z_SearchInfoReport* report = e->u.searchResult1;
        for (int j = 0; j < report->num; ++j) {
            const Z_SearchInfoReport_s* s = report->elements[j];
            if (!s) continue;
            if (s->resultsByDB) {
                for (int k = 0; k < s->resultsByDB->num; ++k) {
                    const Z_ResultsByDB_s* rb = s->resultsByDB->elements[k];
                    if (!rb || rb->which != Z_ResultsByDB_s_list || !rb->u.list) continue;
                    // One count can belong to a list of databases, and the loop below then gives
                    // each name in it the full count, not a share.
                    const int count = rb->count ? ClampInt(*rb->count) : 0;
                    for (int m = 0; m < rb->u.list->num; ++m)
                        perDb.emplace_back(DecodeString(rb->u.list->elements[m], cp), count);
                }
            } else if (s->subqueryId && s->subqueryCount) {
                // Without a breakdown by database, the subquery's id is taken as the database
                // name. It counts for something only if it matches a database of the search.
                perDb.emplace_back(DecodeString(s->subqueryId, cp), ClampInt(*s->subqueryCount));
            }
        }
    }
    return perDb;
}

}  // namespace

Z_APDU* DecodeApdu(ODR dec, char* buf, int len, QString* error) {
    // YAZ's decoder is handed only BER that passes our own check: some
    // shapes a server may send would make it write through a null pointer.
    if (!CheckIncomingBer(buf, len, error)) return nullptr;
    // Releases the memory of the previous decoding on this stream, so an APDU returned by an
    // earlier call must no longer be used. The new one lives in the stream in the same way, until
    // the next reset.
    odr_reset(dec);
    odr_setbuf(dec, buf, len, 0);
    Z_APDU* apdu = nullptr;
    if (!z_APDU(dec, &apdu, 0, 0) || !apdu) {
        if (error) *error = QString::fromUtf8(odr_errmsg(odr_geterror(dec)));
        return nullptr;
    }
    return apdu;
}

const char* ApduName(int which) {
    switch (which) {
    case Z_APDU_initRequest: return "initRequest";
    case Z_APDU_initResponse: return "initResponse";
    case Z_APDU_searchRequest: return "searchRequest";
    case Z_APDU_searchResponse: return "searchResponse";
    case Z_APDU_presentRequest: return "presentRequest";
    case Z_APDU_presentResponse: return "presentResponse";
    case Z_APDU_deleteResultSetRequest: return "deleteResultSetRequest";
    case Z_APDU_deleteResultSetResponse: return "deleteResultSetResponse";
    case Z_APDU_accessControlRequest: return "accessControlRequest";
    case Z_APDU_accessControlResponse: return "accessControlResponse";
    case Z_APDU_resourceControlRequest: return "resourceControlRequest";
    case Z_APDU_resourceControlResponse: return "resourceControlResponse";
    case Z_APDU_triggerResourceControlRequest: return "triggerResourceControlRequest";
    case Z_APDU_resourceReportRequest: return "resourceReportRequest";
    case Z_APDU_resourceReportResponse: return "resourceReportResponse";
    case Z_APDU_scanRequest: return "scanRequest";
    case Z_APDU_scanResponse: return "scanResponse";
    case Z_APDU_sortRequest: return "sortRequest";
    case Z_APDU_sortResponse: return "sortResponse";
    case Z_APDU_segmentRequest: return "segmentRequest";
    case Z_APDU_extendedServicesRequest: return "extendedServicesRequest";
    case Z_APDU_extendedServicesResponse: return "extendedServicesResponse";
    case Z_APDU_close: return "close";
    case Z_APDU_duplicateDetectionRequest: return "duplicateDetectionRequest";
    case Z_APDU_duplicateDetectionResponse: return "duplicateDetectionResponse";
    default: return "unknown";
    }
}

QString ApduReferenceId(const Z_APDU* apdu) {
    const Z_ReferenceId* r = nullptr;
    // The union member may be read only after `which` has named it. Other kinds of APDU leave `r`
    // null.
    switch (apdu->which) {
    case Z_APDU_initResponse: r = apdu->u.initResponse->referenceId; break;
    case Z_APDU_searchResponse: r = apdu->u.searchResponse->referenceId; break;
    case Z_APDU_presentResponse: r = apdu->u.presentResponse->referenceId; break;
    default: break;
    }
    return QString::fromUtf8(OctBytes(r));
}

QString CloseReasonText(int reason) {
    switch (reason) {
    case Z_Close_finished: return QStringLiteral("finished");
    case Z_Close_shutdown: return QStringLiteral("shutdown");
    case Z_Close_systemProblem: return QStringLiteral("system problem");
    case Z_Close_costLimit: return QStringLiteral("cost limit");
    case Z_Close_resources: return QStringLiteral("resources");
    case Z_Close_securityViolation: return QStringLiteral("security violation");
    case Z_Close_protocolError: return QStringLiteral("protocol error");
    case Z_Close_lackOfActivity: return QStringLiteral("lack of activity");
    case Z_Close_peerAbort: return QStringLiteral("peer abort");
    default: return QStringLiteral("unspecified");
    }
}

bool RecordsAreUcs2(const QString& negotiatedCharset, int encodingCode) {
    // The negotiated name outranks the setting: with "utf-8" agreed, an encodingCode of 2 still
    // gives false. The code decides only when nothing was negotiated.
    if (negotiatedCharset.isEmpty()) return encodingCode == 2;
    const QString c = negotiatedCharset.toLower();
    return c.contains(QLatin1String("ucs-2")) || c.contains(QLatin1String("ucs2")) ||
           c.contains(QLatin1String("utf-16")) || c.contains(QLatin1String("utf16"));
}

InitResult ReadInitResponse(const Z_InitResponse* r, const QString& fallbackRefId, const QString& cp) {
    InitResult out;
    const QByteArray ref = OctBytes(r->referenceId);
    // A server may leave out the reference id; the fallback lets the caller still match the answer
    // to its request.
    out.refId = ref.isEmpty() ? fallbackRefId : QString::fromUtf8(ref);
    out.implementationId = DecodeString(r->implementationId, cp);
    out.implementationName = DecodeString(r->implementationName, cp);
    out.implementationVersion = DecodeString(r->implementationVersion, cp);
    if (r->protocolVersion && ODR_MASK_GET(r->protocolVersion, Z_ProtocolVersion_3)) out.version = 3;
    out.accepted = r->result && *r->result;
    // Bit 0 comes first and the text has 22 characters even when the server sends no options. With
    // just bits 0 and 1 set it is "yy" followed by twenty "n".
    for (int bit = 0; bit < 22; ++bit)
        out.options += (r->options && ODR_MASK_GET(r->options, bit)) ? QLatin1Char('y') : QLatin1Char('n');

    // The charset the server agreed to.
    if (Z_CharSetandLanguageNegotiation* neg = yaz_get_charneg_record(r->otherInfo)) {
        if (neg->which == Z_CharSetandLanguageNegotiation_response) {
            // yaz_get_response_charneg allocates its strings in this memory, so `charset` has to
            // be copied into a QString before nmem_destroy.
            NMEM mem = nmem_create();
            char* charset = nullptr;
            char* lang = nullptr;
            int selected = 0;
            yaz_get_response_charneg(mem, neg, &charset, &lang, &selected);
            if (charset) out.charsetText = QString::fromUtf8(charset);
            nmem_destroy(mem);
        }
    }
    // Notification text: the characterInfo units of otherInfo.
    QStringList notices;
    if (r->otherInfo) {
        for (int i = 0; i < r->otherInfo->num_elements; ++i) {
            const Z_OtherInformationUnit* u = r->otherInfo->list[i];
            if (u && u->which == Z_OtherInfo_characterInfo && u->information.characterInfo)
                notices << DecodeString(u->information.characterInfo, cp);
        }
    }
    // Rights text, or the reason for a refusal.
    QString rights;
    // The user information can hold either a greeting or the reason for a refusal. Both are
    // gathered here, and the accepted flag decides further down which of them is used.
    std::vector<Diagnostic> diags;
    if (const Z_External* uif = r->userInformationField) {
        if (uif->which == Z_External_userInfo1 && uif->u.userInfo1) {
            const Z_OtherInformation* oi = uif->u.userInfo1;
            for (int i = 0; i < oi->num_elements; ++i) {
                const Z_OtherInformationUnit* u = oi->list[i];
                if (!u) continue;
                if (u->which == Z_OtherInfo_characterInfo && u->information.characterInfo) {
                    // The first non-empty text wins; later character units are passed over, while
                    // diagnostics from all units are collected.
                    if (rights.isEmpty()) rights = DecodeString(u->information.characterInfo, cp);
                } else if (u->which == Z_OtherInfo_externallyDefinedInfo) {
                    for (const Diagnostic& d : FromExternalDiag(u->information.externallyDefinedInfo, cp)) diags.push_back(d);
                }
            }
        } else if (uif->which == Z_External_octet) {
            rights = zwire::DecodeServerText(OctBytes(uif->u.octet_aligned), cp);
        } else if (uif->which == Z_External_diag1) {
            diags = FromExternalDiag(uif, cp);
        }
    }
    // An accepted session ignores the diagnostics. A refused one reports the first diagnostic,
    // preferring its additional information to the Bib-1 text, and falls back on the plain text
    // with errorCode left at 0.
    if (out.accepted) {
        out.rights = rights;
        out.infoText = notices.join(QChar(0x1E));
    } else if (!diags.empty()) {
        out.diagnostic = true;
        out.errorCode = diags.front().code;
        out.message = diags.front().addinfo.isEmpty() ? diags.front().message() : diags.front().addinfo;
    } else {
        out.message = rights;
    }
    return out;
}

SearchResult ReadSearchResponse(const Z_SearchResponse* r, const SearchOp& op, const ReadContext& ctx) {
    return ReadSearchResponse(r, op, ctx, RecordList());
}

SearchResult ReadSearchResponse(const Z_SearchResponse* r, const SearchOp& op, const ReadContext& ctx,
                                RecordList&& readBefore) {
    SearchResult out;
    // Records that were read in slices go in first, because they precede what CollectRecords may
    // append at the end. A sliced answer's shell has no records element, so nothing is counted
    // twice.
    out.records = std::move(readBefore);
    const QString& cp = ctx.codePage;
    const QByteArray ref = OctBytes(r->referenceId);
    out.refId = ref.isEmpty() ? op.refId : QString::fromUtf8(ref);
    out.hits = r->resultCount ? ClampInt(*r->resultCount) : 0;
    out.returned = r->numberOfRecordsReturned ? ClampInt(*r->numberOfRecordsReturned) : 0;
    // Success is -1 here and failure 0, the reverse of the usual reading of 0. A missing status
    // counts as failure.
    out.status = (r->searchStatus && *r->searchStatus) ? -1 : 0;
    Diagnostic diag;
    if (RecordsDiagnostic(r->records, cp, &diag)) {
        out.errorCode = diag.code;
        out.errorMessage = diag.message();
    }
    const auto perDb = HitsByDatabase(r->additionalSearchInfo, cp);
    for (qsizetype i = 0; i < op.databases.size(); ++i) {
        const QString& db = op.databases[i];
        int count = 0;
        if (perDb.empty()) {
            // Without a breakdown the whole total is put on the first database. For databases A
            // and B, set S and 12 hits the text becomes "A,12,S;B,0,S;".
            count = i == 0 ? out.hits : 0;
        } else {
            // Names are compared without regard to case, and the first report for a database wins.
            // A database that no report names keeps 0.
            for (const auto& [name, c] : perDb)
                if (name.compare(db, Qt::CaseInsensitive) == 0) {
                    count = c;
                    break;
                }
        }
        out.databaseHits += db + QLatin1Char(',') + QString::number(count) + QLatin1Char(',') + op.setName + QLatin1Char(';');
    }
    CollectRecords(r->records, ctx, &out.records);
    return out;
}

void ReadPresentResponse(const Z_PresentResponse* r, PresentOp* op, const ReadContext& ctx) {
    ReadPresentResponse(r, op, ctx, RecordList());
}

void ReadPresentResponse(const Z_PresentResponse* r, PresentOp* op, const ReadContext& ctx, RecordList&& readBefore) {
    // Taken before either group of records is added, so `got` below counts the sliced records as
    // well as those still in the answer.
    const size_t before = op->records.size();
    op->records.insert(op->records.end(), std::make_move_iterator(readBefore.begin()),
                       std::make_move_iterator(readBefore.end()));
    CollectRecords(r->records, ctx, &op->records);
    const int got = static_cast<int>(op->records.size() - before);
    // A missing count is taken as correct. Otherwise the difference is added up over the answers
    // of the operation: 10 reported with 8 received adds 2, and 5 reported with 8 received takes
    // away 3.
    const int reported = r->numberOfRecordsReturned ? ClampInt(*r->numberOfRecordsReturned) : got;
    // Wide: a server's count may lie anywhere in the int range.
    if (reported != got) op->reportedCount = ClampInt(Odr_int(op->reportedCount) + Odr_int(reported) - got);
    const int status = r->presentStatus ? ClampInt(*r->presentStatus) : 0;
    // The first status other than 0 stays, so a later range that succeeds does not hide an earlier
    // problem.
    if (op->presentStatus == 0 && status != 0) op->presentStatus = status;
    Diagnostic diag;
    // The same holds for errors: once a code other than 0 is stored, diagnostics of later answers
    // are not taken over.
    if (RecordsDiagnostic(r->records, ctx.codePage, &diag) && op->errorCode == 0) {
        op->errorCode = diag.code;
        op->errorMessage = diag.message();
    }
}

ScanResult ReadScanResponse(const Z_ScanResponse* r, const ReadContext& ctx) {
    ScanResult out;
    const QString& cp = ctx.codePage;
    if (const Z_ListEntries* le = r->entries) {
        for (int i = 0; i < le->num_entries; ++i) {
            const Z_Entry* e = le->entries[i];
            // Entries that carry a diagnostic instead of a term are left out, so the list can be
            // shorter than the number of entries in the answer.
            if (!e || e->which != Z_Entry_termInfo || !e->u.termInfo || !e->u.termInfo->term) continue;
            const Z_TermInfo* ti = e->u.termInfo;
            QByteArray termBytes;
            // A term may come as octets or as a character string. Any other form leaves termBytes
            // empty, and the entry then consists of a space and the count.
            if (ti->term->which == Z_Term_general) termBytes = OctBytes(ti->term->u.general);
            else if (ti->term->which == Z_Term_characterString && ti->term->u.characterString)
                termBytes = QByteArray(ti->term->u.characterString);
            const Odr_int occurrences = ti->globalOccurrences ? *ti->globalOccurrences : 0;
            const QString text = zwire::DecodeText(termBytes, cp) + QLatin1Char(' ') + QString::number(occurrences);
            // The hex covers the whole entry, count included: "a 1" becomes "612031".
            out.entries << (ctx.hexScanEntries ? zwire::EncodeHex(text.toUtf8()) : text);
        }
        if (le->num_nonsurrogateDiagnostics > 0) {
            // Only the first diagnostic is reported. Entries read above are kept, so a partial
            // answer can have both entries and an error.
            const auto d = FromDiagRec(le->nonsurrogateDiagnostics[0], cp);
            if (!d.empty()) {
                out.errorCode = d.front().code;
                out.errorMessage = d.front().message();
            }
        }
    }
    // An answer without a status counts as a failure, even when entries came with it.
    out.status = r->scanStatus ? ClampInt(*r->scanStatus) : Z_Scan_failure;
    return out;
}

UpdateResult ReadUpdateResponse(const Z_ExtendedServicesResponse* r, const ReadContext& ctx) {
    UpdateResult out;
    const QString& cp = ctx.codePage;
    out.operationStatus = r->operationStatus ? ClampInt(*r->operationStatus) : Z_ExtendedServicesResponse_failure;
    // A provisional status drawn from the outcome of the operation, 1 when done and 3 otherwise.
    // The target part's own status replaces it below when there is one.
    out.updateStatus = out.operationStatus == Z_ExtendedServicesResponse_done ? 1 : 3;
    // Three texts are handed out, so order matters. Supplemental diagnostics go straight into
    // `texts`; surrogate, global and package diagnostics wait in `global` and follow them; the
    // response's own diagnostics come last.
    QStringList texts;
    std::vector<Diagnostic> global;
    const Z_External* tpExt = r->taskPackage;
    if (tpExt && tpExt->which == Z_External_extendedService && tpExt->u.extendedService) {
        const Z_TaskPackage* tp = tpExt->u.extendedService;
        if (tp->taskStatus) out.taskStatus = ClampInt(*tp->taskStatus);
        const Z_External* tsp = tp->taskSpecificParameters;
        if (tsp && tsp->which == Z_External_update && tsp->u.update && tsp->u.update->which == Z_IUUpdate_taskPackage &&
            tsp->u.update->u.taskPackage) {
            if (const Z_IUTargetPart* target = tsp->u.update->u.taskPackage->targetPart) {
                if (target->updateStatus) out.updateStatus = ClampInt(*target->updateStatus);
                for (int i = 0; i < target->num_taskPackageRecords; ++i) {
                    const Z_IUTaskPackageRecordStructure* rec = target->taskPackageRecords[i];
                    if (!rec) continue;
                    for (int j = 0; j < rec->num_supplementalDiagnostics; ++j)
                        for (const Diagnostic& d : FromDiagRec(rec->supplementalDiagnostics[j], cp)) texts << d.text();
                    if (rec->which == Z_IUTaskPackageRecordStructure_record && rec->u.record) {
                        const Z_External* e = rec->u.record;
                        DeliveredRecord dr;
                        // Only octet and SUTRS records have their bytes taken. Any other form is
                        // still delivered, with its class and database but without bytes.
                        if (e->which == Z_External_octet) dr.bytes = OctBytes(e->u.octet_aligned);
                        else if (e->which == Z_External_sutrs) dr.bytes = OctBytes(e->u.sutrs);
                        if (e->indirect_reference) dr.recordClass = ClampInt(*e->indirect_reference);
                        // The database comes from the request's context, not from the record.
                        dr.database = ctx.updateDatabase;
                        if (ctx.ucs2Records) dr.bytes = ToUcs2Delivery(dr.bytes);
                        out.records.push_back(dr);
                    } else if (rec->which == Z_IUTaskPackageRecordStructure_surrogateDiagnostics &&
                               rec->u.surrogateDiagnostics) {
                        for (int j = 0; j < rec->u.surrogateDiagnostics->num; ++j)
                            for (const Diagnostic& d : FromDiagRec(rec->u.surrogateDiagnostics->elements[j], cp))
                                global.push_back(d);
                    }
                }
                for (int i = 0; i < target->num_globalDiagnostics; ++i)
                    for (const Diagnostic& d : FromDiagRec(target->globalDiagnostics[i], cp)) global.push_back(d);
            }
        }
        for (int i = 0; i < tp->num_packageDiagnostics; ++i)
            for (const Diagnostic& d : FromDiagRec(tp->packageDiagnostics[i], cp)) global.push_back(d);
    }
    for (const Diagnostic& d : global) texts << d.text();
    for (int i = 0; i < r->num_diagnostics; ++i)
        for (const Diagnostic& d : FromDiagRec(r->diagnostics[i], cp)) texts << d.text();
    while (texts.size() < 3) texts << QString();
    // The padding above guarantees three entries, so these indexes hold even when the server sent
    // no text. Any text after the third is dropped.
    out.resultText = texts[0];
    out.text2 = texts[1];
    out.text3 = texts[2];
    return out;
}

CloseInfo ReadClose(const Z_Close* c, const QString& codePage) {
    CloseInfo out;
    // A close without a reason is reported as unspecified, and the text below is derived from the
    // number already filled in.
    out.reason = c->closeReason ? ClampInt(*c->closeReason) : Z_Close_unspecified;
    out.reasonText = CloseReasonText(out.reason);
    out.diagnostic = DecodeString(c->diagnosticInformation, codePage);
    return out;
}

QString ReadAccessChallenge(const Z_AccessControlRequest* r, const QString& cp) {
    if (r->which == Z_AccessControlRequest_simpleForm) return zwire::DecodeServerText(OctBytes(r->u.simpleForm), cp);
    if (r->which == Z_AccessControlRequest_externallyDefined && r->u.externallyDefined &&
        r->u.externallyDefined->which == Z_External_promptObject1 && r->u.externallyDefined->u.promptObject1 &&
        r->u.externallyDefined->u.promptObject1->which == Z_PromptObject1_challenge) {
        const Z_Challenge1* ch = r->u.externallyDefined->u.promptObject1->u.challenge;
        QStringList parts;
        // `ch` is tested in the loop condition, so a missing challenge gives an empty text. Units
        // that are not character prompts are skipped, and the others are joined with "; ".
        for (int i = 0; ch && i < ch->num; ++i) {
            const Z_ChallengeUnit1* u = ch->elements[i];
            if (u && u->which == Z_ChallengeUnit1_character && u->u.character) parts << DecodeString(u->u.character, cp);
        }
        return parts.join(QStringLiteral("; "));
    }
    return {};
}

RecordList ReadSegment(const Z_Segment* s, const ReadContext& ctx) {
    RecordList records;
    Z_Records recs;
    Z_NamePlusRecordList list;
    // Dresses the segment up as the record list of an ordinary answer, so that CollectRecords
    // treats both alike. The structures borrow the segment's array and need to live only until
    // that call returns.
    list.num_records = s->num_segmentRecords;
    list.records = s->segmentRecords;
    recs.which = Z_Records_DBOSD;
    recs.u.databaseOrSurDiagnostics = &list;
    CollectRecords(&recs, ctx, &records);
    return records;
}


// ---- large answers, a slice at a time ---------------------------------------

namespace {

// Reads the identifier and length of the element at `p` (ReadBerHeader):
// 1, 0 when the bytes end first, -1 when they are not BER.
int ElementHeader(const unsigned char* d, qint64 size, qint64 p, unsigned char* tag, qint64* content, qint64* length) {
    return ReadBerHeader(d, size, p, content, length, nullptr, tag);
}

// Each constant is the class bits 0x80, the constructed bit 0x20 and the tag number: 0x80 + 0x20 +
// 23 = 0xB7. Numbers below 31 fit in the one identifier byte, so comparing a single byte is
// enough.
constexpr unsigned char kSearchResponseTag = 0xB7;   // [23] constructed
constexpr unsigned char kPresentResponseTag = 0xB9;  // [25] constructed
constexpr unsigned char kResponseRecordsTag = 0xBC;  // [28] constructed: SEQUENCE OF NamePlusRecord

// The whole length of the element at `p` (its end-of-contents included),
// walking an indefinite-length one element by element; -1 when it is not
// BER or runs past `size`.
qint64 ElementLength(const char* data, qint64 size, qint64 p) {
    BerFrameFinder finder;
    // The search begins at `p` and sees just the bytes up to `size`, so passing a container's end
    // as `size` confines the element to it.
    const qint64 n = finder.find(data + p, size - p);
    return n > 0 ? n : -1;
}

}  // namespace

bool SlicedAnswer::start(QByteArray& apdu) {
    const auto* d = reinterpret_cast<const unsigned char*>(apdu.constData());
    const qint64 size = apdu.size();
    unsigned char tag = 0;
    qint64 content = 0, length = 0;
    if (ElementHeader(d, size, 0, &tag, &content, &length) != 1) return false;
    if (tag != kSearchResponseTag && tag != kPresentResponseTag) return false;
    // -1 marks an indefinite length here and for the records element below. The end is then
    // recognized by two zero bytes rather than by position.
    const qint64 end = length >= 0 ? content + length : -1;
    if (end > size) return false;
    // The elements before the records, each skipped by its length.
    qint64 p = content;
    for (;;) {
        if (end >= 0 ? p >= end : (p + 1 < size && d[p] == 0 && d[p + 1] == 0)) return false;  // no records element
        unsigned char t = 0;
        qint64 c = 0, l = 0;
        if (ElementHeader(d, size, p, &t, &c, &l) != 1) return false;
        if (t == kResponseRecordsTag) {
            const qint64 recordsEnd = l >= 0 ? c + l : -1;
            // The records must end inside the answer, or inside the buffer when the answer's own
            // end is not known in advance.
            if (recordsEnd > (end >= 0 ? end : size)) return false;
            m_type = tag == kSearchResponseTag ? Z_APDU_searchResponse : Z_APDU_presentResponse;
            // The shell: the answer's identifier with an indefinite length,
            // then what comes before the records; the rest follows at Done.
            m_shell = QByteArray(1, char(tag)) + char(0x80) + apdu.mid(content, p - content);
            // Reading resumes from these members on each call of next(), so they are the whole
            // progress of the walk.
            m_at = c;
            m_end = recordsEnd;
            // The answer is taken over only after every test has passed and the shell has been
            // copied from it. Moving it earlier would leave the caller nothing to decode whole
            // after a false.
            m_apdu = std::move(apdu);
            return true;
        }
        // Elements before the records are stepped over whole, whatever their tag, so zero bytes
        // within them are not mistaken for the end of the answer.
        const qint64 n = ElementLength(apdu.constData(), end >= 0 ? end : size, p);
        if (n < 0) return false;
        p += n;
    }
}

SlicedAnswer::Step SlicedAnswer::next(ODR dec, const ReadContext& ctx, qint64 budget, RecordList* into, QString* why) {
    const auto* d = reinterpret_cast<const unsigned char*>(m_apdu.constData());
    const qint64 size = m_apdu.size();
    const qint64 limit = m_end >= 0 ? m_end : size;
    m_lastBytes = 0;
    m_lastRecords = 0;
    // The end of the records: their length reached, or their end-of-contents.
    auto atEnd = [&] {
        // Also sets m_after as a side effect. The value is right only once the end is reached, 2
        // bytes past m_at for an end-of-contents, and is used only then.
        if (m_end >= 0) {
            m_after = m_end;
            return m_at >= m_end;
        }
        m_after = m_at + 2;
        return m_at + 1 < size && d[m_at] == 0 && d[m_at + 1] == 0;
    };
    bool ended = atEnd();
    // The budget is tested before a record is read, so the last one may overshoot it. With a
    // budget of 1000 and records of 600 bytes, two are read and lastBytes() is 1200.
    for (; !ended && m_lastBytes < budget; ended = atEnd()) {
        const qint64 n = ElementLength(m_apdu.constData(), limit, m_at);
        // The check and the decoder below take the length as an int, so a longer record is refused
        // before the casts.
        if (n < 0 || n > INT_MAX) {
            if (why) *why = QStringLiteral("a record of the answer is not BER");
            return Step::Bad;
        }
        char* record = m_apdu.data() + m_at;
        // Records bypass DecodeApdu, so each gets the same check here before YAZ sees it. Nesting
        // is counted afresh from the record.
        if (!CheckIncomingBer(record, int(n), why)) return Step::Bad;
        odr_reset(dec);
        odr_setbuf(dec, record, int(n), 0);
        Z_NamePlusRecord* npr = nullptr;
        if (!z_NamePlusRecord(dec, &npr, 0, nullptr) || !npr) {
            if (why) *why = QString::fromUtf8(odr_errmsg(odr_geterror(dec)));
            odr_reset(dec);
            return Step::Bad;
        }
        // A list of one on the stack lets CollectRecords serve here too, with the same rules as
        // for an answer decoded whole.
        Z_NamePlusRecordList list{1, &npr};
        Z_Records records{};
        records.which = Z_Records_DBOSD;
        records.u.databaseOrSurDiagnostics = &list;
        CollectRecords(&records, ctx, into);
        // Releases the decoded record, which CollectRecords has already copied into `into`; `npr`
        // is invalid from here. Memory thus stays at about one decoded record however long the
        // answer is.
        odr_reset(dec);
        m_at += n;
        m_lastBytes += n;
        ++m_lastRecords;
    }
    if (!ended) return Step::More;
    // The shell gets what follows the records, up to the answer's end.
    unsigned char tag = 0;
    qint64 content = 0, length = 0;
    // Reads the answer's own header again, because whether its length was definite decides how the
    // shell is finished.
    ElementHeader(d, size, 0, &tag, &content, &length);
    if (m_after > size) {
        if (why) *why = QStringLiteral("the answer ends inside its records");
        return Step::Bad;
    }
    // start() gave the shell an indefinite length, which spares computing a new one without the
    // records. An answer of definite length has no end-of-contents to copy, so two zero bytes are
    // added to close the shell.
    if (length >= 0) {
        m_shell += m_apdu.mid(m_after, content + length - m_after);
        m_shell += QByteArray(2, '\0');
    } else {
        m_shell += m_apdu.mid(m_after);  // ends with the answer's own end-of-contents
    }
    // Frees the answer's bytes; the shell is now all that remains to be decoded.
    m_apdu = QByteArray();
    return Step::Done;
}

}  // namespace zcodec
